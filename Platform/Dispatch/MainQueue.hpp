#pragma once
// The main queue and its driver. The main queue has no thread of its own: whatever loop owns
// the main thread drives it. The UI programs drive it from their event loop, a program without
// one uses MainLoop, and tests drive it by hand under ManualDispatch.
//
// A driver is told (wake, from any thread) that main work was added; it then calls runDue on
// the main thread, and again at nextDeadline.

#include "Platform/Dispatch/Queue.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>

namespace tavrix::dispatch {

class MainQueueDriver {
public:
    virtual ~MainQueueDriver() = default;
    /// Any thread, possibly with dispatch locks held elsewhere: only note it and return.
    virtual void wake() noexcept = 0;
};

class MainQueue {
public:
    static Queue queue() { return Queue::main(); }

    /// Installs the driver (none to remove it). The driver must outlive its installation.
    static void setDriver(MainQueueDriver* driver) noexcept;
    /// Declares the calling thread the main thread.
    static void bindToCurrentThread() noexcept;
    static bool isMainThread() noexcept;

    /// Main thread: runs the main work that is due now and was queued before the call.
    static void runDue();
    /// Uptime of the earliest main work, due or not.
    static std::optional<double> nextDeadline();
    /// Under ManualDispatch: runs everything due now on every queue (ManualDispatch::runUntilIdle).
    /// Otherwise, on the main thread: runs main work until none is due.
    static void runUntilIdle();

    static void wakeDriver() noexcept;
};

/// A blocking driver for a main thread without an event loop.
class MainLoop final : public MainQueueDriver {
public:
    /// Installs itself as the driver and binds the calling thread as the main thread.
    MainLoop();
    ~MainLoop() override;

    /// Runs main work as it falls due until stop().
    void run();
    /// Any thread.
    void stop() noexcept;
    void wake() noexcept override;

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool woken_ = false;
    bool stopped_ = false;
};

} // namespace tavrix::dispatch
