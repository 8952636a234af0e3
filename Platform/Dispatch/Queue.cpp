/*
 * Implements serial queues on a heap of entries ordered by deadline, then sequence number. Queue's
 * methods turn work into an entry with an absolute uptime deadline and pass it to
 * QueueCore::submit; a lazily started worker thread, or a caller of runFirstIf(), takes it out and
 * run() executes it. Meanwhile a thread-local chain of contexts tells which queues the thread is
 * inside, which sync uses to stop deadlocks. The last owning handle shuts its core down.
 */
#include "Platform/Dispatch/Queue.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Dispatch/detail/QueueCore.hpp"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace tavrix::dispatch {

namespace detail {

namespace {

thread_local const ExecContext* tCurrent = nullptr;
thread_local int tWorkDepth = 0;
std::atomic<uint64_t> seqCounter{1};

struct Registry {
    std::mutex m;
    std::vector<std::weak_ptr<QueueCore>> queues;
};
Registry& registry() {
    static auto* r = new Registry; // never destroyed: worker threads may outlive static destruction
    return *r;
}

// The standard heap functions keep the largest element in front, so the comparison is reversed. Of
// (5.0, seq 3), (5.0, seq 2) and (4.0, seq 9), seq 9 comes out first, then seq 2, then seq 3.
bool later(const Entry& a, const Entry& b) {
    if (a.deadline != b.deadline) return a.deadline > b.deadline;
    return a.seq > b.seq;
}

double clampDelay(double seconds) { return seconds > 0 ? seconds : 0; } // NaN too

} // namespace

// Outside any work the main thread still counts as being on the main queue, so a main-queue sync
// from there is caught as a deadlock instead of hanging.
const ExecContext* currentContext() noexcept {
    if (tCurrent) return tCurrent;
    static const ExecContext mainRoot{&mainCore(), nullptr};
    return MainQueue::isMainThread() ? &mainRoot : nullptr;
}

// Follows the syncs outward: if A's work syncs onto B, the chain in B's work is B, then A, so a
// sync back onto A is found.
bool onChain(const ExecContext* ctx, const QueueCore* queue) noexcept {
    for (; ctx; ctx = ctx->parent)
        if (ctx->queue == queue) return true;
    return false;
}

ContextScope::ContextScope(const ExecContext* ctx) noexcept : saved_(tCurrent) {
    tCurrent = ctx;
    ++tWorkDepth;
}
ContextScope::~ContextScope() {
    tCurrent = saved_;
    --tWorkDepth;
}
bool insideWork() noexcept { return tWorkDepth > 0; }

void fatal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::fputs("dispatch: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    std::abort();
}

uint64_t nextSeq() noexcept { return seqCounter.fetch_add(1, std::memory_order_relaxed); }

std::shared_ptr<QueueCore> QueueCore::make(std::string label, QoS qos, bool isMain) {
    auto core = std::make_shared<QueueCore>(std::move(label), qos, isMain);
    std::lock_guard lock(registry().m);
    auto& qs = registry().queues;
    qs.erase(std::remove_if(qs.begin(), qs.end(), [](auto& w) { return w.expired(); }), qs.end());
    qs.push_back(core);
    return core;
}

QueueCore::QueueCore(std::string l, QoS q, bool main) : label(std::move(l)), qos(q), isMain(main) {}

void QueueCore::submit(double deadline, std::function<void()> task, SyncWaiter* waiter) {
    Entry e{deadline, nextSeq(), std::move(task), waiter};
    {
        std::lock_guard lock(m_);
        if (stopping_) return; // `e` dies after the lock is released
        heap_.push_back(std::move(e));
        std::push_heap(heap_.begin(), heap_.end(), later);
        if (!isMain && !manualMode()) ensureWorkerLocked();
    }
    if (isMain) {
        if (!manualMode()) MainQueue::wakeDriver();
    } else {
        cv_.notify_one();
    }
}

bool QueueCore::peek(double& deadline, uint64_t& seq) const {
    std::lock_guard lock(m_);
    if (heap_.empty()) return false;
    deadline = heap_.front().deadline;
    seq = heap_.front().seq;
    return true;
}

// The deadline limit is inclusive, the sequence limit exclusive. The entry leaves the heap under
// the lock but runs without it, so the work can submit to this same queue.
bool QueueCore::runFirstIf(double limit, uint64_t seqLimit) {
    Entry e;
    {
        std::lock_guard lock(m_);
        if (heap_.empty()) return false;
        const Entry& first = heap_.front();
        if (first.deadline > limit || first.seq >= seqLimit) return false;
        std::pop_heap(heap_.begin(), heap_.end(), later);
        e = std::move(heap_.back());
        heap_.pop_back();
    }
    run(e);
    return true;
}

void QueueCore::runInlineSync(const std::function<void()>& work, const ExecContext* caller) {
    // The number marks the caller's place in line. If it is 42, due entries up to 41 run first,
    // while one they submit gets 43 or more and stays queued.
    const uint64_t limit = nextSeq();
    const double now = uptime();
    while (runFirstIf(now, limit)) {
    }
    ExecContext ctx{this, caller};
    ContextScope scope(&ctx);
    work();
}

void QueueCore::run(Entry& e) {
    {
        // A sync entry inherits the blocked caller's chain, even across threads; that frame stays
        // valid until done is set.
        ExecContext ctx{this, e.waiter ? e.waiter->parent : nullptr};
        ContextScope scope(&ctx);
        e.task();
    }
    e.task = nullptr; // release captures before the waiter returns
    if (SyncWaiter* w = e.waiter) {
        std::lock_guard lock(w->m);
        w->done = true;
        w->cv.notify_one(); // under the lock: the waiter's frame dies once it sees `done`
    }
}

// Swapping the heap and the thread out lets captures be destroyed and the worker be joined without
// m_, which the worker needs in order to see stopping_.
void QueueCore::shutdown() {
    std::vector<Entry> dropped;
    std::thread worker;
    {
        std::lock_guard lock(m_);
        stopping_ = true;
        dropped.swap(heap_);
        worker.swap(worker_);
    }
    cv_.notify_all();
    {
        std::lock_guard lock(registry().m);
        auto& qs = registry().queues;
        qs.erase(std::remove_if(qs.begin(), qs.end(),
                                [this](auto& w) {
                                    auto s = w.lock();
                                    return !s || s.get() == this;
                                }),
                 qs.end());
    }
    if (worker.joinable()) {
        if (worker.get_id() == std::this_thread::get_id())
            worker.detach(); // the last handle went inside this queue's own work
        else
            worker.join();
    }
}

// Work submitted in manual mode may have no worker yet, and existing workers are parked until
// notified.
void QueueCore::resumeWorker() {
    {
        std::lock_guard lock(m_);
        if (!heap_.empty() && !isMain) ensureWorkerLocked();
    }
    cv_.notify_all();
}

void QueueCore::discardPending() {
    std::vector<Entry> dropped;
    {
        std::lock_guard lock(m_);
        // A sync waiter from another thread must not hang: keep those.
        std::vector<Entry> kept;
        for (auto& e : heap_) (e.waiter ? kept : dropped).push_back(std::move(e));
        heap_.swap(kept);
        std::make_heap(heap_.begin(), heap_.end(), later);
    }
}

// Needs m_ held. The thread's own reference keeps the core alive while the loop runs, so dropping
// the handles' references alone would not end it; shutdown() does.
void QueueCore::ensureWorkerLocked() {
    if (worker_.joinable() || stopping_) return;
    worker_ = startThread([self = shared_from_this()] { self->workerLoop(); });
}

// Holds m_ except while waiting or running an entry. Each wake-up starts the checks over, so a
// stop, a mode change, an earlier entry or a spurious wake-up needs no special case. A deadline
// 7200 seconds away is waited for in rounds of at most 3600.
void QueueCore::workerLoop() {
    nameCurrentThread(label);
    std::unique_lock lock(m_);
    for (;;) {
        if (stopping_) return;
        if (manualMode() || heap_.empty()) {
            cv_.wait(lock);
            continue;
        }
        const double wait = heap_.front().deadline - uptime();
        if (wait > 0) {
            if (std::isinf(wait))
                cv_.wait(lock);
            else
                cv_.wait_for(lock, std::chrono::duration<double>(std::min(wait, 3600.0)));
            continue;
        }
        std::pop_heap(heap_.begin(), heap_.end(), later);
        Entry e = std::move(heap_.back());
        heap_.pop_back();
        lock.unlock();
        run(e);
        e = Entry{};
        lock.lock();
    }
}

std::vector<std::shared_ptr<QueueCore>> allQueues() {
    std::vector<std::shared_ptr<QueueCore>> out;
    std::lock_guard lock(registry().m);
    for (auto& w : registry().queues)
        if (auto s = w.lock()) out.push_back(std::move(s));
    return out;
}

QueueCore& mainCore() {
    static auto* core = new std::shared_ptr<QueueCore>(QueueCore::make("com.tavrix.main", QoS::userInteractive, true));
    return **core;
}

// A new thread inherits its creator's signal mask, so blocking everything around the construction
// makes it start with signals blocked, with no gap; the caller's mask is then restored.
std::thread startThread(std::function<void()> body) {
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    std::thread t(std::move(body));
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return t;
}

void nameCurrentThread(const std::string& label) {
    // The kernel keeps 15 characters; the end of a reverse-DNS label says the most.
    const std::string tail = label.size() > 15 ? label.substr(label.size() - 15) : label;
    // A longer name would be refused, not cut: the 16-character com.tavrix.audio becomes
    // om.tavrix.audio.
    pthread_setname_np(pthread_self(), tail.c_str());
}

} // namespace detail

