#pragma once
// The sample format a process tap delivers, and its one-line log text. Any thread except an
// I/O thread.

#include "Tavrix/DSP/StreamSampleFormat.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tavrix {

struct TapFormatDetails {
    double sampleRate = 0;
    std::uint32_t channels = 0;
    bool isNonInterleaved = false;
    std::uint32_t formatID = 0;
    std::uint32_t formatFlags = 0;
    std::uint32_t bitsPerChannel = 0;
    std::uint32_t bytesPerFrame = 0;
    StreamSampleFormat sampleFormat = StreamSampleFormat::unsupported;

    /// "f32/interleaved/2ch@48000Hz".
    std::string summary() const;

    bool operator==(const TapFormatDetails&) const = default;
};

/// None when the format does not read or its rate is not above 0; 0 channels count as 1.
std::optional<TapFormatDetails> readTapFormat(AudioObjectID tap);

} // namespace tavrix
