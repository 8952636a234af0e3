#pragma once
// System-wide keyboard shortcuts. A registrar takes shortcuts in the stored form (the stored
// virtual key codes and modifier bits of `HotKeyBinding`), delivers their presses to one
// installed press handler, and tells when the keyboard layout changed.
//
// Main thread only: every call, every press and every layout notification. A backend that
// cannot serve shortcuts at all refuses to install the press handler and answers every
// registration with `HotKeyStatus::unavailable`.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tavrix::hotkeys {

/// What a shortcut reports when pressed: the owner's four-character signature and its number.
struct HotKeyID {
    uint32_t signature = 0;
    uint32_t id = 0;
    bool operator==(const HotKeyID&) const = default;
};

namespace HotKeyStatus {
inline constexpr int32_t ok = 0;
/// A shortcut refused before it reached the system (unsafe or reserved).
inline constexpr int32_t parameterError = -50;
/// The press handler's answer for a press it does not own.
inline constexpr int32_t eventNotHandled = -9874;
/// The combination is already taken, by this program or another one.
inline constexpr int32_t alreadyTaken = -9878;
/// No shortcut can be served (no display, or no press handler).
inline constexpr int32_t unavailable = -9860;
} // namespace HotKeyStatus

using HandlerRef = uint64_t;
using HotKeyRef = uint64_t;
using LayoutObserverToken = uint64_t;

struct HotKeyRegistration {
    int32_t status = HotKeyStatus::ok;
    /// Present when the status is ok.
    std::optional<HotKeyRef> ref;
};

class HotKeyRegistrar {
public:
    /// Answers `HotKeyStatus::ok` for a press it handled, else `eventNotHandled`. None: a press
    /// event without a readable shortcut identity.
    using PressHandler = std::function<int32_t(std::optional<HotKeyID> pressed)>;

    virtual ~HotKeyRegistrar() = default;

    /// None when the handler cannot be installed. The registrar keeps the handler (and what
    /// it captures) until it is removed.
    virtual std::optional<HandlerRef> installPressHandler(PressHandler handler) = 0;
    virtual void removePressHandler(HandlerRef ref) = 0;

    /// `carbonModifiers` are the stored modifier bits, already masked by the caller.
    virtual HotKeyRegistration registerHotKey(uint32_t keyCode, uint32_t carbonModifiers, HotKeyID id) = 0;
    virtual void unregisterHotKey(HotKeyRef ref) = 0;

    /// `onChange` runs on the main queue after the keyboard layout changed.
    virtual LayoutObserverToken addKeyboardLayoutObserver(std::function<void()> onChange) = 0;
    virtual void removeKeyboardLayoutObserver(LayoutObserverToken token) = 0;
};

/// The X11 registrar when a display can be opened, else one that serves nothing.
std::shared_ptr<HotKeyRegistrar> makeSystemHotKeyRegistrar();

} // namespace tavrix::hotkeys
