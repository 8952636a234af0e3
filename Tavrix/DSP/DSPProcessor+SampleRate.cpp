// The render side's rate configuration and its full reset. Both run on the audio thread inside
// the take step: arithmetic, exp and fixed-size clears only.

#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/DSP/RenderRateConstants.hpp"

namespace tavrix {

// The startup fade length comes from rt_.localStartupFadeMs, not from a parameter, so a new length
// must be stored before this runs. On a plain rate change the length in milliseconds stays and
// only the constants are worked out again.
void DSPProcessor::applyRateConstants(double sampleRate) noexcept TAVRIX_NONBLOCKING {
    const RenderRateConstants c = makeRenderRateConstants(sampleRate, rt_.localStartupFadeMs);
    // The take step compares each incoming rate with this cached value and leaves the constants
    // alone while the two differ by 1 Hz or less.
    rt_.sampleRateCache = c.sampleRate;
    rt_.fadeTotal = c.fadeTotal;
    rt_.rebuildFadeOutTotal = c.rebuildFadeOutTotal;
    rt_.masterGainRampCoeff = c.masterGainRampCoeff;
    rt_.slotGainRampCoeff = c.slotGainRampCoeff;
    rt_.coeffRampSamples = c.coeffRampSamples;
    rt_.bgDuckRampSamples = c.bgDuckRampSamples;
    rt_.bypassRampStep = c.bypassRampStep;
    rt_.limiterCrossfadeStep = c.limiterCrossfadeStep;
    rt_.cfDelaySamples = c.cfDelaySamples;
    rt_.cfLPCoeff = c.cfLPCoeff;
    rt_.cfRampSamples = c.cfRampSamples;
}

// The constants go first because the limiter and the bass stage both read sampleRateCache. Fade
// positions and remaining ramp counts are not touched here; resetRenderState clears those itself.
void DSPProcessor::applySampleRate(bool force, double sampleRate) noexcept TAVRIX_NONBLOCKING {
    applyRateConstants(sampleRate);
    // Without force the limiter ignores a move of 0.5 Hz or less and keeps its state.
    rt_.limiter.configure(rt_.sampleRateCache, force);
    rt_.bassMagic.setSampleRate(rt_.sampleRateCache);
}

// Current and target both become identity with no ramp left, so a reused slot has nothing old to
// glide from. The activity masks are not changed here; the caller must clear them.
void DSPProcessor::releaseBandSlot(int s) noexcept TAVRIX_NONBLOCKING {
    rt_.svfSlotKeys[s] = 0;
    rt_.svfStates[s] = {};
    rt_.svfCurrentCoeffs[s] = SVFCoeffs::identity;
    rt_.svfTargetCoeffs[s] = SVFCoeffs::identity;
    rt_.svfRampRemaining[s] = 0;
    rt_.svfDynamicStates[s] = {};
}

void DSPProcessor::releaseAllBandSlots() noexcept TAVRIX_NONBLOCKING {
    for (int s = 0; s < bandFilterSlots; ++s) releaseBandSlot(s);
    rt_.activeSlotMask = 0;
    rt_.targetActiveMask = 0;
    rt_.dynamicActiveMask = 0;
}

// Writes zero just for the bands whose bit is set: a mask of binary 101 clears bands 0 and 2. The
// mask is emptied last because the loop reads it, and a second call then stores nothing.
void DSPProcessor::clearPublishedDynamicBandDeltas() noexcept TAVRIX_NONBLOCKING {
    for (int i = 0; i < 32; ++i) {
        if ((rt_.lastPublishedDynamicBandMask >> i) & 1u) telemetry_.storeDynamicBandDelta(0, i);
    }
    rt_.lastPublishedDynamicBandMask = 0;
}

void DSPProcessor::stopBassProcessor() noexcept TAVRIX_NONBLOCKING {
    rt_.bassMagic.reset();
    rt_.bassMagic.targetAmount = 0;
    rt_.bassMagic.currentAmount = 0;
    rt_.bassMagic.isRunning = false;
    rt_.bassMagic.targetActive = false;
}

// Serves both the full reset and the parking of a bypassed chain. Each filter's current and target
// coefficients are made equal, so a ramp count of 0 leaves no jump pending.
void DSPProcessor::resetQuickEQAndLoudness() noexcept TAVRIX_NONBLOCKING {
    rt_.quickLowState = rt_.quickMidState = rt_.quickHighState = {};
    rt_.quickLowCur = rt_.quickLowTgt = rt_.quickMidCur = rt_.quickMidTgt = rt_.quickHighCur = rt_.quickHighTgt = SVFCoeffs::identity;
    rt_.quickRampRemaining = 0;
    rt_.localQuickEQTargetActive = false;
    rt_.localQuickEQRunning = false;
    rt_.loudnessLowState = rt_.loudnessHighState = {};
    rt_.loudnessLowCur = rt_.loudnessLowTgt = rt_.loudnessHighCur = rt_.loudnessHighTgt = SVFCoeffs::identity;
    rt_.loudnessRampRemaining = 0;
    rt_.localLoudnessTargetActive = false;
    rt_.localLoudnessRunning = false;
}

void DSPProcessor::resetCrossfeed() noexcept TAVRIX_NONBLOCKING {
    rt_.cfRing.fill({});
    rt_.cfLPState = {};
    rt_.cfWriteIdx = 0;
    // Direct gains of 1 with no bleed leave each channel unmixed, and current equals target, so no
    // glide is pending.
    rt_.cfCurDirectHF = rt_.cfCurDirectLF = 1;
    rt_.cfCurBleed = 0;
    rt_.cfTgtDirectHF = rt_.cfTgtDirectLF = 1;
    rt_.cfTgtBleed = 0;
    rt_.cfRunning = false;
    rt_.cfTargetOff = true;
    rt_.cfRampRemaining = 0;
}

void DSPProcessor::resetRenderState(double sampleRate, double startupFadeMs) noexcept TAVRIX_NONBLOCKING {
    // Must precede applySampleRate, which passes this stored value on when it builds the rate
    // constants.
    rt_.localStartupFadeMs = clampStartupFadeMs(startupFadeMs);
    applySampleRate(true, sampleRate);

    // The startup fade runs again from silence.
    rt_.fadePos = 0;
    rt_.rebuildFadeOutPos = 0;
    rt_.silenceRunFrames = 0;
    rt_.localSilentFramesCounter = 0;
    rt_.localTotalCallbacksCounter = 0;
    rt_.localNonZeroInputCallbacks = 0;
    rt_.localExactZeroInputCallbacks = 0;

    rt_.snapMasterGainNext = true;
    rt_.snapSWMasterGainNext = true;
    // applyTakenDSPSlot consumes this flag within the same take, for a bypassed slot as well as a
    // processed one.
    rt_.snapFiltersNext = true;
    rt_.snapDelayPathNext = true;
    rt_.bypassPhase = 1.0;
    rt_.bypassEQParked = false;
    // The chain is clean already: the silence reset need not run again until signal returns.
    rt_.didResetForSilence = true;
    rt_.ditherRNGState = ditherSeed;

    releaseAllBandSlots();
    clearPublishedDynamicBandDeltas();
    stopBassProcessor();

    // Running flags and coefficients of the tones are left for the snap that follows.
    rt_.localSlotToneStates.fill({});
    // The slots' current gains are not part of this reset; they jump only when a mixer slot brings
    // a new snapGainsEpoch.
    rt_.localSlotToneRamp.fill(0);
    rt_.localSlotToneMutedReset.fill(false);

    rt_.bgDuckLPState = {};
    rt_.bgDuckLPCur = rt_.bgDuckLPTgt = SVFCoeffs::identity;
    rt_.bgDuckTargetActive = false;
    // With this false, mixSlots sends every slot straight to the mix and leaves the ducking buffer
    // alone.
    rt_.bgDuckRunning = false;
    rt_.bgDuckActiveSlotMask = 0;
    rt_.bgDuckRampRemaining = 0;

    resetQuickEQAndLoudness();
    resetCrossfeed();

    rt_.localFFTWriteCursor = 0;
    telemetry_.clearSpectrumRing();
}

} // namespace tavrix
