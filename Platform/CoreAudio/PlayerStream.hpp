#pragma once
// The samples one client of the player socket has sent and the render has not yet played:
// interleaved stereo float frames in a ring with one writer (the client's socket thread) and
// one reader (the device render). A full ring drops what does not fit; an empty one reads
// silence.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavrix::coreaudio {

class PlayerStream {
public:
    explicit PlayerStream(std::size_t capacityFrames);

    /// Writer side only. Appends frames; returns how many fitted.
    std::size_t write(const float* interleavedStereo, std::size_t frames);
    /// Called on the audio thread: no allocation, no lock. Takes up to `frames` frames into
    /// `out` and fills the rest with zeros.
    void read(float* out, std::uint32_t frames) noexcept;

    std::uint64_t framesWritten() const { return writePos_.load(std::memory_order_acquire); }
    std::uint64_t framesRead() const { return readPos_.load(std::memory_order_acquire); }

private:
    std::vector<float> ring_;
    std::size_t capacity_;
    std::atomic<std::uint64_t> writePos_{0};
    std::atomic<std::uint64_t> readPos_{0};
};

} // namespace tavrix::coreaudio
