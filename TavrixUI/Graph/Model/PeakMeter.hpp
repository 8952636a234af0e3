#pragma once
// What the output peak meter shows for each live frame: the lit part of each bar, the hot
// states, the peak text (refreshed at most every 0.125 s unless silence or the limiter pill
// changes), the limiter pill, the clip light and the bass activity step. Qt-free. Main thread.

#include "TavrixUI/Store/LiveTelemetryFrame.hpp"

#include <climits>
#include <functional>
#include <string>

namespace tavrix {

namespace PeakMeterMath {
/// (dB + 60) / 60 within 0...1.
double level(double db);
/// The lit width of a bar; 0.5 or less draws nothing.
double litWidth(double db, double barWidth);
/// Above -2 dB.
bool isHot(double db);
/// Tenths of a dB with its sign, "+" for zero: -32 gives "-3.2 dB".
std::string peakText(long tenths);
/// 0...25, 25 from an activity of 1 on.
int bassStep(double activity);
} // namespace PeakMeterMath

class PeakMeterState {
public:
    static constexpr double textRefreshInterval = 0.125;
    static constexpr double silenceDB = -59.5;
    static constexpr double pillThresholdDB = -0.2;

    /// The silence text and the limiter pill's text of a gain.
    PeakMeterState(std::string silenceText, std::function<std::string(double)> grText);

    /// One frame at uptime `now`; `force` refreshes the texts at once.
    void render(const LiveTelemetryFrame& frame, double now, bool force);
    /// The next frame refreshes the texts at once.
    void expireTextRefresh() { lastTextUpdate_ = -1e9; }

    const LiveTelemetryFrame& frame() const { return frame_; }
    const std::string& peakText() const { return peakText_; }
    bool textHot() const { return textHot_; }
    bool grVisible() const { return grVisible_; }
    const std::string& grText() const { return grText_; }
    const std::string& silenceText() const { return silence_; }

private:
    std::string silence_;
    std::function<std::string(double)> grFormat_;
    LiveTelemetryFrame frame_;
    std::string peakText_;
    long peakTenths_ = LONG_MIN;
    bool textHot_ = false;
    bool grVisible_ = false;
    std::string grText_;
    double lastTextUpdate_ = -1e9;
};

} // namespace tavrix
