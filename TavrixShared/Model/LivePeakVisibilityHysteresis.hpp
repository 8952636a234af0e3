#pragma once
// Decides from per-application peak levels which applications count as audibly playing, with
// separate on and off thresholds and a hold time. Peaks are linear (full scale 1.0); time is
// the system uptime in seconds passed in by the caller.

#include "TavrixShared/Model/AudioAppInfo.hpp"

#include <map>
#include <set>
#include <string>

namespace tavrix {

class LivePeakVisibilityHysteresis {
public:
    static constexpr float defaultOnThreshold = 0.015f;
    static constexpr float defaultOffThreshold = 0.005f;
    static constexpr double defaultHoldOffSeconds = 1.5;

    /// The off threshold is the smaller of the two; a negative or NaN hold becomes 0.
    LivePeakVisibilityHysteresis(float onThreshold = defaultOnThreshold, float offThreshold = defaultOffThreshold,
                                 double holdOffSeconds = defaultHoldOffSeconds);

    /// Whether the set of live keys changed.
    bool update(const std::map<std::string, float>& peaks, double now);
    /// Whether any key was live before; afterwards none is.
    bool reset();

    bool hasLiveSystemGroupAudio() const { return activeKeys_.count(std::string(AudioAppInfo::systemGroupKey)) > 0; }
    /// The live keys without the system-sounds key.
    std::set<std::string> livePeakingAppKeys() const;
    bool hasAnyActive() const { return !activeKeys_.empty(); }

    float onThreshold() const { return onThreshold_; }
    float offThreshold() const { return offThreshold_; }
    double holdOffSeconds() const { return holdOffSeconds_; }

    bool operator==(const LivePeakVisibilityHysteresis&) const = default;

private:
    float onThreshold_;
    float offThreshold_;
    double holdOffSeconds_;
    std::set<std::string> activeKeys_;
    /// For live keys: when their peak was first seen below the off threshold.
    std::map<std::string, double> belowOffSince_;
};

} // namespace tavrix
