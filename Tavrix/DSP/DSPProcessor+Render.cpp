// The render cycle: one call per hardware I/O cycle on the pipeline's I/O thread. Parameters,
// then the input window and the output targets, then per chunk of at most 4,096 frames the
// mix, the silence gate, the chain, the bypass crossfade, the fades, the limiter and the
// write-out (DSPProcessor+RenderChunk.cpp), then meters and counters. Nothing here locks,
// allocates or calls the system except the one merge into the soft-standby wake source.

#include "Tavrix/DSP/AtomicFloatWord.hpp"
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/DSP/RenderCycle.hpp"
#include "Tavrix/DSP/SampleCodec.hpp"
#include "Tavrix/DSP/ScopedFlushDenormals.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

namespace tavrix {

namespace {

// Checks every buffer index the target uses against the output's buffer count. The secondary index
// counts for a planar pair alone, since the other kinds carry -1 there. With two output buffers, a
// planar target on 1 and 2 is refused, while an interleaved one on buffer 1 passes.
bool usableTarget(const OutputRouteTarget& t, int outputCount) noexcept TAVRIX_NONBLOCKING {
    if (t.primaryBufferIndex < 0 || t.primaryBufferIndex >= outputCount) return false;
    if (t.kind == OutputTargetKind::planarStereo &&
        (t.secondaryBufferIndex < 0 || t.secondaryBufferIndex >= outputCount)) {
        return false;
    }
    return t.sampleFormat != StreamSampleFormat::unsupported;
}

/// Targets derived from the buffers themselves: one per buffer of a stacked output, else one
/// on buffer 0 (a planar pair when buffers 0 and 1 are both mono). Returns their count.
int deriveTargets(const AudioBufferList& out, bool stacked, StreamSampleFormat format,
                  OutputRouteTarget* targets) noexcept TAVRIX_NONBLOCKING {
    // Fields not set here, such as the channel indices and the passthrough flag, keep the defaults
    // of OutputRouteTarget.
    const auto make = [format](OutputTargetKind kind, int primary, int secondary) noexcept TAVRIX_NONBLOCKING {
        OutputRouteTarget t;
        t.kind = kind;
        t.primaryBufferIndex = primary;
        t.secondaryBufferIndex = secondary;
        t.sampleFormat = format;
        return t;
    };
    const int count = static_cast<int>(out.numberBuffers);
    int n = 0;
    if (stacked) {
        // The bound on n stops the list at the target capacity however many buffers the device
        // has. A buffer with no channels adds no target, so n can end up below the buffer count.
        for (int i = 0; i < count && n < DSPCapacity::outputTargets; ++i) {
            const std::uint32_t ch = out.buffers[i].numberChannels;
            if (ch > 1) targets[n++] = make(OutputTargetKind::interleavedStereo, i, -1);
            if (ch == 1) targets[n++] = make(OutputTargetKind::monoDownmix, i, -1);
        }
        return n;
    }
    // Reads buffer 0 without looking at the count. That holds because openInputWindow has already
    // ended the cycle for an output without buffers.
    const std::uint32_t ch = out.buffers[0].numberChannels;
    if (ch >= 2) {
        targets[n++] = make(OutputTargetKind::interleavedStereo, 0, -1);
    } else if (ch == 1) {
        // Two mono buffers become one planar pair on 0 and 1. A mono buffer followed by a stereo
        // one becomes a mono downmix on buffer 0, and buffer 1 is left to the extra-buffer step.
        if (count > 1 && out.buffers[1].numberChannels == 1) {
            targets[n++] = make(OutputTargetKind::planarStereo, 0, 1);
        } else {
            targets[n++] = make(OutputTargetKind::monoDownmix, 0, -1);
        }
    }
    return n;
}

} // namespace

// The flush object lives until the function returns, so its mode covers the whole cycle.
void DSPProcessor::renderWithDenormalsFlushed(const AudioBufferList* inputData, AudioBufferList* outputData) noexcept
    TAVRIX_NONBLOCKING {
    const ScopedFlushDenormals flush;
    render(inputData, outputData);
}

// The parameter take comes first because the three setup steps read what it took. A setup step
// that returns false has already silenced whatever output buffers there are, so render can leave
// at once. Such a cycle reaches neither the counters nor the meters.
void DSPProcessor::render(const AudioBufferList* inputData, AudioBufferList* outputData) noexcept TAVRIX_NONBLOCKING {
    if (!outputData) return;
    RenderCycle c;
    c.input = inputData;
    c.output = outputData;

    takeRenderParameters(c);
    if (!openInputWindow(c) || !resolveOutputTargets(c) || !resolveSlotsAndFrames(c)) return;
    beginCycleAccumulators(c);
    // A cycle of 10,000 frames runs as chunks of 4,096, 4,096 and 1,808. The work buffers are
    // reused by each chunk, so a chunk is written out before the next one starts.
    for (int offset = 0; offset < c.frames; offset += chunkFrames) {
        renderChunk(c, offset, std::min(chunkFrames, c.frames - offset));
    }

    // End of the cycle.
    const bool allGated = c.gatedChunks == c.chunks;
    publishSpectrum(c);
    // When every chunk took the silence gate, its range zeroing has cleared every buffer.
    if (!allGated) passExtraOutputBuffers(c);
    zeroOutputTails(c, allGated);
    publishCycleCounters(c);
    publishCycleMeters(c, allGated);
}

// The release order makes what the render thread wrote before this store visible to a thread that
// reads the flag with acquire order. Repeating the call stores the same 1 again.
void DSPProcessor::acknowledgeRebuildFadeOut() noexcept TAVRIX_NONBLOCKING {
    atomicRebuildFadeOutCompleted.store(1, std::memory_order_release);
}

void DSPProcessor::takeRenderParameters(RenderCycle& c) noexcept TAVRIX_NONBLOCKING {
    takePendingDSPSlot();
    // Read once per cycle and kept in c, so every chunk acts on the same answer even if the
    // request arrives midway.
    c.rebuildRequested = atomicRebuildFadeOutRequested.load(std::memory_order_acquire) != 0;
}

// Finds the run of input buffers this cycle may read and the sample sizes both sides use. Each
// failure leaves silence in the output, because the buffers could otherwise keep what they held
// before.
bool DSPProcessor::openInputWindow(RenderCycle& c) noexcept TAVRIX_NONBLOCKING {
    AudioBufferList& out = c.out();
    c.inFormat = takenMixer().inputSampleFormat;
    c.outFormat = takenMixer().outputSampleFormat;
    if (c.inFormat == StreamSampleFormat::unsupported || c.outFormat == StreamSampleFormat::unsupported) {
        zeroAllOutputBuffers(out);
        // No chunk will run, so the fade-out could not finish by itself. The output is silent
        // already, which is what the request waits for.
        if (c.rebuildRequested) acknowledgeRebuildFadeOut();
        return false;
    }
    if (!c.input) {
        zeroAllOutputBuffers(out);
        return false;
    }
    const AudioBufferList& in = c.in();
    c.inputCount = static_cast<int>(in.numberBuffers);
    // Clamped at both ends: a negative offset starts at buffer 0, and an offset of 5 with two
    // input buffers gives start 2 and available 0, which ends in silence just below.
    c.start = std::min(c.inputCount, std::max(0, takenMixer().inputBufferOffset));
    c.available = c.inputCount - c.start;
    if (c.available < 1) {
        zeroAllOutputBuffers(out);
        return false;
    }
    c.inBps = bytesPerSample(c.inFormat);
    c.outBps = bytesPerSample(c.outFormat);
    c.outputCount = static_cast<int>(out.numberBuffers);
    // With no output buffers there is nothing to silence, hence no zeroing here.
    if (c.outputCount == 0) return false;
    c.firstBuffer = &in.buffers[c.start];
    c.firstChannels = static_cast<int>(c.firstBuffer->numberChannels);
    if (c.firstChannels == 0) {
        zeroAllOutputBuffers(out);
        return false;
    }
    return true;
}

// Settles which targets the chunks write, how many frames they can all hold and which shortcuts
// their layout allows. c.targets points into the taken mixer parameters or into rt_, so it owns
// nothing and serves this cycle.
bool DSPProcessor::resolveOutputTargets(RenderCycle& c) noexcept TAVRIX_NONBLOCKING {
    AudioBufferList& out = c.out();
    // The configured targets when every one fits the buffer list.
    c.targets = takenMixer().outputTargets.data();
    c.targetCount = rt_.localOutputTargetCount;
    // One target that does not fit drops the whole configured set, so configured and derived
    // targets are never mixed in one cycle. An empty set also falls back to derived targets.
    bool configuredUsable = c.targetCount > 0;
    for (int i = 0; i < c.targetCount && configuredUsable; ++i) {
        configuredUsable = usableTarget(c.targets[i], c.outputCount);
    }
    if (!configuredUsable) {
        c.targetCount = deriveTargets(out, takenMixer().isStackedMultiOutput, c.outFormat, rt_.fallbackOutputTargets.data());
        c.targets = rt_.fallbackOutputTargets.data();
    }
    if (c.targetCount == 0) {
        zeroAllOutputBuffers(out);
        return false;
    }

    for (int i = 0; i < c.targetCount; ++i) {
        const OutputRouteTarget& t = c.targets[i];
        const int bps = bytesPerSample(t.sampleFormat);
        const bool planar = t.kind == OutputTargetKind::planarStereo;
        const int indices[2] = {t.primaryBufferIndex, planar ? t.secondaryBufferIndex : -1};
        for (const int index : indices) {
            if (index < 0) continue;
            const AudioBuffer& b = out.buffers[index];
            // One missing buffer silences the whole cycle. Later steps such as writeDirectOutput
            // use the data pointers without testing them, so this check has to stay ahead of the
            // chunks.
            if (b.numberChannels == 0 || !b.data) {
                zeroAllOutputBuffers(out);
                return false;
            }
            // The smallest buffer sets the limit: targets that hold 512 and 480 frames give 480.
            c.minOutFrames = std::min(c.minOutFrames, bufferFrameCapacity(b, bps));
            // The mask has 64 bits, and a shift by 64 or more is undefined, so higher indices are
            // not recorded in it.
            if (index < 64) c.touchedMask |= std::uint64_t(1) << index;
        }
        // Spells out what writeDirectOutput relies on: every target is an interleaved float32
        // buffer of exactly two channels, left first, with no extra channels to carry. A single
        // target that differs turns the shortcut off for the cycle.
        c.directFloatOK = c.directFloatOK && t.kind == OutputTargetKind::interleavedStereo &&
                          t.sampleFormat == StreamSampleFormat::float32 && t.leftChannelIndex == 0 &&
                          t.rightChannelIndex == 1 && out.buffers[t.primaryBufferIndex].numberChannels == 2 &&
                          !t.passthroughExtraChannels;
        c.anyPassthroughTarget = c.anyPassthroughTarget || t.passthroughExtraChannels;
    }
    return true;
}

bool DSPProcessor::resolveSlotsAndFrames(RenderCycle& c) noexcept TAVRIX_NONBLOCKING {
    const AudioBufferList& in = c.in();
    // One slot whose first buffer is mono, with more buffers behind it and a configured count of
    // 1, is taken as planar: the slot then owns all the remaining buffers instead of one.
    c.planarSingleSlot =
        rt_.localSlotCount == 1 && c.firstChannels == 1 && c.available != 1 && takenMixer().slotBufferCounts[0] == 1;
    // Walks the slots and the buffers together. With counts 1, 2, 1 and four buffers, the slots
    // start at buffers 0, 1 and 3. A count below 1 is raised to 1 so that b moves on at each step,
    // and slots left without a buffer are not counted in c.slots.
    for (int s = 0, b = c.start; s < std::min(c.available, rt_.localSlotCount) && b < c.inputCount; ++s) {
        const int owned = c.planarSingleSlot ? c.inputCount - b : std::max(1, takenMixer().slotBufferCounts[s]);
        int capacity = bufferFrameCapacity(in.buffers[b], c.inBps);
        if (owned >= 2 && b + 1 < c.inputCount) {
            // A pair is as long as its shorter side; buffers after the second do not limit it.
            capacity = std::min(capacity, bufferFrameCapacity(in.buffers[b + 1], c.inBps));
        }
        c.maxInFrames = std::max(c.maxInFrames, capacity);
        ++c.slots;
        b += owned;
    }
    // The longest slot and the shortest output decide. Slots of 512 and 256 frames with an output
    // of 480 give a cycle of 480 frames.
    c.frames = std::min(c.minOutFrames, c.maxInFrames);
    if (c.slots == 0 || c.frames < 1) {
        zeroAllOutputBuffers(c.out());
        return false;
    }
    c.slot0OwnsOneBuffer = !c.planarSingleSlot && std::max(1, takenMixer().slotBufferCounts[0]) == 1;

    // Input carried past the mix to the output.
    c.bufferPassthrough = c.anyPassthroughTarget && c.available >= 3 && rt_.localSlotCount == 1 &&
                          c.firstChannels == 1 && (c.planarSingleSlot || takenMixer().slotBufferCounts[0] > 2);
    c.channelPassthrough =
        c.anyPassthroughTarget && rt_.localSlotCount == 1 && c.firstBuffer->data && c.firstChannels > 2;
    return true;
}

// Must run before the first chunk, as the chunks advance the smoothed gain and the fade position.
// The start values kept here let passExtraOutputBuffers follow the same course from the first
// frame after the chunks are done.
void DSPProcessor::beginCycleAccumulators(RenderCycle& c) noexcept TAVRIX_NONBLOCKING {
    if (takenMixer().captureMixerPeaks) std::fill_n(rt_.localSlotPeaks.begin(), c.slots, 0.0f);
    c.swTarget = takenDSP().softwareMasterMuted ? 0.0 : takenDSP().softwareMasterGain;
    // Reads the snap flag without clearing it. settleMasterGains clears it in the first chunk that
    // gets past the silence gate.
    c.swStart = rt_.snapSWMasterGainNext ? c.swTarget : rt_.currentSmoothedSWMasterGain;
    c.fadeStart = rt_.fadePos;
    // Two seconds in frames: 96,000 at 48,000 Hz.
    c.silenceGateFrames = static_cast<std::uint64_t>(2 * rt_.sampleRateCache);
    c.levels = takenDSP().isBluetoothOutput ? LookaheadLimiter::bluetoothLevels : LookaheadLimiter::otherLevels;
}

// Runs once, after the chunks have stored their frames, so the cursor moves past a whole cycle at
// a time.
void DSPProcessor::publishSpectrum(const RenderCycle& c) noexcept TAVRIX_NONBLOCKING {
    if (c.spectrumCaptured) {
        telemetry_.publishSpectrumCursor(rt_.localFFTWriteCursor);
    } else if (c.spectrumMarkedSilent) {
        telemetry_.markSpectrumSilent();
    }
}

// Works on whole buffers instead of chunks. It takes its gains from the values saved at the start
// of the cycle, because those in rt_ already stand at the end of it.
void DSPProcessor::passExtraOutputBuffers(const RenderCycle& c) noexcept TAVRIX_NONBLOCKING {
    // Extra output buffers receive the input buffer of the same index.
    const AudioBufferList& in = c.in();
    AudioBufferList& out = c.out();
    const bool swHeldAtZero = c.swStart <= 1e-6 && c.swTarget <= 1e-6;
    const bool swSettledAtStart = std::fabs(c.swStart - c.swTarget) <= 1e-5;
    // A bitwise copy is right only if the gain was settled at 1 and the start-up fade was over
    // when the cycle began. Otherwise the samples have to be scaled.
    const bool plainCopy = swSettledAtStart && std::fabs(c.swStart - 1) <= 1e-6 && c.fadeStart >= rt_.fadeTotal;
    for (int i = 0; i < c.outputCount; ++i) {
        if (c.usedByTarget(i)) continue;
        AudioBuffer& o = out.buffers[i];
        if (!o.data || o.dataByteSize == 0) continue;
        // The index counts from the start of the input window: with start 2, output buffer 3 takes
        // input buffer 5.
        const long j = long(c.start) + i;
        const AudioBuffer* src = j < c.inputCount ? &in.buffers[j] : nullptr;
        if (!c.bufferPassthrough || swHeldAtZero || !src || !src->data || c.inFormat != c.outFormat ||
            src->numberChannels != o.numberChannels) {
            std::memset(o.data, 0, o.dataByteSize);
            continue;
        }
        const int copyFrames =
            std::min({bufferFrameCapacity(o, c.outBps), bufferFrameCapacity(*src, c.inBps), c.maxInFrames});
        const int channels = std::max(1, static_cast<int>(o.numberChannels));
        // 512 mono frames of 4 bytes make 2,048 copied bytes. In a buffer of 4,096 bytes the
        // memset after the copy clears the other 2,048.
        const std::size_t copied = std::size_t(copyFrames) * std::size_t(channels) * std::size_t(c.outBps);
        if (plainCopy) {
            std::memcpy(o.data, src->data, copied);
        } else {
            const PassthroughGain gain{swSettledAtStart, c.swStart, c.swTarget, rt_.masterGainRampCoeff, c.fadeStart,
                                       rt_.fadeTotal};
            copyPassthroughBuffer(static_cast<unsigned char*>(o.data), static_cast<const unsigned char*>(src->data),
                                  c.outFormat, copyFrames, channels, gain, rt_.ditherRNGState);
        }
        std::memset(static_cast<unsigned char*>(o.data) + copied, 0, o.dataByteSize - copied);
    }
}

void DSPProcessor::zeroOutputTails(const RenderCycle& c, bool allGated) noexcept TAVRIX_NONBLOCKING {
    // Nothing past the frames written keeps what the buffer held before (buffers filled by the
    // passthrough step have had their tail cleared there).
    AudioBufferList& out = c.out();
    for (int i = 0; i < c.outputCount; ++i) {
        // When every chunk was gated, the extra-buffer step did not run, so the buffers outside
        // the targets get their tails cleared here too.
        if (!allGated && !c.usedByTarget(i)) continue;
        zeroBufferFrames(out.buffers[i], c.frames, LONG_MAX,
                         outputBufferBytesPerSample(i, c.targets, c.targetCount, c.outBps));
    }
}

// A cycle that reaches this point adds to the total and to exactly one of the two input counts.
// The plain counters belong to the render thread, and the atomics are relaxed copies for readers
// elsewhere.
void DSPProcessor::publishCycleCounters(const RenderCycle& c) noexcept TAVRIX_NONBLOCKING {
    ++rt_.localTotalCallbacksCounter;
    const bool heardSignal = c.activityMax > 0 && std::isfinite(c.activityMax);
    if (heardSignal) {
        ++rt_.localNonZeroInputCallbacks;
    } else {
        ++rt_.localExactZeroInputCallbacks;
    }
    const int lookahead = rt_.delayPathActive ? std::max(0, rt_.limiter.lookaheadSamples) : 0;
    atomicLookaheadSamples.store(static_cast<std::uint32_t>(lookahead), std::memory_order_relaxed);
    // Latency in milliseconds, stored as the bits of a double: 240 samples at 48,000 Hz give 5.
    // The floor of 8,000 keeps a rate of zero out of the division.
    atomicLookaheadLatencyBits.store(
        std::bit_cast<std::uint64_t>(double(lookahead) / std::max(rt_.sampleRateCache, 8000.0) * 1000),
        std::memory_order_relaxed);
    atomicSilentFrames.store(rt_.localSilentFramesCounter, std::memory_order_relaxed);

    if (c.activityMax >= RenderCycle::audibleActivity) signalSoftStandbyWakeIfArmed();

    atomicTotalCallbacks.store(rt_.localTotalCallbacksCounter, std::memory_order_relaxed);
    atomicNonZeroInputCallbacks.store(rt_.localNonZeroInputCallbacks, std::memory_order_relaxed);
    atomicExactZeroInputCallbacks.store(rt_.localExactZeroInputCallbacks, std::memory_order_relaxed);
    if (heardSignal) mergeMaximumFloatBits(atomicMaxPeakBits, static_cast<float>(c.activityMax));
}

void DSPProcessor::publishCycleMeters(const RenderCycle& c, bool allGated) noexcept TAVRIX_NONBLOCKING {
    telemetry_.raiseOutputPeaks(c.peaks.left, c.peaks.right);
    telemetry_.raiseBassMagicActivity(c.bassActivity);
    // The deltas go back to zero when no dynamic band runs, when the chain is parked or when the
    // whole cycle was gated, so a meter does not hold an old value.
    publishDynamicBandDeltas(rt_.dynamicActiveMask == 0 || rt_.bypassEQParked || allGated);
    // A minimum gain that is not finite counts as 1, which means no reduction and leaves the meter
    // alone.
    const double cycleMinGain = std::isfinite(c.minGain) ? std::clamp(c.minGain, 0.0, 1.0) : 1.0;
    if (cycleMinGain < 1) telemetry_.lowerMinGain(static_cast<float>(cycleMinGain));
    if (c.clip) telemetry_.markClipped();

    if (takenMixer().captureMixerPeaks) {
        std::uint32_t peakMask = 0;
        for (int s = 0; s < c.slots; ++s) {
            telemetry_.raiseSlotPeak(s, rt_.localSlotPeaks[s]);
            // Slots 0 and 2 above the threshold give the mask 5.
            if (rt_.localSlotPeaks[s] > 0.005f) peakMask |= std::uint32_t(1) << s;
        }
        // The plain load comes first so that the atomic read-modify-write is skipped while all
        // these bits are already set, the usual case during steady playback.
        if ((peakMask & ~atomicCoreRecentPeakSlotMask.load(std::memory_order_relaxed)) != 0) {
            atomicCoreRecentPeakSlotMask.fetch_or(peakMask, std::memory_order_relaxed);
        }
    }
}
// Clears the memories of filters, delays and the limiter but leaves coefficients and settings as
// they are, so the chain can resume without a new parameter take. The silence gate calls it once
// per silent run.
void DSPProcessor::resetForSilence() noexcept TAVRIX_NONBLOCKING {
    rt_.limiter.reset();
    rt_.quickLowState = rt_.quickMidState = rt_.quickHighState = {};
    rt_.loudnessLowState = rt_.loudnessHighState = {};
    for (int s = 0; s < maxAppSlots; ++s) {
        if (!rt_.localSlotToneRunning[s]) continue;
        // Slot s owns three neighbouring states, so slot 2 has 6, 7 and 8.
        for (int f = 3 * s; f < 3 * s + 3; ++f) rt_.localSlotToneStates[f] = {};
    }
    rt_.cfLPState = {};
    rt_.cfWriteIdx = 0;
    rt_.cfRing.fill({});
    rt_.bgDuckLPState = {};
    // Visits the set bits from the lowest up: pending & (pending - 1) drops the lowest one. The
    // mask 0b10100 visits slot 2, then slot 4, then ends.
    for (std::uint64_t pending = rt_.activeSlotMask; pending != 0; pending &= pending - 1) {
        const int s = std::countr_zero(pending);
        rt_.svfStates[s] = {};
        if ((rt_.dynamicActiveMask >> s) & 1u) {
            DynamicBandRTState& rt = rt_.svfDynamicStates[s];
            // The spec is configuration, not signal memory, so it is carried across the wipe.
            const DynamicBandSpec spec = rt.spec;
            rt = {};
            rt.spec = spec;
        }
    }
    rt_.bassMagic.reset();
    clearPublishedDynamicBandDeltas();
}

// Called by crossfadeBypass once its phase is 0. The output is then purely the dry signal, so the
// stages can stop without a step in the sound. The flag set here opens the parked paths in
// renderChunk.
void DSPProcessor::parkAfterBypass() noexcept TAVRIX_NONBLOCKING {
    rt_.bypassEQParked = true;
    releaseAllBandSlots();
    clearPublishedDynamicBandDeltas();
    stopBassProcessor();
    resetQuickEQAndLoudness();
    resetCrossfeed();
}

void DSPProcessor::publishDynamicBandDeltas(bool clear) noexcept TAVRIX_NONBLOCKING {
    if (clear) {
        clearPublishedDynamicBandDeltas();
        return;
    }
    std::uint32_t published = 0;
    // A band that is still ramping out has left targetActiveMask, so it is not published and the
    // stale loop below brings its meter to zero.
    for (std::uint64_t pending = rt_.dynamicActiveMask & rt_.targetActiveMask; pending != 0; pending &= pending - 1) {
        const int s = std::countr_zero(pending);
        const int index = rt_.svfDynamicStates[s].spec.presetBandIndex;
        // The published mask has 32 bits, so a band index beyond 31 has no place in it.
        if (index > 31) continue;
        const float delta = finiteOrZero(rt_.svfDynamicStates[s].lastPublishedDeltaDB);
        telemetry_.storeDynamicBandDelta(std::clamp(delta, -24.0f, 24.0f), index);
        published |= std::uint32_t(1) << index;
    }
    // Bands published last time but not now. If bands 1 and 3 were published before and only 3 is
    // now, 0b1010 & ~0b1000 leaves band 1 to be zeroed.
    for (std::uint32_t stale = rt_.lastPublishedDynamicBandMask & ~published; stale != 0; stale &= stale - 1) {
        telemetry_.storeDynamicBandDelta(0, std::countr_zero(stale));
    }
    rt_.lastPublishedDynamicBandMask = published;
}

} // namespace tavrix
