#pragma once
// The live frames the dynamic overlay and the spectrum layer read, and the listener registration
// they follow them through. The store's telemetry model implements it; tests feed it by hand.
// Main thread only: listeners are called synchronously inside the feed's commits.

#include "TavrixShared/Support/UUID.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace tavrix {

struct GraphTelemetryFrame {
    /// Live gain change in dB of the band at each position.
    std::vector<float> dynamicBandDeltasDB;
    /// Smoothed spectrum levels 0...1, one per analyzer band.
    std::vector<float> spectrumBins;
    /// Raised whenever `spectrumBins` changes.
    uint64_t spectrumGeneration = 0;
    bool isBackgroundLowPower = false;

    bool operator==(const GraphTelemetryFrame&) const = default;
};

class GraphTelemetryFeed {
public:
    using FrameListener = std::function<void(const GraphTelemetryFrame&)>;
    virtual ~GraphTelemetryFeed() = default;
    /// Stores the listener and calls it once with the latest frame before returning its token.
    virtual UUID addFrameListener(FrameListener listener) = 0;
    virtual void removeFrameListener(const UUID& token) = 0;
};

} // namespace tavrix
