/*
 * Maps a CoreAudio stream description to the one sample encoding the render can convert, by
 * successive elimination: codec and byte order, then float widths, then signed integers by width
 * and container. A separate function gives the encodings their short names.
 */
#include "Tavrix/DSP/StreamSampleFormat.hpp"

namespace tavrix {

std::string_view label(StreamSampleFormat f) noexcept {
    switch (f) {
    case StreamSampleFormat::float32: return "f32";
    case StreamSampleFormat::float64: return "f64";
    case StreamSampleFormat::int16: return "i16";
    case StreamSampleFormat::int24: return "i24";
    case StreamSampleFormat::int24In32Low: return "i24l";
    case StreamSampleFormat::int32: return "i32";
    // Leaves the switch so the return below also serves a value outside the enumerators.
    case StreamSampleFormat::unsupported: break;
    }
    return "unsupported";
}

StreamSampleFormat classifyStreamSampleFormat(const StreamDescription& d) noexcept {
    namespace fmt = coreaudio::format;
    if (d.formatID != fmt::linearPCM || (d.formatFlags & fmt::flagBigEndian) != 0) return StreamSampleFormat::unsupported;
    if ((d.formatFlags & fmt::flagFloat) != 0) {
        if (d.bitsPerChannel == 32) return StreamSampleFormat::float32;
        if (d.bitsPerChannel == 64) return StreamSampleFormat::float64;
        // Any other float width is judged by the integer rules below (and fails them unless
        // the description also claims signed integers).
    }
    if ((d.formatFlags & fmt::flagSignedInteger) == 0) return StreamSampleFormat::unsupported;
    if (d.bitsPerChannel == 16) return StreamSampleFormat::int16;
    if (d.bitsPerChannel == 32) return StreamSampleFormat::int32;
    if (d.bitsPerChannel != 24) return StreamSampleFormat::unsupported;

    // A bytes-per-frame of 0 says nothing about the container; 24 bits then means packed.
    const bool nonInterleaved = (d.formatFlags & fmt::flagNonInterleaved) != 0;
    // Non-interleaved bytes per frame cover a single channel, so they are compared against one
    // sample; a channel count of 0 counts as 1.
    const std::uint64_t channels = nonInterleaved ? 1 : (d.channelsPerFrame < 1 ? 1 : d.channelsPerFrame);
    const std::uint64_t bytes = d.bytesPerFrame;
    // Interleaved stereo with 6 bytes per frame matches 3 x 2 and is packed; 8 matches 4 x 2 and
    // goes on to the alignment test; 7 is unsupported.
    if (bytes == 0 || bytes == 3 * channels) return StreamSampleFormat::int24;
    if (bytes != 4 * channels) return StreamSampleFormat::unsupported;
    return (d.formatFlags & fmt::flagAlignedHigh) != 0 ? StreamSampleFormat::int32 : StreamSampleFormat::int24In32Low;
}

} // namespace tavrix
