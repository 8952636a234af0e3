/*
 * Writes one processed stereo chunk to the device buffers, blanks frame ranges and copies extra
 * buffers under a gain. writeOutputs raises the peaks first, then takes a short path for a single
 * plain float stereo target or hands each target to the writer for its kind. Those writers take
 * work from frame 0 but place it at offset, and cut the frame count to what the buffer holds. The
 * dither state is passed by reference through them, so the order of targets, frames and channels
 * determines which sample gets which dither value.
 */
#include "Tavrix/DSP/OutputWriters.hpp"

#include "Tavrix/DSP/SampleCodec.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace tavrix {

namespace {

unsigned char* bytesOf(const AudioBuffer& b) noexcept TAVRIX_NONBLOCKING { return static_cast<unsigned char*>(b.data); }

/// Frames of this chunk a buffer can take from frame `offset` on, at most n.
int writableFrames(const AudioBuffer& b, int bytesPerSample, int offset, int n) noexcept TAVRIX_NONBLOCKING {
    // A capacity of 512 frames with offset 480 and n 64 leaves 32; at offset 600 the difference is
    // negative and becomes 0, so the callers' loops do not run.
    return std::clamp(bufferFrameCapacity(b, bytesPerSample) - offset, 0, n);
}

// Looks only at the target; the caller must still check that the buffer really has two channels
// before writing packed pairs.
bool isPlainFloatPair(const OutputRouteTarget& t) noexcept TAVRIX_NONBLOCKING {
    return t.kind == OutputTargetKind::interleavedStereo && t.sampleFormat == StreamSampleFormat::float32 &&
           t.leftChannelIndex == 0 && t.rightChannelIndex == 1 && !t.passthroughExtraChannels;
}

void writeFloatPairs(float* dst, const double* work, int frames) noexcept TAVRIX_NONBLOCKING {
    // Tested after the conversion, as the peaks are, so a Double beyond Float's range is 0 too;
    // a test on the Double would also keep the compiler from vectorising the loop.
    for (int i = 0; i < 2 * frames; ++i) dst[i] = finiteOrZero(static_cast<float>(work[i]));
}

/// The left and right channel positions of an interleaved target in a buffer of c channels.
void stereoPositions(const OutputRouteTarget& t, int c, int& L, int& R) noexcept TAVRIX_NONBLOCKING {
    // An index outside the buffer falls back so that L and R always differ. With c = 2, left 5 and
    // right 0 give L = 0, and right, now colliding, moves to 1; left 1 and right 1 give L = 1, R =
    // 0. With c = 1, R is 1, which the channel loop never reaches, so only the left sample is
    // written.
    L = t.leftChannelIndex >= 0 && t.leftChannelIndex < c ? t.leftChannelIndex : 0;
    if (t.rightChannelIndex >= 0 && t.rightChannelIndex < c && t.rightChannelIndex != L) {
        R = t.rightChannelIndex;
    } else {
        R = L != 0 ? 0 : 1;
    }
}

// The defaults describe no input: with null data and 0 channels, extra output channels are written
// as silence.
struct ExtraChannelSource {
    const unsigned char* data = nullptr;
    int channels = 0;
    int frames = 0;
    StreamSampleFormat format = StreamSampleFormat::float32;
    int bytesPerSample = 4;
};

void writeInterleaved(const OutputRouteTarget& t, AudioBuffer& b, const ExtraChannelSource& extra, double gain,
                      const double* work, int offset, int n, std::uint64_t& dither) noexcept TAVRIX_NONBLOCKING {
    // ch is the count as reported, c the same raised to at least 1 so that the frame stride is
    // never 0.
    const int ch = static_cast<int>(b.numberChannels);
    const int c = std::max(ch, 1);
    const int bps = bytesPerSample(t.sampleFormat);
    const int frames = writableFrames(b, bps, offset, n);
    int L = 0, R = 1;
    stereoPositions(t, c, L, R);
    unsigned char* out = bytesOf(b);

    if (L == 0 && R == 1 && ch == 2 && t.sampleFormat == StreamSampleFormat::float32 && !t.passthroughExtraChannels) {
        writeFloatPairs(reinterpret_cast<float*>(out) + 2 * offset, work, frames);
        return;
    }

    // Both sides need more than two channels; otherwise the channels beside L and R get zeros.
    const bool passthrough = t.passthroughExtraChannels && ch > 2 && extra.channels > 2 && extra.data;
    for (int j = 0; j < frames; ++j) {
        // The same frame index addresses output and input, so passthrough channels stay in step
        // with the buffer, not with the start of work.
        const long f = long(offset) + j;
        unsigned char* frame = out + f * c * bps;
        for (int k = 0; k < c; ++k) {
            unsigned char* p = frame + long(k) * bps;
            if (k == L) {
                encodeSample(finiteOrZero(work[2 * j]), t.sampleFormat, p, dither);
            } else if (k == R) {
                encodeSample(finiteOrZero(work[2 * j + 1]), t.sampleFormat, p, dither);
            } else if (passthrough && f < extra.frames && k < extra.channels) {
                const float x = decodeSample(extra.data + (f * extra.channels + k) * extra.bytesPerSample, extra.format);
                encodeSample(finiteOrZero(static_cast<double>(x) * gain), t.sampleFormat, p, dither);
            } else {
                // Also reached once the input runs out of frames or channels, so no channel of a
                // written frame keeps old content.
                encodeZero(t.sampleFormat, p);
            }
        }
    }
}

void writeMonoDownmix(const OutputRouteTarget& t, AudioBuffer& b, const double* work, int offset, int n,
                      std::uint64_t& dither) noexcept TAVRIX_NONBLOCKING {
    const int ch = static_cast<int>(b.numberChannels);
    const int c = std::max(ch, 1);
    const int bps = bytesPerSample(t.sampleFormat);
    const int frames = writableFrames(b, bps, offset, n);
    unsigned char* out = bytesOf(b);
    for (int j = 0; j < frames; ++j) {
        unsigned char* frame = out + (long(offset) + j) * c * bps;
        // The mean of both sides: 0.8 and 0.4 give 0.6. The finite test comes after the sum, so
        // one non-finite side silences the whole frame.
        encodeSample(finiteOrZero((work[2 * j] + work[2 * j + 1]) / 2), t.sampleFormat, frame, dither);
        for (int k = 1; k < ch; ++k) encodeZero(t.sampleFormat, frame + long(k) * bps);
    }
}

void writePlanar(const OutputRouteTarget& t, AudioBuffer& left, AudioBuffer& right, const double* work, int offset,
                 int n, std::uint64_t& dither) noexcept TAVRIX_NONBLOCKING {
    const int bps = bytesPerSample(t.sampleFormat);
    // The shorter buffer decides for both, so left and right end at the same frame.
    const int frames = std::min(writableFrames(left, bps, offset, n), writableFrames(right, bps, offset, n));
    // A buffer with several channels is stepped by whole frames, and only its first channel is
    // written.
    const long strideL = std::max<long>(left.numberChannels, 1);
    const long strideR = std::max<long>(right.numberChannels, 1);
    for (int j = 0; j < frames; ++j) {
        const long f = long(offset) + j;
        encodeSample(finiteOrZero(work[2 * j]), t.sampleFormat, bytesOf(left) + f * strideL * bps, dither);
        encodeSample(finiteOrZero(work[2 * j + 1]), t.sampleFormat, bytesOf(right) + f * strideR * bps, dither);
    }
}

} // namespace

