#pragma once
// Merges into 32-bit words that hold non-negative Floats by their bit patterns. For such
// values the order of the patterns, read as unsigned integers, is the order of the values, so
// a maximum needs no floating-point compare on the shared word. A merge gives up
// after four compare-and-exchange attempts: a lost meter update is retried by the next cycle,
// an unbounded loop on the audio thread is not.

#include "Platform/RealtimeAnnotations.hpp"

#include <atomic>
#include <bit>
#include <cstdint>

namespace tavrix {

inline constexpr int maxMeterMergeAttempts = 4;

/// Raises the word to `value` when that is larger; values that are not positive and finite
/// change nothing.
inline void mergeMaximumFloatBits(std::atomic<std::uint32_t>& word, float value) noexcept TAVRIX_NONBLOCKING {
    if (!(value > 0 && value <= 3.4028234663852886e38f)) return;
    const std::uint32_t next = std::bit_cast<std::uint32_t>(value);
    std::uint32_t current = word.load(std::memory_order_relaxed);
    for (int attempt = 0; attempt < maxMeterMergeAttempts && current < next; ++attempt) {
        if (word.compare_exchange_strong(current, next, std::memory_order_relaxed)) return;
    }
}

} // namespace tavrix
