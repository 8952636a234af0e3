#pragma once
// Plays one test signal at a time through the UI's audio output: three 2,048-frame buffers at
// 48 kHz, refilled on the output queue's own thread from a render box, faded out on a gentle
// stop and disposed of once the fade has played. Every playback has a generation, so a late
// dispose or completion notice of an earlier one does nothing. Owned for the life of the UI
// program; the editor's control shows its published fields.
// Main thread only, except the buffer callback, which touches only the render box (under its
// lock) and the queue.

#include "Platform/Dispatch/TimerSource.hpp"
#include "Platform/Dispatch/UnfairLock.hpp"
#include "Platform/Dispatch/WorkItem.hpp"
#include "TavrixUI/Editor/Model/AcousticTestBenchSynthesizer.hpp"
#include "TavrixUI/Store/AudioOutputQueue.hpp"
#include "TavrixUI/Store/Published.hpp"

#include <memory>
#include <optional>

namespace tavrix {

class EQStore;

class AcousticTestBenchPlayer {
public:
    static constexpr double sampleRate = 48000;
    static constexpr int64_t framesPerBuffer = 2048;
    static constexpr int bufferCount = 3;
    static constexpr uint32_t bufferBytes = framesPerBuffer * 8;
    static constexpr double sweepTimerInterval = 0.033;
    static constexpr double sweepTimerLeeway = 0.008;
    /// What is queued when the stop is asked for still plays at full level and the fade only
    /// begins in the next buffer rendered: the dispose waits for both (3 × 2,048 / 48,000 s +
    /// 20 ms), or it would cut the sound before the fade is heard.
    static constexpr double fadeDisposeDelay = 0.15;
    /// After the callback that rendered a sweep's last frame: the tail still queued plays out.
    static constexpr double naturalCompletionDelay = 0.14;

    explicit AcousticTestBenchPlayer(std::shared_ptr<AudioOutput> output);
    AcousticTestBenchPlayer(const AcousticTestBenchPlayer&) = delete;
    AcousticTestBenchPlayer& operator=(const AcousticTestBenchPlayer&) = delete;
    /// Disposes of any playback at once.
    ~AcousticTestBenchPlayer();

    ChangeNotifier notifier;
    /// The signal the user hears; none when idle or fading out.
    Published<std::optional<AcousticTestSignal>> activeSignal{notifier, std::nullopt};
    Published<std::optional<double>> sweepFrequencyHz{notifier, std::nullopt};
    Published<double> sweepProgress{notifier, 0.0};

    /// The playing signal fades out; any other starts at once.
    void toggle(AcousticTestSignal signal);
    /// Ends any earlier playback at once, then plays `signal`; false, and idle, when the output
    /// queue could not be created, buffered or started.
    bool start(AcousticTestSignal signal);
    /// Not immediate: the published state clears now, the sound fades over 20 ms and the queue
    /// goes once the fade has played. Immediate: silence now.
    void stop(bool immediate);

    uint64_t sessionGeneration() const { return sessionGeneration_; }
    bool hasActiveQueue() const;
    bool isSweepTimerRunning() const;

    struct RenderBox;
    struct Resources;

private:
    void clearPublishedState();
    void startSweepTimer();
    void sweepTick();

    std::shared_ptr<AudioOutput> output_;
    std::shared_ptr<Resources> resources_;
    uint64_t sessionGeneration_ = 0;
    // What delayed work holds weakly: it dies with the player.
    std::shared_ptr<AcousticTestBenchPlayer*> self_;
};

/// The store silences the player when the editor closes and at teardown; the hook holds it weakly.
void attachTestBench(EQStore& store, const std::shared_ptr<AcousticTestBenchPlayer>& player);

} // namespace tavrix
