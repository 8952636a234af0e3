#pragma once
// The last step of a render chunk: the processed stereo signal into every output target in
// the device's sample format (channel mapping, mono downmix, planar pairs, extra-channel
// passthrough, dither, peaks), the zeroing of frame ranges, and the copy of extra input
// buffers to extra output buffers with a gain ramp and the start-up fade.
//
// Audio thread only: no allocation, no lock. The buffer lists are the I/O procedure's; every
// write stays inside each buffer's byte size.

#include "Tavrix/DSP/OutputRouteTarget.hpp"
#include "Platform/RealtimeAnnotations.hpp"
#include "Tavrix/DSP/StreamSampleFormat.hpp"
#include "Platform/CoreAudio/StreamFormat.hpp"

#include <cstdint>

namespace tavrix {

using coreaudio::AudioBuffer;
using coreaudio::AudioBufferList;

/// Frames a buffer holds at a sample size: byte size / (max(1, channels) x bytes), 0 below one.
int bufferFrameCapacity(const AudioBuffer& buffer, int bytesPerSample) noexcept TAVRIX_NONBLOCKING;

/// Bytes per sample of output buffer `index`: those of the first target writing it (primary,
/// or secondary of a planar target), else `defaultBytesPerSample`.
int outputBufferBytesPerSample(int index, const OutputRouteTarget* targets, int targetCount,
                               int defaultBytesPerSample) noexcept TAVRIX_NONBLOCKING;

/// Every buffer with data filled with zero bytes, whole.
void zeroAllOutputBuffers(AudioBufferList& output) noexcept TAVRIX_NONBLOCKING;

/// Zero bytes over frames [firstFrame, firstFrame + frameCount) of one buffer, clipped to its size.
void zeroBufferFrames(AudioBuffer& buffer, long firstFrame, long frameCount, int bytesPerSample) noexcept
    TAVRIX_NONBLOCKING;

/// The same frame range in every output buffer, targets or not, each at its own sample size.
void zeroOutputFrames(AudioBufferList& output, long firstFrame, long frameCount, const OutputRouteTarget* targets,
                      int targetCount, int defaultBytesPerSample) noexcept TAVRIX_NONBLOCKING;

/// The peaks of one chunk, raised by magnitude; Floats as the meters store them.
struct OutputPeaks {
    float out = 0;
    float left = 0;
    float right = 0;
};

/// What writeOutputs needs of the input side: the first tap buffer of the window feeds the
/// extra channels of passthrough targets.
struct PassthroughSource {
    const AudioBufferList* input = nullptr;
    int start = 0;
    StreamSampleFormat format = StreamSampleFormat::float32;
    int bytesPerSample = 4;
};

/// Writes frames 0..n-1 of `work` (interleaved stereo Double) to frames offset..offset+n-1 of
/// every target. Extra channels of passthrough targets carry the input scaled by
/// softwareMasterGain. `dither` is the 16-bit generator state, advanced per dithered sample.
void writeOutputs(const PassthroughSource& source, AudioBufferList& output, const OutputRouteTarget* targets,
                  int targetCount, double softwareMasterGain, const double* work, int offset, int n,
                  OutputPeaks& peaks, std::uint64_t& dither) noexcept TAVRIX_NONBLOCKING;

/// The gain and fade of copyPassthroughBuffer: g starts at startGain and, unless settled (then
/// it is targetGain throughout), moves g += (targetGain - g) x rampCoeff before each frame; the
/// start-up fade 0.5 - 0.5 cos(pi (fadeStart + i) / fadeTotal) applies while fadeStart + i < fadeTotal.
struct PassthroughGain {
    bool settled = true;
    double startGain = 1;
    double targetGain = 1;
    double rampCoeff = 0;
    int fadeStart = 0;
    int fadeTotal = 0;
};

/// Copies `frames` interleaved frames of `channels` from src to dst, both in `format`, each
/// sample times the frame's gain (non-finite results as 0).
void copyPassthroughBuffer(unsigned char* dst, const unsigned char* src, StreamSampleFormat format, int frames,
                           int channels, const PassthroughGain& gain, std::uint64_t& dither) noexcept TAVRIX_NONBLOCKING;

} // namespace tavrix
