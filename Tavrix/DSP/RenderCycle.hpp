#pragma once
// What one render cycle works out before its chunks and carries through them to its meters:
// the formats and the input window, the output targets, the slots and frames, and the cycle's
// accumulators. It lives on the render's stack; render thread only.

#include "Platform/RealtimeAnnotations.hpp"
#include "Tavrix/DSP/LookaheadLimiter.hpp"
#include "Tavrix/DSP/OutputRouteTarget.hpp"
#include "Tavrix/DSP/OutputWriters.hpp"
#include "Tavrix/DSP/StreamSampleFormat.hpp"

#include <climits>
#include <cstdint>

namespace tavrix {

struct RenderCycle {
    /// Input activity below which a chunk counts as digital silence, and from which it is audible.
    static constexpr double silentActivity = 1e-7;
    static constexpr double audibleActivity = 1e-4;

    const AudioBufferList* input = nullptr;
    AudioBufferList* output = nullptr;
    bool rebuildRequested = false;

    // Formats and the input window.
    StreamSampleFormat inFormat = StreamSampleFormat::float32;
    StreamSampleFormat outFormat = StreamSampleFormat::float32;
    int inBps = 4;
    int outBps = 4;
    int inputCount = 0;
    int outputCount = 0;
    int start = 0;
    int available = 0;
    const AudioBuffer* firstBuffer = nullptr;
    int firstChannels = 0;

    // Output targets: the configured ones or those derived from the buffers.
    const OutputRouteTarget* targets = nullptr;
    int targetCount = 0;
    int minOutFrames = INT_MAX;
    /// Output buffers 0...63 that a target writes.
    std::uint64_t touchedMask = 0;
    bool directFloatOK = true;
    bool anyPassthroughTarget = false;

    // Slots and the frames of this cycle.
    bool planarSingleSlot = false;
    int slots = 0;
    int maxInFrames = 0;
    int frames = 0;
    bool slot0OwnsOneBuffer = false;
    bool bufferPassthrough = false;
    bool channelPassthrough = false;

    // Accumulators, and values as they were at the start of the cycle.
    OutputPeaks peaks;
    float bassActivity = 0;
    double minGain = 1;
    bool clip = false;
    double activityMax = 0;
    double swTarget = 1;
    double swStart = 1;
    int fadeStart = 0;
    bool spectrumCaptured = false;
    bool spectrumMarkedSilent = false;
    int chunks = 0;
    int gatedChunks = 0;
    std::uint64_t silenceGateFrames = 0;
    LookaheadLimiter::Levels levels = LookaheadLimiter::otherLevels;

    const AudioBufferList& in() const noexcept TAVRIX_NONBLOCKING { return *input; }
    AudioBufferList& out() const noexcept TAVRIX_NONBLOCKING { return *output; }

    /// Whether a target writes output buffer `index` (primary, or secondary of a planar one).
    bool usedByTarget(int index) const noexcept TAVRIX_NONBLOCKING {
        if (index < 64) return ((touchedMask >> index) & 1u) != 0;
        for (int i = 0; i < targetCount; ++i) {
            if (targets[i].primaryBufferIndex == index) return true;
            if (targets[i].kind == OutputTargetKind::planarStereo && targets[i].secondaryBufferIndex == index) {
                return true;
            }
        }
        return false;
    }
};

} // namespace tavrix
