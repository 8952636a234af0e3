#pragma once
// The alignment feedback a value plays when it snaps to a detent. There is no haptic device on
// this platform, so playing only counts; tests read the count. Main thread only.

#include "TavrixShared/Policies/HapticDetent.hpp"

#include <cstdint>

namespace tavrix {

class HapticPlayer {
public:
    /// Plays the alignment feedback when the detent's rate limit allows it now; returns whether
    /// it played. `now` is the system uptime in seconds.
    bool performAlignment(double now);

    uint64_t alignmentCount() const { return alignmentCount_; }

private:
    HapticDetent detent_;
    uint64_t alignmentCount_ = 0;
};

} // namespace tavrix
