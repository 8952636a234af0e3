#pragma once
// One destination of the processed stereo signal in a pipeline's output buffer list. The engine
// describes the targets when it builds a pipeline; the render validates and writes them.

#include "Tavrix/DSP/StreamSampleFormat.hpp"

#include <cstdint>

namespace tavrix {

enum class OutputTargetKind : std::uint8_t {
    interleavedStereo = 0,
    monoDownmix = 1,
    /// Left in the primary buffer, right in the secondary one.
    planarStereo = 2,
};

struct OutputRouteTarget {
    OutputTargetKind kind = OutputTargetKind::interleavedStereo;
    int primaryBufferIndex = 0;
    /// The right channel's buffer of a planar target; -1 otherwise.
    int secondaryBufferIndex = -1;
    StreamSampleFormat sampleFormat = StreamSampleFormat::float32;
    /// Channels of an interleaved buffer that receive left and right.
    int leftChannelIndex = 0;
    int rightChannelIndex = 1;
    /// Channels other than left and right carry the matching input channels.
    bool passthroughExtraChannels = false;

    /// Interleaved stereo on channels 0 and 1 of buffer 0, float32. Fills unused target entries.
    static constexpr OutputRouteTarget defaultTarget() noexcept { return {}; }

    bool operator==(const OutputRouteTarget&) const = default;
};

} // namespace tavrix
