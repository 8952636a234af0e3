#pragma once
// The editor meters' ballistics: the peaks rise at once and fall 36 dB a second down to the
// floor, the bass activity rises at once and falls 2.4 a second, and the gain reduction is the
// limiter's least gain in decibels. Pure: the caller keeps the frames and the tick times.

#include "TavrixUI/Store/LiveTelemetryFrame.hpp"

#include <optional>

namespace tavrix {

/// What the region held at one tick, in decibels where it says so.
struct EditorMeterReading {
    double monoDB = LiveTelemetryFrame::floorDB;
    double leftDB = LiveTelemetryFrame::floorDB;
    double rightDB = LiveTelemetryFrame::floorDB;
    float minGain = 1;
    float bassMagicActivity = 0;
};

/// The meters after one tick.
struct EditorMeterLevels {
    double monoDB = LiveTelemetryFrame::floorDB;
    double leftDB = LiveTelemetryFrame::floorDB;
    double rightDB = LiveTelemetryFrame::floorDB;
    double gainReductionDB = 0;
    double bassMagicActivity = 0;
};

class EditorMeterBallistics {
public:
    static constexpr double fallDBPerSecond = 36;
    static constexpr double activityFallPerSecond = 2.4;

    /// The seconds a tick covers: the time since the previous tick, else the display's frame
    /// interval, else 1/60 s in the key window and 1/12 s behind it; held within 4 ms and 0.25 s.
    static double tickInterval(std::optional<double> sincePrevious, std::optional<double> frameInterval,
                               bool keyWindow);
    /// The levels `dt` seconds after `previous`. With the limiter off the reduction reads 0,
    /// whatever the engine's own guard did; the least gain counts down to 0.05 (-26 dB).
    static EditorMeterLevels next(const LiveTelemetryFrame& previous, const EditorMeterReading& fresh,
                                  bool limiterOn, double dt);
};

} // namespace tavrix
