/*
 * Keeps the press handler, the registrations and the forced failures in memory and answers from
 * them. One counter, nextRef_, numbers handlers and hot keys alike. A press calls the handler at
 * once with the identity it is given, without consulting registered_, whereas a layout change goes
 * through LayoutObservers and arrives later on the main queue.
 */
#include "Platform/HotKeys/SimulatedHotKeyRegistrar.hpp"

#include <algorithm>

namespace tavrix::hotkeys {

std::optional<HandlerRef> SimulatedHotKeyRegistrar::installPressHandler(PressHandler handler) {
    if (failInstall_) return std::nullopt;
    const HandlerRef ref = nextRef_++;
    // Replaces a handler installed earlier. The old ref then no longer matches in
    // removePressHandler, so a late removal by the former owner leaves the new handler in place.
    handler_.emplace(ref, std::move(handler));
    return ref;
}

void SimulatedHotKeyRegistrar::removePressHandler(HandlerRef ref) {
    if (handler_ && handler_->first == ref) handler_.reset();
}

HotKeyRegistration SimulatedHotKeyRegistrar::registerHotKey(uint32_t keyCode, uint32_t carbonModifiers,
                                                            HotKeyID id) {
    ++registerCalls_;
    // A forced status is looked up before the duplicate check, so it also wins for a combination
    // that is registered already.
    if (auto it = failures_.find({keyCode, carbonModifiers}); it != failures_.end()) return {it->second, {}};
    const bool taken = std::any_of(registered_.begin(), registered_.end(), [&](const auto& entry) {
        return entry.second.keyCode == keyCode && entry.second.carbonModifiers == carbonModifiers;
    });
    if (taken) return {HotKeyStatus::alreadyTaken, {}};
    const HotKeyRef ref = nextRef_++;
    registered_[ref] = Registered{keyCode, carbonModifiers, id};
    return {HotKeyStatus::ok, ref};
}

void SimulatedHotKeyRegistrar::unregisterHotKey(HotKeyRef ref) { registered_.erase(ref); }

LayoutObserverToken SimulatedHotKeyRegistrar::addKeyboardLayoutObserver(std::function<void()> onChange) {
    return layoutObservers_.add(std::move(onChange));
}

void SimulatedHotKeyRegistrar::removeKeyboardLayoutObserver(LayoutObserverToken token) {
    layoutObservers_.remove(token);
}

void SimulatedHotKeyRegistrar::failRegistration(uint32_t keyCode, uint32_t carbonModifiers, int32_t status) {
    if (status == HotKeyStatus::ok)
        failures_.erase({keyCode, carbonModifiers});
    else
        failures_[{keyCode, carbonModifiers}] = status;
}

int32_t SimulatedHotKeyRegistrar::press(uint32_t signature, uint32_t id) {
    if (!handler_) return HotKeyStatus::eventNotHandled;
    auto handler = handler_->second; // the handler may remove itself
    return handler(HotKeyID{signature, id});
}

int32_t SimulatedHotKeyRegistrar::pressUnreadable() {
    if (!handler_) return HotKeyStatus::eventNotHandled;
    auto handler = handler_->second;
    return handler(std::nullopt);
}

std::vector<SimulatedHotKeyRegistrar::Registered> SimulatedHotKeyRegistrar::registered() const {
    std::vector<Registered> out;
    // Refs only grow and the map sorts by them, which gives registration order.
    for (const auto& [ref, r] : registered_)
        out.push_back(r);
    return out;
}

} // namespace tavrix::hotkeys
