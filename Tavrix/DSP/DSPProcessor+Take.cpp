// The render's take step: adopt the newest published slots at the start of a cycle and apply
// them in a fixed order. Audio thread only.

#include "Tavrix/DSP/DSPProcessor.hpp"

#include <cmath>

namespace tavrix {

void DSPProcessor::takePendingDSPSlot() noexcept TAVRIX_NONBLOCKING {
    // The two mailboxes are independent: a cycle may take a new mixer slot with an old DSP
    // slot or the reverse. A taken slot is read in place; the writer cannot touch it until the
    // next take gives it back.
    if (const DSPParamSlot* slot = dspMailbox.take()) applyTakenDSPSlot(*slot);
    if (const MixerParamSlot* slot = mixerMailbox.take()) applyTakenMixerSlot(*slot);
}

void DSPProcessor::applyTakenDSPSlot(const DSPParamSlot& slot) noexcept TAVRIX_NONBLOCKING {
    const bool newReset = slot.resetEpoch != localResetEpoch;
    if (newReset) {
        localResetEpoch = slot.resetEpoch;
        resetRenderState(slot.sampleRate, slot.startupFadeMs);
    } else if (std::fabs(slot.sampleRate - sampleRateCache) > 1.0) {
        applySampleRate(false, slot.sampleRate);
    }

    localGainL = slot.gainL;
    localGainR = slot.gainR;
    localSoftwareMasterGain = slot.softwareMasterGain;
    localSoftwareMasterMuted = slot.softwareMasterMuted;
    localBypass = slot.bypass;
    localLimiter = slot.limiter;
    localIsBluetoothOutput = slot.isBluetoothOutput;
    localCrossfeed = slot.crossfeed;
    localSoloActive = slot.soloActive;
    localCaptureSpectrum = slot.captureSpectrum;

    const bool snap = newReset || snapFiltersNext;

    if (slot.bypass) {
        // Without a snap the render fades the chain out over the bypass ramp, which ends by
        // parking it; with one it parks at once.
        if (snap) {
            snapFiltersNext = false;
            bypassPhase = 0;
            bypassEQParked = true;
            parkChain();
        }
        return;
    }

    // A soloed band is auditioned alone: no bass enhancement, no crossfeed.
    const double bassAmount = slot.soloActive ? 0 : slot.bassMagicAmount;
    const CrossfeedMode crossfeed = slot.soloActive ? CrossfeedMode::off : slot.crossfeed;
    const auto applyStages = [&](bool snapStages) noexcept TAVRIX_NONBLOCKING {
        applyBandParameters(slot, snapStages);
        applyQuickEQParameters(slot, slot.quickEQActive, snapStages);
        applyLoudnessParameters(slot, slot.loudnessActive, snapStages);
        applyBassParameters(snapStages, bassAmount, slot.bassMagicCutoffHz);
    };

    if (snap) {
        snapFiltersNext = false;
        bypassPhase = 1.0;
        bypassEQParked = false;
        applyStages(true);
        setCrossfeedAtOnce(crossfeed);
        limiterMixCurrent = slot.limiter ? 1.0 : 0.0;
        snapDelayPathNext = true;
    } else if (bypassEQParked) {
        // Leaving a parked bypass: the chain restarts from clean state and bypassPhase stays
        // where the bypass left it, so the render fades the processed signal back in.
        bypassEQParked = false;
        applyStages(true);
        setCrossfeedAtOnce(crossfeed);
        currentSmoothedGainL = localGainL;
        currentSmoothedGainR = localGainR;
        snapMasterGainNext = false;
    } else {
        applyStages(false);
        retargetCrossfeed(crossfeed);
    }
}

void DSPProcessor::parkChain() noexcept TAVRIX_NONBLOCKING {
    releaseAllBandSlots();
    clearPublishedDynamicBandDeltas();
    stopBassProcessor();
    resetQuickEQAndLoudness();
    resetCrossfeed();
    limiterMixCurrent = 0;
    snapDelayPathNext = true;
}

void DSPProcessor::applyTakenMixerSlot(const MixerParamSlot& slot) noexcept TAVRIX_NONBLOCKING {
    localSlotCount = std::clamp(slot.slotCount, 0, maxAppSlots);
    localCaptureMixerPeaks = slot.captureMixerPeaks;
    localInputSampleFormat = slot.inputSampleFormat;
    localOutputSampleFormat = slot.outputSampleFormat;
    localInputBufferOffset = slot.inputBufferOffset;
    localIsStackedMultiOutput = slot.isStackedMultiOutput;
    localOutputTargetCount = std::clamp(slot.outputTargetCount, 0, maxOutputTargets);

    const bool snap = slot.snapGainsEpoch != localSnapGainsEpoch;
    if (snap) localSnapGainsEpoch = slot.snapGainsEpoch;

    for (int i = 0; i < maxAppSlots; ++i) {
        localTargetGains[i] = slot.slotGains[i];
        localSlotBufferCounts[i] = slot.slotBufferCounts[i];
        if (snap) localCurrentGains[i] = slot.slotGains[i];
        applySlotTone(i, i < localSlotCount ? slot.slotTones[i] : SlotToneSpec::neutral, snap);
    }
    std::copy_n(slot.outputTargets.begin(), localOutputTargetCount, localOutputTargets.begin());
    applyWarmDuckingParameters(slot, snap);
}

} // namespace tavrix
