#pragma once
// Internal: a ring of interleaved float frames that several sources add into, each at its own
// write position, and one reader takes out of (cleared behind it). Sources that run at different
// buffer sizes thus mix without doubling or losing frames; a source that falls behind the reader
// restarts at the read position.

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
        for (std::uint32_t f = 0; f < frames; ++f, ++pos) {
            if (pos - readPos_ >= capacity_) { ++overflowFrames_; continue; }
            float* dst = &ring_[std::size_t(pos % capacity_) * channels_];
            for (std::uint32_t c = 0; c < channels_; ++c) dst[c] += data[std::size_t(f) * channels_ + c];
        }
    }

    /// Frames written ahead of the reader by the furthest writer.
    std::uint64_t available() const {
        std::uint64_t furthest = readPos_;
        for (auto& [w, pos] : writers_) furthest = pos > furthest ? pos : furthest;
        return furthest - readPos_;
    }

    /// Takes `frames` frames into `out`; frames nobody wrote are zeros.
    void pop(float* out, std::uint32_t frames) {
        for (std::uint32_t f = 0; f < frames; ++f, ++readPos_) {
            for (std::uint32_t c = 0; c < channels_; ++c) {
                float& s = ring_[std::size_t(readPos_ % (capacity_ ? capacity_ : 1)) * channels_ + c];
                out[std::size_t(f) * channels_ + c] = capacity_ ? s : 0.0f;
                s = 0.0f;
            }
        }
    }

    std::uint64_t overflowFrames() const { return overflowFrames_; }

private:
    std::uint32_t channels_ = 0;
    std::uint32_t capacity_ = 0;
    std::vector<float> ring_;
    std::uint64_t readPos_ = 0;
    std::map<std::uint64_t, std::uint64_t> writers_;
    std::uint64_t overflowFrames_ = 0;
};

} // namespace tavrix::coreaudio::detail
