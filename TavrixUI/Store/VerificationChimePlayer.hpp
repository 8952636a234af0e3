#pragma once
// The short two-tone chime the core asks for while it verifies its audio capture: synthesised
// into one buffer, played once through the audio output and disposed of 0.5 s after it
// started. At most one queue exists at a time. Owned by the application controller for the
// life of the program. Main thread only.

#include "Platform/Dispatch/WorkItem.hpp"
#include "TavrixUI/Store/AudioOutputQueue.hpp"

#include <memory>
#include <vector>

namespace tavrix {

class VerificationChimePlayer {
public:
    static constexpr double sampleRate = 48000;
    static constexpr double toneSeconds = 0.18;
    static constexpr double tailSeconds = 0.04;
    static constexpr double amplitude = 0.1;
    static constexpr double disposeDelaySeconds = 0.5;

    explicit VerificationChimePlayer(std::shared_ptr<AudioOutput> output);
    VerificationChimePlayer(const VerificationChimePlayer&) = delete;
    VerificationChimePlayer& operator=(const VerificationChimePlayer&) = delete;
    ~VerificationChimePlayer();

    /// Cuts any earlier chime, then plays one; false when any step of the queue failed, and
    /// then nothing is left allocated.
    bool play();
    /// Cancels the pending disposal and disposes of the active queue at once.
    void stop();

    bool hasActiveQueue() const { return static_cast<bool>(activeQueue_); }

    /// Interleaved stereo samples, both channels equal: the tone of `duration` seconds
    /// followed by `tail` seconds of silence.
    static std::vector<float> makeChimeSamples(double sampleRate, double duration, double tail, double amplitude);

private:
    std::shared_ptr<AudioOutput> output_;
    // What the disposal work item holds weakly: it dies with the player.
    std::shared_ptr<VerificationChimePlayer*> self_;
    std::unique_ptr<AudioOutputQueue> activeQueue_;
    dispatch::WorkItem disposeWorkItem_;
};

} // namespace tavrix
