#pragma once
// The telemetry words of a processor that has no shared region (route pipelines): the same
// words the region holds, in memory of the processor's own. Readers (tests) load them with
// the orders the UI would use.

#include "Tavrix/DSP/DSPTelemetry.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace tavrix {

class PrivateDSPTelemetry final : public DSPTelemetry {
public:
    static constexpr int slotPeakCount = 24;
    static constexpr int dynamicBandCount = 32;
    static constexpr int ringSize = 16384;

    /// Allocated once: spectrum silent, minimum gain 1.0, everything else 0.
    PrivateDSPTelemetry();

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

    float outPeak() const noexcept;
    float outPeakLeft() const noexcept;
    float outPeakRight() const noexcept;
    float minGain() const noexcept;
    std::uint32_t clipped() const noexcept;
    float bassMagicActivity() const noexcept;
    float slotPeak(int slot) const noexcept;
    /// The slot's peak, exchanged with 0; 0 for a slot outside 0...23.
    float takeSlotPeak(int slot) noexcept;
    float dynamicBandDelta(int index) const noexcept;
    std::uint32_t fftSilentFlag() const noexcept;
    std::uint64_t fftWriteCursor() const noexcept;
    float spectrumSample(std::uint64_t index) const noexcept;

private:
    struct alignas(64) Words {
        std::atomic<std::uint32_t> outPeakBits{0};
        std::atomic<std::uint32_t> outPeakLeftBits{0};
        std::atomic<std::uint32_t> outPeakRightBits{0};
        std::atomic<std::uint32_t> minGainBits{0x3f800000}; // 1.0f
        std::atomic<std::uint32_t> clipped{0};
        std::atomic<std::uint32_t> bassMagicActivityBits{0};
        std::atomic<std::uint32_t> fftSilentFlag{1};
        std::atomic<std::uint64_t> fftWriteCursor{0};
        std::array<std::atomic<std::uint32_t>, slotPeakCount> slotPeakBits{};
        std::array<std::atomic<std::uint32_t>, dynamicBandCount> dynamicBandDeltaBits{};
        std::array<std::atomic<std::uint32_t>, ringSize> fftRing{};
    };
    std::unique_ptr<Words> words_;
};

} // namespace tavrix
