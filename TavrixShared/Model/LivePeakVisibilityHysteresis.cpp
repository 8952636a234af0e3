/*
 * Keeps a set of live keys, which a key enters above the on threshold and leaves after staying
 * below the off threshold for the hold time. Each update first admits loud keys, then retires
 * quiet ones; pending hold times exist only for keys in the set.
 */
#include "TavrixShared/Model/LivePeakVisibilityHysteresis.hpp"

#include <cmath>

namespace tavrix {

LivePeakVisibilityHysteresis::LivePeakVisibilityHysteresis(float onThreshold, float offThreshold,
                                                           double holdOffSeconds)
    : onThreshold_(onThreshold), offThreshold_(offThreshold < onThreshold ? offThreshold : onThreshold),
      holdOffSeconds_(holdOffSeconds >= 0 ? holdOffSeconds : 0) {}

bool LivePeakVisibilityHysteresis::update(const std::map<std::string, float>& peaks, double now) {
    const std::set<std::string> before = activeKeys_;
    for (const auto& [key, peak] : peaks) {
        if (!std::isfinite(peak)) continue;
        if (peak > onThreshold_) {
            activeKeys_.insert(key);
            belowOffSince_.erase(key);
        } else if (peak >= offThreshold_ && activeKeys_.count(key)) {
            // Between the thresholds a live key stays live and its pending hold is cancelled, but
            // a key that is not live does not enter.
            belowOffSince_.erase(key);
        }
    }
    for (auto it = activeKeys_.begin(); it != activeKeys_.end();) {
        const auto found = peaks.find(*it);
        // A live key that is missing from the peaks or has a non-finite one counts as silent, so a
        // vanished application also runs out.
        const float peak = found != peaks.end() && std::isfinite(found->second) ? found->second : 0.0f;
        if (peak >= offThreshold_) {
            ++it;
            continue;
        }
        const auto since = belowOffSince_.find(*it);
        if (since == belowOffSince_.end()) {
            // The first quiet update only starts the hold. With 1.5 s, a key quiet from 10.0 is
            // still live at 11.4 and removed at 11.5.
            belowOffSince_.emplace(*it, now);
            ++it;
        } else if (now - since->second >= holdOffSeconds_) {
            belowOffSince_.erase(since);
            it = activeKeys_.erase(it);
        } else {
            ++it;
        }
    }
    return activeKeys_ != before;
}

bool LivePeakVisibilityHysteresis::reset() {
    const bool hadAny = !activeKeys_.empty();
    activeKeys_.clear();
    belowOffSince_.clear();
    return hadAny;
}

std::set<std::string> LivePeakVisibilityHysteresis::livePeakingAppKeys() const {
    std::set<std::string> out = activeKeys_;
    out.erase(std::string(AudioAppInfo::systemGroupKey));
    return out;
}

} // namespace tavrix
