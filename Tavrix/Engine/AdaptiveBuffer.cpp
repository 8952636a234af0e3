#include "Tavrix/Engine/AdaptiveBuffer.hpp"

namespace tavrix {

AdaptiveBufferStep stepDownAdaptiveBuffer(AdaptiveBufferState s, double now) {
    if (!s.override) return AdaptiveBufferStep::none;
    // Written as "not at least" so that a time that is not a number keeps the override.
    if (!(now - s.lastOverloadUptime >= adaptiveBufferStableSeconds) ||
        !(now - s.elevatedAtUptime >= adaptiveBufferStableSeconds))
        return AdaptiveBufferStep::none;
    s.maxBufferWarning = false;
    if (*s.override <= 512) {
        s.override.reset();
        return AdaptiveBufferStep::restoredNative;
    }
    s.override = 512;
    s.elevatedAtUptime = now;
    return AdaptiveBufferStep::steppedDownTo512;
}

} // namespace tavrix
