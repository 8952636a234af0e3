#pragma once
// A counting semaphore with waits bounded in uptime seconds, for the few places that must
// block on another queue's work (shutdown drains, synchronous saves).
//
// Under ManualDispatch a wait on the test thread runs the other queues' work while it waits and
// moves the fake clock up to its deadline when nothing is left, so a time-out is exact.

#include <condition_variable>
#include <mutex>

namespace tavrix::dispatch {

class Semaphore {
public:
    explicit Semaphore(long initial = 0) : count_(initial) {}

    /// Any thread.
    void signal();
    void wait();
    bool tryWait();
    /// True when signalled within `seconds`; false on time-out.
    bool waitFor(double seconds);
    /// True when signalled before the uptime `deadline`; false on time-out.
    bool waitUntil(double deadline);

private:
    std::mutex m_;
    std::condition_variable cv_;
    long count_;
};

} // namespace tavrix::dispatch
