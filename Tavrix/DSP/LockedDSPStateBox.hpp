#pragma once
// The lock-protected home of a pipeline's authoritative DSP record. The main thread and the
// engine's lifecycle work both read consistent copies of it at any time.
//
// The lock is held only while fields are copied or assigned: never across a call out, never
// nested with a DSPProcessor's writerLock (writers snapshot first, release, then take
// writerLock), and never on the audio thread, which does not know the box exists.

#include "Tavrix/DSP/AuthoritativeDSPState.hpp"

#include <mutex>

namespace tavrix {

/// Which epochs an update raises.
enum class DSPStateChange { equalizer, mixer, both };

template <class State> class LockedDSPStateBox final {
public:
    LockedDSPStateBox() = default;
    LockedDSPStateBox(const LockedDSPStateBox&) = delete;
    LockedDSPStateBox& operator=(const LockedDSPStateBox&) = delete;

    /// A copy of the whole record.
    State snapshot() const {
        std::lock_guard guard(lock);
        return state;
    }

    /// Runs `assign(State&)` on the record, raises the epochs of `change` by exactly 1 and
    /// returns a copy of the result, all in one hold of the lock, so the copy carries the
    /// epochs that match its fields. `assign` must only assign fields.
    template <class Assign> State update(DSPStateChange change, Assign&& assign) {
        std::lock_guard guard(lock);
        assign(state);
        if (change != DSPStateChange::mixer) ++state.dspEpoch;
        if (change != DSPStateChange::equalizer) ++state.mixerEpoch;
        return state;
    }

private:
    mutable std::mutex lock;
    State state;
};

using LockedMainDSPStateBox = LockedDSPStateBox<AuthoritativeMainDSPState>;
using LockedRouteDSPStateBox = LockedDSPStateBox<AuthoritativeRouteDSPState>;

} // namespace tavrix
