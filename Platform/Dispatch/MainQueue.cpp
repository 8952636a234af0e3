/*
 * Runs main-queue work on one bound thread and wakes whichever driver is installed when more
 * arrives. MainLoop is such a driver: it runs what is due, then sleeps until the next deadline, a
 * wake or a stop. The driver pointer and the main thread's id are process-wide atomics, while each
 * loop guards its two flags with its own mutex.
 */
#include "Platform/Dispatch/MainQueue.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/Dispatch/detail/QueueCore.hpp"

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace tavrix::dispatch {

namespace {
std::atomic<MainQueueDriver*> driver{nullptr};
std::atomic<std::thread::id> mainThread{};
} // namespace

void MainQueue::setDriver(MainQueueDriver* d) noexcept {
    driver.store(d, std::memory_order_release);
    // Work queued before the driver was installed woke nobody, so the new driver is woken at once.
    if (d) d->wake();
}

void MainQueue::bindToCurrentThread() noexcept { mainThread.store(std::this_thread::get_id()); }

bool MainQueue::isMainThread() noexcept { return mainThread.load() == std::this_thread::get_id(); }

void MainQueue::wakeDriver() noexcept {
    if (MainQueueDriver* d = driver.load(std::memory_order_acquire)) d->wake();
}

void MainQueue::runDue() {
    if (mainThread.load() == std::thread::id{}) bindToCurrentThread();
    if (!isMainThread()) detail::fatal("the main queue was run off the main thread");
    // Both bounds are fixed before the loop, so a block that resubmits itself gets a later number
    // and waits for the next call instead of keeping this one busy.
    const uint64_t limit = detail::nextSeq();
    const double now = uptime();
    auto& core = detail::mainCore();
    while (core.runFirstIf(now, limit)) {
    }
}

std::optional<double> MainQueue::nextDeadline() {
    double deadline = 0;
    uint64_t seq = 0;
    if (!detail::mainCore().peek(deadline, seq)) return std::nullopt;
    return deadline;
}

void MainQueue::runUntilIdle() {
    if (ManualDispatch* manual = ManualDispatch::current()) {
        manual->runUntilIdle();
        return;
    }
    if (!isMainThread()) detail::fatal("the main queue was run off the main thread");
    auto& core = detail::mainCore();
    while (core.runFirstIf(uptime(), std::numeric_limits<uint64_t>::max())) {
    }
}

MainLoop::MainLoop() {
    MainQueue::bindToCurrentThread();
    MainQueue::setDriver(this);
}

MainLoop::~MainLoop() {
    // Clears the pointer only if this loop is still installed; a driver set later stays in place.
    MainQueueDriver* self = this;
    driver.compare_exchange_strong(self, nullptr);
}

// A stop() made before run() is forgotten, because the flag is cleared on entry.
void MainLoop::run() {
    {
        std::lock_guard lock(m_);
        stopped_ = false;
    }
    for (;;) {
        MainQueue::runDue();
        std::unique_lock lock(m_);
        if (stopped_) return;
        // A wake that came during runDue may announce work it did not take, so look again before
        // sleeping.
        if (woken_) {
            woken_ = false;
            continue;
        }
        const auto next = MainQueue::nextDeadline();
        const auto ready = [&] { return woken_ || stopped_; };
        if (!next || std::isinf(*next)) {
            cv_.wait(lock, ready);
        } else {
            const double wait = *next - uptime();
            // Long waits are cut into slices: a deadline 10000 s away takes waits of 3600, 3600
            // and 2800 s, with runDue between them. An overdue deadline skips the wait.
            if (wait > 0) cv_.wait_for(lock, std::chrono::duration<double>(std::min(wait, 3600.0)), ready);
        }
        woken_ = false;
    }
}

void MainLoop::stop() noexcept {
    std::lock_guard lock(m_);
    stopped_ = true;
    cv_.notify_all();
}

void MainLoop::wake() noexcept {
    std::lock_guard lock(m_);
    woken_ = true;
    cv_.notify_all();
}

} // namespace tavrix::dispatch
