/*
 * Maps tint names to fixed colours and turns a volume reading into drawable values. The level is
 * clamped once, and the percentage, the minimum fill and the bar width all follow from that
 * result, so they agree.
 */
#include "TavrixUI/Common/Model/HUDToastContent.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

PaletteColor hudTintColor(HUDTintName tint) {
    switch (tint) {
    case HUDTintName::cyan: return StandardColors::cyan;
    case HUDTintName::green: return StandardColors::green;
    case HUDTintName::orange: return StandardColors::orange;
    case HUDTintName::red: return StandardColors::red;
    case HUDTintName::purple: return StandardColors::purple;
    case HUDTintName::secondary: return StandardColors::grey;
    }
    return StandardColors::cyan;
}

HUDVolumeLook HUDVolumeLook::of(const HUDToastContent::Volume& volume) {
    HUDVolumeLook look;
    look.muted = volume.muted;
    // `std::clamp` would pass a NaN through, and converting that to an integer below is undefined,
    // so it becomes 1 first.
    if (!volume.muted) look.clampedLevel = std::isnan(volume.level) ? 1.0 : std::clamp(double(volume.level), 0.0, 1.0);
    look.percentage = int64_t(std::round(look.clampedLevel * 100));
    look.iconSymbol = volume.muted ? "speaker.slash.fill" : volume.deviceSymbol;
    look.minimumFill = look.clampedLevel > 0.004 ? 5 : 0;
    return look;
}

PaletteColor HUDVolumeLook::accent(const ThemePalette& palette) const {
    return muted ? StandardColors::red : palette.accentBlue();
}

// At width 176 a level of 0.02 gives 3.52, raised to 5; a muted reading gives 0.
double HUDVolumeLook::fillWidth(double width) const { return std::max(minimumFill, clampedLevel * width); }

std::string HUDVolumeLook::percentText() const { return std::to_string(percentage) + "%"; }

} // namespace tavrix
