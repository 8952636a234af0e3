#pragma once
// The process of the window the window manager calls active on an X11 display: the root
// window's _NET_ACTIVE_WINDOW, and that window's _NET_WM_PID. The root window's property
// changes are read from the connection on the given queue (no polling), and `onChange` runs
// there with the new process whenever it differs from the last one (none: no active window, or
// one that names no process).

#include "Platform/Dispatch/FDSource.hpp"

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct xcb_connection_t;

namespace tavrix::workspace {

class X11ActiveWindow final : public std::enable_shared_from_this<X11ActiveWindow> {
    struct Passkey {};

public:
    using OnChange = std::function<void(std::optional<pid_t>)>;

    /// None when the display (the environment's for a null name) cannot be opened. The first
    /// answer is read before this returns; `onChange` hears only changes after it.
    static std::shared_ptr<X11ActiveWindow> open(const char* displayName, dispatch::Queue queue, OnChange onChange);
    X11ActiveWindow(Passkey, xcb_connection_t* connection, uint32_t root, dispatch::Queue queue, OnChange onChange);
    ~X11ActiveWindow();
    X11ActiveWindow(const X11ActiveWindow&) = delete;
    X11ActiveWindow& operator=(const X11ActiveWindow&) = delete;

    /// The last answer; safe from any thread.
    std::optional<pid_t> activePID() const;

private:
    std::optional<pid_t> readActivePID();
    void readEvents();

    xcb_connection_t* connection_;
    const uint32_t root_;
    uint32_t activeWindowAtom_ = 0, pidAtom_ = 0;
    dispatch::Queue queue_;
    OnChange onChange_;
    std::shared_ptr<dispatch::FDSource> source_;
    std::atomic<pid_t> active_{0}; // 0: none
};

} // namespace tavrix::workspace
