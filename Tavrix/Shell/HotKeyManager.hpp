#pragma once
// The five global shortcuts: registers them from the bindings in `HotKeyAction` order (unsafe
// and duplicate shortcuts refused with a "Warn: " line), reports presses and keyboard-layout
// changes on the main thread, and tears down for good at `invalidate`.
//
// Main thread: creation, `register`, `unregisterAll` and both callbacks. `invalidate` may be
// called from any thread; off the main thread its release of the shortcuts and the handler is
// queued to the main queue. The handler box is what the registrar's press handler sees; its
// lock guards its fields and is never held while calling the registrar or a callback.

#include "Platform/HotKeys/HotKeyRegistrar.hpp"
#include "TavrixShared/Model/HotKeyAction.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string_view>

namespace tavrix {

class HotKeyManager : public std::enable_shared_from_this<HotKeyManager> {
    struct Passkey {};

public:
    using LogSink = std::function<void(std::string_view)>;
    using RegistrationResult = std::map<HotKeyAction, int32_t>;

    /// Installs the press handler and the layout observer; registers nothing. `log` is
    /// `logMsg` when unset.
    static std::shared_ptr<HotKeyManager> create(std::shared_ptr<hotkeys::HotKeyRegistrar> registrar,
                                                 LogSink log = {});
    HotKeyManager(Passkey, std::shared_ptr<hotkeys::HotKeyRegistrar> registrar, LogSink log);
    /// Invalidates.
    ~HotKeyManager();
    HotKeyManager(const HotKeyManager&) = delete;
    HotKeyManager& operator=(const HotKeyManager&) = delete;

    /// Replaces every registration. Statuses: 0 registered, -50 unsafe or reserved, -9878 a
    /// duplicate of an earlier action, else the registrar's; a disabled binding has no entry.
    /// Without an installed press handler nothing is registered and every enabled action reads
    /// `HotKeyStatus::unavailable`, so no shortcut shows as working that can never fire.
    /// After `invalidate`: empty, nothing done.
    RegistrationResult registerHotKeys(bool enabled, const std::map<HotKeyAction, HotKeyBinding>& bindings);
    /// Removes every registered shortcut; the handler stays.
    void unregisterAll();
    /// Final teardown: presses are dropped and registration returns empty from now on.
    void invalidate();

    /// Main thread, asynchronously after the press.
    std::function<void(HotKeyAction)> onAction;
    /// Main thread, after the keyboard layout changed.
    std::function<void()> onKeyboardInputSourceChanged;

    /// The registrar's press handler: -9874 for a press that is not ours, else 0.
    class HandlerBox;

private:
    void install();

    std::shared_ptr<hotkeys::HotKeyRegistrar> registrar_;
    std::shared_ptr<HandlerBox> box_;
    LogSink log_;
};

} // namespace tavrix