int bufferFrameCapacity(const AudioBuffer& buffer, int bytesPerSample) noexcept TAVRIX_NONBLOCKING {
    // Both factors are at least 1, which keeps the division defined. 4100 bytes of stereo at 4
    // bytes per sample give 512 frames; the 4 spare bytes do not count.
    const long frameBytes = std::max<long>(buffer.numberChannels, 1) * std::max(bytesPerSample, 1);
    return static_cast<int>(std::min<long>(long(buffer.dataByteSize) / frameBytes, 0x7fffffff));
}

int outputBufferBytesPerSample(int index, const OutputRouteTarget* targets, int targetCount,
                               int defaultBytesPerSample) noexcept TAVRIX_NONBLOCKING {
    for (int i = 0; i < targetCount; ++i) {
        const OutputRouteTarget& t = targets[i];
        // The secondary index counts only for planar targets; other kinds may hold any value
        // there.
        if (t.primaryBufferIndex == index ||
            (t.kind == OutputTargetKind::planarStereo && t.secondaryBufferIndex == index)) {
            return bytesPerSample(t.sampleFormat);
        }
    }
    return defaultBytesPerSample;
}

void zeroAllOutputBuffers(AudioBufferList& output) noexcept TAVRIX_NONBLOCKING {
    for (std::uint32_t i = 0; i < output.numberBuffers; ++i) {
        AudioBuffer& b = output.buffers[i];
        if (b.data && b.dataByteSize > 0) std::memset(b.data, 0, b.dataByteSize);
    }
}

