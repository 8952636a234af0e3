#pragma once
// The sample format of one scope of a device: what its streams deliver, how the buffers are
// laid out, and the one-line text the engine logs. Also the writer that asks the streams for
// native 32-bit float. Any thread except an I/O thread.

#include "Tavrix/DSP/StreamSampleFormat.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

struct AudioStreamFormatInfo {
    double sampleRate = 0;
    std::uint32_t formatID = 0;
    std::uint32_t formatFlags = 0;
    std::uint32_t bitsPerChannel = 0;
    std::uint32_t channelsPerFrame = 0;
    std::uint32_t bytesPerFrame = 0;
    int bufferCount = 0;
    std::vector<std::uint32_t> bufferChannelCounts;
    StreamSampleFormat sampleFormat = StreamSampleFormat::unsupported;

    /// "lpcm/f32/32b/interleaved/2ch(bufs=1,totCh=2,sr=48000,flags=0x9)".
    std::string summary() const;

    bool operator==(const AudioStreamFormatInfo&) const = default;
};

/// The classification of a hardware stream description.
StreamSampleFormat sampleFormatOf(const coreaudio::StreamDescription& description);

/// The whole rate as log lines print it (0 when it is not finite).
std::string wholeRateText(double sampleRate);

/// The format of each stream of the scope whose format reads, in stream order.
std::vector<coreaudio::StreamDescription> streamVirtualFormats(AudioObjectID device, Scope scope);

/// The device's own format in the scope (when it reads with a format id), else its first
/// stream's; none when neither reads.
std::optional<AudioStreamFormatInfo> readStreamFormatInfo(AudioObjectID device, Scope scope);

/// Asks every stream from buffer `firstBuffer` on that is not native 32-bit float already, and
/// whose format is settable, for native 32-bit float with its rate and channels. True when at
/// least one write succeeded.
bool applyStreamVirtualFormat(AudioObjectID device, Scope scope, int firstBuffer);

} // namespace tavrix
