/*
 * Turns presses of the hold button into paired bypass callbacks, and readies the store for a
 * change of A/B slot.
 */
#include "TavrixUI/Editor/Model/CompareActions.hpp"

#include "TavrixUI/Store/EQStore.hpp"

namespace tavrix {

void HoldToCompareState::press(bool isEnabled) {
    if (!isEnabled || pressing_) return;
    // Set before the callbacks run, so a press made from inside one is refused.
    pressing_ = true;
    if (onPressAccepted) onPressAccepted();
    if (onBypassChanged) onBypassChanged(true);
}

void HoldToCompareState::release() {
    if (!pressing_) return;
    pressing_ = false;
    if (onBypassChanged) onBypassChanged(false);
}

void HoldToCompareState::setEnabled(bool isEnabled) {
    // Enabling does not resume a held press; it takes a new press call.
    if (!isEnabled) release();
}

namespace CompareActions {

bool isHoldEnabled(const EQStore& store) { return store.isOn() && !store.isBypassed(); }

void switchSlot(EQStore& store, ABSlot slot) {
    if (slot == store.activeSlot()) return;
    // The edit state is cleared while the old slot is still active.
    store.bandInteraction().clear();
    store.endNumericEdit();
    store.clearLocalEditProtection();
    store.switchABSlot(slot);
}

} // namespace CompareActions

} // namespace tavrix
