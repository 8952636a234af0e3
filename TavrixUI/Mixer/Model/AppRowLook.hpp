#pragma once
// What the full and compact application rows draw from their row values: the title, the
// surface of each state, the mute button, the volume readout and the context menu. Plain
// values that widgets draw and tests compare. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Mixer/Model/AppRowState.hpp"

#include <string>
#include <vector>

namespace tavrix {

/// `systemAndOther` for the system group, else the application's name.
std::string appRowTitle(const AudioAppInfo& app, AppLanguage lang);

struct AppRowSurface {
    PaletteColor fill;
    /// A leading-to-trailing gradient when the two differ.
    PaletteColor outlineStart;
    PaletteColor outlineEnd;
    double outlineWidth = 0.8;
    /// Clear draws no shadow.
    PaletteColor shadow = PaletteColor::clear();
    bool operator==(const AppRowSurface&) const = default;
};

AppRowSurface appRowSurface(const AppRowValues& values, const ThemePalette& palette, bool compact);

struct MuteButtonState {
    std::string symbol;
    PaletteColor ink;
    /// Tooltip and accessibility label.
    std::string label;
    bool operator==(const MuteButtonState&) const = default;
};

/// The symbol follows what is heard; the label follows what a press does, which flips the
/// rule's mute: an unmuted application at zero volume is offered "mute", not "unmute".
MuteButtonState muteButtonState(const AppRowValues& values, const std::string& title, AppLanguage lang,
                                const ThemePalette& palette);

struct VolumeReadout {
    std::string text;
    PaletteColor ink;
    bool operator==(const VolumeReadout&) const = default;
};

VolumeReadout volumeReadout(const AppRowValues& values, AppLanguage lang, const ThemePalette& palette);

/// Pin (not for the system group), then focus and solo (not in direct mode).
std::vector<PillMenuItem> appRowContextMenu(EQStore& store, const AudioAppInfo& app, const AppRowValues& values);

} // namespace tavrix
