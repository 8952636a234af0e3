/*
 * Turns peaks into 0...1 meter levels that rise at once and fall by a step from fallStep. The next
 * function handles masters, then applications that have gone quiet, then those with fresh peaks.
 */
#include "TavrixUI/Store/PopoverMeterBallistics.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {
constexpr float silentPeak = 0.0001f;
} // namespace

double PopoverMeterBallistics::fallStep(std::optional<double> sincePrevious) {
    return sincePrevious ? fallPerSecond * std::clamp(*sincePrevious, 0.004, 0.25) : firstFallStep;
}

// Maps -54...0 dB linearly: -54 gives 0, -27 gives 0.5 and 0 gives 1.
float PopoverMeterBallistics::levelOfDB(double db) { return static_cast<float>(std::clamp((db + 54) / 54, 0.0, 1.0)); }

float PopoverMeterBallistics::levelOfPeak(float peak) {
    // The threshold keeps zero out of log10. A peak of 0.1 is -20 dB, hence about 0.63.
    return peak > silentPeak ? levelOfDB(20 * std::log10(double(peak))) : 0.0f;
}

PopoverMeterLevels PopoverMeterBallistics::next(const MixerMeterFrame& current, float masterTargetLeft,
                                                float masterTargetRight, std::map<std::string, float> rawAppPeaks,
                                                double step) {
    auto fallTo = [step](float target, float previous) {
        return target > previous ? target : std::max(float(previous - step), 0.0f);
    };
    PopoverMeterLevels out;
    out.masterLeft = fallTo(masterTargetLeft, current.masterPeakLeft);
    out.masterRight = fallTo(masterTargetRight, current.masterPeakRight);
    out.allZero = out.masterLeft <= keptLevel && out.masterRight <= keptLevel;
    auto keep = [&out](float value) {
        if (value <= keptLevel) return false;
        out.allZero = false;
        return true;
    };
    for (const auto& [key, c] : current.appPeaks) {
        // Applications with a fresh peak are left to the loop below; the rest fade until keep
        // rejects them and their entry disappears.
        if (rawAppPeaks.count(key)) continue;
        const float value = std::max(float(c - step), 0.0f);
        if (keep(value)) out.appLevels[key] = value;
    }
    // Each raw peak's own entry carries its level on, so a tick allocates nothing for them.
    while (!rawAppPeaks.empty()) {
        auto entry = rawAppPeaks.extract(rawAppPeaks.begin());
        const auto found = current.appPeaks.find(entry.key());
        const float c = found != current.appPeaks.end() ? found->second : 0.0f;
        const float t = levelOfPeak(entry.mapped());
        const float value = t > c ? t : float(c - step);
        if (!keep(value)) continue;
        // Replaces the raw peak in the extracted node with its level before the node moves to the
        // output.
        entry.mapped() = value;
        out.appLevels.insert(std::move(entry));
    }
    return out;
}

// Small movements keep the previous level to spare republishing, but a level at or below keptLevel
// goes straight to 0, however small the change.
float PopoverMeterBallistics::publishedMasterLevel(float level, float previous) {
    if (level <= keptLevel) return 0.0f;
    return std::fabs(level - previous) > masterRepublishDistance ? level : previous;
}

} // namespace tavrix
