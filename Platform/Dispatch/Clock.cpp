#include "Platform/Dispatch/Clock.hpp"

#include <ctime>

namespace tavrix::dispatch {

namespace {
// Built at compile time and never destroyed: queue and reactor threads may still read the
// clock while the process runs its static destructors, or before other files' statics exist.
union ProcessClock {
    constexpr ProcessClock() : clock() {}
    ~ProcessClock() {}
    SystemClock clock;
};
constinit ProcessClock systemClock;
constinit std::atomic<const Clock*> current{&systemClock.clock};
} // namespace

double SystemClock::now() const noexcept {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void FakeClock::set(double uptime) noexcept {
    double seen = now_.load(std::memory_order_acquire);
    while (uptime > seen && !now_.compare_exchange_weak(seen, uptime, std::memory_order_acq_rel)) {
    }
}

const Clock& clock() noexcept { return *current.load(std::memory_order_acquire); }

ScopedClock::ScopedClock(const Clock& c) : previous_(current.exchange(&c, std::memory_order_acq_rel)) {}
ScopedClock::~ScopedClock() { current.store(previous_, std::memory_order_release); }

} // namespace tavrix::dispatch
