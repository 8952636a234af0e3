#pragma once
// Internal: a ring of interleaved float frames that several sources add into, each at its own
// write position, and one reader takes out of (cleared behind it). Sources that run at different
// buffer sizes thus mix without doubling or losing frames; a source that falls behind the reader
// restarts at the read position.

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace tavrix::coreaudio::detail {

class MixFifo {
public:
    void configure(std::uint32_t channels, std::uint32_t capacityFrames) {
        channels_ = channels;
        capacity_ = capacityFrames;
        ring_.assign(std::size_t(channels) * capacityFrames, 0.0f);
        readPos_ = 0;
        writers_.clear();
    }
    std::uint32_t channels() const { return channels_; }

    /// Adds `frames` frames (interleaved, `channels()` wide) at the writer's position.
    void add(std::uint64_t writer, const float* data, std::uint32_t frames) {
        if (channels_ == 0 || capacity_ == 0) return;
        auto& pos = writers_[writer];
        if (pos < readPos_) pos = readPos_;
        const std::uint64_t room = capacity_ - std::min<std::uint64_t>(pos - readPos_, capacity_);
        const std::uint32_t fits = std::uint32_t(std::min<std::uint64_t>(frames, room));
        // In at most two runs, to the ring's end and from its start.
        std::uint32_t done = 0;
        while (done < fits) {
            const std::uint32_t at = std::uint32_t((pos + done) % capacity_);
            const std::uint32_t run = std::min(fits - done, capacity_ - at);
            float* dst = &ring_[std::size_t(at) * channels_];
            const float* src = data + std::size_t(done) * channels_;
            for (std::size_t i = 0; i < std::size_t(run) * channels_; ++i) dst[i] += src[i];
            done += run;
        }
        pos += frames;
    }

    /// Frames written ahead of the reader by the furthest writer.
    std::uint64_t available() const {
        std::uint64_t furthest = readPos_;
        for (auto& [w, pos] : writers_) furthest = pos > furthest ? pos : furthest;
        return furthest - readPos_;
    }

    /// Takes `frames` frames into `out`; frames nobody wrote are zeros.
    void pop(float* out, std::uint32_t frames) {
        if (capacity_ == 0) {
            std::fill(out, out + std::size_t(frames) * channels_, 0.0f);
            readPos_ += frames;
            return;
        }
        std::uint32_t done = 0;
        while (done < frames) {
            const std::uint32_t at = std::uint32_t(readPos_ % capacity_);
            const std::uint32_t run = std::min(frames - done, capacity_ - at);
            float* src = &ring_[std::size_t(at) * channels_];
            const std::size_t samples = std::size_t(run) * channels_;
            std::copy(src, src + samples, out + std::size_t(done) * channels_);
            std::fill(src, src + samples, 0.0f);
            done += run;
            readPos_ += run;
        }
    }

private:
    std::uint32_t channels_ = 0;
    std::uint32_t capacity_ = 0;
    std::vector<float> ring_;
    std::uint64_t readPos_ = 0;
    std::map<std::uint64_t, std::uint64_t> writers_;
};

} // namespace tavrix::coreaudio::detail
