#pragma once
// The live frames the dynamic overlay and the spectrum layer read, and the listener registration
// they follow them through. The store's telemetry model implements it; tests feed it by hand.
// Main thread only: listeners are called synchronously inside the feed's commits.

#include "TavrixShared/Support/UUID.hpp"
#include "TavrixUI/Store/LiveTelemetryFrame.hpp"

#include <functional>

namespace tavrix {

/// The layers read the dynamic deltas, the spectrum bins, their generation and the cadence flag.
using GraphTelemetryFrame = LiveTelemetryFrame;

class GraphTelemetryFeed {
public:
    using FrameListener = std::function<void(const GraphTelemetryFrame&)>;
    virtual ~GraphTelemetryFeed() = default;
    /// Stores the listener and calls it once with the latest frame before returning its token.
    virtual UUID addFrameListener(FrameListener listener) = 0;
    virtual void removeFrameListener(const UUID& token) = 0;
};

} // namespace tavrix
