/*
 * Counts signals under a mutex and blocks waiters on a condition variable until one can be taken.
 * wait() and waitFor() both end in waitUntil(), which on the manual thread steps other queues'
 * work before it thinks of blocking.
 */
#include "Platform/Dispatch/Semaphore.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Dispatch/detail/QueueCore.hpp"

#include <chrono>
#include <cmath>
#include <limits>

namespace tavrix::dispatch {

void Semaphore::signal() {
    std::lock_guard lock(m_);
    ++count_;
    cv_.notify_one();
}

bool Semaphore::tryWait() {
    std::lock_guard lock(m_);
    if (count_ <= 0) return false;
    --count_;
    return true;
}

void Semaphore::wait() { waitUntil(std::numeric_limits<double>::infinity()); }

// Zero, negative and NaN delays all make the deadline now.
bool Semaphore::waitFor(double seconds) { return waitUntil(uptime() + (seconds > 0 ? seconds : 0)); }

bool Semaphore::waitUntil(double deadline) {
    if (detail::isManualThread()) {
        // The queues this thread is running stay blocked; every other queue makes progress.
        const detail::ExecContext* blocked = detail::currentContext();
        for (;;) {
            if (tryWait()) return true;
            if (!detail::manualStep(deadline, blocked)) break;
        }
        if (!std::isinf(deadline)) {
            // No step is left before the deadline, so the time-out takes effect: from clock 1000,
            // an unsignalled waitFor(2) ends with the clock at 1002.
            detail::manualClock()->set(deadline);
            return tryWait();
        }
        // Nothing on this thread can signal it any more; another thread still may.
    }
    std::unique_lock lock(m_);
    const auto ready = [&] { return count_ > 0; };
    if (std::isinf(deadline)) {
        cv_.wait(lock, ready);
    } else {
        const double wait = deadline - uptime();
        // The predicate is checked first, so a count already there is taken even when the deadline
        // has passed.
        if (!cv_.wait_for(lock, std::chrono::duration<double>(std::max(0.0, std::min(wait, 1e6))), ready))
            return false;
    }
    --count_;
    return true;
}

} // namespace tavrix::dispatch
