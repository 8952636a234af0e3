#pragma once
// The words the render shares with the writer side and the engine. The render stores the
// counters relaxed (the engine only samples them); the handshake words pair release stores
// with acquire loads so each side sees what the other wrote before it.

#include <atomic>
#include <cstdint>

namespace tavrix {

struct DSPSharedWords {
    alignas(64) std::atomic<std::uint64_t> atomicSilentFrames{0};
    std::atomic<std::uint64_t> atomicTotalCallbacks{0};
    std::atomic<std::uint64_t> atomicNonZeroInputCallbacks{0};
    std::atomic<std::uint64_t> atomicExactZeroInputCallbacks{0};
    /// Float bits of the largest input activity since last cleared (atomic maximum).
    std::atomic<std::uint32_t> atomicMaxPeakBits{0};
    /// Double bits of the look-ahead latency in milliseconds.
    std::atomic<std::uint64_t> atomicLookaheadLatencyBits{0};
    std::atomic<std::uint32_t> atomicLookaheadSamples{0};
    /// Bit per slot whose peak exceeded 0.005: the render ORs, the engine reads and clears.
    std::atomic<std::uint32_t> atomicCoreRecentPeakSlotMask{0};

    /// The engine arms, the render disarms by exchange when it hears signal.
    alignas(64) std::atomic<std::uint32_t> atomicSoftStandbyWakeArmed{0};
    /// Address of the wake source the render signals; stored under writerLock together with
    /// retainedSoftStandbyWakeSource (release), loaded by the render (acquire).
    std::atomic<std::uint64_t> atomicSoftStandbyWakeSourceBits{0};
    /// The rebuild fade-out handshake.
    alignas(64) std::atomic<std::uint32_t> atomicRebuildFadeOutRequested{0};
    std::atomic<std::uint32_t> atomicRebuildFadeOutCompleted{0};
};

} // namespace tavrix
