#pragma once
// The main pipeline's telemetry: the meters and spectrum ring of the region shared with the
// UI. Holds the region without owning it; the region must outlive every processor using it.

#include "Tavrix/DSP/DSPTelemetry.hpp"

namespace tavrix {

class SharedTelemetryRegion;

class SharedRegionDSPTelemetry final : public DSPTelemetry {
public:
    explicit SharedRegionDSPTelemetry(SharedTelemetryRegion& region) noexcept : region_(region) {}

    void resetAll(double sampleRate) override;
    void clearForRestart() override;

    void raiseOutputPeaks(float peakLeft, float peakRight) noexcept TAVRIX_NONBLOCKING override;
    void lowerMinGain(float gain) noexcept TAVRIX_NONBLOCKING override;
    void markClipped() noexcept TAVRIX_NONBLOCKING override;
    void raiseBassMagicActivity(float activity) noexcept TAVRIX_NONBLOCKING override;
    void raiseSlotPeak(int slot, float peak) noexcept TAVRIX_NONBLOCKING override;
    void storeDynamicBandDelta(float deltaDB, int index) noexcept TAVRIX_NONBLOCKING override;
    std::uint64_t storeSpectrumFrames(std::uint64_t cursor, const double* stereo,
                                      std::size_t frames) noexcept TAVRIX_NONBLOCKING override;
    void publishSpectrumCursor(std::uint64_t cursor) noexcept TAVRIX_NONBLOCKING override;
    void markSpectrumSilent() noexcept TAVRIX_NONBLOCKING override;
    void clearSpectrumRing() noexcept TAVRIX_NONBLOCKING override;

    SharedTelemetryRegion& region() const noexcept { return region_; }

private:
    SharedTelemetryRegion& region_;
};

} // namespace tavrix
