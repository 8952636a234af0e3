/*
 * Maps each toast symbol to the name sent to the UI; the switch has no default, so compilers that
 * check enum switches can report a new enumerator without a name.
 */
#include "TavrixShared/Protocol/HUDSymbol.hpp"

namespace tavrix {

std::string_view hudSymbolName(HUDSymbol symbol) {
    switch (symbol) {
    case HUDSymbol::eqOn:
        return "waveform.path.ecg";
    case HUDSymbol::eqOff:
        return "speaker.wave.2";
    case HUDSymbol::warning:
        return "exclamationmark.triangle.fill";
    case HUDSymbol::micLocked:
        return "mic.slash.fill";
    case HUDSymbol::micUnlocked:
        return "mic.fill";
    case HUDSymbol::slotSwitched:
        return "arrow.left.arrow.right.circle.fill";
    case HUDSymbol::focusOn:
        return "scope";
    case HUDSymbol::focusOff:
        return "waveform.circle";
    case HUDSymbol::automationDisabled:
        return "lock.shield.fill";
    case HUDSymbol::presetSelected:
        return "dial.medium.fill";
    case HUDSymbol::loudness:
        return "ear.and.waveform";
    }
    // Reached for values outside the enumerators, such as `HUDSymbol(11)`; the empty name ends a
    // count that starts at 0.
    return {};
}

} // namespace tavrix
