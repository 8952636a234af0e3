#pragma once
// The sample encoding of one device stream or process tap, as far as the render can read or
// write it. The device queries attach it to every stream and tap format they report; the
// render's decoders and encoders switch on it. Pure values; any thread.

#include "Platform/CoreAudio/StreamFormat.hpp"

#include <cstdint>
#include <string_view>

namespace tavrix {

enum class StreamSampleFormat : std::uint8_t {
    float32,
    float64,
    int16,
    /// Signed 24-bit packed in 3 bytes.
    int24,
    /// Signed 24-bit in the low 24 bits of a 32-bit word.
    int24In32Low,
    int32,
    unsupported,
};

/// 4 for `unsupported`, which never reaches a conversion.
constexpr int bytesPerSample(StreamSampleFormat f) noexcept {
    switch (f) {
    case StreamSampleFormat::float64: return 8;
    case StreamSampleFormat::int16: return 2;
    case StreamSampleFormat::int24: return 3;
    default: return 4;
    }
}

/// The short text of format summaries and log lines ("f32", "i24l", ...).
std::string_view label(StreamSampleFormat f) noexcept;

using StreamDescription = coreaudio::StreamDescription;

/// Only native-order (little-endian) linear PCM is ever anything but `unsupported`. A 24-bit
/// description is told apart by its bytes per frame: 3 bytes a sample is packed, 4 bytes is
/// `int32` when aligned high (the device scales it as a 32-bit word) and `int24In32Low` otherwise.
StreamSampleFormat classifyStreamSampleFormat(const StreamDescription& d) noexcept;

} // namespace tavrix
