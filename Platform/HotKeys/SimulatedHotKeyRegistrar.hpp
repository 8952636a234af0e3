#pragma once
// A registrar that tests drive: they press shortcuts by signature and id, refuse the handler
// or a registration with a given status, and post layout changes. Like the system, it refuses
// a combination that is already registered. Main thread only.

#include "Platform/HotKeys/HotKeyRegistrar.hpp"
#include "Platform/HotKeys/LayoutObservers.hpp"

#include <map>
#include <utility>
#include <vector>

namespace tavrix::hotkeys {

class SimulatedHotKeyRegistrar final : public HotKeyRegistrar {
public:
    struct Registered {
        uint32_t keyCode = 0;
        uint32_t carbonModifiers = 0;
        HotKeyID id;
        bool operator==(const Registered&) const = default;
    };

    std::optional<HandlerRef> installPressHandler(PressHandler handler) override;
    void removePressHandler(HandlerRef ref) override;
    HotKeyRegistration registerHotKey(uint32_t keyCode, uint32_t carbonModifiers, HotKeyID id) override;
    void unregisterHotKey(HotKeyRef ref) override;
    LayoutObserverToken addKeyboardLayoutObserver(std::function<void()> onChange) override;
    void removeKeyboardLayoutObserver(LayoutObserverToken token) override;

    /// Installing the press handler fails from now on.
    void failHandlerInstall(bool fail) { failInstall_ = fail; }
    /// Registering this combination answers `status` from now on (0 lifts it).
    void failRegistration(uint32_t keyCode, uint32_t carbonModifiers, int32_t status);

    /// The press handler's answer, or `eventNotHandled` when none is installed.
    int32_t press(uint32_t signature, uint32_t id);
    /// A press event whose identity cannot be read.
    int32_t pressUnreadable();
    void postLayoutChange() { layoutObservers_.notify(); }

    /// Registered shortcuts in registration order.
    std::vector<Registered> registered() const;
    /// Every call of registerHotKey, also the refused ones.
    int registerCalls() const { return registerCalls_; }
    bool isHandlerInstalled() const { return handler_.has_value(); }

private:
    std::optional<std::pair<HandlerRef, PressHandler>> handler_;
    std::map<HotKeyRef, Registered> registered_;
    std::map<std::pair<uint32_t, uint32_t>, int32_t> failures_;
    LayoutObservers layoutObservers_;
    uint64_t nextRef_ = 1;
    int registerCalls_ = 0;
    bool failInstall_ = false;
};

} // namespace tavrix::hotkeys
