/*
 * Maps levels to meter values and decides when the displayed texts change. Each render stores the
 * frame, then updates the texts if the interval has passed or a visible state flips.
 */
#include "TavrixUI/Graph/Model/PeakMeter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tavrix {

namespace PeakMeterMath {

double level(double db) { return std::clamp((db + 60) / 60, 0.0, 1.0); }

double litWidth(double db, double barWidth) {
    const double w = level(db) * barWidth;
    return w > 0.5 ? w : 0;
}

bool isHot(double db) { return db > -2; }

std::string peakText(long tenths) {
    // The sign is added separately because -5 / 10 is 0 and would lose it; -5 gives "-0.5 dB".
    const long magnitude = std::labs(tenths);
    return std::string(tenths < 0 ? "-" : "+") + std::to_string(magnitude / 10) + "." +
           std::to_string(magnitude % 10) + " dB";
}

int bassStep(double activity) {
    if (activity >= 1) return 25;
    return int(std::lround(std::max(activity, 0.0) * 25));
}

} // namespace PeakMeterMath

PeakMeterState::PeakMeterState(std::string silenceText, std::function<std::string(double)> grText)
    : silence_(std::move(silenceText)), grFormat_(std::move(grText)) {}

void PeakMeterState::render(const LiveTelemetryFrame& frame, double now, bool force) {
    frame_ = frame;
    const double p = frame.peakDB;
    const double g = frame.limiterGR;
    const bool silent = p <= silenceDB;
    const bool showsSilence = peakText_ == silence_;
    const bool wantsPill = g < pillThresholdDB;
    // Silence and pill changes bypass the interval, as does the first frame, whose text is still
    // empty.
    const bool refresh = force || peakText_.empty() || showsSilence != silent || wantsPill != grVisible_ ||
                         now - lastTextUpdate_ >= textRefreshInterval;
    if (!refresh) return;

    if (wantsPill) {
        grText_ = grFormat_(g);
        grVisible_ = true;
    } else if (grVisible_) {
        grVisible_ = false;
        grText_.clear();
    }
    if (silent) {
        if (!showsSilence) {
            peakText_ = silence_;
            // Forgets the last number. Otherwise a signal returning at the same tenth would look
            // unchanged and leave the silence text standing.
            peakTenths_ = LONG_MIN;
        }
    } else {
        const long t = std::lround(10 * p);
        if (t != peakTenths_ || force) {
            peakTenths_ = t;
            peakText_ = PeakMeterMath::peakText(t);
        }
    }
    // Changes together with the text, so the hot state can lag behind the stored frame.
    textHot_ = PeakMeterMath::isHot(p);
    lastTextUpdate_ = now;
}

} // namespace tavrix
