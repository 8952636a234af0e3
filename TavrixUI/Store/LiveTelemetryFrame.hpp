#pragma once
// One frame of the editor's live measurements: output meters, limiter, clip light, bass
// activity, the live gain change of each dynamic band and the smoothed spectrum. A value
// compared field by field; a default frame is the silent one.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavrix {

struct LiveTelemetryFrame {
    static constexpr std::size_t dynamicBandCount = 32;
    static constexpr std::size_t spectrumBinCount = 96;
    static constexpr double floorDB = -60;

    /// Overall output peak in dBFS, floored at -60.
    double peakDB = floorDB;
    double peakLeftDB = floorDB;
    double peakRightDB = floorDB;
    /// Output limiter gain in dB: 0 while it does not act, negative while it reduces.
    double limiterGR = 0;
    /// A clip indication is being held.
    bool clippedHold = false;
    /// Psychoacoustic bass stage activity, 0...1.
    double bassMagicActivity = 0;
    /// Live gain change in dB of each dynamic band slot.
    std::vector<float> dynamicBandDeltasDB = std::vector<float>(dynamicBandCount, 0.0f);
    /// Smoothed spectrum levels 0...1, one per analyzer band.
    std::vector<float> spectrumBins = std::vector<float>(spectrumBinCount, 0.0f);
    /// Raised whenever `spectrumBins` changes, so a consumer skips comparing them.
    uint64_t spectrumGeneration = 0;
    /// Produced on the slow cadence of an editor that is not the key window.
    bool isBackgroundLowPower = false;

    /// The shared silent frame.
    static const LiveTelemetryFrame& silent();

    bool operator==(const LiveTelemetryFrame&) const = default;
};

} // namespace tavrix
