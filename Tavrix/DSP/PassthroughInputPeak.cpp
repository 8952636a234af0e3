/*
 * Measures how loud the input is on paths that bypass the mix, as a running peak handed from one
 * buffer scan to the next. The measuring template in the header first asks
 * passthroughBufferUsedByTarget which output buffers are free and scans the matching inputs. It
 * then has makeDistinctStereoPair settle which two channels to leave out of the first tap buffer's
 * scan. Once the peak reaches the audible threshold, the remaining work is skipped, so the result
 * is a threshold answer and not an exact maximum.
 */
#include "Tavrix/DSP/PassthroughInputPeak.hpp"

#include "Tavrix/DSP/SampleCodec.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

float scanPassthroughBuffer(const PassthroughBufferView& buffer, const PassthroughScan& scan, int skipLeft,
                            int skipRight, float peak) noexcept TAVRIX_NONBLOCKING {
    if (!buffer.data || scan.inputFormat == StreamSampleFormat::unsupported) return peak;
    // A channel count of zero is read as one, which keeps the frame divisions below from dividing
    // by zero.
    const long channels = std::max<long>(1, buffer.channels);
    const long sampleBytes = bytesPerSample(scan.inputFormat);
    if (scan.inputBytesPerSample <= 0) return peak;
    // Frames are counted with the caller's sample size; never read past the buffer even if
    // that size and the format disagree.
    const long frames = std::min(long(buffer.byteSize) / (channels * scan.inputBytesPerSample),
                                 long(buffer.byteSize) / (channels * sampleBytes));
    const long begin = std::max(0, scan.startFrame);
    // The end uses the unclamped start, so a window beginning before the buffer loses its early
    // frames: start -10 with count 30 scans frames 0 to 19.
    const long end = std::min(frames, long(scan.startFrame) + std::max(0, scan.frameCount));
    const auto* bytes = static_cast<const unsigned char*>(buffer.data);

    for (long f = begin; f < end && peak < passthroughPeakEnough; ++f) {
        for (long c = 0; c < channels; ++c) {
            if (c == skipLeft || c == skipRight) continue;
            const float v = std::fabs(decodeSample(bytes + (f * channels + c) * sampleBytes, scan.inputFormat));
            if (std::isfinite(v) && v > peak) peak = v;
        }
    }
    return peak;
}

bool passthroughBufferUsedByTarget(int index, const PassthroughScan& scan) noexcept TAVRIX_NONBLOCKING {
    // The index must not be negative, since it is used directly as a shift count.
    if (index < 64) return (scan.targetBufferMask >> index) & 1u;
    for (int t = 0; t < scan.targetCount && scan.targets; ++t) {
        const OutputRouteTarget& target = scan.targets[t];
        if (target.primaryBufferIndex == index) return true;
        if (target.kind == OutputTargetKind::planarStereo && target.secondaryBufferIndex == index) return true;
    }
    return false;
}

void makeDistinctStereoPair(int channels, int& left, int& right) noexcept TAVRIX_NONBLOCKING {
    const auto valid = [channels](int c) noexcept TAVRIX_NONBLOCKING { return c >= 0 && c < channels; };
    if (!valid(left)) {
        left = 0;
        // With left -1 and right 0 the pair becomes 0 and 1. The buffer needs at least two
        // channels for both to exist.
        if (!valid(right) || right == 0) right = 1;
    } else if (!valid(right) || right == left) {
        right = left == 0 ? 1 : 0;
    }
}

} // namespace tavrix
