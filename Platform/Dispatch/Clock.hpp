#pragma once
// The uptime clock: seconds since boot as a double, never the wall clock. Every deadline,
// debounce and interval in the system is measured on it, so tests replace it with a FakeClock.

#include <atomic>

namespace tavrix::dispatch {

class Clock {
public:
    constexpr Clock() = default;
    virtual ~Clock() = default;
    /// Seconds of uptime. Safe from any thread, including the audio thread.
    virtual double now() const noexcept = 0;
};

/// CLOCK_MONOTONIC: the program's clock.
class SystemClock final : public Clock {
public:
    constexpr SystemClock() = default;
    double now() const noexcept override;
};

/// A clock that moves only when told. Moving it runs nothing by itself; ManualDispatch
/// moves it while it runs the work that falls due.
class FakeClock final : public Clock {
public:
    explicit FakeClock(double start = 1000.0) : now_(start) {}
    double now() const noexcept override { return now_.load(std::memory_order_acquire); }
    /// Moves to `uptime`; a clock never goes back, so an earlier value is ignored.
    void set(double uptime) noexcept;
    void advanceBy(double seconds) noexcept { set(now() + seconds); }

private:
    std::atomic<double> now_;
};

/// The process-wide clock (a SystemClock unless a test installed another).
const Clock& clock() noexcept;
/// Shorthand for clock().now().
inline double uptime() noexcept { return clock().now(); }

/// Installs `c` as the process-wide clock for the lifetime of the scope, then restores the previous one.
class ScopedClock {
public:
    explicit ScopedClock(const Clock& c);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    const Clock* previous_;
};

} // namespace tavrix::dispatch
