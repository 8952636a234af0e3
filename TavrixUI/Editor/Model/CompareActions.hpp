#pragma once
// The compare group's logic: the hold-to-compare press machine, which never leaves the
// momentary bypass engaged (every way a press can end releases it), and the A/B slot switch.
// Qt-free. Main thread only.

#include "TavrixShared/Model/ABSlot.hpp"

#include <functional>

namespace tavrix {

class EQStore;

class HoldToCompareState {
public:
    /// Told true when a press is accepted and false when it ends, never twice alike in a row.
    std::function<void(bool)> onBypassChanged;
    /// Plays the alignment feedback of an accepted press.
    std::function<void()> onPressAccepted;

    bool isPressing() const { return pressing_; }
    /// A press (or any drag change of it); refused while disabled or already pressing.
    void press(bool isEnabled);
    /// The press ends: pointer up, disabled, hidden, or the application lost focus.
    void release();
    /// The owner's enabled flag changed; a change to disabled releases.
    void setEnabled(bool isEnabled);

private:
    bool pressing_ = false;
};

namespace CompareActions {
/// The hold button takes presses while the equalizer is on and not bypassed.
bool isHoldEnabled(const EQStore& store);
/// Nothing for the active slot; else clears the interaction, the numeric entry and the
/// snapshot protection, then sends the switch unmarked.
void switchSlot(EQStore& store, ABSlot slot);
} // namespace CompareActions

} // namespace tavrix
