#pragma once
// Rate limit for the trackpad's alignment feedback when a value snaps to a detent, so that a
// fast drag across many detents does not buzz. The UI owns one per process and calls it on the
// main thread only (no lock); `now` is the system uptime in seconds.

#include <limits>

namespace tavrix {

class HapticDetent {
public:
    static constexpr double minimumInterval = 0.045;

    /// True when the alignment feedback is to be played now (the caller plays it). A refused
    /// request does not move the reference time; the first request always plays.
    bool performAlignment(double now);

private:
    double lastFeedback_ = -std::numeric_limits<double>::infinity();
};

} // namespace tavrix
