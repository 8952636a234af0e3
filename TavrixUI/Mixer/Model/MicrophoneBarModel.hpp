#pragma once
// The microphone bar's rules without drawing: its four states, the input it names, the input
// menu, the two capsule toggles and the ducking tooltip. Computed from the store on every
// rebuild; every command goes out unmarked and the bar shows what the next snapshot says.
// Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <string>
#include <vector>

namespace tavrix::MicrophoneBarModel {

/// A locked switch wins over applications in use.
enum class State { ready, inUse, locked, partiallyLocked };
State state(const EQStore& store);
bool isTwoRow(State state);

/// The default input's name, or `systemDefaultInput` when it is not listed.
std::string currentInputName(const EQStore& store);
std::vector<PillMenuItem> inputDeviceMenuItems(EQStore& store);
/// The warm or the plain wording and the depth rounded, e.g. "… (-12 dB)".
std::string duckingTooltip(const EQStore& store);

struct BarSurface {
    PaletteColor fill, stroke;
};
BarSurface barSurface(State state, const ThemePalette& palette);

struct StatusText {
    std::string symbol;
    PaletteColor symbolInk;
    std::string title;
    PaletteColor titleInk;
    /// Locked and partially locked only.
    std::string badge;
    PaletteColor badgeInk, badgeFill;
    /// Partially locked only.
    std::string warning;
};
StatusText statusText(const EQStore& store, State state, const ThemePalette& palette);

struct ToggleLook {
    std::string symbol;
    std::string text;
    PaletteColor ink, fill, stroke;
    std::string tooltip;
};
ToggleLook duckingToggle(const EQStore& store, const ThemePalette& palette);
ToggleLook guardToggle(const EQStore& store, const ThemePalette& palette);
void toggleGuard(EQStore& store);

} // namespace tavrix::MicrophoneBarModel
