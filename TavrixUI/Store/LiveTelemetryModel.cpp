#include "TavrixUI/Store/LiveTelemetryModel.hpp"

namespace tavrix {

const LiveTelemetryFrame& LiveTelemetryFrame::silent() {
    static const LiveTelemetryFrame frame;
    return frame;
}

UUID LiveTelemetryModel::addFrameListener(Listener listener) {
    const UUID token = UUID::random();
    auto [it, inserted] = frameListeners_.insert_or_assign(token, std::move(listener));
    // A copy: the listener may remove itself while it draws the first frame.
    Listener first = it->second;
    if (first) first(latestFrame_);
    return token;
}

void LiveTelemetryModel::removeListener(const UUID& token) { frameListeners_.erase(token); }

bool LiveTelemetryModel::commit(const LiveTelemetryFrame& next, bool publish) {
    const bool sameAsLatest = next == latestFrame_;
    if (sameAsLatest) {
        if (!publish || next == frame()) return false;
        frame.set(next);
        return true;
    }
    latestFrame_ = next;
    ++commitCount_;
    // The pass calls the listeners registered when it began, whatever they register or remove.
    std::vector<Listener> nested;
    std::vector<Listener>& pass = passing_ ? nested : pass_;
    pass.clear();
    for (const auto& [token, listener] : frameListeners_) pass.push_back(listener);
    const bool outermost = !passing_;
    passing_ = true;
    for (const Listener& listener : pass)
        if (listener) listener(latestFrame_);
    if (outermost) {
        passing_ = false;
        pass.clear();
    }
    if (publish) frame.set(latestFrame_);
    return true;
}

bool LiveTelemetryModel::resetToSilence(bool backgroundLowPower, bool publish) {
    isSilentState = true;
    LiveTelemetryFrame silentFrame = LiveTelemetryFrame::silent();
    silentFrame.isBackgroundLowPower = backgroundLowPower;
    return commit(silentFrame, publish);
}

const MixerMeterFrame& MixerMeterFrame::empty() {
    static const MixerMeterFrame frame;
    return frame;
}

bool MixerMeterModel::update(std::map<std::string, float> appPeaks, float masterPeakLeft, float masterPeakRight) {
    return frame.set(MixerMeterFrame{std::move(appPeaks), masterPeakLeft, masterPeakRight});
}

bool MixerMeterModel::resetToSilence() {
    wasAllZero = true;
    const MixerMeterFrame& e = MixerMeterFrame::empty();
    return update(e.appPeaks, e.masterPeakLeft, e.masterPeakRight);
}

} // namespace tavrix
