/*
 * Moves stereo frames from one writer thread to one reader thread without a lock: each side
 * advances only its own position and reads the other's. Positions count frames and are not
 * wrapped, so their difference is the fill level.
 */
#include "Platform/CoreAudio/PlayerStream.hpp"

#include <algorithm>

namespace tavrix::coreaudio {

// At least one frame of capacity, since the slot arithmetic divides by it.
PlayerStream::PlayerStream(std::size_t capacityFrames)
    : ring_(2 * std::max<std::size_t>(capacityFrames, 1), 0.0f), capacity_(std::max<std::size_t>(capacityFrames, 1)) {}

std::size_t PlayerStream::write(const float* in, std::size_t frames) {
    const std::uint64_t w = writePos_.load(std::memory_order_relaxed);
    const std::uint64_t r = readPos_.load(std::memory_order_acquire);
    // With capacity 4, w = 6 and r = 3, room is 1: a write of 2 frames fills slot 2 and returns 1.
    const std::size_t room = capacity_ - std::size_t(w - r);
    const std::size_t n = std::min(frames, room);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t slot = std::size_t((w + i) % capacity_);
        ring_[2 * slot] = in[2 * i];
        ring_[2 * slot + 1] = in[2 * i + 1];
    }
    // Published after the copies, so a reader that sees the new position also sees its samples.
    writePos_.store(w + n, std::memory_order_release);
    return n;
}

void PlayerStream::read(float* out, std::uint32_t frames) noexcept {
    const std::uint64_t r = readPos_.load(std::memory_order_relaxed);
    const std::uint64_t w = writePos_.load(std::memory_order_acquire);
    const std::size_t n = std::min<std::size_t>(frames, std::size_t(w - r));
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t slot = std::size_t((r + i) % capacity_);
        out[2 * i] = ring_[2 * slot];
        out[2 * i + 1] = ring_[2 * slot + 1];
    }
    std::fill(out + 2 * n, out + 2 * std::size_t(frames), 0.0f);
    // Gives the slots back only once copied out; earlier, the writer could overwrite them.
    readPos_.store(r + n, std::memory_order_release);
}

} // namespace tavrix::coreaudio
