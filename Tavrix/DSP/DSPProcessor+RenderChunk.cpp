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
#include <numbers>

namespace tavrix {

namespace {

/// The largest magnitude of `samples` values; `finite` false when any is NaN or infinite.
float maxMagnitude(const float* x, int samples, bool& finite) noexcept TAVRIX_NONBLOCKING {
    float m = 0;
    bool bad = false;
    for (int i = 0; i < samples; ++i) {
        const float a = std::fabs(x[i]);
        bad |= !(a <= 3.4028234663852886e38f);
        m = a > m ? a : m;
    }
    finite = !bad;
    return m;
}

double moveTowards(double value, double target, double step) noexcept TAVRIX_NONBLOCKING {
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

/// The limiter in the mode the delay path and the limiter mix call for; every mode ends in
/// the limiter's knee or the plain soft clip.
void limitChunk(LookaheadLimiter& limiter, double* work, int n, bool delayPathActive, bool wanted, double& mix,
                double mixStep, const LookaheadLimiter::Levels& lv, double& minGain, bool& clip) noexcept
    TAVRIX_NONBLOCKING {
    const double mixTarget = wanted ? 1.0 : 0.0;
    if (delayPathActive && wanted && mix >= 0.999999) {
        mix = 1;
        limiter.processBlock(work, n, minGain, clip, lv.threshold, lv.kneeStart, lv.ceiling);
    } else if (delayPathActive && !wanted && mix <= 1e-6) {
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

bool unityGain(float g) noexcept TAVRIX_NONBLOCKING { return std::fabs(g - 1.0f) <= 1e-5f; }

} // namespace

void DSPProcessor::renderChunk(RenderCycle& c, int offset, int n) noexcept TAVRIX_NONBLOCKING {
    ++c.chunks;
    const float* mix = mixChunk(c, offset, n);
    const double activity = chunkActivity(c, mix, offset, n);
    if (takeSilenceGate(c, activity, offset, n)) return;

    const MasterGainsSettled settled = settleMasterGains(c);
    const bool limiterWanted = chooseLimiterAndDelayPath();
    const bool parked = localBypass && bypassEQParked && bypassPhase <= 0;
    if (parked && !delayPathActive && !limiterWanted && limiterMixCurrent <= 1e-6 && fadePos >= fadeTotal &&
        !c.rebuildRequested && settled.software && std::fabs(currentSmoothedSWMasterGain - 1) <= 1e-6 &&
        c.directFloatOK) {
        writeDirectOutput(c, mix, offset, n);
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
    applyStartupFade(n);
    limitChunk(limiter, stereoWorkBuf.data(), n, delayPathActive, limiterWanted, limiterMixCurrent,
               limiterCrossfadeStep, c.levels, c.minGain, c.clip);
    captureSpectrum(c, n, settled.software);
    applySoftwareMasterGain(c, n, settled.software);
    if (c.rebuildRequested) applyRebuildFadeOut(n);
    const PassthroughSource passthroughSource{c.input, c.start, c.inFormat, c.inBps};
    writeOutputs(passthroughSource, c.out(), c.targets, c.targetCount, currentSmoothedSWMasterGain,
                 stereoWorkBuf.data(), offset, n, c.peaks, ditherRNGState);
    countSilence(activity, n);
}

const float* DSPProcessor::mixChunk(const RenderCycle& c, int offset, int n) noexcept TAVRIX_NONBLOCKING {
    // A single unity float32 stereo tap is its own mix.
    if (c.inFormat == StreamSampleFormat::float32 && c.slots == 1 && c.slot0OwnsOneBuffer && c.firstChannels == 2 &&
        !localCaptureMixerPeaks && c.firstBuffer->data && !localSlotToneRunning[0] && !bgDuckRunning &&
        unityGain(localCurrentGains[0]) && unityGain(localTargetGains[0])) {
        return static_cast<const float*>(c.firstBuffer->data) + 2 * offset;
    }
    mixSlots(c.in(), c.start, c.slots, c.planarSingleSlot, c.inFormat, c.inBps, offset, n, localCaptureMixerPeaks);
    return mixScratch.data();
}

double DSPProcessor::chunkActivity(RenderCycle& c, const float* mix, int offset, int n) noexcept TAVRIX_NONBLOCKING {
    // Including input that skips the mix.
    bool peakFinite = true;
    const float peak = maxMagnitude(mix, 2 * n, peakFinite);
    const bool probe =
        (c.bufferPassthrough || c.channelPassthrough) && (!peakFinite || peak < RenderCycle::audibleActivity);
    const float probed = probe ? passthroughInputPeak(c.in(), c.out(), c.start, c.inFormat, c.outFormat, c.inBps,
                                                      c.targets, c.targetCount, c.touchedMask, offset, n,
                                                      c.bufferPassthrough, c.channelPassthrough)
                               : 0.0f;
    const double activity = peakFinite ? std::max(probed, peak) : probed;
    c.activityMax = std::max(c.activityMax, activity);
    return activity;
}

bool DSPProcessor::takeSilenceGate(RenderCycle& c, double activity, int offset, int n) noexcept TAVRIX_NONBLOCKING {
    // After more than two seconds of digital silence, zeroes instead of the chain.
    if (fadePos >= fadeTotal && activity < RenderCycle::silentActivity && silenceRunFrames > c.silenceGateFrames) {
        if (c.rebuildRequested) acknowledgeRebuildFadeOut();
        zeroOutputFrames(c.out(), offset, n, c.targets, c.targetCount, c.outBps);
        if (!didResetForSilence) {
            resetForSilence();
            snapDelayPathNext = true;
            didResetForSilence = true;
        }
        if (localCaptureSpectrum) telemetry_.markSpectrumSilent();
        silenceRunFrames += std::uint64_t(n);
        localSilentFramesCounter += std::uint64_t(n);
        ++c.gatedChunks;
        return true;
    }
    didResetForSilence = false;
    return false;
}

DSPProcessor::MasterGainsSettled DSPProcessor::settleMasterGains(const RenderCycle& c) noexcept TAVRIX_NONBLOCKING {
    MasterGainsSettled settled;
    if (snapMasterGainNext) {
        currentSmoothedGainL = localGainL;
        currentSmoothedGainR = localGainR;
        snapMasterGainNext = false;
    }
    if (std::fabs(currentSmoothedGainL - localGainL) <= 1e-5 && std::fabs(currentSmoothedGainR - localGainR) <= 1e-5) {
        currentSmoothedGainL = localGainL;
        currentSmoothedGainR = localGainR;
        settled.master = true;
    }
    if (snapSWMasterGainNext) {
        currentSmoothedSWMasterGain = c.swTarget;
        snapSWMasterGainNext = false;
    }
    if (std::fabs(currentSmoothedSWMasterGain - c.swTarget) <= 1e-5) {
        currentSmoothedSWMasterGain = c.swTarget;
        settled.software = true;
    }
    return settled;
}

bool DSPProcessor::chooseLimiterAndDelayPath() noexcept TAVRIX_NONBLOCKING {
    // A boosted slot keeps the limiter even in bypass.
    bool limiterWanted = false;
    for (int i = 0; i < localSlotCount && !limiterWanted; ++i) {
        limiterWanted = localTargetGains[i] > 1.005f || localCurrentGains[i] > 1.005f || localSlotToneHasBoost[i];
    }
    limiterWanted = limiterWanted || (localLimiter && !localBypass);
    const bool stagesIdle = activeSlotMask == 0 && !localQuickEQRunning && !localLoudnessRunning;
    const bool delayWanted = localBypass && bypassEQParked && stagesIdle ? bassMagic.isRunning || limiterWanted : true;
    if (snapDelayPathNext) {
        delayPathActive = delayWanted;
        snapDelayPathNext = false;
    } else if (!delayPathActive && fadePos < fadeTotal && delayWanted) {
        // Only while the start-up fade hides the change of latency.
        delayPathActive = true;
    }
    return limiterWanted;
}

void DSPProcessor::writeDirectOutput(RenderCycle& c, const float* mix, int offset, int n) noexcept
    TAVRIX_NONBLOCKING {
    // The mix through the plain soft clip straight into float32 buffers.
    AudioBufferList& out = c.out();
    double* work = stereoWorkBuf.data();
    for (int j = 0; j < 2 * n; ++j) work[j] = LookaheadLimiter::softClip(finiteOrZero(double(mix[j])), c.clip);
    if (localCaptureSpectrum) {
        localFFTWriteCursor = telemetry_.storeSpectrumFrames(localFFTWriteCursor, work, std::size_t(n));
        c.spectrumCaptured = true;
    }
    for (int j = 0; j < n; ++j) {
        c.peaks.left = std::max(c.peaks.left, static_cast<float>(std::fabs(work[2 * j])));
        c.peaks.right = std::max(c.peaks.right, static_cast<float>(std::fabs(work[2 * j + 1])));
    }
    c.peaks.out = std::max({c.peaks.out, c.peaks.left, c.peaks.right});
    float* first = static_cast<float*>(out.buffers[c.targets[0].primaryBufferIndex].data) + 2 * offset;
    for (int j = 0; j < 2 * n; ++j) first[j] = static_cast<float>(work[j]);
    for (int i = 1; i < c.targetCount; ++i) {
        float* dst = static_cast<float*>(out.buffers[c.targets[i].primaryBufferIndex].data) + 2 * offset;
        if (dst != first) std::memcpy(dst, first, std::size_t(2 * n) * sizeof(float));
    }
}

void DSPProcessor::loadParkedInput(const RenderCycle& c, const float* mix, int offset, int n) noexcept
    TAVRIX_NONBLOCKING {
    // The chain is out of the path: the mix as it is, without the master gains.
    double* work = stereoWorkBuf.data();
    if (c.inFormat == StreamSampleFormat::float64 && c.slots == 1 && c.slot0OwnsOneBuffer && c.firstBuffer->data &&
        !localSlotToneRunning[0] && !bgDuckRunning && unityGain(localCurrentGains[0]) &&
        unityGain(localTargetGains[0])) {
        // Straight from the Double input, without the detour through Float.
        const double* src = static_cast<const double*>(c.firstBuffer->data) + long(offset) * c.firstChannels;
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
    double* work = stereoWorkBuf.data();
    double* dry = dryWorkBuf.data();
    const bool chainActive = activeSlotMask != 0 || localQuickEQRunning || localLoudnessRunning || bassMagic.isRunning;
    const double antiDenormal = chainActive ? antiDenormalSign * 1e-25 : 0.0;
    antiDenormalSign = -antiDenormalSign;
    const double bypassTarget = localBypass ? 0.0 : 1.0;
    const bool needDry = bypassPhase != bypassTarget || bypassPhase < 1 || bassMagic.isRunning;
    for (int j = 0; j < n; ++j) {
        if (!gainsSettled) {
            currentSmoothedGainL += (localGainL - currentSmoothedGainL) * masterGainRampCoeff;
            currentSmoothedGainR += (localGainR - currentSmoothedGainR) * masterGainRampCoeff;
        }
        const double l = finiteOrZero(static_cast<double>(mix[2 * j]));
        const double r = finiteOrZero(static_cast<double>(mix[2 * j + 1]));
        if (needDry) {
            dry[2 * j] = l;
            dry[2 * j + 1] = r;
        }
        work[2 * j] = l * currentSmoothedGainL + antiDenormal;
        work[2 * j + 1] = r * currentSmoothedGainR + antiDenormal;
    }
    if (!gainsSettled) {
        if (std::fabs(currentSmoothedGainL - localGainL) <= 1e-5) currentSmoothedGainL = localGainL;
        if (std::fabs(currentSmoothedGainR - localGainR) <= 1e-5) currentSmoothedGainR = localGainR;
    }
}

void DSPProcessor::runChain(RenderCycle& c, int n) noexcept TAVRIX_NONBLOCKING {
    // Each stage only while it runs.
    if (activeSlotMask != 0) processBandCascade(n);
    processQuickEQ(n);
    processLoudness(n);
    if (bassMagic.isRunning) {
        bassMagic.process(stereoWorkBuf.data(), dryWorkBuf.data(), slotToneWorkBuf.data(), n, c.bassActivity);
    }
    processCrossfeed(n);
}

void DSPProcessor::crossfadeBypass(int n) noexcept TAVRIX_NONBLOCKING {
    // The weight of the processed signal is w(p) = 0.5 - 0.5 cos(pi p).
    const double bypassTarget = localBypass ? 0.0 : 1.0;
    if (!(bypassPhase != bypassTarget || bypassPhase < 1)) return;
    double* work = stereoWorkBuf.data();
    const double* dry = dryWorkBuf.data();
    double p = bypassPhase;
    const auto blend = [&](int j) noexcept TAVRIX_NONBLOCKING {
        const double w = 0.5 - 0.5 * std::cos(std::numbers::pi * p);
        work[2 * j] = std::fma(w, work[2 * j] - dry[2 * j], dry[2 * j]);
        work[2 * j + 1] = std::fma(w, work[2 * j + 1] - dry[2 * j + 1], dry[2 * j + 1]);
    };
    if (bypassTarget > 0) {
        for (int j = 0; j < n && p < 1; ++j) {
            p = std::min(p + bypassRampStep, 1.0);
            if (p < 1) blend(j);
        }
    } else {
        for (int j = 0; j < n; ++j) {
            p = std::max(p - bypassRampStep, 0.0);
            if (p <= 0) {
                std::copy(dry + 2 * j, dry + 2 * n, work + 2 * j);
                break;
            }
            blend(j);
        }
    }
    bypassPhase = p;
    if (bypassPhase <= 0 && localBypass) parkAfterBypass();
}

void DSPProcessor::applyStartupFade(int n) noexcept TAVRIX_NONBLOCKING {
    double* work = stereoWorkBuf.data();
    for (int j = 0; j < n && fadePos < fadeTotal; ++j, ++fadePos) {
        const double w = 0.5 - 0.5 * std::cos(std::numbers::pi * fadePos / fadeTotal);
        work[2 * j] *= w;
        work[2 * j + 1] *= w;
    }
}

void DSPProcessor::captureSpectrum(RenderCycle& c, int n, bool swSettled) noexcept TAVRIX_NONBLOCKING {
    // Before the software master gain, so the spectrum does not follow the volume.
    if (!localCaptureSpectrum) return;
    if (localSoftwareMasterMuted) {
        c.spectrumMarkedSilent = true;
    } else if (!(swSettled && currentSmoothedSWMasterGain <= 1e-6)) {
        localFFTWriteCursor =
            telemetry_.storeSpectrumFrames(localFFTWriteCursor, stereoWorkBuf.data(), std::size_t(n));
        c.spectrumCaptured = true;
    }
}

void DSPProcessor::applySoftwareMasterGain(const RenderCycle& c, int n, bool swSettled) noexcept TAVRIX_NONBLOCKING {
    double* work = stereoWorkBuf.data();
    if (swSettled) {
        const double g = currentSmoothedSWMasterGain;
        if (g <= 1e-6) {
            std::fill_n(work, 2 * n, 0.0);
        } else if (std::fabs(g - 1) > 1e-6) {
            for (int j = 0; j < 2 * n; ++j) work[j] *= g;
        }
        return;
    }
    for (int j = 0; j < n; ++j) {
        currentSmoothedSWMasterGain += (c.swTarget - currentSmoothedSWMasterGain) * masterGainRampCoeff;
        work[2 * j] *= currentSmoothedSWMasterGain;
        work[2 * j + 1] *= currentSmoothedSWMasterGain;
    }
    if (std::fabs(currentSmoothedSWMasterGain - c.swTarget) <= 1e-5) currentSmoothedSWMasterGain = c.swTarget;
}

void DSPProcessor::applyRebuildFadeOut(int n) noexcept TAVRIX_NONBLOCKING {
    // To zero over rebuildFadeOutTotal frames, then zero while requested.
    double* work = stereoWorkBuf.data();
    int j = 0;
    for (; j < n && rebuildFadeOutPos < rebuildFadeOutTotal; ++j, ++rebuildFadeOutPos) {
        const double w = 0.5 + 0.5 * std::cos(std::numbers::pi * rebuildFadeOutPos / std::max(1, rebuildFadeOutTotal));
        work[2 * j] *= w;
        work[2 * j + 1] *= w;
    }
    std::fill(work + 2 * j, work + 2 * n, 0.0);
    if (rebuildFadeOutPos >= rebuildFadeOutTotal) acknowledgeRebuildFadeOut();
}

void DSPProcessor::countSilence(double activity, int n) noexcept TAVRIX_NONBLOCKING {
    silenceRunFrames = activity < RenderCycle::silentActivity ? silenceRunFrames + std::uint64_t(n) : 0;
    localSilentFramesCounter =
        activity < RenderCycle::audibleActivity ? localSilentFramesCounter + std::uint64_t(n) : 0;
}

} // namespace tavrix
