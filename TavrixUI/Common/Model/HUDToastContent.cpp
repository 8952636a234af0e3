#include "TavrixUI/Common/Model/HUDToastContent.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

PaletteColor hudTintColor(HUDTintName tint) {
    switch (tint) {
    case HUDTintName::cyan: return SystemColor::cyan;
    case HUDTintName::green: return SystemColor::green;
    case HUDTintName::orange: return SystemColor::orange;
    case HUDTintName::red: return SystemColor::red;
    case HUDTintName::purple: return SystemColor::purple;
    case HUDTintName::secondary: return SystemColor::secondary;
    }
    return SystemColor::cyan;
}

HUDVolumeLook HUDVolumeLook::of(const HUDToastContent::Volume& volume) {
    HUDVolumeLook look;
    look.muted = volume.muted;
    if (!volume.muted) look.clampedLevel = std::isnan(volume.level) ? 1.0 : std::clamp(double(volume.level), 0.0, 1.0);
    look.percentage = int64_t(std::round(look.clampedLevel * 100));
    look.iconSymbol = volume.muted ? "speaker.slash.fill" : volume.deviceSymbol;
    look.minimumFill = look.clampedLevel > 0.004 ? 5 : 0;
    return look;
}

PaletteColor HUDVolumeLook::accent(const ThemePalette& palette) const {
    return muted ? SystemColor::red : palette.accentBlue();
}

double HUDVolumeLook::fillWidth(double width) const { return std::max(minimumFill, clampedLevel * width); }

std::string HUDVolumeLook::percentText() const { return std::to_string(percentage) + "%"; }

} // namespace tavrix
