/*
 * Sorts one tapped event in stages: outside the two intercepting modes, or when the event is no
 * volume or mute key, it passes at once and the key mask stays as it was. A key-down is judged by
 * its modifiers and recorded in the mask, and the later key-up follows that record alone. The
 * caller must therefore hand in the same mask for successive events.
 */
#include "Tavrix/Shell/VolumeKeyTapDecision.hpp"

namespace tavrix {

using eventtap::Answer;

VolumeKeyTapOutcome decideVolumeKeyEvent(const eventtap::Event& event, uint32_t mode, uint32_t& swallowedKeyMask) {
    if (mode != toRaw(VolumeKeyDecision::interceptSoftwareMaster) &&
        mode != toRaw(VolumeKeyDecision::interceptHardwareWithHUD))
        return {};
    if (event.type != eventtap::EventType::systemDefined || event.subtype != eventtap::auxiliaryControlButtonsSubtype)
        return {};
    // For example, 0x00070A01 splits into key code 7, key state 0x0A and a set repeat bit.
    const auto data = static_cast<uint32_t>(event.data1);
    const uint32_t keyCode = data >> 16;
    const uint32_t keyState = (data >> 8) & 0xFF;
    const bool repeat = (data & 1) != 0;

    uint32_t keyBit = 0;
    switch (keyCode) {
    case eventtap::MediaKey::soundUp: keyBit = 1; break;
    case eventtap::MediaKey::soundDown: keyBit = 2; break;
    case eventtap::MediaKey::mute: keyBit = 4; break;
    default: return {};
    }

    if (keyState == eventtap::keyStateDown) {
        const auto disposition = VolumeKeyPolicy::evaluateModifiers(
            (event.flags & eventtap::EventFlag::command) != 0, (event.flags & eventtap::EventFlag::option) != 0,
            (event.flags & eventtap::EventFlag::control) != 0, (event.flags & eventtap::EventFlag::shift) != 0);
        if (disposition == VolumeKeyModifierDisposition::passThrough) {
            // The modifiers can change while a key is held: once a repeat passes, an earlier
            // swallowed key-down must no longer hold back the key-up.
            swallowedKeyMask &= ~keyBit;
            return {};
        }
        swallowedKeyMask |= keyBit;
        // Holding mute would toggle it on and off: its repeats do nothing.
        if (keyBit == 4 && repeat) return {Answer::swallow, std::nullopt};
        const bool fine = disposition == VolumeKeyModifierDisposition::interceptFine;
        if (keyBit == 1) return {Answer::swallow, VolumeKeyAction::volumeUp(fine)};
        if (keyBit == 2) return {Answer::swallow, VolumeKeyAction::volumeDown(fine)};
        return {Answer::swallow, VolumeKeyAction::muteToggle()};
    }
    if (keyState == eventtap::keyStateUp) {
        if ((swallowedKeyMask & keyBit) == 0) return {};
        swallowedKeyMask &= ~keyBit;
        return {Answer::swallow, std::nullopt};
    }
    return {};
}

} // namespace tavrix
