#pragma once
// Deterministic dispatch for tests. While a ManualDispatch exists, the uptime clock is a
// FakeClock and no queue runs by itself: the main queue and every serial queue run on the
// thread that created it, when it calls runUntilIdle or advance. Kernel events (descriptors,
// process exits, signals, data-or merges) are polled without waiting at each step, so a test
// that writes to a socket and then runs until idle sees the read handler run.
//
// Order is total: the earliest deadline first over all queues, then submission order. A sync
// onto another queue runs inline; a semaphore wait runs the other queues' work and moves the
// clock up to its deadline, as if the waiting thread had blocked that long.
//
// One at a time; create it before the objects under test so their queues start in manual mode.
// Main-queue work left from before is dropped at the start, and work still queued anywhere at
// the end is dropped too, so one test's leftovers never run in the next.

#include "Platform/Dispatch/Clock.hpp"

#include <optional>

namespace tavrix::dispatch {

class ManualDispatch {
public:
    explicit ManualDispatch(double startUptime = 1000.0);
    ~ManualDispatch();
    ManualDispatch(const ManualDispatch&) = delete;
    ManualDispatch& operator=(const ManualDispatch&) = delete;

    /// The active instance, if any.
    static ManualDispatch* current() noexcept;

    double now() const noexcept { return clock_.now(); }
    FakeClock& clock() noexcept { return clock_; }

    /// Runs everything due now on every queue, including work that work submits, and the
    /// handlers of kernel events already pending. Returns the number of blocks run.
    int runUntilIdle();
    /// Moves the clock forward by `seconds`, running each block when its deadline is reached,
    /// in deadline order; work scheduled by work that ran is included when it falls due.
    /// A deadline within a nanosecond past the target counts as reached, so that sums of
    /// decimal delays behave as written (advance(0.1) twice reaches a deadline 0.2 away).
    int advance(double seconds);
    int advanceTo(double uptime);
    /// Deadline of the earliest queued block over all queues, due or not.
    std::optional<double> nextDeadline() const;

private:
    FakeClock clock_;
    ScopedClock scope_;
};

} // namespace tavrix::dispatch
