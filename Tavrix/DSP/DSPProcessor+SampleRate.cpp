// The render side's rate configuration and its full reset. Both run on the audio thread inside
// the take step: arithmetic, exp and fixed-size clears only.

#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/DSP/RenderRateConstants.hpp"

namespace tavrix {

void DSPProcessor::applyRateConstants(double sampleRate) noexcept TAVRIX_NONBLOCKING {
    const RenderRateConstants c = makeRenderRateConstants(sampleRate, localStartupFadeMs);
    sampleRateCache = c.sampleRate;
    fadeTotal = c.fadeTotal;
    rebuildFadeOutTotal = c.rebuildFadeOutTotal;
    masterGainRampCoeff = c.masterGainRampCoeff;
    slotGainRampCoeff = c.slotGainRampCoeff;
    coeffRampSamples = c.coeffRampSamples;
    bgDuckRampSamples = c.bgDuckRampSamples;
    bypassRampStep = c.bypassRampStep;
    limiterCrossfadeStep = c.limiterCrossfadeStep;
    cfDelaySamples = c.cfDelaySamples;
    cfLPCoeff = c.cfLPCoeff;
    cfRampSamples = c.cfRampSamples;
}

void DSPProcessor::applySampleRate(bool force, double sampleRate) noexcept TAVRIX_NONBLOCKING {
    applyRateConstants(sampleRate);
    // Without force the limiter ignores a move of 0.5 Hz or less and keeps its state.
    limiter.configure(sampleRateCache, force);
    bassMagic.setSampleRate(sampleRateCache);
}

void DSPProcessor::releaseBandSlot(int s) noexcept TAVRIX_NONBLOCKING {
    svfSlotKeys[s] = 0;
    svfStates[s] = {};
    svfCurrentCoeffs[s] = SVFCoeffs::identity;
    svfTargetCoeffs[s] = SVFCoeffs::identity;
    svfRampRemaining[s] = 0;
    svfDynamicStates[s] = {};
}

void DSPProcessor::releaseAllBandSlots() noexcept TAVRIX_NONBLOCKING {
    for (int s = 0; s < bandFilterSlots; ++s) releaseBandSlot(s);
    activeSlotMask = 0;
    targetActiveMask = 0;
    dynamicActiveMask = 0;
}

void DSPProcessor::clearPublishedDynamicBandDeltas() noexcept TAVRIX_NONBLOCKING {
    for (int i = 0; i < 32; ++i) {
        if ((lastPublishedDynamicBandMask >> i) & 1u) telemetry_.storeDynamicBandDelta(0, i);
    }
    lastPublishedDynamicBandMask = 0;
}

void DSPProcessor::stopBassProcessor() noexcept TAVRIX_NONBLOCKING {
    bassMagic.reset();
    bassMagic.targetAmount = 0;
    bassMagic.currentAmount = 0;
    bassMagic.isRunning = false;
    bassMagic.targetActive = false;
}

void DSPProcessor::resetQuickEQAndLoudness() noexcept TAVRIX_NONBLOCKING {
    quickLowState = quickMidState = quickHighState = {};
    quickLowCur = quickLowTgt = quickMidCur = quickMidTgt = quickHighCur = quickHighTgt = SVFCoeffs::identity;
    quickRampRemaining = 0;
    localQuickEQTargetActive = false;
    localQuickEQRunning = false;
    loudnessLowState = loudnessHighState = {};
    loudnessLowCur = loudnessLowTgt = loudnessHighCur = loudnessHighTgt = SVFCoeffs::identity;
    loudnessRampRemaining = 0;
    localLoudnessTargetActive = false;
    localLoudnessRunning = false;
}

void DSPProcessor::resetCrossfeed() noexcept TAVRIX_NONBLOCKING {
    cfRing.fill({});
    cfLPState = {};
    cfWriteIdx = 0;
    cfCurDirectHF = cfCurDirectLF = 1;
    cfCurBleed = 0;
    cfTgtDirectHF = cfTgtDirectLF = 1;
    cfTgtBleed = 0;
    cfRunning = false;
    cfTargetOff = true;
    cfRampRemaining = 0;
}

void DSPProcessor::resetRenderState(double sampleRate, double startupFadeMs) noexcept TAVRIX_NONBLOCKING {
    localStartupFadeMs = clampStartupFadeMs(startupFadeMs);
    applySampleRate(true, sampleRate);

    // The startup fade runs again from silence.
    fadePos = 0;
    rebuildFadeOutPos = 0;
    silenceRunFrames = 0;
    localSilentFramesCounter = 0;
    localTotalCallbacksCounter = 0;
    localNonZeroInputCallbacks = 0;
    localExactZeroInputCallbacks = 0;

    snapMasterGainNext = true;
    snapSWMasterGainNext = true;
    snapFiltersNext = true;
    snapDelayPathNext = true;
    bypassPhase = 1.0;
    bypassEQParked = false;
    // The chain is clean already: the silence reset need not run again until signal returns.
    didResetForSilence = true;
    ditherRNGState = ditherSeed;

    releaseAllBandSlots();
    clearPublishedDynamicBandDeltas();
    stopBassProcessor();

    // Running flags and coefficients of the tones are left for the snap that follows.
    localSlotToneStates.fill({});
    localSlotToneRamp.fill(0);
    localSlotToneMutedReset.fill(false);

    bgDuckLPState = {};
    bgDuckLPCur = bgDuckLPTgt = SVFCoeffs::identity;
    bgDuckTargetActive = false;
    bgDuckRunning = false;
    bgDuckActiveSlotMask = 0;
    bgDuckRampRemaining = 0;

    resetQuickEQAndLoudness();
    resetCrossfeed();

    localFFTWriteCursor = 0;
    telemetry_.clearSpectrumRing();
}

} // namespace tavrix
