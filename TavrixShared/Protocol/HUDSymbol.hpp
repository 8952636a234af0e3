#pragma once
// The symbol of each toast the core sends; the message carries its name and the UI draws it from
// its symbol table, so every name here must be one the UI has.

#include <string_view>

namespace tavrix {

enum class HUDSymbol {
    eqOn,
    eqOff,
    warning,
    micLocked,
    micUnlocked,
    slotSwitched,
    focusOn,
    focusOff,
    automationDisabled,
    presetSelected,
    loudness,
};

/// The symbol's name; empty for a value that names no symbol, so the symbols are the values
/// from 0 up to the first empty name.
std::string_view hudSymbolName(HUDSymbol symbol);

} // namespace tavrix
