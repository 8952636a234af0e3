#pragma once
// A lock-free triple buffer that hands parameter slots from the writer side to the render.
//
// Three slots: the writer owns one, the render owns one, and the third (the middle) is owned by
// neither and is named by bits 0-1 of the state word; bit 2 says the middle holds a publish the
// render has not taken. The write index, the read index and the middle are always the three
// values 0, 1, 2. Each side swaps its own slot with the middle by one atomic exchange, so
// neither ever waits, the render never sees a half-written slot, and several publishes between
// two takes leave only the newest.
//
// Writer side (publish, writerSlot): one writer at a time, serialised by the processor's
// writerLock. Render side (take, readerSlot): the audio thread only; no lock, no allocation,
// no system call.

#include "Platform/RealtimeAnnotations.hpp"

#include <array>
#include <atomic>
#include <cstdint>

namespace tavrix {

template <class Slot> class ParamMailbox final {
public:
    static constexpr std::uint32_t indexMask = 3;
    static constexpr std::uint32_t freshBit = 4;

    ParamMailbox() = default;
    ParamMailbox(const ParamMailbox&) = delete;
    ParamMailbox& operator=(const ParamMailbox&) = delete;

    /// The slot the writer fills next. Its arrays are written in place.
    Slot& writerSlot() noexcept { return slots_[writeIdx_]; }

    /// Swaps the filled writer slot in as the fresh middle. The release half of the exchange
    /// makes every store into the slot visible to the render's acquiring exchange; the acquire
    /// half keeps the writer's next fill behind the render's last reads of the slot it gets.
    void publish() noexcept {
        const std::uint32_t old = state_.exchange(std::uint32_t(writeIdx_) | freshBit, std::memory_order_acq_rel);
        // The previous middle, possibly a publish the render never took; overwritten next time.
        writeIdx_ = int(old & indexMask);
    }

    /// The newest published slot when one arrived since the last take, else null. The slot
    /// stays the render's, unchanged, until its next successful take.
    const Slot* take() noexcept TAVRIX_NONBLOCKING {
        // A stale hint costs at most one cycle; only the exchange orders memory.
        if ((state_.load(std::memory_order_relaxed) & freshBit) == 0) return nullptr;
        const std::uint32_t old = state_.exchange(std::uint32_t(readIdx_), std::memory_order_acq_rel);
        readIdx_ = int(old & indexMask);
        return &slots_[readIdx_];
    }

    /// The slot the render owns (the last one taken, or the initial one).
    const Slot& readerSlot() const noexcept TAVRIX_NONBLOCKING { return slots_[readIdx_]; }

    // For inspection while neither side runs.
    int writeIndex() const noexcept { return writeIdx_; }
    int readIndex() const noexcept { return readIdx_; }
    std::uint32_t stateWord() const noexcept { return state_.load(std::memory_order_acquire); }

private:
    std::array<Slot, 3> slots_{};
    // Each index on its own cache line: one is the writer's, the other the render's.
    alignas(64) int writeIdx_ = 0;
    alignas(64) int readIdx_ = 1;
    alignas(64) std::atomic<std::uint32_t> state_{2};
};

} // namespace tavrix
