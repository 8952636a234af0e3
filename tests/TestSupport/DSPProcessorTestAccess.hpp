#pragma once
// The one way for tests into a DSPProcessor's private state, for the states no real sequence
// of operations reaches cheaply (a filter slot mid-ramp, a crossfeed ring at a given index, a
// counter about to wrap). Reading goes through the processor's own const accessors; only
// writes come here, so every use of this header is a state a test set by hand.

#include "Tavrix/DSP/DSPProcessor.hpp"

namespace tavrix::test {

struct DSPProcessorTestAccess {
    static DSPRenderState& renderState(DSPProcessor& p) noexcept { return p.rt_; }
    /// Counters and handshake words as a render or the engine would have left them.
    static DSPSharedWords& sharedWords(DSPProcessor& p) noexcept { return p.words_; }
    /// The hand-off itself: its indices and state word, and a take without the render's
    /// side effects.
    static ParamMailbox<DSPParamSlot>& dspMailbox(DSPProcessor& p) noexcept { return p.dspMailbox; }
    static ParamMailbox<MixerParamSlot>& mixerMailbox(DSPProcessor& p) noexcept { return p.mixerMailbox; }
    /// The key counter near its wrap and a key table near its pruning size.
    static std::uint64_t& nextBandKey(DSPProcessor& p) noexcept { return p.nextBandKey; }
    static std::unordered_map<UUID, std::uint64_t>& bandKeyTable(DSPProcessor& p) noexcept {
        return p.bandUUIDToKey;
    }
    /// A processor that forgets the mixer epochs it applied, as a new one would.
    static void forgetAppliedMixerEpoch(DSPProcessor& p) {
        std::lock_guard hold(p.writerLock);
        p.writerLastAppliedMixerEpoch = 0;
    }
};

/// The render's own state, writable, while no render runs.
inline DSPRenderState& writableRenderState(DSPProcessor& p) noexcept {
    return DSPProcessorTestAccess::renderState(p);
}

/// The shared words, writable, while no render runs.
inline DSPSharedWords& writableSharedWords(DSPProcessor& p) noexcept {
    return DSPProcessorTestAccess::sharedWords(p);
}

} // namespace tavrix::test
