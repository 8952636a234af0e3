#pragma once
// The one way for tests into a DSPProcessor's private state, for the states no real sequence
// of operations reaches cheaply (a filter slot mid-ramp, a crossfeed ring at a given index, a
// counter about to wrap). Reading goes through the processor's own const accessors; only
// writes come here, so every use of this header is a state a test set by hand.

#include "Tavrix/DSP/DSPProcessor.hpp"

namespace tavrix::test {

struct DSPProcessorTestAccess {
    static DSPRenderState& renderState(DSPProcessor& p) noexcept { return p.rt_; }
};

/// The render's own state, writable, while no render runs.
inline DSPRenderState& writableRenderState(DSPProcessor& p) noexcept {
    return DSPProcessorTestAccess::renderState(p);
}

} // namespace tavrix::test
