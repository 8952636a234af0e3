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
    const bool newReset = slot.resetEpoch != rt_.localResetEpoch;
    if (newReset) {
        rt_.localResetEpoch = slot.resetEpoch;
        resetRenderState(slot.sampleRate, slot.startupFadeMs);
    } else if (std::fabs(slot.sampleRate - rt_.sampleRateCache) > 1.0) {
        applySampleRate(false, slot.sampleRate);
    }

    const bool snap = newReset || rt_.snapFiltersNext;

    if (slot.bypass) {
        // Without a snap the render fades the chain out over the bypass ramp, which ends by
        // parking it; with one it parks at once.
        if (snap) {
            rt_.snapFiltersNext = false;
            rt_.bypassPhase = 0;
            rt_.bypassEQParked = true;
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
        rt_.snapFiltersNext = false;
        rt_.bypassPhase = 1.0;
        rt_.bypassEQParked = false;
        applyStages(true);
        setCrossfeedAtOnce(crossfeed);
        rt_.limiterMixCurrent = slot.limiter ? 1.0 : 0.0;
        rt_.snapDelayPathNext = true;
    } else if (rt_.bypassEQParked) {
        // Leaving a parked bypass: the chain restarts from clean state and bypassPhase stays
        // where the bypass left it, so the render fades the processed signal back in.
        rt_.bypassEQParked = false;
        applyStages(true);
        setCrossfeedAtOnce(crossfeed);
        rt_.currentSmoothedGainL = slot.gainL;
        rt_.currentSmoothedGainR = slot.gainR;
        rt_.snapMasterGainNext = false;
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
    rt_.limiterMixCurrent = 0;
    rt_.snapDelayPathNext = true;
}

void DSPProcessor::applyTakenMixerSlot(const MixerParamSlot& slot) noexcept TAVRIX_NONBLOCKING {
    rt_.localSlotCount = std::clamp(slot.slotCount, 0, maxAppSlots);
    rt_.localOutputTargetCount = std::clamp(slot.outputTargetCount, 0, maxOutputTargets);

    const bool snap = slot.snapGainsEpoch != rt_.localSnapGainsEpoch;
    if (snap) rt_.localSnapGainsEpoch = slot.snapGainsEpoch;

    for (int i = 0; i < maxAppSlots; ++i) {
        if (snap) rt_.localCurrentGains[i] = slot.slotGains[i];
        applySlotTone(i, i < rt_.localSlotCount ? slot.slotTones[i] : SlotToneSpec::neutral, snap);
    }
    applyWarmDuckingParameters(slot, snap);
}

} // namespace tavrix
