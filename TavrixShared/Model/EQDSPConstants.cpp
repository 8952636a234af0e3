#include "TavrixShared/Model/EQDSPConstants.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix::EQDSPConstants {

double clampDuckingDepthDB(double depthDB) noexcept {
    if (!std::isfinite(depthDB)) return defaultDuckingDepthDB;
    return std::clamp(depthDB, minDuckingDepthDB, maxDuckingDepthDB);
}

double duckingLinearGain(double depthDB) noexcept {
    return std::pow(10.0, -clampDuckingDepthDB(depthDB) / 20.0);
}

double loudnessIntensity(float masterVolume) noexcept {
    const float v = masterVolume;
    if (std::isnan(v) || v >= 1.0f || v >= 0.6f) return 0;
    const double x = std::max(static_cast<double>(v), 0.0);
    const double t = std::clamp((0.6 - x) / 0.55, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

LoudnessBoost loudnessBoostDB(double intensity) noexcept {
    const double i = std::isnan(intensity) ? 0.0 : std::clamp(intensity, 0.0, 1.0);
    return {5.5 * i, 2.4 * i};
}

double loudnessHeadroomDB(double bassBoostDB) noexcept {
    if (!std::isfinite(bassBoostDB) || bassBoostDB <= 0) return 0;
    return loudnessHeadroomMultiplier * bassBoostDB;
}

double softwareMasterLinearGain(float sliderPosition, bool muted) noexcept {
    const float p = sliderPosition;
    // A NaN position fails both comparisons; the clamp below would keep it NaN.
    if (muted || std::isnan(p) || p <= 0.001f) return 0;
    if (p >= 0.999f) return 1;
    const double x = std::clamp(static_cast<double>(p), 0.0, 1.0);
    return x * x * (5.0 / 3.0 - (2.0 / 3.0) * x);
}

} // namespace tavrix::EQDSPConstants
