#pragma once
// The observable holders of the live meters. `LiveTelemetryModel` carries the editor's frames:
// declarative views follow the published `frame`, which moves only when the producer asks;
// layer views register a frame listener and see every distinct committed frame.
// `MixerMeterModel` carries the popover's per-application and master levels. The models hold
// no timer and read no shared memory: the store's meter timers build the frames.
// Main thread only; listeners run synchronously inside addFrameListener, commit and
// resetToSilence.

#include "TavrixUI/Store/GraphTelemetryFeed.hpp"
#include "TavrixUI/Store/Published.hpp"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tavrix {

class LiveTelemetryModel final : public GraphTelemetryFeed {
public:
    using Listener = FrameListener;

    ChangeNotifier notifier;
    /// What declarative views observe: `latestFrame` or an older frame.
    Published<LiveTelemetryFrame> frame{notifier, LiveTelemetryFrame::silent()};
    /// True at start and after resetToSilence; the editor tick clears it when it commits a live frame.
    bool isSilentState = true;

    const LiveTelemetryFrame& latestFrame() const { return latestFrame_; }
    /// Commits that changed `latestFrame`.
    uint64_t commitCount() const { return commitCount_; }

    /// Stores the listener under a fresh random token and calls it once with `latestFrame`.
    UUID addFrameListener(Listener listener) override;
    /// A token that is not registered changes nothing.
    void removeListener(const UUID& token);
    void removeFrameListener(const UUID& token) override { removeListener(token); }

    /// Hands a frame over; whether anything changed. Listeners see every frame that differs
    /// from `latestFrame`; `frame` is set only when `publish` asks for it, after the listeners.
    bool commit(const LiveTelemetryFrame& next, bool publish);
    /// A frame kept for the producer to build the next one in, so that a tick allocates nothing.
    LiveTelemetryFrame& draft() { return draft_; }
    /// isSilentState = true, then commits the silent frame with the given cadence flag.
    bool resetToSilence(bool backgroundLowPower, bool publish);

private:
    LiveTelemetryFrame latestFrame_ = LiveTelemetryFrame::silent();
    uint64_t commitCount_ = 0;
    void rebuildPassList();

    std::map<UUID, Listener> frameListeners_;
    /// The listeners in the map's order, made again only when one is added or removed. A pass
    /// holds the list it began with, so what its listeners register or remove (or a commit they
    /// make) changes nothing in it, and a pass neither allocates nor walks the map.
    std::shared_ptr<const std::vector<Listener>> passList_;
    LiveTelemetryFrame draft_;
};

struct MixerMeterFrame {
    /// Level 0...1 per application key; a level of 0.005 or less has no entry.
    std::map<std::string, float> appPeaks;
    float masterPeakLeft = 0;
    float masterPeakRight = 0;

    /// No application peaks, both master levels 0.
    static const MixerMeterFrame& empty();

    bool operator==(const MixerMeterFrame&) const = default;
};

class MixerMeterModel final {
public:
    ChangeNotifier notifier;
    Published<MixerMeterFrame> frame{notifier, MixerMeterFrame::empty()};
    /// True at start and after resetToSilence; the popover tick clears it when it publishes levels.
    bool wasAllZero = true;

    /// Publishes the frame of the arguments when it differs from `frame`; whether it did.
    bool update(std::map<std::string, float> appPeaks, float masterPeakLeft, float masterPeakRight);
    /// wasAllZero = true, then update with the empty frame.
    bool resetToSilence();
};

// The leeways of the store's meter timers, one per running cadence.
inline constexpr std::chrono::duration<double> meterLeewayForegroundFast{0.004};
inline constexpr std::chrono::duration<double> meterLeewayPopoverActive{0.008};
inline constexpr std::chrono::duration<double> meterLeewayBackgroundLowPower{0.025};
inline constexpr std::chrono::duration<double> meterLeewayIdle{0.060};

} // namespace tavrix
