/*
 * Reads the format of a device scope into a comparable record, prints it for logs, and rewrites
 * stream formats to native float. Reading asks the device first and falls back to its streams;
 * writing goes stream by stream and counts buffers to find where it may begin. Nothing is cached,
 * so a caller that has written a format must read again to see the result.
 */
#include "Tavrix/Devices/AudioStreamFormatInfo.hpp"

#include "Tavrix/Devices/DeviceLabels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace tavrix {

namespace ca = coreaudio;

namespace {

// Layout, packing and channel count are not tested, so planar float passes as native and is left
// as it is.
bool isNativeFloat32(const ca::StreamDescription& d) {
    return d.formatID == ca::format::linearPCM && (d.formatFlags & ca::format::flagFloat) != 0 &&
           (d.formatFlags & ca::format::flagBigEndian) == 0 && d.bitsPerChannel == 32;
}

// Only the planar flag survives from the old flags, so integer or big-endian marks cannot
// contradict the new format. Two interleaved channels give 8 bytes per frame; planar gives 4,
// since each buffer then holds one channel. A channel count of 0 is sized as 1.
ca::StreamDescription nativeFloat32Like(const ca::StreamDescription& d) {
    const bool planar = d.isNonInterleaved();
    ca::StreamDescription f;
    f.sampleRate = d.sampleRate;
    f.formatID = ca::format::linearPCM;
    f.formatFlags = (d.formatFlags & ca::format::flagNonInterleaved) | ca::format::flagFloat | ca::format::flagPacked;
    f.channelsPerFrame = d.channelsPerFrame;
    f.bitsPerChannel = 32;
    f.framesPerPacket = 1;
    f.bytesPerFrame = planar ? 4 : 4 * std::max<std::uint32_t>(d.channelsPerFrame, 1);
    f.bytesPerPacket = f.bytesPerFrame;
    return f;
}

} // namespace

StreamSampleFormat sampleFormatOf(const ca::StreamDescription& d) { return classifyStreamSampleFormat(d); }

std::string wholeRateText(double sampleRate) {
    // Converting a double outside the range of `long long` is undefined, hence a limit just under
    // 2^63. The cast drops the fraction: 44100.7 prints as 44100.
    if (!std::isfinite(sampleRate) || std::fabs(sampleRate) >= 9.2e18) return "0";
    return std::to_string(static_cast<long long>(sampleRate));
}

std::string AudioStreamFormatInfo::summary() const {
    char flags[16];
    std::snprintf(flags, sizeof flags, "%x", unsigned(formatFlags));
    // Summed in 64 bits so that large 32-bit counts cannot wrap.
    const std::uint64_t totalChannels =
        std::accumulate(bufferChannelCounts.begin(), bufferChannelCounts.end(), std::uint64_t(0));
    return fourCharCodeString(formatID) + "/" + std::string(label(sampleFormat)) + "/" +
           std::to_string(bitsPerChannel) + "b/" +
           ((formatFlags & ca::format::flagNonInterleaved) != 0 ? "planar" : "interleaved") + "/" +
           std::to_string(channelsPerFrame) + "ch(bufs=" + std::to_string(bufferCount) +
           ",totCh=" + std::to_string(totalChannels) + ",sr=" + wholeRateText(sampleRate) + ",flags=0x" + flags + ")";
}

// A stream whose format does not read leaves no gap, so a position in the result is not
// necessarily a stream index.
std::vector<ca::StreamDescription> streamVirtualFormats(AudioObjectID device, Scope scope) {
    std::vector<ca::StreamDescription> formats;
    for (AudioObjectID stream : audioObjectIDArray(device, ca::selector::streams, scope))
        if (auto f = audioObjectStreamDescription(stream, ca::selector::streamFormat, ca::scope::global))
            formats.push_back(*f);
    return formats;
}

std::optional<AudioStreamFormatInfo> readStreamFormatInfo(AudioObjectID device, Scope scope) {
    // Read independently of the format: when the configuration gives nothing, the buffer count is
    // 0 even though a format may still be found.
    const auto counts = streamConfigurationChannelCounts(device, scope);
    auto description = audioObjectStreamDescription(device, ca::selector::streamFormat, scope);
    if (!description || description->formatID == 0) {
        const auto formats = streamVirtualFormats(device, scope);
        if (formats.empty()) return std::nullopt;
        description = formats.front();
    }
    AudioStreamFormatInfo info;
    info.sampleRate = description->sampleRate;
    info.formatID = description->formatID;
    info.formatFlags = description->formatFlags;
    info.bitsPerChannel = description->bitsPerChannel;
    // The record never shows 0 channels, but the classification below still sees the description
    // as it was read.
    info.channelsPerFrame = description->channelsPerFrame == 0 ? 1 : description->channelsPerFrame;
    info.bytesPerFrame = description->bytesPerFrame;
    info.bufferCount = int(counts.size());
    info.bufferChannelCounts = counts;
    info.sampleFormat = sampleFormatOf(*description);
    return info;
}

bool applyStreamVirtualFormat(AudioObjectID device, Scope scope, int firstBuffer) {
    bool anyWritten = false;
    std::int64_t buffer = 0;
    for (AudioObjectID stream : audioObjectIDArray(device, ca::selector::streams, scope)) {
        auto current = audioObjectStreamDescription(stream, ca::selector::streamFormat, ca::scope::global);
        if (!current) continue;
        // `firstBuffer` counts buffers, not streams. With streams of 1, 2 and 1 buffers the starts
        // are 0, 1 and 3, so a `firstBuffer` of 2 leaves the first two alone. The count advances
        // before any skip to keep later starts right.
        const std::int64_t first = buffer;
        buffer += current->bufferCount();
        // Leading buffers belong to something else (the taps ahead of the device's own streams).
        if (first < firstBuffer || isNativeFloat32(*current)) continue;
        if (!audioObjectPropertyIsSettable(stream, ca::selector::streamFormat, ca::scope::global)) continue;
        if (setAudioObjectStreamDescription(stream, ca::selector::streamFormat, ca::scope::global,
                                            nativeFloat32Like(*current)) == ca::status::ok)
            anyWritten = true;
    }
    return anyWritten;
}

} // namespace tavrix
