/*
 * Distributes meter frames along two routes: registered listeners get each commit that differs
 * from the latest frame, while the published frame moves on request. The mixer model has the
 * published route alone.
 */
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
    // Runs before the first call, so a commit made inside that call already reaches the new
    // listener.
    rebuildPassList();
    if (first) first(latestFrame_);
    return token;
}

void LiveTelemetryModel::removeListener(const UUID& token) {
    if (frameListeners_.erase(token)) rebuildPassList();
}

void LiveTelemetryModel::rebuildPassList() {
    auto list = std::make_shared<std::vector<Listener>>();
    list->reserve(frameListeners_.size());
    for (const auto& [token, listener] : frameListeners_) list->push_back(listener);
    passList_ = std::move(list);
}

bool LiveTelemetryModel::commit(const LiveTelemetryFrame& next, bool publish) {
    const bool sameAsLatest = next == latestFrame_;
    if (sameAsLatest) {
        // Handles a frame committed earlier without publishing: asking again with `publish` sets
        // `frame` but neither calls the listeners nor raises the count.
        if (!publish || next == frame()) return false;
        frame.set(next);
        return true;
    }
    // Stored before the pass, so a listener that reads latestFrame() sees the frame it was handed.
    latestFrame_ = next;
    ++commitCount_;
    // The pass calls the listeners registered when it began, whatever they register or remove.
    if (const std::shared_ptr<const std::vector<Listener>> pass = passList_)
        for (const Listener& listener : *pass)
            if (listener) listener(latestFrame_);
    // Publishes the member, not `next`: if a listener committed a newer frame during the pass, the
    // older one doesn't overwrite it.
    if (publish) frame.set(latestFrame_);
    return true;
}

bool LiveTelemetryModel::resetToSilence(bool backgroundLowPower, bool publish) {
    isSilentState = true;
    LiveTelemetryFrame silentFrame = LiveTelemetryFrame::silent();
    // The flag takes part in the comparison, so changing the cadence during silence still counts
    // as a new frame.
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
