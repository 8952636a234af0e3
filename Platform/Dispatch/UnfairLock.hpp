#pragma once
// The small lock that guards a few fields for a few loads and stores: state boxes, coordinator
// tokens, caches. Never held across a call out, a queue operation or a system call, and never
// taken on the audio thread. Meets BasicLockable, so std::lock_guard and std::scoped_lock work.

#include <mutex>

namespace tavrix::dispatch {

class UnfairLock {
public:
    void lock() { m_.lock(); }
    bool try_lock() { return m_.try_lock(); }
    void unlock() { m_.unlock(); }

    /// Runs `f` under the lock and returns its result.
    template <class F> decltype(auto) withLock(F&& f) {
        std::lock_guard guard(m_);
        return f();
    }

private:
    std::mutex m_; // glibc's default mutex hands over to whoever comes first: no fairness queue
};

} // namespace tavrix::dispatch
