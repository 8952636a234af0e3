/*
 * Synthesises the chime, hands it to a fresh output queue as one buffer and schedules that queue's
 * disposal on the main queue. play() begins with stop(), so a new chime replaces the old one
 * together with its pending disposal; the delayed work item and the destructor end in stop() too.
 */
#include "TavrixUI/Store/VerificationChimePlayer.hpp"

#include "Platform/Dispatch/Queue.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavrix {

VerificationChimePlayer::VerificationChimePlayer(std::shared_ptr<AudioOutput> output)
    : output_(std::move(output)), self_(std::make_shared<VerificationChimePlayer*>(this)) {}

VerificationChimePlayer::~VerificationChimePlayer() { stop(); }

std::vector<float> VerificationChimePlayer::makeChimeSamples(double sampleRate, double duration, double tail,
                                                             double amplitude) {
    // A rate or length that is not a number would make the frame counts meaningless.
    const double R = std::isfinite(sampleRate) ? std::max(sampleRate, 8000.0) : 8000.0;
    const double D = std::isfinite(duration) ? std::max(duration, 0.02) : 0.02;
    // At least 64 frames. 0.18 s at 48,000 Hz gives 8,640, and the 0.04 s tail adds 1,920: 10,560
    // frames, or 21,120 interleaved floats.
    const auto N = static_cast<size_t>(std::max(std::round(D * R), 64.0));
    const double tailFrames = std::isfinite(tail) ? std::round(std::max(tail, 0.0) * R) : 0.0;
    const auto T = tailFrames < 1 ? size_t(0) : static_cast<size_t>(tailFrames);
    std::vector<float> samples((N + T) * 2, 0.0f);

    // The envelope follows the duration as given, not the lengthened tone.
    const double A = std::min(0.25 * duration, 0.015);
    // For 0.18 s the rise takes 0.015 s and the fall the remaining 0.165 s; the floor keeps M a
    // usable divisor for very short tones.
    const double M = std::max(duration - A, 0.001);
    const double G = std::isnan(amplitude) ? 0.25 : std::clamp(amplitude, 0.0, 0.25);
    constexpr double pi = std::numbers::pi;

    // The first and last tone frames keep their zero, so the tone starts and ends on silence.
    for (size_t i = 1; i + 1 < N; ++i) {
        const double t = static_cast<double>(i) / R;
        double E;
        if (t < A) {
            E = (1 - std::cos(pi * t / A)) / 2;
        } else {
            const double u = (t - A) / M;
            // The cosine factor reaches zero at u = 1, and limiting u holds it there when the tone
            // was lengthened.
            E = std::exp(-12 * (t - A)) * (1 + std::cos(pi * std::min(u, 1.0))) / 2;
        }
        // The weights add up to 1, so no sample exceeds G in magnitude.
        const double S = 0.72 * std::sin(2 * pi * 880 * t) + 0.28 * std::sin(2 * pi * 1318.51 * t);
        const auto sample = static_cast<float>(E * G * S);
        samples[2 * i] = sample;
        samples[2 * i + 1] = sample;
    }
    return samples;
}

bool VerificationChimePlayer::play() {
    stop();
    const std::vector<float> samples = makeChimeSamples(sampleRate, toneSeconds, tailSeconds, amplitude);
    if (samples.empty() || !output_) return false;

    std::unique_ptr<AudioOutputQueue> queue = output_->createOutputQueue(AudioQueueFormat{sampleRate, 2});
    if (!queue) return false;
    const auto byteCount = static_cast<uint32_t>(samples.size() * sizeof(float));
    AudioQueueBuffer* buffer = queue->allocateBuffer(byteCount);
    if (!buffer) {
        queue->dispose(true);
        return false;
    }
    buffer->samples.assign(samples.begin(), samples.end());
    buffer->dataByteSize = byteCount;
    if (!queue->enqueueBuffer(*buffer) || !queue->start()) {
        queue->dispose(true);
        return false;
    }
    queue->stop(false);

    // Stored only after a successful start, so hasActiveQueue() is false after a failed play().
    activeQueue_ = std::move(queue);
    std::weak_ptr<VerificationChimePlayer*> weak = self_;
    disposeWorkItem_ = dispatch::WorkItem([weak] {
        if (auto self = weak.lock()) (*self)->stop();
    });
    dispatch::Queue::main().asyncAfter(disposeDelaySeconds, disposeWorkItem_);
    return true;
}

void VerificationChimePlayer::stop() {
    if (disposeWorkItem_) disposeWorkItem_.cancel();
    disposeWorkItem_ = {};
    if (auto queue = std::move(activeQueue_)) queue->dispose(true);
}

} // namespace tavrix
