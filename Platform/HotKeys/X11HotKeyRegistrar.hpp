#pragma once
// Global shortcuts on an X11 display: each shortcut is a passive key grab on the root window,
// taken for its combination and for every lock-key variant of it. A grab that another client
// holds already fails the registration with `HotKeyStatus::alreadyTaken`. Presses and the
// keyboard-mapping notification are read from the display connection on the main queue.
//
// Main thread only.

#include "Platform/Dispatch/FDSource.hpp"
#include "Platform/HotKeys/HotKeyRegistrar.hpp"
#include "Platform/HotKeys/LayoutObservers.hpp"
#include "Platform/HotKeys/X11KeyTable.hpp"

#include <map>
#include <memory>
#include <vector>

struct _XDisplay;

namespace tavrix::hotkeys {

class X11HotKeyRegistrar final : public HotKeyRegistrar, public std::enable_shared_from_this<X11HotKeyRegistrar> {
    struct Passkey {};

public:
    /// None when the display (the default one for a null name) cannot be opened.
    static std::shared_ptr<X11HotKeyRegistrar> open(const char* displayName = nullptr);
    X11HotKeyRegistrar(Passkey, _XDisplay* display);
    /// Releases every grab and closes the connection.
    ~X11HotKeyRegistrar() override;
    X11HotKeyRegistrar(const X11HotKeyRegistrar&) = delete;
    X11HotKeyRegistrar& operator=(const X11HotKeyRegistrar&) = delete;

    std::optional<HandlerRef> installPressHandler(PressHandler handler) override;
    void removePressHandler(HandlerRef ref) override;
    HotKeyRegistration registerHotKey(uint32_t keyCode, uint32_t carbonModifiers, HotKeyID id) override;
    void unregisterHotKey(HotKeyRef ref) override;
    LayoutObserverToken addKeyboardLayoutObserver(std::function<void()> onChange) override;
    void removeKeyboardLayoutObserver(LayoutObserverToken token) override;

    /// Reads what the connection holds (the event source calls it).
    void readEvents();

private:
    struct Grab {
        unsigned keycode = 0;
        unsigned modifiers = 0;
        HotKeyID id;
    };

    void startReading();
    void readModifierMasks();
    /// Grabs or releases the combination with each lock-key variant; the X11 error code of a
    /// refused grab, else 0.
    int grab(unsigned keycode, unsigned modifiers);
    void ungrab(unsigned keycode, unsigned modifiers);
    std::vector<unsigned> lockVariants() const;

    _XDisplay* display_;
    unsigned long root_;
    X11ModifierMasks masks_;
    std::shared_ptr<dispatch::FDSource> source_;
    std::optional<std::pair<HandlerRef, PressHandler>> handler_;
    std::map<HotKeyRef, Grab> grabs_;
    LayoutObservers layoutObservers_;
    uint64_t nextRef_ = 1;
    int xkbEventBase_ = -1;
};

} // namespace tavrix::hotkeys
