/*
 * Turns a schedule into entries on the queue's core and re-submits one per firing. submitLocked()
 * queues tick() for deadline_, and tick() moves the deadline on before it calls fire(). m_ guards
 * the schedule, and generation_ tells a current entry from one queued before the last schedule()
 * or disarm().
 */
#include "Platform/Dispatch/TimerSource.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Dispatch/detail/QueueCore.hpp"

#include <cmath>

namespace tavrix::dispatch {

std::shared_ptr<TimerSource> TimerSource::create(Queue queue) {
    return std::make_shared<TimerSource>(std::move(queue));
}

void TimerSource::schedule(double delaySeconds, double intervalSeconds, double leewaySeconds) {
    std::lock_guard lock(m_);
    ++generation_;
    // The old entry stays in the queue, but its generation no longer matches; clearing the flag
    // lets submitLocked() queue a new one beside it.
    entryQueued_ = false;
    armed_ = true;
    deadline_ = uptime() + (delaySeconds > 0 ? delaySeconds : 0);
    // An infinite or NaN interval becomes 0, which means one-shot.
    interval_ = intervalSeconds > 0 && std::isfinite(intervalSeconds) ? intervalSeconds : 0;
    leeway_ = leewaySeconds > 0 ? leewaySeconds : 0;
    submitLocked();
}

void TimerSource::disarm() {
    std::lock_guard lock(m_);
    ++generation_;
    armed_ = false;
    entryQueued_ = false;
}

std::optional<double> TimerSource::nextDeadline() const {
    std::lock_guard lock(m_);
    if (!armed_) return std::nullopt;
    return deadline_;
}

double TimerSource::interval() const {
    std::lock_guard lock(m_);
    return interval_;
}

double TimerSource::leeway() const {
    std::lock_guard lock(m_);
    return leeway_;
}

void TimerSource::didResume() {
    std::lock_guard lock(m_);
    submitLocked();
}

void TimerSource::didCancel() { disarm(); }

// Ticks are submitted only while the timer is armed and no tick of this generation is queued;
// a suspended timer lets its tick lapse and resume() submits it again (at once if overdue).
void TimerSource::submitLocked() {
    if (!armed_ || entryQueued_) return;
    entryQueued_ = true;
    const uint64_t gen = generation_;
    std::weak_ptr<Source> weak = weak_from_this();
    queue().core().submit(deadline_, [weak, gen] {
        if (auto self = std::static_pointer_cast<TimerSource>(weak.lock())) self->tick(gen);
    });
}

void TimerSource::tick(uint64_t generation) {
    uint64_t ticks = 1;
    {
        std::lock_guard lock(m_);
        if (generation != generation_ || !armed_) return;
        // Cleared before the suspension check, or didResume() would find it set and submit
        // nothing.
        entryQueued_ = false;
        if (isSuspendedLocked()) return;
        if (interval_ > 0) {
            const double now = uptime();
            double next = deadline_ + interval_;
            if (next <= now) {
                // With deadline 10, interval 2 and now 15, behind is 2: ticks becomes 3 (for 10,
                // 12 and 14) and the next deadline is 16.
                const double behind = std::floor((now - deadline_) / interval_);
                ticks += uint64_t(behind);
                next = deadline_ + (behind + 1) * interval_;
            }
            deadline_ = next;
            submitLocked();
        } else {
            armed_ = false;
        }
    }
    // Called with m_ released, so that code it runs can call schedule() or disarm().
    fire(ticks);
}

} // namespace tavrix::dispatch
