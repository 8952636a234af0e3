#pragma once
// Stream descriptions, buffer layouts and the buffer lists an I/O procedure receives.

#include "Platform/CoreAudio/AudioTypes.hpp"

#include <cstdint>
#include <vector>

namespace tavrix::coreaudio {

/// The 40-byte description of a linear-PCM (or other) stream.
struct StreamDescription {
    double sampleRate = 0;
    std::uint32_t formatID = 0;
    std::uint32_t formatFlags = 0;
    std::uint32_t bytesPerPacket = 0;
    std::uint32_t framesPerPacket = 0;
    std::uint32_t bytesPerFrame = 0;
    std::uint32_t channelsPerFrame = 0;
    std::uint32_t bitsPerChannel = 0;
    std::uint32_t reserved = 0;

    bool isNonInterleaved() const { return (formatFlags & format::flagNonInterleaved) != 0; }
    /// Buffers the stream occupies in a buffer list: one per channel when non-interleaved.
    std::uint32_t bufferCount() const {
        return isNonInterleaved() ? (channelsPerFrame == 0 ? 1 : channelsPerFrame) : 1;
    }
    bool operator==(const StreamDescription&) const = default;
};
static_assert(sizeof(StreamDescription) == 40);

/// Sample encodings a stream description can be made of.
enum class SampleEncoding { float32, float64, int16, int24Packed, int24In32Low, int32, float32BigEndian, nonPCM };

/// A native-endian packed description (or big-endian / non-PCM ones for tests of refusal).
StreamDescription makeStreamDescription(SampleEncoding encoding, double sampleRate, std::uint32_t channels,
                                        bool nonInterleaved = false);
/// The encoding of a description, when it is one this layer can read and write.
bool encodingOf(const StreamDescription& d, SampleEncoding& out);
/// Bytes one sample of `e` takes in a buffer.
std::uint32_t bytesPerSample(SampleEncoding e);

/// The channel count of each buffer of a scope, in order (the stream configuration).
struct StreamConfiguration {
    std::vector<std::uint32_t> bufferChannels;
    bool operator==(const StreamConfiguration&) const = default;
};

/// Two Float64 values (a buffer-size range: minimum, maximum).
struct ValueRange {
    double minimum = 0;
    double maximum = 0;
    bool operator==(const ValueRange&) const = default;
};

/// Two 1-based channel numbers (the preferred stereo pair).
struct ChannelPair {
    std::uint32_t left = 1;
    std::uint32_t right = 2;
    bool operator==(const ChannelPair&) const = default;
};

struct AudioBuffer {
    std::uint32_t numberChannels = 0;
    std::uint32_t dataByteSize = 0;
    void* data = nullptr;
};

/// A view over buffers the caller owns.
struct AudioBufferList {
    std::uint32_t numberBuffers = 0;
    AudioBuffer* buffers = nullptr;
};

struct AudioTimeStamp {
    double sampleTime = 0;
    std::uint64_t hostTime = 0;
    double rateScalar = 1;
};

} // namespace tavrix::coreaudio
