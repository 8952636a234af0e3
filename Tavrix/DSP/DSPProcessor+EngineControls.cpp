// The two writer-side controls the engine calls directly: the software master and the slot
// peak take of route meters.
#include "Tavrix/DSP/DSPProcessor.hpp"

#include "Tavrix/DSP/PrivateDSPTelemetry.hpp"
#include "Tavrix/DSP/SharedRegionDSPTelemetry.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"

#include <cmath>

namespace tavrix {

bool DSPProcessor::setSoftwareMaster(bool muted, std::uint64_t epoch, bool force, double gain) {
    const double g = std::isfinite(gain) ? std::clamp(gain, 0.0, 1.0) : 1.0;
    return updateDSPShadow(force ? std::nullopt : std::optional<std::uint64_t>(epoch), [&](DSPParamSlot& s) {
        s.softwareMasterGain = g;
        s.softwareMasterMuted = muted;
    });
}

std::vector<float> DSPProcessor::takeSlotPeaks(int count) {
    if (count <= 0) return {};
    if (auto* shared = dynamic_cast<SharedRegionDSPTelemetry*>(telemetry_.get()))
        return shared->region().readAndResetSlotPeaks(count);
    std::vector<float> peaks(std::size_t(std::min(count, maxAppSlots)), 0.0f);
    if (privateTelemetry_)
        for (std::size_t i = 0; i < peaks.size(); ++i) peaks[i] = privateTelemetry_->takeSlotPeak(int(i));
    return peaks;
}

} // namespace tavrix
