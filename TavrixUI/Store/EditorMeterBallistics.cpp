/*
 * Computes the next meter levels from the previous frame, a fresh reading and the tick length,
 * which tickInterval supplies. Nothing is kept between calls.
 */
#include "TavrixUI/Store/EditorMeterBallistics.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

double EditorMeterBallistics::tickInterval(std::optional<double> sincePrevious, std::optional<double> frameInterval,
                                           bool keyWindow) {
    // A tick arriving after 2 s counts as 0.25 s, so a stalled timer lowers a peak by at most 9
    // dB.
    if (sincePrevious) return std::clamp(*sincePrevious, 0.004, 0.25);
    if (frameInterval) return std::clamp(*frameInterval, 0.004, 0.25);
    return keyWindow ? 1.0 / 60 : 1.0 / 12;
}

EditorMeterLevels EditorMeterBallistics::next(const LiveTelemetryFrame& previous, const EditorMeterReading& fresh,
                                              bool limiterOn, double dt) {
    // Instant attack, linear fall.
    auto fall = [dt](double value, double before) {
        // At 1/60 s a peak of -10 dB falls by 0.6 to -10.6.
        return value > before ? value : std::max(before - fallDBPerSecond * dt, LiveTelemetryFrame::floorDB);
    };
    EditorMeterLevels out;
    out.monoDB = fall(fresh.monoDB, previous.peakDB);
    out.leftDB = fall(fresh.leftDB, previous.peakLeftDB);
    out.rightDB = fall(fresh.rightDB, previous.peakRightDB);
    // A least gain of 0.5 reads about -6 dB. The lower bound keeps log10 away from zero.
    out.gainReductionDB =
        limiterOn && fresh.minGain < 0.999f ? 20 * std::log10(std::max(double(fresh.minGain), 0.05)) : 0.0;
    const double activity = std::min(double(fresh.bassMagicActivity), 1.0);
    out.bassMagicActivity = activity > previous.bassMagicActivity
                                ? activity
                                : std::max(previous.bassMagicActivity - activityFallPerSecond * dt, 0.0);
    return out;
}

} // namespace tavrix
