/*
 * Sets the processor up for 48 kHz and carries the writer and lifecycle ends of its exchanges with
 * the audio thread. Parameters are edited in a shadow under writerLock, and the shadow is then
 * copied whole into a mailbox. The soft-standby wake travels through two atomic words, an armed
 * flag and a source address, while the owning pointer stays on the writer side. The rebuild
 * fade-out pairs a request word with a completion word: one is raised here, the other is polled
 * until the render answers or time runs out.
 */
#include "Tavrix/DSP/DSPProcessor.hpp"

#include "Tavrix/DSP/RenderRateConstants.hpp"
#include "Tavrix/DSP/WarmDuckingFilter.hpp"
#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Dispatch/Semaphore.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"

#include <cmath>
#include <new>

namespace tavrix {

namespace {

std::unique_ptr<SharedTelemetryRegion> privateRegionUnless(const SharedTelemetryRegion* given) {
    if (given) return nullptr;
    auto own = SharedTelemetryRegion::createPrivate();
    // A failed creation comes back as null; throwing here keeps the constructor from dereferencing
    // it.
    if (!own) throw std::bad_alloc();
    return own;
}

} // namespace

// ownTelemetryRegion_ must stay declared before telemetry_ in the class: members initialise in
// declaration order, and telemetry_ binds to the private region when no shared one is given.
DSPProcessor::DSPProcessor(SharedTelemetryRegion* sharedTelemetry)
    : ownTelemetryRegion_(privateRegionUnless(sharedTelemetry)),
      telemetry_(sharedTelemetry ? *sharedTelemetry : *ownTelemetryRegion_) {
    // The mailboxes, work buffers and filter arrays start at their defaults with their members.
    mixerShadow_.warmDuckingLPF = makeWarmDuckingLPF(48000);
    // The rate-derived fields start as 48 kHz with the default startup fade makes them.
    applyRateConstants(48000);
    rt_.bassMagic.setSampleRate(48000);
    rt_.bassMagic.setCutoff(96);
    rt_.limiter.configure(48000, true);
    telemetry_.resetAll(48000);
}

DSPProcessor::~DSPProcessor() = default;

void DSPProcessor::configureFormat(StreamSampleFormat inputFormat, StreamSampleFormat outputFormat,
                                   int inputBufferOffset, bool isStackedMultiOutput,
                                   std::span<const OutputRouteTarget> outputTargets) {
    std::lock_guard hold(writerLock);
    MixerShadow& m = mixerShadow_;
    m.inputSampleFormat = inputFormat;
    m.outputSampleFormat = outputFormat;
    m.inputBufferOffset = std::max(0, inputBufferOffset);
    m.isStackedMultiOutput = isStackedMultiOutput;
    m.outputTargetCount = int(std::min<std::size_t>(outputTargets.size(), maxOutputTargets));
    // Resetting the whole array first keeps targets of an earlier, longer list from lingering:
    // going from five targets to three leaves entries 3 and 4 at the default.
    m.outputTargets.fill(OutputRouteTarget::defaultTarget());
    std::copy_n(outputTargets.begin(), m.outputTargetCount, m.outputTargets.begin());
    publishMixerSlot();
}

void DSPProcessor::normalizeMixerShadow() noexcept {
    MixerShadow& m = mixerShadow_;
    m.slotCount = std::clamp(m.slotCount, 1, maxAppSlots);
    for (int i = 0; i < maxAppSlots; ++i) {
        if (i < m.slotCount) {
            m.slotBufferCounts[i] = std::max(1, m.slotBufferCounts[i]);
        } else {
            // Slots past the count go back to neutral, so a later increase of slotCount does not
            // bring back the gain or tone of a former occupant.
            m.slotGains[i] = 1.0f;
            m.slotBufferCounts[i] = 1;
            m.slotToneTrims[i] = AppToneTrim::flat();
            m.slotTones[i] = SlotToneSpec::neutral;
        }
    }
}

void DSPProcessor::normalizeDSPShadow() noexcept {
    DSPParamSlot& d = dspShadow_;
    // Clamp first: the fills below use bandCount as an iterator offset. Key 0 marks an entry as
    // unused, and applyBandParameters skips it.
    d.bandCount = std::clamp(d.bandCount, 0, maxBands);
    std::fill(d.bandKeys.begin() + d.bandCount, d.bandKeys.end(), 0);
    std::fill(d.coeffs.begin() + d.bandCount, d.coeffs.end(), SVFCoeffs::identity);
    std::fill(d.dynamicSpecs.begin() + d.bandCount, d.dynamicSpecs.end(), DynamicBandSpec::inactive);
}

void DSPProcessor::publishDSPSlot() noexcept {
    dspMailbox.writerSlot() = dspShadow_;
    dspMailbox.publish();
}

void DSPProcessor::publishMixerSlot() noexcept {
    // The cast copies just the MixerParamSlot part; what MixerShadow adds stays with the writer.
    mixerMailbox.writerSlot() = static_cast<const MixerParamSlot&>(mixerShadow_);
    mixerMailbox.publish();
}

void DSPProcessor::installSoftStandbyWakeSource(std::shared_ptr<dispatch::DataOrSource> source) {
    std::lock_guard hold(writerLock);
    retainedSoftStandbyWakeSource = std::move(source);
    // Release pairs with the acquire load in signalSoftStandbyWakeIfArmed, so a render that reads
    // the address also sees the finished source. A null source publishes 0, which the render takes
    // as none.
    atomicSoftStandbyWakeSourceBits.store(reinterpret_cast<std::uintptr_t>(retainedSoftStandbyWakeSource.get()),
                                          std::memory_order_release);
}

void DSPProcessor::removeSoftStandbyWakeSource() {
    std::lock_guard hold(writerLock);
    // Disarm and withdraw the address before dropping the reference, since the published word does
    // not keep the source alive.
    atomicSoftStandbyWakeArmed.store(0, std::memory_order_relaxed);
    atomicSoftStandbyWakeSourceBits.store(0, std::memory_order_release);
    retainedSoftStandbyWakeSource.reset();
}

void DSPProcessor::signalSoftStandbyWakeIfArmed() noexcept TAVRIX_NONBLOCKING {
    // The plain load keeps unarmed cycles free of an atomic read-modify-write; the exchange then
    // decides, so a disarm that lands between the two still suppresses the wake.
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
        // The deadline is tested before each sleep and the acknowledgement after it, so an answer
        // arriving during the last sleep still counts. The wait can therefore overrun the deadline
        // by about one sleep.
        if (dispatch::uptime() >= deadline) return;
        pause.waitFor(0.002);
        if (acknowledged()) return;
    }
}

double DSPProcessor::rebuildFadeOutTimeoutMs(std::uint32_t bufferFrames, double sampleRate) noexcept {
    const double fs = std::isfinite(sampleRate) && sampleRate > 0 ? sampleRate : 48000;
    // At 48 kHz, 512 frames give 16 ms and are raised to 24, while 4,096 frames give 128 ms.
    return std::max(minimumAcknowledgementTimeoutMs, 1.5 * double(bufferFrames) / fs * 1000);
}

void DSPProcessor::fadeOutForRebuild(std::uint32_t bufferFrames, double sampleRate) {
    beginRebuildFadeOut();
    waitForRenderAcknowledgement(rebuildFadeOutTimeoutMs(bufferFrames, sampleRate));
}

} // namespace tavrix
