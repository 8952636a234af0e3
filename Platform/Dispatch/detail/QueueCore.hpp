#pragma once
// Internal: the scheduling core shared by every queue, the main-queue driver and ManualDispatch.

#include "Platform/Dispatch/Queue.hpp"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavrix::dispatch {
class FakeClock;
}

namespace tavrix::dispatch::detail {

class QueueCore;

/// The queue a thread is running work of, and, for a sync, the context of the blocked caller.
struct ExecContext {
    const QueueCore* queue;
    const ExecContext* parent;
};

/// The running context of this thread; on the main thread outside any work, the main queue.
const ExecContext* currentContext() noexcept;
bool onChain(const ExecContext* ctx, const QueueCore* queue) noexcept;

/// Sets the running context for a scope.
class ContextScope {
public:
    explicit ContextScope(const ExecContext* ctx) noexcept;
    ~ContextScope();
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    const ExecContext* saved_;
};
/// True while this thread runs any queued work.
bool insideWork() noexcept;

[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

struct SyncWaiter {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    const ExecContext* parent = nullptr;
};

struct Entry {
    double deadline = 0;
    uint64_t seq = 0;
    std::function<void()> task;
    SyncWaiter* waiter = nullptr;
};

uint64_t nextSeq() noexcept;

class QueueCore : public std::enable_shared_from_this<QueueCore> {
public:
    static std::shared_ptr<QueueCore> make(std::string label, QoS qos, bool isMain);
    QueueCore(std::string label, QoS qos, bool isMain);

    const std::string label;
    const QoS qos;
    const bool isMain;

    /// Any thread. Work submitted to a queue that was shut down is dropped.
    void submit(double deadline, std::function<void()> task, SyncWaiter* waiter = nullptr);
    /// The first entry's deadline and sequence number, when there is one.
    bool peek(double& deadline, uint64_t& seq) const;
    /// Pops and runs the first entry on the calling thread when its deadline is at most
    /// `limit` and it was submitted before `seqLimit`.
    bool runFirstIf(double limit, uint64_t seqLimit);
    /// Runs `work` inline as a sync from `caller`, after the entries already due.
    void runInlineSync(const std::function<void()>& work, const ExecContext* caller);

    /// Stops the worker and drops pending work (the last handle went).
    void shutdown();
    /// Manual mode ended: start or wake the worker for what is pending.
    void resumeWorker();
    /// Drops every queued entry (a test's leftovers must not run in the next test).
    void discardPending();

private:
    void ensureWorkerLocked();
    void workerLoop();
    void run(Entry& e);

    mutable std::mutex m_;
    std::condition_variable cv_;
    std::vector<Entry> heap_;
    bool stopping_ = false;
    std::thread worker_;
};

std::vector<std::shared_ptr<QueueCore>> allQueues();
QueueCore& mainCore();

// Manual mode (ManualDispatch): every queue runs on the thread that drives it.
bool manualMode() noexcept;
bool isManualThread() noexcept;
FakeClock* manualClock() noexcept;
void enterManualMode(FakeClock* clock);
void leaveManualMode();
/// Polls kernel events, then runs the earliest entry of any queue not blocked on `blocked`'s chain
/// whose deadline is at most `limit`, moving the fake clock to that deadline first.
bool manualStep(double limit, const ExecContext* blocked);

/// Starts a thread with every signal blocked, so that signals reach the signal sources.
std::thread startThread(std::function<void()> body);
void nameCurrentThread(const std::string& label);

} // namespace tavrix::dispatch::detail
