#include "Tavrix/DSP/DSPTelemetry.hpp"

#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"

#include <cmath>

namespace tavrix {

void DSPTelemetry::resetAll(double sampleRate) { region_.resetAll(sampleRate); }

void DSPTelemetry::clearForRestart() {
    // The region's full reset would also clear the slot topology generations and the meter-tap
    // words, which belong to the engine; these are the processor's own words only.
    region_.markSpectrumSilent();
    region_.publishSpectrumCursor(0);
    region_.markSpectrumSilent();
    (void)region_.readAndResetStereoMeter();
    region_.resetSlotPeaks();
    for (int i = 0; i < int(SharedTelemetryRegion::maxDynamicBands); ++i) region_.storeDynamicBandDelta(0, i);
}

void DSPTelemetry::raiseOutputPeaks(float peakLeft, float peakRight) noexcept TAVRIX_NONBLOCKING {
    region_.raiseOutputPeaks(peakLeft, peakRight);
}

void DSPTelemetry::lowerMinGain(float gain) noexcept TAVRIX_NONBLOCKING { region_.lowerMinGain(gain); }

void DSPTelemetry::markClipped() noexcept TAVRIX_NONBLOCKING { region_.markClipped(); }

void DSPTelemetry::raiseBassMagicActivity(float activity) noexcept TAVRIX_NONBLOCKING {
    region_.raiseBassMagicActivity(activity);
}

void DSPTelemetry::raiseSlotPeak(int slot, float peak) noexcept TAVRIX_NONBLOCKING {
    region_.raiseSlotPeak(slot, peak);
}

void DSPTelemetry::storeDynamicBandDelta(float deltaDB, int index) noexcept TAVRIX_NONBLOCKING {
    region_.storeDynamicBandDelta(deltaDB, index);
}

std::uint64_t DSPTelemetry::storeSpectrumFrames(std::uint64_t cursor, const double* stereo,
                                                            std::size_t frames) noexcept TAVRIX_NONBLOCKING {
    // The region averages a left and a right Float; handing it the Double average twice keeps
    // the average exact ((m + m) / 2 == m) and computed in Double, as the spectrum wants.
    constexpr std::size_t batch = 256;
    float mid[batch];
    while (frames > 0) {
        const std::size_t n = frames < batch ? frames : batch;
        for (std::size_t i = 0; i < n; ++i) {
            const float m = static_cast<float>((stereo[2 * i] + stereo[2 * i + 1]) / 2);
            mid[i] = std::isfinite(m) ? m : 0.0f;
        }
        cursor = region_.storeSpectrumFrames(cursor, mid, mid, n);
        stereo += 2 * n;
        frames -= n;
    }
    return cursor;
}

void DSPTelemetry::publishSpectrumCursor(std::uint64_t cursor) noexcept TAVRIX_NONBLOCKING {
    region_.publishSpectrumCursor(cursor);
}

void DSPTelemetry::markSpectrumSilent() noexcept TAVRIX_NONBLOCKING { region_.markSpectrumSilent(); }

namespace {
constexpr float silentFrames[256] = {};
} // namespace

void DSPTelemetry::clearSpectrumRing() noexcept TAVRIX_NONBLOCKING {
    for (std::uint64_t cursor = 0; cursor < SharedTelemetryRegion::fftSpscSize;)
        cursor = region_.storeSpectrumFrames(cursor, silentFrames, silentFrames, 256);
}

} // namespace tavrix
