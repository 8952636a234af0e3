// One chunk of the render cycle, at most 4,096 frames, in the order the signal takes: the mix,
// its activity and the silence gate, the master gains, the choice of limiter and look-ahead
// path, the bypass-parked shortcuts or the input stage, the chain and the bypass crossfade,
// the start-up fade, the limiter, the spectrum, the software master gain, the rebuild fade-out
// and the write-out. Render thread only.

#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/DSP/RenderCycle.hpp"
#include "Tavrix/DSP/SampleCodec.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace tavrix {

namespace {

/// The largest magnitude of `samples` values; `finite` false when any is NaN or infinite, and
/// the magnitude then means nothing.
float maxMagnitude(const float* x, int samples, bool& finite) noexcept TAVRIX_NONBLOCKING {
    // With the sign removed, float bits compare as integers in the order of their magnitudes, with
    // infinity and then NaN above every finite value. The loop therefore needs no test per sample,
    // and one comparison at the end finds either.
    std::int32_t m = 0;
    for (int i = 0; i < samples; ++i) m = std::max(m, magnitudeBits(x[i]));
    finite = m < magnitudeBits(std::numeric_limits<float>::infinity());
    return fromMagnitudeBits(m);
}

// Stops at the target instead of overshooting: from 0.95 towards 1 in steps of 0.1 the result is
// 1. A value already at the target stays there.
double moveTowards(double value, double target, double step) noexcept TAVRIX_NONBLOCKING {
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

/// The limiter in the mode the delay path and the limiter mix call for; every mode ends in
/// the limiter's knee or the plain soft clip.
void limitChunk(LookaheadLimiter& limiter, double* work, int n, bool delayPathActive, bool wanted, double& mix,
                double mixStep, const LookaheadLimiter::Levels& lv, double& minGain, bool& clip) noexcept
    TAVRIX_NONBLOCKING {
    // mix runs from 0 (no limiting) to 1 (full limiting) and lives in the caller, so a glide
    // carries on across chunks. The order of the tests matters: the two settled modes with the
    // delay are tried first, and the blended mode takes whatever remains while the delay path is
    // on.
    const double mixTarget = wanted ? 1.0 : 0.0;
    if (delayPathActive && wanted && mix >= 0.999999) {
        mix = 1;
        limiter.processBlock(work, n, minGain, clip, lv.threshold, lv.kneeStart, lv.ceiling);
    } else if (delayPathActive && !wanted && mix <= 1e-6) {
        // Even without limiting the signal keeps running through the delay. Dropping it here would
        // change the latency in the middle of the sound.
        mix = 0;
        limiter.processDelayOnly(work, n, clip, lv.threshold);
    } else if (delayPathActive) {
        for (int j = 0; j < n; ++j) {
            mix = moveTowards(mix, mixTarget, mixStep);
            const StereoFrame y = limiter.processSampleBlended({work[2 * j], work[2 * j + 1]}, mix, minGain, clip,
                                                               lv.threshold, lv.kneeStart, lv.ceiling);
            work[2 * j] = y.left;
            work[2 * j + 1] = y.right;
        }
    } else if (wanted || mix > 1e-6) {
        // Without the delay path the limiter still glides in and out, but on the current frame,
        // with no look-ahead.
        for (int j = 0; j < n; ++j) {
            mix = moveTowards(mix, mixTarget, mixStep);
            const StereoFrame y = limiter.processSampleNoDelay({work[2 * j], work[2 * j + 1]}, mix, minGain, clip,
                                                               lv.threshold, lv.kneeStart, lv.ceiling);
            work[2 * j] = y.left;
            work[2 * j + 1] = y.right;
        }
    } else {
        mix = 0;
        for (int i = 0; i < 2 * n; ++i) work[i] = LookaheadLimiter::softClip(work[i], clip);
    }
}

// The tolerance lets a glide that has all but arrived count as unity, so its tiny remainder does
// not hold back the shortcuts.
bool unityGain(float g) noexcept TAVRIX_NONBLOCKING { return std::fabs(g - 1.0f) <= 1e-5f; }

} // namespace

// The silence gate comes before any gain, limiter or fade state moves, so a gated chunk leaves
// those glides where they were. Past the gate there are three routes: straight to the output,
// parked with the mix loaded unprocessed, or through the full chain. The last two share everything
// from the start-up fade on.
void DSPProcessor::renderChunk(RenderCycle& c, int offset, int n) noexcept TAVRIX_NONBLOCKING {
    ++c.chunks;
    const float* mix = mixChunk(c, offset, n);
    const double activity = chunkActivity(c, mix, offset, n);
    if (takeSilenceGate(c, activity, offset, n)) return;

    const MasterGainsSettled settled = settleMasterGains(c);
    const bool limiterWanted = chooseLimiterAndDelayPath();
    // Bypass must be requested, its crossfade finished and the stages released. While the
    // crossfade still runs, the chain is needed for the processed side.
    const bool parked = takenDSP().bypass && rt_.bypassEQParked && rt_.bypassPhase <= 0;
    // Each condition rules out a later step that would still change the signal: delay, limiter,
    // start-up fade, rebuild fade-out, software gain or a format to convert. If one fails, the
    // chunk takes the longer parked route.
    if (parked && !rt_.delayPathActive && !limiterWanted && rt_.limiterMixCurrent <= 1e-6 &&
        rt_.fadePos >= rt_.fadeTotal && !c.rebuildRequested && settled.software &&
        std::fabs(rt_.currentSmoothedSWMasterGain - 1) <= 1e-6 && c.directFloatOK) {
        writeDirectOutput(c, mix, offset, n);
        // A chunk that passes the gate must be counted once on every route, or the silence run
        // would stall. Gated chunks do their own counting.
        countSilence(activity, n);
        return;
    }
    if (parked) {
        loadParkedInput(c, mix, offset, n);
    } else {
        runInputStage(mix, n, settled.master);
        runChain(c, n);
        crossfadeBypass(n);
    }
    // The order of these steps matters. The fade comes before the limiter, so what it has turned
    // down is also what the limiter sees. The spectrum takes the limited signal before the volume,
    // and the rebuild fade-out comes last so that nothing after it can raise the level again
    // before the write-out.
    applyStartupFade(n);
    limitChunk(rt_.limiter, rt_.stereoWorkBuf.data(), n, rt_.delayPathActive, limiterWanted,
               rt_.limiterMixCurrent, rt_.limiterCrossfadeStep, c.levels, c.minGain, c.clip);
    captureSpectrum(c, n, settled.software);
    applySoftwareMasterGain(c, n, settled.software);
    if (c.rebuildRequested) applyRebuildFadeOut(n);
    const PassthroughSource passthroughSource{c.input, c.start, c.inFormat, c.inBps};
    writeOutputs(passthroughSource, c.out(), c.targets, c.targetCount, rt_.currentSmoothedSWMasterGain,
                 rt_.stereoWorkBuf.data(), offset, n, c.peaks, rt_.ditherRNGState);
    countSilence(activity, n);
}

// The result points either into the input buffer or into mixScratch. Treat it as read-only and use
// it within this chunk, since the next mix overwrites the scratch. Current and target gain must
// both be unity, or a glide under way would be skipped; and slot peaks, when wanted, need the real
// mix.
const float* DSPProcessor::mixChunk(const RenderCycle& c, int offset, int n) noexcept TAVRIX_NONBLOCKING {
    // A single unity float32 stereo tap is its own mix.
    if (c.inFormat == StreamSampleFormat::float32 && c.slots == 1 && c.slot0OwnsOneBuffer &&
        c.firstChannels == 2 && !takenMixer().captureMixerPeaks && c.firstBuffer->data &&
        !rt_.localSlotToneRunning[0] && !rt_.bgDuckRunning && unityGain(rt_.localCurrentGains[0]) &&
        unityGain(takenMixer().slotGains[0])) {
        // Two floats per frame: a chunk at frame 4,096 starts 8,192 floats in.
        return static_cast<const float*>(c.firstBuffer->data) + 2 * offset;
    }
    mixSlots(c.in(), c.start, c.slots, c.planarSingleSlot, c.inFormat, c.inBps, offset, n,
             takenMixer().captureMixerPeaks);
    return rt_.mixScratch.data();
}

double DSPProcessor::chunkActivity(RenderCycle& c, const float* mix, int offset, int n) noexcept TAVRIX_NONBLOCKING {
    // Including input that skips the mix.
    bool peakFinite = true;
    const float peak = maxMagnitude(mix, 2 * n, peakFinite);
    // The extra input is measured when the mix alone does not settle the question. A mix that is
    // already audible makes the chunk active whatever the passthrough carries.
    const bool probe =
        (c.bufferPassthrough || c.channelPassthrough) && (!peakFinite || peak < RenderCycle::audibleActivity);
    const float probed = probe ? passthroughInputPeak(c.in(), c.out(), c.start, c.inFormat, c.outFormat, c.inBps,
                                                      c.targets, c.targetCount, c.touchedMask, offset, n,
                                                      c.bufferPassthrough, c.channelPassthrough)
                               : 0.0f;
    // When the mix holds a NaN or infinity its peak means nothing, so the probed level stands
    // alone, and that is 0 if nothing was probed.
    const double activity = peakFinite ? std::max(probed, peak) : probed;
    c.activityMax = std::max(c.activityMax, activity);
    return activity;
}

// Needs a finished start-up fade, a silent chunk and a long enough silent run before it. At 48,000
// Hz with chunks of 512 frames, 188 silent chunks make 96,256 frames, more than 96,000, so the
// 189th is the first to be gated. The first chunk with signal fails the activity test and goes
// through the chain in full.
bool DSPProcessor::takeSilenceGate(RenderCycle& c, double activity, int offset, int n) noexcept TAVRIX_NONBLOCKING {
    // After more than two seconds of digital silence, zeroes instead of the chain.
    if (rt_.fadePos >= rt_.fadeTotal && activity < RenderCycle::silentActivity &&
        rt_.silenceRunFrames > c.silenceGateFrames) {
        // A gated chunk does not reach the fade-out, and its output is silence anyway, so the
        // request is answered here.
        if (c.rebuildRequested) acknowledgeRebuildFadeOut();
        zeroOutputFrames(c.out(), offset, n, c.targets, c.targetCount, c.outBps);
        // One reset per silent run is enough, as the gated chunks that follow leave the cleared
        // states alone.
        if (!rt_.didResetForSilence) {
            resetForSilence();
            // The limiter has just been emptied, so the next chunk with signal may switch the
            // delay path in either direction without an audible jump in latency.
            rt_.snapDelayPathNext = true;
            rt_.didResetForSilence = true;
        }
        if (takenDSP().captureSpectrum) telemetry_.markSpectrumSilent();
        // countSilence is not called for a gated chunk, so both counts are kept going here.
        // Without the first one the run would stop growing.
        rt_.silenceRunFrames += std::uint64_t(n);
        rt_.localSilentFramesCounter += std::uint64_t(n);
        ++c.gatedChunks;
        return true;
    }
    rt_.didResetForSilence = false;
    return false;
}

// Jumps to the targets if a snap is pending, then reports which gains have arrived. Gains within
// 1e-5 are set to the exact target, so the later steps can use their constant-gain loops.
DSPProcessor::MasterGainsSettled DSPProcessor::settleMasterGains(const RenderCycle& c) noexcept TAVRIX_NONBLOCKING {
    MasterGainsSettled settled;
    if (rt_.snapMasterGainNext) {
        rt_.currentSmoothedGainL = takenDSP().gainL;
        rt_.currentSmoothedGainR = takenDSP().gainR;
        rt_.snapMasterGainNext = false;
    }
    // Left and right settle together: if one side is still moving, both stay in the gliding loop
    // of runInputStage.
    if (std::fabs(rt_.currentSmoothedGainL - takenDSP().gainL) <= 1e-5 &&
        std::fabs(rt_.currentSmoothedGainR - takenDSP().gainR) <= 1e-5) {
        rt_.currentSmoothedGainL = takenDSP().gainL;
        rt_.currentSmoothedGainR = takenDSP().gainR;
        settled.master = true;
    }
    // c.swTarget is already 0 when muted, so mute and unmute glide like any other volume change
    // unless a snap is pending.
    if (rt_.snapSWMasterGainNext) {
        rt_.currentSmoothedSWMasterGain = c.swTarget;
        rt_.snapSWMasterGainNext = false;
    }
    if (std::fabs(rt_.currentSmoothedSWMasterGain - c.swTarget) <= 1e-5) {
        rt_.currentSmoothedSWMasterGain = c.swTarget;
        settled.software = true;
    }
    return settled;
}

bool DSPProcessor::chooseLimiterAndDelayPath() noexcept TAVRIX_NONBLOCKING {
    // A boosted slot keeps the limiter even in bypass.
    bool limiterWanted = false;
    for (int i = 0; i < rt_.localSlotCount && !limiterWanted; ++i) {
        // Looks at the target and at the gain in use. A slot going from 1.5 down to 1 keeps the
        // limiter until its glide is below the threshold. The margin of 1.005 is about 0.04 dB.
        limiterWanted = takenMixer().slotGains[i] > 1.005f || rt_.localCurrentGains[i] > 1.005f ||
                        rt_.localSlotToneHasBoost[i];
    }
    limiterWanted = limiterWanted || (takenDSP().limiter && !takenDSP().bypass);
    const bool stagesIdle = rt_.activeSlotMask == 0 && !rt_.localQuickEQRunning && !rt_.localLoudnessRunning;
    // Outside parked bypass the delay is always wanted, which keeps the latency constant while
    // stages come and go. Once parked with idle stages, it is wanted only for the bass processor
    // or the limiter.
    const bool delayWanted = takenDSP().bypass && rt_.bypassEQParked && stagesIdle
                                 ? rt_.bassMagic.isRunning || limiterWanted
                                 : true;
    // A pending snap may turn the delay path on or off. Without one it can be turned on during the
    // start-up fade but not off, so a wish that changes in mid-signal waits for the next snap, for
    // instance the one the silence gate requests.
    if (rt_.snapDelayPathNext) {
        rt_.delayPathActive = delayWanted;
        rt_.snapDelayPathNext = false;
    } else if (!rt_.delayPathActive && rt_.fadePos < rt_.fadeTotal && delayWanted) {
        // Only while the start-up fade hides the change of latency.
        rt_.delayPathActive = true;
    }
    return limiterWanted;
}

// Relies on the target layout that resolveOutputTargets checked for directFloatOK. It has to do
// the spectrum, clip and peak work itself, because renderChunk returns right after it.
void DSPProcessor::writeDirectOutput(RenderCycle& c, const float* mix, int offset, int n) noexcept
    TAVRIX_NONBLOCKING {
    // The mix through the plain soft clip straight into float32 buffers.
    AudioBufferList& out = c.out();
    double* work = rt_.stereoWorkBuf.data();
    // A NaN or infinite input sample becomes 0 before the clip, so it cannot reach the device or
    // the meters.
    for (int j = 0; j < 2 * n; ++j) work[j] = LookaheadLimiter::softClip(finiteOrZero(double(mix[j])), c.clip);
    if (takenDSP().captureSpectrum) {
        rt_.localFFTWriteCursor =
            telemetry_.storeSpectrumFrames(rt_.localFFTWriteCursor, work, std::size_t(n));
        c.spectrumCaptured = true;
    }
    for (int j = 0; j < n; ++j) {
        c.peaks.left = std::max(c.peaks.left, static_cast<float>(std::fabs(work[2 * j])));
        c.peaks.right = std::max(c.peaks.right, static_cast<float>(std::fabs(work[2 * j + 1])));
    }
    c.peaks.out = std::max({c.peaks.out, c.peaks.left, c.peaks.right});
    float* first = static_cast<float*>(out.buffers[c.targets[0].primaryBufferIndex].data) + 2 * offset;
    for (int j = 0; j < 2 * n; ++j) first[j] = static_cast<float>(work[j]);
    // The first target is converted once and the others copy it. Two targets on the same buffer
    // share one pointer, and that copy is skipped.
    for (int i = 1; i < c.targetCount; ++i) {
        float* dst = static_cast<float*>(out.buffers[c.targets[i].primaryBufferIndex].data) + 2 * offset;
        if (dst != first) std::memcpy(dst, first, std::size_t(2 * n) * sizeof(float));
    }
}

// Fills the work buffer alone. The dry copy is not needed, because the crossfade does not run on
// the parked route.
void DSPProcessor::loadParkedInput(const RenderCycle& c, const float* mix, int offset, int n) noexcept
    TAVRIX_NONBLOCKING {
    // The chain is out of the path: the mix as it is, without the master gains.
    double* work = rt_.stereoWorkBuf.data();
    if (c.inFormat == StreamSampleFormat::float64 && c.slots == 1 && c.slot0OwnsOneBuffer &&
        c.firstBuffer->data && !rt_.localSlotToneRunning[0] && !rt_.bgDuckRunning &&
        unityGain(rt_.localCurrentGains[0]) && unityGain(takenMixer().slotGains[0])) {
        // Straight from the Double input, without the detour through Float.
        const double* src = static_cast<const double*>(c.firstBuffer->data) + long(offset) * c.firstChannels;
        // A mono buffer feeds its one channel to both sides.
        const int right = c.firstChannels > 1 ? 1 : 0;
        for (int j = 0; j < n; ++j) {
            work[2 * j] = finiteOrZero(src[long(j) * c.firstChannels]);
            work[2 * j + 1] = finiteOrZero(src[long(j) * c.firstChannels + right]);
        }
    } else {
        for (int j = 0; j < 2 * n; ++j) work[j] = finiteOrZero(static_cast<double>(mix[j]));
    }
}

void DSPProcessor::runInputStage(const float* mix, int n, bool gainsSettled) noexcept TAVRIX_NONBLOCKING {
    // The master gains, the dry copy, and a tiny offset of alternating sign that keeps running
    // filters out of the denormal range.
    double* work = rt_.stereoWorkBuf.data();
    double* dry = rt_.dryWorkBuf.data();
    // With no stage running there is no filter to protect, so the offset is 0 and the signal stays
    // exact.
    const bool chainActive = rt_.activeSlotMask != 0 || rt_.localQuickEQRunning || rt_.localLoudnessRunning ||
                             rt_.bassMagic.isRunning;
    const double antiDenormal = chainActive ? rt_.antiDenormalSign * 1e-25 : 0.0;
    // Flips once per chunk, so the offset averages out over time instead of building up as a
    // constant level.
    rt_.antiDenormalSign = -rt_.antiDenormalSign;
    const double bypassTarget = takenDSP().bypass ? 0.0 : 1.0;
    // The first two tests match the condition in crossfadeBypass, which reads the dry copy; the
    // bass processor reads it too. A change to one of these places has to be made in the others,
    // or they would blend with frames of an earlier chunk.
    const bool needDry = rt_.bypassPhase != bypassTarget || rt_.bypassPhase < 1 || rt_.bassMagic.isRunning;
    // The gains in locals: stores to the buffers could otherwise alias them, and a settled
    // pair makes a loop the compiler vectorises.
    double gainL = rt_.currentSmoothedGainL, gainR = rt_.currentSmoothedGainR;
    const double targetL = takenDSP().gainL, targetR = takenDSP().gainR, ramp = rt_.masterGainRampCoeff;
    // The dry copy is taken before the master gains and the offset, so bypass gives the plain mix.
    const auto frame = [&](int j, bool keepDry) noexcept TAVRIX_NONBLOCKING {
        const double l = finiteOrZero(static_cast<double>(mix[2 * j]));
        const double r = finiteOrZero(static_cast<double>(mix[2 * j + 1]));
        if (keepDry) {
            dry[2 * j] = l;
            dry[2 * j + 1] = r;
        }
        work[2 * j] = l * gainL + antiDenormal;
        work[2 * j + 1] = r * gainR + antiDenormal;
    };
    if (gainsSettled) {
        if (needDry)
            for (int j = 0; j < n; ++j) frame(j, true);
        else
            for (int j = 0; j < n; ++j) frame(j, false);
        return;
    }
    // Every frame closes a fixed share of the remaining gap. From 0 to 1 with a ramp of 0.1 the
    // gain goes 0.1, 0.19, 0.271. It moves before the frame is scaled, so the first frame already
    // has the new value.
    for (int j = 0; j < n; ++j) {
        gainL += (targetL - gainL) * ramp;
        gainR += (targetR - gainR) * ramp;
        frame(j, needDry);
    }
    // The approach slows down near the target, so each side is set to it once it is close enough.
    if (std::fabs(gainL - targetL) <= 1e-5) gainL = targetL;
    if (std::fabs(gainR - targetR) <= 1e-5) gainR = targetR;
    rt_.currentSmoothedGainL = gainL;
    rt_.currentSmoothedGainR = gainR;
}

// All stages work in place on the work buffer, so the order of the calls is the order of the
// signal. The slot tone buffer is free by now, as the mix is done, and the bass processor borrows
// it.
void DSPProcessor::runChain(RenderCycle& c, int n) noexcept TAVRIX_NONBLOCKING {
    // Each stage only while it runs.
    if (rt_.activeSlotMask != 0) processBandCascade(n);
    processQuickEQ(n);
    processLoudness(n);
    if (rt_.bassMagic.isRunning) {
        rt_.bassMagic.process(rt_.stereoWorkBuf.data(), rt_.dryWorkBuf.data(), rt_.slotToneWorkBuf.data(), n,
                              c.bassActivity);
    }
    processCrossfeed(n);
}

void DSPProcessor::crossfadeBypass(int n) noexcept TAVRIX_NONBLOCKING {
    // The weight of the processed signal is w(p) = 0.5 - 0.5 cos(pi p).
    const double bypassTarget = takenDSP().bypass ? 0.0 : 1.0;
    // Fully processed with no bypass requested means there is nothing to blend. In that state
    // runInputStage may not have filled the dry copy either.
    if (!(rt_.bypassPhase != bypassTarget || rt_.bypassPhase < 1)) return;
    double* work = rt_.stereoWorkBuf.data();
    const double* dry = rt_.dryWorkBuf.data();
    double p = rt_.bypassPhase;
    // Computes dry + w * (processed - dry). At p = 0.25 the weight is about 0.146, at 0.5 it is
    // 0.5. The slope is flat at both ends, so the fade starts and stops smoothly.
    const auto blend = [&](int j) noexcept TAVRIX_NONBLOCKING {
        const double w = 0.5 - 0.5 * std::cos(std::numbers::pi * p);
        work[2 * j] = std::fma(w, work[2 * j] - dry[2 * j], dry[2 * j]);
        work[2 * j + 1] = std::fma(w, work[2 * j + 1] - dry[2 * j + 1], dry[2 * j + 1]);
    };
    if (bypassTarget > 0) {
        // Once p reaches 1 the weight is 1, so that frame and the rest stay as processed. From 0
        // with a step of 0.25, three frames are blended and the fourth is left alone.
        for (int j = 0; j < n && p < 1; ++j) {
            p = std::min(p + rt_.bypassRampStep, 1.0);
            if (p < 1) blend(j);
        }
    } else {
        for (int j = 0; j < n; ++j) {
            p = std::max(p - rt_.bypassRampStep, 0.0);
            if (p <= 0) {
                // From the frame where the phase reaches 0, the rest of the chunk is the dry
                // signal.
                std::copy(dry + 2 * j, dry + 2 * n, work + 2 * j);
                break;
            }
            blend(j);
        }
    }
    rt_.bypassPhase = p;
    // Parks in the chunk that finishes the fade, so the next one can already take a parked route.
    if (rt_.bypassPhase <= 0 && takenDSP().bypass) parkAfterBypass();
}

void DSPProcessor::applyStartupFade(int n) noexcept TAVRIX_NONBLOCKING {
    double* work = rt_.stereoWorkBuf.data();
    // The position is kept in rt_, so the fade spans chunks and cycles. The first frame has weight
    // 0, and frame 240 of 480 has 0.5. A total of 0 never enters the loop, so there is no division
    // by zero.
    for (int j = 0; j < n && rt_.fadePos < rt_.fadeTotal; ++j, ++rt_.fadePos) {
        const double w = 0.5 - 0.5 * std::cos(std::numbers::pi * rt_.fadePos / rt_.fadeTotal);
        work[2 * j] *= w;
        work[2 * j + 1] *= w;
    }
}

void DSPProcessor::captureSpectrum(RenderCycle& c, int n, bool swSettled) noexcept TAVRIX_NONBLOCKING {
    // Before the software master gain, so the spectrum does not follow the volume.
    if (!takenDSP().captureSpectrum) return;
    // Muting marks the spectrum silent at once, even while the volume is still gliding down. A
    // volume that has settled at zero without a mute neither stores frames nor marks silence.
    if (takenDSP().softwareMasterMuted) {
        c.spectrumMarkedSilent = true;
    } else if (!(swSettled && rt_.currentSmoothedSWMasterGain <= 1e-6)) {
        rt_.localFFTWriteCursor =
            telemetry_.storeSpectrumFrames(rt_.localFFTWriteCursor, rt_.stereoWorkBuf.data(), std::size_t(n));
        c.spectrumCaptured = true;
    }
}

void DSPProcessor::applySoftwareMasterGain(const RenderCycle& c, int n, bool swSettled) noexcept TAVRIX_NONBLOCKING {
    double* work = rt_.stereoWorkBuf.data();
    // A settled gain needs no multiplication at 0 or 1: zero overwrites the buffer, and unity
    // leaves every sample untouched.
    if (swSettled) {
        const double g = rt_.currentSmoothedSWMasterGain;
        if (g <= 1e-6) {
            std::fill_n(work, 2 * n, 0.0);
        } else if (std::fabs(g - 1) > 1e-6) {
            for (int j = 0; j < 2 * n; ++j) work[j] *= g;
        }
        return;
    }
    for (int j = 0; j < n; ++j) {
        // The gain moves once per frame and serves both sides, so the stereo balance holds during
        // the glide.
        rt_.currentSmoothedSWMasterGain +=
            (c.swTarget - rt_.currentSmoothedSWMasterGain) * rt_.masterGainRampCoeff;
        work[2 * j] *= rt_.currentSmoothedSWMasterGain;
        work[2 * j + 1] *= rt_.currentSmoothedSWMasterGain;
    }
    if (std::fabs(rt_.currentSmoothedSWMasterGain - c.swTarget) <= 1e-5)
        rt_.currentSmoothedSWMasterGain = c.swTarget;
}

void DSPProcessor::applyRebuildFadeOut(int n) noexcept TAVRIX_NONBLOCKING {
    // To zero over rebuildFadeOutTotal frames, then zero while requested.
    double* work = rt_.stereoWorkBuf.data();
    int j = 0;
    // Weight 1 at position 0, about 0.854 a quarter of the way and 0.5 halfway. The position
    // persists across chunks.
    for (; j < n && rt_.rebuildFadeOutPos < rt_.rebuildFadeOutTotal; ++j, ++rt_.rebuildFadeOutPos) {
        const double w = 0.5 + 0.5 * std::cos(std::numbers::pi * rt_.rebuildFadeOutPos /
                                              std::max(1, rt_.rebuildFadeOutTotal));
        work[2 * j] *= w;
        work[2 * j + 1] *= w;
    }
    // Covers the frames after the fade has ended. In later chunks j stays 0, so the whole chunk is
    // silenced while the request stands.
    std::fill(work + 2 * j, work + 2 * n, 0.0);
    // Acknowledged only once the full fade has been rendered, since the requester may take the
    // flag to mean the output is silent.
    if (rt_.rebuildFadeOutPos >= rt_.rebuildFadeOutTotal) acknowledgeRebuildFadeOut();
}

// Two runs with different thresholds: the first opens the silence gate, the second is the
// published count of silent frames. One chunk at or above its threshold sets a run back to 0, so a
// gap must be unbroken to count.
void DSPProcessor::countSilence(double activity, int n) noexcept TAVRIX_NONBLOCKING {
    rt_.silenceRunFrames =
        activity < RenderCycle::silentActivity ? rt_.silenceRunFrames + std::uint64_t(n) : 0;
    rt_.localSilentFramesCounter =
        activity < RenderCycle::audibleActivity ? rt_.localSilentFramesCounter + std::uint64_t(n) : 0;
}

} // namespace tavrix
