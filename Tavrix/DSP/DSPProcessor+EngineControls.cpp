// The two writer-side controls the engine calls directly: the software master and the slot
// peak take of route meters.
#include "Tavrix/DSP/DSPProcessor.hpp"

#include "TavrixShared/Model/ParameterRange.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"

#include <cmath>

namespace tavrix {

bool DSPProcessor::setSoftwareMaster(bool muted, std::uint64_t epoch, bool force, double gain) {
    const double g = MasterVolume::softwareGain.clamped(gain);
    return updateDSPShadow(force ? std::nullopt : std::optional<std::uint64_t>(epoch), [&](DSPParamSlot& s) {
        s.softwareMasterGain = g;
        s.softwareMasterMuted = muted;
    });
}

std::vector<float> DSPProcessor::takeSlotPeaks(int count) {
    return telemetry_.region().readAndResetSlotPeaks(count);
}

} // namespace tavrix
