#pragma once
// The mixer popover's rules without drawing: the status dot's colour, the heights it gives the
// two application lists, which applications the compact list shows, the master volume's
// percentage, symbol, tooltips and readout. Computed from the store on every rebuild.
// Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <string>
#include <vector>

namespace tavrix::MixerPopoverModel {

constexpr double popoverWidth(PopoverLayoutMode mode) { return mode == PopoverLayoutMode::compact ? 344 : 428; }

PaletteColor statusDotColor(const EngineState& state, const ThemePalette& palette);

/// Room for the compact rows, between 50 and the screen's cap.
double compactListHeight(size_t appCount, double screenVisibleHeight);
/// Room for the full rows within the budget the screen and the sections below leave.
double expandedListHeight(const EQStore& store, double screenVisibleHeight);

/// The applications the compact list keeps, in store order.
std::vector<AudioAppInfo> compactVisibleApps(const EQStore& store);

/// 0 while muted, else the volume as a whole percentage (halves up).
int masterPercentage(const EQStore& store);
std::string masterVolumeIcon(const EQStore& store);

struct MasterReadout {
    bool showsSoftwareBadge = false;
    std::string text;
    PaletteColor ink;
    std::string tooltip;
};
MasterReadout masterReadout(const EQStore& store, int percentage, const ThemePalette& palette);
std::string masterTrackTooltip(const EQStore& store);
/// The track's reset: unmute first when muted, then 100 % when the volume is the software one.
void resetMasterVolume(EQStore& store);
void toggleMasterMute(EQStore& store);

} // namespace tavrix::MixerPopoverModel
