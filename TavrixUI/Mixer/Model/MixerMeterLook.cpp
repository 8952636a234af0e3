/*
 * Maps the peaks of one meter frame to sizes, opacities and colours for the application mini meter
 * and the master shimmer. Both clean the level first, so a non-finite peak counts as silence, and
 * mute overrides whatever the frame holds.
 */
#include "TavrixUI/Mixer/Model/MixerMeterLook.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

// Levels arrive as Floats; the thresholds are compared in the same precision, so a level of
// exactly 0.012 stays below its threshold.
float clampedLevel(float level) { return std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 0.0f; }

} // namespace

AppMiniMeterLook appMiniMeterLook(const MixerMeterFrame& frame, const std::string& appKey, bool isMuted,
                                  double width, bool compact, const ThemePalette& palette) {
    float level = 0;
    if (!isMuted) {
        const auto found = frame.appPeaks.find(appKey);
        // An application without a peak in this frame is drawn as silent.
        if (found != frame.appPeaks.end()) level = clampedLevel(found->second);
    }
    AppMiniMeterLook look;
    look.height = compact ? 2 : 2.5;
    const bool active = level > 0.012f;
    look.grooveOpacity = active ? 0.42 : 0.16;
    look.viewOpacity = active ? 1.0 : 0.35;
    look.endColor = level > 0.76f ? palette.accentOrange() : palette.accentCyan();
    // barWidth stays 0 below the threshold, which is what isActive() tests. Above it the bar is at
    // least 4 points: width 100 at level 0.02 would give 2 and is raised to 4.
    if (active) {
        look.barWidth = std::max(width * level, 4.0);
        look.glowOpacity = palette.isLightAppearance() ? 0.25 : 0.45;
    }
    return look;
}

StereoShimmerLook stereoShimmerLook(const MixerMeterFrame& frame, bool isMuted, double fillWidth) {
    const float left = isMuted ? 0 : clampedLevel(frame.masterPeakLeft);
    const float right = isMuted ? 0 : clampedLevel(frame.masterPeakRight);
    StereoShimmerLook look;
    // One channel above the threshold is enough to show both bars. With a fill of 118, left 0.5
    // and right 0, the widths are 50 and the minimum of 6.
    if ((left <= 0.015f && right <= 0.015f) || fillWidth <= 18) return look;
    const double usable = fillWidth - 18;
    look.isVisible = true;
    look.topWidth = std::max(left * usable, 6.0);
    look.bottomWidth = std::max(right * usable, 6.0);
    return look;
}

} // namespace tavrix
