#pragma once
// The loudest input sample that reaches the output without passing through the mix: extra
// mono input buffers carried to unused output buffers of the same index, and the channels of
// the first tap buffer beyond the stereo pair. The render's silence detection measures the
// mix; this lets it also hear input that skips the mix. Audio thread; allocates nothing.
//
// The buffer lists are read through their shape only (a count and buffers with channels, a
// byte size and data), so the function serves whichever buffer-list type the I/O procedure
// hands the render.

#include "Tavrix/DSP/OutputRouteTarget.hpp"
#include "Platform/RealtimeAnnotations.hpp"
#include "Tavrix/DSP/StreamSampleFormat.hpp"

#include <concepts>
#include <cstdint>

namespace tavrix {

template <class List>
concept AudioBufferListLike = requires(const List& list) {
    { list.numberBuffers } -> std::convertible_to<std::uint32_t>;
    { list.buffers[0].numberChannels } -> std::convertible_to<std::uint32_t>;
    { list.buffers[0].dataByteSize } -> std::convertible_to<std::uint32_t>;
    { list.buffers[0].data } -> std::convertible_to<const void*>;
};

/// What the render knows about the cycle when it asks for the passthrough peak.
struct PassthroughScan {
    int inputBufferOffset = 0;
    StreamSampleFormat inputFormat = StreamSampleFormat::float32;
    StreamSampleFormat outputFormat = StreamSampleFormat::float32;
    int inputBytesPerSample = 4;
    const OutputRouteTarget* targets = nullptr;
    int targetCount = 0;
    /// Bit i: output buffer i (below 64) is written by a target.
    std::uint64_t targetBufferMask = 0;
    int startFrame = 0;
    int frameCount = 0;
    bool bufferPassthrough = false;
    bool channelPassthrough = false;
};

struct PassthroughBufferView {
    std::uint32_t channels = 0;
    std::uint32_t byteSize = 0;
    const void* data = nullptr;
};

/// The scan stops once the running peak reaches this: the caller only asks whether the
/// input is audible at all.
inline constexpr double passthroughPeakEnough = 1e-4;

/// The running peak raised by the scanned frames of every channel of `buffer` except
/// skipLeft and skipRight (-1 skips nothing). Non-finite samples are ignored.
float scanPassthroughBuffer(const PassthroughBufferView& buffer, const PassthroughScan& scan, int skipLeft,
                            int skipRight, float peak) noexcept TAVRIX_NONBLOCKING;
/// Some target writes output buffer `index`.
bool passthroughBufferUsedByTarget(int index, const PassthroughScan& scan) noexcept TAVRIX_NONBLOCKING;
/// Makes the first target's stereo pair valid and distinct for a buffer of `channels`: a left
/// outside the buffer becomes 0 (and the right 1 unless it is valid and not 0); a valid left
/// with an invalid or equal right gets a right of 1 when the left is 0, else 0.
void makeDistinctStereoPair(int channels, int& left, int& right) noexcept TAVRIX_NONBLOCKING;

template <AudioBufferListLike List>
float measurePassthroughInputPeak(const List& input, const List& output, const PassthroughScan& scan) noexcept
    TAVRIX_NONBLOCKING {
    const auto view = [](const auto& b) noexcept TAVRIX_NONBLOCKING {
        return PassthroughBufferView{std::uint32_t(b.numberChannels), std::uint32_t(b.dataByteSize), b.data};
    };
    const long inputCount = long(input.numberBuffers);
    const long outputCount = long(output.numberBuffers);
    float peak = 0;

    if (scan.bufferPassthrough && scan.inputFormat == scan.outputFormat) {
        for (long i = 0; i < outputCount && peak < passthroughPeakEnough; ++i) {
            if (passthroughBufferUsedByTarget(int(i), scan)) continue;
            const long j = long(scan.inputBufferOffset) + i;
            if (j < 0 || j >= inputCount) continue;
            if (input.buffers[j].numberChannels != output.buffers[i].numberChannels) continue;
            peak = scanPassthroughBuffer(view(input.buffers[j]), scan, -1, -1, peak);
        }
    }

    const long first = scan.inputBufferOffset;
    if (scan.channelPassthrough && peak < passthroughPeakEnough && first >= 0 && first < inputCount) {
        const int channels = int(input.buffers[first].numberChannels);
        if (channels >= 3) {
            int left = scan.targets && scan.targetCount > 0 ? scan.targets[0].leftChannelIndex : 0;
            int right = scan.targets && scan.targetCount > 0 ? scan.targets[0].rightChannelIndex : 1;
            makeDistinctStereoPair(channels, left, right);
            peak = scanPassthroughBuffer(view(input.buffers[first]), scan, left, right, peak);
        }
    }
    return peak;
}

} // namespace tavrix
