#include "Tavrix/DSP/DSPProcessor.hpp"

#include "Tavrix/DSP/PrivateDSPTelemetry.hpp"
#include "Tavrix/DSP/RenderRateConstants.hpp"
#include "Tavrix/DSP/SharedRegionDSPTelemetry.hpp"
#include "Tavrix/DSP/WarmDuckingFilter.hpp"
#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Dispatch/Semaphore.hpp"

#include <cmath>

namespace tavrix {

DSPProcessor::DSPProcessor(SharedTelemetryRegion* sharedTelemetry) {
    // The mailboxes, work buffers and filter arrays start at their defaults with their members.
    shadowWarmDuckingLPF = makeWarmDuckingLPF(48000);
    // The rate-derived fields start as 48 kHz with the default startup fade makes them.
    applyRateConstants(48000);
    bassMagic.setSampleRate(48000);
    bassMagic.setCutoff(96);
    limiter.configure(48000, true);

    if (sharedTelemetry) {
        telemetry_ = std::make_unique<SharedRegionDSPTelemetry>(*sharedTelemetry);
        telemetry_->resetAll(48000);
    } else {
        auto own = std::make_unique<PrivateDSPTelemetry>();
        privateTelemetry_ = own.get();
        telemetry_ = std::move(own);
    }
}

DSPProcessor::~DSPProcessor() = default;

void DSPProcessor::configureFormat(StreamSampleFormat inputFormat, StreamSampleFormat outputFormat,
                                   int inputBufferOffset, bool isStackedMultiOutput,
                                   std::span<const OutputRouteTarget> outputTargets) {
    std::lock_guard hold(writerLock);
    shadowInputFormat = inputFormat;
    shadowOutputFormat = outputFormat;
    shadowInputBufferOffset = std::max(0, inputBufferOffset);
    shadowIsStackedMultiOutput = isStackedMultiOutput;
    shadowOutputTargetCount = int(std::min<std::size_t>(outputTargets.size(), maxOutputTargets));
    shadowOutputTargets.fill(OutputRouteTarget::defaultTarget());
    std::copy_n(outputTargets.begin(), shadowOutputTargetCount, shadowOutputTargets.begin());
    publishMixerSlot();
}

void DSPProcessor::normalizeMixerShadow() noexcept {
    shadowSlotCount = std::clamp(shadowSlotCount, 1, maxAppSlots);
    for (int i = 0; i < maxAppSlots; ++i) {
        if (i < shadowSlotCount) {
            shadowSlotBufferCounts[i] = std::max(1, shadowSlotBufferCounts[i]);
        } else {
            shadowSlotGains[i] = 1.0f;
            shadowSlotBufferCounts[i] = 1;
            shadowSlotToneTrims[i] = AppToneTrim::flat();
            shadowSlotTones[i] = SlotToneSpec::neutral;
        }
    }
}

void DSPProcessor::publishDSPSlot() noexcept {
    DSPParamSlot& s = dspMailbox.writerSlot();
    s.gainL = shadowGainL;
    s.gainR = shadowGainR;
    s.softwareMasterGain = shadowSoftwareMasterGain;
    s.softwareMasterMuted = shadowSoftwareMasterMuted;
    const int bands = std::clamp(shadowBandCount, 0, maxBands);
    s.bandCount = bands;
    s.bypass = shadowBypass;
    s.limiter = shadowLimiter;
    s.isBluetoothOutput = shadowIsBluetoothOutput;
    s.crossfeed = shadowCrossfeed;
    s.soloActive = shadowSoloActive;
    s.captureSpectrum = shadowCaptureSpectrum;
    s.sampleRate = shadowSampleRate;
    s.resetEpoch = writerDSPResetEpoch;
    s.startupFadeMs = shadowStartupFadeMs;
    s.loudnessActive = shadowLoudnessActive;
    s.loudnessLow = shadowLoudnessLow;
    s.loudnessHigh = shadowLoudnessHigh;
    s.quickEQActive = shadowQuickEQActive;
    s.quickEQBass = shadowQuickEQBass;
    s.quickEQMid = shadowQuickEQMid;
    s.quickEQTreble = shadowQuickEQTreble;
    s.bassMagicAmount = shadowBassMagicAmount;
    s.bassMagicCutoffHz = shadowBassMagicCutoffHz;
    for (int j = 0; j < maxBands; ++j) {
        const bool used = j < bands;
        s.bandKeys[j] = used ? shadowBandKeys[j] : 0;
        s.coeffs[j] = used ? shadowCoeffs[j] : SVFCoeffs::identity;
        s.dynamicSpecs[j] = used ? shadowDynamicSpecs[j] : DynamicBandSpec::inactive;
    }
    dspMailbox.publish();
}

void DSPProcessor::publishMixerSlot() noexcept {
    MixerParamSlot& s = mixerMailbox.writerSlot();
    s.slotCount = shadowSlotCount;
    s.captureMixerPeaks = shadowCaptureMixerPeaks;
    s.snapGainsEpoch = shadowSnapEpoch;
    s.inputSampleFormat = shadowInputFormat;
    s.outputSampleFormat = shadowOutputFormat;
    s.inputBufferOffset = shadowInputBufferOffset;
    s.isStackedMultiOutput = shadowIsStackedMultiOutput;
    s.outputTargetCount = shadowOutputTargetCount;
    s.slotDuckedMask = shadowSlotDuckedMask;
    s.warmDuckingEnabled = shadowWarmDuckingEnabled;
    s.warmDuckingLPF = shadowWarmDuckingLPF;
    s.slotGains = shadowSlotGains;
    s.slotBufferCounts = shadowSlotBufferCounts;
    s.slotTones = shadowSlotTones;
    s.outputTargets = shadowOutputTargets;
    mixerMailbox.publish();
}

void DSPProcessor::installSoftStandbyWakeSource(std::shared_ptr<dispatch::DataOrSource> source) {
    std::lock_guard hold(writerLock);
    retainedSoftStandbyWakeSource = std::move(source);
    atomicSoftStandbyWakeSourceBits.store(reinterpret_cast<std::uintptr_t>(retainedSoftStandbyWakeSource.get()),
                                          std::memory_order_release);
}

void DSPProcessor::removeSoftStandbyWakeSource() {
    std::lock_guard hold(writerLock);
    atomicSoftStandbyWakeArmed.store(0, std::memory_order_relaxed);
    atomicSoftStandbyWakeSourceBits.store(0, std::memory_order_release);
    retainedSoftStandbyWakeSource.reset();
}

void DSPProcessor::signalSoftStandbyWakeIfArmed() noexcept TAVRIX_NONBLOCKING {
    if (atomicSoftStandbyWakeArmed.load(std::memory_order_relaxed) == 0) return;
    if (atomicSoftStandbyWakeArmed.exchange(0, std::memory_order_acq_rel) == 0) return;
    const std::uint64_t bits = atomicSoftStandbyWakeSourceBits.load(std::memory_order_acquire);
    if (bits != 0) reinterpret_cast<dispatch::DataOrSource*>(static_cast<std::uintptr_t>(bits))->merge(1);
}

void DSPProcessor::beginRebuildFadeOut() noexcept {
    atomicRebuildFadeOutCompleted.store(0, std::memory_order_relaxed);
    // Release: a render that sees the request also sees the cleared completion word, so its
    // acknowledgement cannot be overwritten by this side.
    atomicRebuildFadeOutRequested.store(1, std::memory_order_release);
}

void DSPProcessor::waitForRenderAcknowledgement(double timeoutMs) {
    const auto acknowledged = [this] { return atomicRebuildFadeOutCompleted.load(std::memory_order_acquire) != 0; };
    if (atomicTotalCallbacks.load(std::memory_order_relaxed) == 0 || acknowledged()) return;
    const double ms = std::isfinite(timeoutMs) && timeoutMs >= 5 ? timeoutMs : 4;
    const double deadline = dispatch::uptime() + ms / 1000;
    // Never signalled: each wait is a 2 ms sleep that a test's manual dispatch turns into a
    // step of its fake clock.
    dispatch::Semaphore pause;
    for (;;) {
        if (dispatch::uptime() >= deadline) return;
        pause.waitFor(0.002);
        if (acknowledged()) return;
    }
}

double DSPProcessor::rebuildFadeOutTimeoutMs(std::uint32_t bufferFrames, double sampleRate) noexcept {
    const double fs = std::isfinite(sampleRate) && sampleRate > 0 ? sampleRate : 48000;
    return std::max(minimumAcknowledgementTimeoutMs, 1.5 * double(bufferFrames) / fs * 1000);
}

void DSPProcessor::fadeOutForRebuild(std::uint32_t bufferFrames, double sampleRate) {
    beginRebuildFadeOut();
    waitForRenderAcknowledgement(rebuildFadeOutTimeoutMs(bufferFrames, sampleRate));
}

} // namespace tavrix