const char* toString(QoS qos) noexcept {
    switch (qos) {
    case QoS::background: return "background";
    case QoS::utility: return "utility";
    case QoS::standard: return "default";
    case QoS::userInitiated: return "user-initiated";
    case QoS::userInteractive: return "user-interactive";
    }
    return "default";
}

Queue::Queue(std::string label, QoS qos) {
    auto core = detail::QueueCore::make(std::move(label), qos, false);
    core_ = core;
    // Copies of the handle share owner_, whose deleter runs even for a null pointer when the last
    // copy goes. Without it, the worker's reference would keep the core and its thread alive.
    owner_ = std::shared_ptr<void>(nullptr, [core](void*) { core->shutdown(); });
}

Queue::Queue(std::shared_ptr<detail::QueueCore> core) : core_(std::move(core)) {}

Queue Queue::main() {
    static const Queue* q = new Queue(detail::mainCore().shared_from_this());
    return *q;
}

const std::string& Queue::label() const noexcept { return core_->label; }
QoS Queue::qos() const noexcept { return core_->qos; }

void Queue::async(std::function<void()> work) const { core_->submit(uptime(), std::move(work)); }

void Queue::async(const WorkItem& item) const {
    core_->submit(uptime(), [item] { item.perform(); });
}

// The deadline is fixed at submission: at uptime 1000, a delay of 2.5 gives 1002.5 and a delay of
// -3 gives 1000.
void Queue::asyncAfter(double delaySeconds, std::function<void()> work) const {
    core_->submit(uptime() + detail::clampDelay(delaySeconds), std::move(work));
}

void Queue::asyncAfter(double delaySeconds, const WorkItem& item) const {
    core_->submit(uptime() + detail::clampDelay(delaySeconds), [item] { item.perform(); });
}

void Queue::sync(const std::function<void()>& work) const {
    const detail::ExecContext* caller = detail::currentContext();
    if (detail::onChain(caller, core_.get()))
        detail::fatal("sync onto queue '%s' from work already running on it would deadlock", label().c_str());
    if (detail::isManualThread()) {
        core_->runInlineSync(work, caller);
        return;
    }
    // The waiter and the reference to work point into the caller's frames, which is valid because
    // the wait ends only after run() sets done.
    detail::SyncWaiter waiter;
    waiter.parent = caller;
    core_->submit(uptime(), [&work] { work(); }, &waiter);
    std::unique_lock lock(waiter.m);
    waiter.cv.wait(lock, [&] { return waiter.done; });
}

bool Queue::isCurrent() const noexcept { return detail::onChain(detail::currentContext(), core_.get()); }

} // namespace tavrix::dispatch
