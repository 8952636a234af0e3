// The main pipeline's mixer: every slot's gain, tone, buffer count and ducked flag from the
// engine's copies of the mixer inputs, written into the main processor; and the record of the
// applications whose meter slot peaked lately.
#include "Tavrix/Engine/ProcessTapEngine.hpp"

#include "Tavrix/DSP/DSPProcessor.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"

namespace tavrix {

namespace ca = coreaudio;

namespace {

// Turns the engine's mixer settings into a mix for the tap slots and writes it into the processor,
// and keeps a map of when applications last peaked. Slot order is the order of tapAppKeys in both
// jobs, so keys and buffer counts must already describe the running pipeline. Entries in the map
// expire after 15 seconds.
constexpr double recentPeakWindow = 15.0;

} // namespace

AppMixerRuleInputs ProcessTapEngine::mixerRuleInputs() const {
    AppMixerRuleInputs in;
    in.mixerEnabled = inputs.mixer.mixerEnabled;
    // The returned pointer leads into inputs.mixer.rules, so the result is for immediate use,
    // before the rules can change.
    in.findRule = [this](const std::string& key) -> const AppMixerRule* {
        auto it = inputs.mixer.rules.find(key);
        return it == inputs.mixer.rules.end() ? nullptr : &it->second;
    };
    in.soloAppKey = inputs.mixer.soloAppKey;
    in.focusAppKey = inputs.mixer.focusAppKey;
    in.duckingActive = inputs.mixer.duckingActive;
    in.duckingExemptKeys = inputs.mixer.duckingExemptKeys;
    in.duckingLinearGain = float(EQDSPConstants::duckingLinearGain(inputs.mixer.duckingDepthDB));
    return in;
}

void ProcessTapEngine::refreshMainMixerState(bool snapGains, std::uint64_t mixerEpoch, bool rereadStateBox) {
    const std::uint64_t epoch = rereadStateBox ? mainStateBox.snapshot().mixerEpoch : mixerEpoch;
    const AppSlotMix mix = makeAppSlotMix(mixerRuleInputs(), mainPipeline.tapAppKeys,
                                          mainPipeline.tapBufferCounts, SlotBufferCounts::onlyWhenAligned);
    (void)dsp->updateMixerShadow(epoch, [&](MixerShadow& p) {
        writeSlotMix(p, mix, inputs.mixer.captureMixerPeaks, inputs.mixer.warmDuckingEnabled, snapGains);
    });
}

void ProcessTapEngine::refreshRecentlyPeakingApps(double now) {
    // At uptime 100 an entry from 84.9 goes and one from exactly 85 stays.
    std::erase_if(recentlyPeakingAppUptimes, [now](const auto& e) { return e.second < now - recentPeakWindow; });
    if (sidecar.activeState && sidecar.aggID != ca::noObject && !sidecar.tapAppKeys.empty()) {
        const bool current = !sharedTelemetry || (sharedTelemetry->sidecarSlotTopologyGeneration() != 0 &&
                                                  sharedTelemetry->sidecarSlotTopologyGeneration() ==
                                                      sidecar.slotTopologyGeneration);
        if (current) harvestSidecarPeaks(*sidecar.activeState, now);
    }
    if (mainPipeline.aggID == ca::noObject || mainIsStarting() || mainIsAutoStartStandby() ||
        mainPipeline.tapAppKeys.empty())
        return;
    if (sharedTelemetry) {
        // Bits are matched to keys by slot number alone, so with a telemetry region present the
        // mask is not used unless the published generation matches this pipeline's layout.
        const std::uint64_t published = sharedTelemetry->slotTopologyGeneration();
        if (published == 0 || published != mainPipeline.slotTopologyGeneration) return;
    }
    const std::uint32_t mask = dsp->takeRecentPeakSlotMask();
    const std::size_t n =
        std::min<std::size_t>(mainPipeline.tapAppKeys.size(), EQDSPConstants::maxMixerSlots);
    // With keys a, b, system group and mask binary 101, a is stamped and the system group's bit is
    // passed over.
    for (std::size_t i = 0; i < n; ++i)
        if ((mask >> i) & 1u && mainPipeline.tapAppKeys[i] != AudioAppInfo::systemGroupKey)
            recentlyPeakingAppUptimes[mainPipeline.tapAppKeys[i]] = now;
}

} // namespace tavrix
