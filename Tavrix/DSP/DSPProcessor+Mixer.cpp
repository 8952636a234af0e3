// The writer-side reset that prepares a processor for a start or restart of its I/O procedure.

#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/DSP/RenderRateConstants.hpp"

namespace tavrix {

void DSPProcessor::updateMixerParameters(double sampleRate, double startupFadeMs) {
    const double fs = clampRenderSampleRate(sampleRate);
    const double fadeMs = clampStartupFadeMs(startupFadeMs);
    {
        std::lock_guard hold(writerLock);
        dspShadow_.sampleRate = fs;
        dspShadow_.startupFadeMs = fadeMs;
        mixerShadow_.toneSampleRate = fs;
        redesignTonesForToneSampleRate();
        // The new reset epoch makes the render reset its whole chain at its next cycle; the new
        // snap epoch makes it jump slot gains and tones instead of gliding from the old run.
        ++dspShadow_.resetEpoch;
        ++mixerShadow_.snapGainsEpoch;
        publishDSPSlot();
        publishMixerSlot();
    }

    // The I/O procedure is stopped: the new run starts from a clean slate.
    atomicRebuildFadeOutRequested.store(0, std::memory_order_relaxed);
    atomicRebuildFadeOutCompleted.store(0, std::memory_order_relaxed);
    telemetry_.clearForRestart();
    atomicSilentFrames.store(0, std::memory_order_relaxed);
    atomicTotalCallbacks.store(0, std::memory_order_relaxed);
    atomicNonZeroInputCallbacks.store(0, std::memory_order_relaxed);
    atomicExactZeroInputCallbacks.store(0, std::memory_order_relaxed);
    atomicMaxPeakBits.store(0, std::memory_order_relaxed);
    atomicLookaheadLatencyBits.store(0, std::memory_order_relaxed);
    atomicLookaheadSamples.store(0, std::memory_order_relaxed);
    atomicSoftStandbyWakeArmed.store(0, std::memory_order_relaxed);
    atomicCoreRecentPeakSlotMask.store(0, std::memory_order_relaxed);
}

} // namespace tavrix
