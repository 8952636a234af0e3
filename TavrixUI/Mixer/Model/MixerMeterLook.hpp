#pragma once
// What the application mini meter and the master stereo shimmer draw for one meter frame:
// plain numbers and colours, so a view repaints only when its look changed. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Store/LiveTelemetryModel.hpp"

#include <string>

namespace tavrix {

struct AppMiniMeterLook {
    double height = 2.5;
    double grooveOpacity = 0.16;
    /// 0 without a bar.
    double barWidth = 0;
    /// The third gradient stop and the glow: orange above 0.76, else cyan.
    PaletteColor endColor;
    double glowOpacity = 0;
    double viewOpacity = 0.35;

    bool isActive() const { return barWidth > 0; }
    bool operator==(const AppMiniMeterLook&) const = default;
};

AppMiniMeterLook appMiniMeterLook(const MixerMeterFrame& frame, const std::string& appKey, bool isMuted,
                                  double width, bool compact, const ThemePalette& palette);

struct StereoShimmerLook {
    bool isVisible = false;
    double topWidth = 0;
    double bottomWidth = 0;
    bool operator==(const StereoShimmerLook&) const = default;
};

StereoShimmerLook stereoShimmerLook(const MixerMeterFrame& frame, bool isMuted, double fillWidth);

} // namespace tavrix