void zeroBufferFrames(AudioBuffer& buffer, long firstFrame, long frameCount, int bytesPerSample) noexcept
    TAVRIX_NONBLOCKING {
    if (!buffer.data || buffer.dataByteSize == 0 || firstFrame < 0 || frameCount <= 0) return;
    const long frameBytes = std::max<long>(buffer.numberChannels, 1) * std::max(bytesPerSample, 1);
    const long size = buffer.dataByteSize;
    if (firstFrame > size / frameBytes) return; // also keeps the products below from overflowing
    const long startByte = firstFrame * frameBytes;
    // A first frame equal to the whole-frame count passes the test above. With 8-byte frames,
    // frame 12 of 96 bytes stops here, while in 100 bytes it still clears the last 4.
    if (startByte >= size) return;
    const long remaining = size - startByte;
    // Compared by division so that a huge frameCount is never multiplied. With 20 bytes remaining
    // and 8-byte frames, 2 frames clear 16 bytes and 3 clear all 20, the partial frame included.
    const long bytes = frameCount > remaining / frameBytes ? remaining : frameCount * frameBytes;
    std::memset(bytesOf(buffer) + startByte, 0, static_cast<std::size_t>(bytes));
}

void zeroOutputFrames(AudioBufferList& output, long firstFrame, long frameCount, const OutputRouteTarget* targets,
                      int targetCount, int defaultBytesPerSample) noexcept TAVRIX_NONBLOCKING {
    for (std::uint32_t i = 0; i < output.numberBuffers; ++i) {
        const int bps = outputBufferBytesPerSample(int(i), targets, targetCount, defaultBytesPerSample);
        zeroBufferFrames(output.buffers[i], firstFrame, frameCount, bps);
    }
}

