#pragma once
// The popover meters' ballistics: a level rises at once to a louder peak and otherwise falls by a
// step that grows with the time since the previous tick; a level at or below `keptLevel` is
// silence. Pure: the caller keeps the frame and the tick times.

#include "TavrixUI/Store/LiveTelemetryModel.hpp"

#include <map>
#include <optional>
#include <string>

namespace tavrix {

/// One tick's levels, 0...1 each.
struct PopoverMeterLevels {
    float masterLeft = 0;
    float masterRight = 0;
    /// Only the applications whose level stays above `keptLevel`.
    std::map<std::string, float> appLevels;
    /// Every level, the master's included, is at or below `keptLevel`.
    bool allZero = true;
};

class PopoverMeterBallistics {
public:
    static constexpr double fallPerSecond = 2.1;
    static constexpr double firstFallStep = 0.07;
    static constexpr float keptLevel = 0.005f;
    static constexpr float masterRepublishDistance = 0.008f;

    /// The fall of a tick `sincePrevious` seconds after the one before (held within 4 ms and
    /// 0.25 s); the first tick, with none before it, falls by `firstFallStep`.
    static double fallStep(std::optional<double> sincePrevious);
    /// -54 dBFS and below read 0, 0 dBFS reads 1.
    static float levelOfDB(double db);
    /// A linear peak as a level; 0.0001 and below read 0.
    static float levelOfPeak(float peak);
    /// The levels after `current`: the master towards its targets (levels), each application
    /// towards its raw linear peak of this tick; an application without one only falls.
    static PopoverMeterLevels next(const MixerMeterFrame& current, float masterTargetLeft, float masterTargetRight,
                                   std::map<std::string, float> rawAppPeaks, double step);
    /// The master level handed to the meter model: 0 at or below `keptLevel`, otherwise the
    /// previous one until the level moves more than `masterRepublishDistance`.
    static float publishedMasterLevel(float level, float previous);
};

} // namespace tavrix