void writeOutputs(const PassthroughSource& source, AudioBufferList& output, const OutputRouteTarget* targets,
                  int targetCount, double softwareMasterGain, const double* work, int offset, int n,
                  OutputPeaks& peaks, std::uint64_t& dither) noexcept TAVRIX_NONBLOCKING {
    // Starts from the peaks passed in, so successive calls accumulate. All n frames are measured,
    // even those a short buffer cannot take.
    std::int32_t left = magnitudeBits(peaks.left), right = magnitudeBits(peaks.right);
    for (int j = 0; j < n; ++j) {
        left = std::max(left, magnitudeBits(finiteOrZero(static_cast<float>(work[2 * j]))));
        right = std::max(right, magnitudeBits(finiteOrZero(static_cast<float>(work[2 * j + 1]))));
    }
    peaks.left = fromMagnitudeBits(left);
    peaks.right = fromMagnitudeBits(right);
    peaks.out = std::max({peaks.out, peaks.left, peaks.right});

    const auto count = static_cast<int>(output.numberBuffers);
    const auto bufferAt = [&](int index) noexcept TAVRIX_NONBLOCKING -> AudioBuffer* {
        return index >= 0 && index < count ? &output.buffers[index] : nullptr;
    };

    if (targetCount == 1 && isPlainFloatPair(targets[0])) {
        AudioBuffer* b = bufferAt(targets[0].primaryBufferIndex);
        // If this fails, the general loop below handles the target, including its null check. The
        // short path leaves dither unchanged.
        if (b && b->data && b->numberChannels == 2) {
            writeFloatPairs(reinterpret_cast<float*>(b->data) + 2 * offset, work, writableFrames(*b, 4, offset, n));
            return;
        }
    }

    ExtraChannelSource extra;
    extra.format = source.format;
    extra.bytesPerSample = source.bytesPerSample;
    if (source.input && source.start >= 0 && std::uint32_t(source.start) < source.input->numberBuffers) {
        const AudioBuffer& in = source.input->buffers[source.start];
        extra.data = static_cast<const unsigned char*>(in.data);
        extra.channels = static_cast<int>(in.numberChannels);
        // Counted at the larger of the two sizes, so a disagreeing format can never read past the buffer.
        extra.frames = bufferFrameCapacity(in, std::max(source.bytesPerSample, bytesPerSample(source.format)));
    }

    // Where two targets write the same samples, the later one wins. A target skipped here leaves
    // its buffer as it was.
    for (int i = 0; i < targetCount; ++i) {
        const OutputRouteTarget& t = targets[i];
        AudioBuffer* b = bufferAt(t.primaryBufferIndex);
        if (!b || !b->data || t.sampleFormat == StreamSampleFormat::unsupported) continue;
        switch (t.kind) {
        case OutputTargetKind::monoDownmix: writeMonoDownmix(t, *b, work, offset, n, dither); break;
        case OutputTargetKind::planarStereo: {
            AudioBuffer* right = bufferAt(t.secondaryBufferIndex);
            // Without a usable right buffer the left one is not written either.
            if (right && right->data) writePlanar(t, *b, *right, work, offset, n, dither);
            break;
        }
        case OutputTargetKind::interleavedStereo:
            writeInterleaved(t, *b, extra, softwareMasterGain, work, offset, n, dither);
            break;
        }
    }
}

// No buffer size is known here: src and dst must both hold frames times channels samples.
void copyPassthroughBuffer(unsigned char* dst, const unsigned char* src, StreamSampleFormat format, int frames,
                           int channels, const PassthroughGain& gain, std::uint64_t& dither) noexcept TAVRIX_NONBLOCKING {
    const int bps = bytesPerSample(format);
    const long c = std::max(channels, 1);
    double g = gain.settled ? gain.targetGain : gain.startGain;
    const double fadeScale = gain.fadeTotal < 1 ? std::numbers::pi : std::numbers::pi / gain.fadeTotal;
    for (int i = 0; i < frames; ++i) {
        // Moves before the frame is scaled: from 0 towards 1 with rampCoeff 0.5 the first frames
        // get 0.5, 0.75, 0.875. The final g is not handed back, so a caller continuing the ramp
        // must work out the next startGain itself.
        if (!gain.settled) g += (gain.targetGain - g) * gain.rampCoeff;
        const long fadeIndex = long(gain.fadeStart) + i;
        // With fadeTotal 480, frame 0 is silent, frame 240 gets half of g, and from 480 on g
        // applies alone.
        const double u = fadeIndex < gain.fadeTotal ? g * (0.5 - 0.5 * std::cos(fadeScale * double(fadeIndex))) : g;
        for (long k = 0; k < c; ++k) {
            const long at = (long(i) * c + k) * bps;
            const float x = decodeSample(src + at, format);
            if (format == StreamSampleFormat::float32) {
                const float y = finiteOrZero(x * static_cast<float>(u));
                // Copied as bytes because dst + at need not be aligned for a float.
                std::memcpy(dst + at, &y, sizeof y);
            } else {
                encodeSample(finiteOrZero(static_cast<double>(x) * u), format, dst + at, dither);
            }
        }
    }
}

} // namespace tavrix
