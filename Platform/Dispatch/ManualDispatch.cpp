/*
 * Runs the work of all queues on one thread, in deadline order, under a fake clock. advanceTo
 * repeats manualStep, which polls the reactor, picks the earliest due work and moves the clock to
 * its deadline before running it. The constructor switches the process into this mode, and the
 * destructor discards pending work before the queues' workers resume.
 */
#include "Platform/Dispatch/ManualDispatch.hpp"

#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Dispatch/detail/QueueCore.hpp"
#include "Platform/Dispatch/detail/Reactor.hpp"

#include <atomic>
#include <limits>
#include <thread>

namespace tavrix::dispatch {

namespace detail {

namespace {
std::atomic<bool> manual{false};
std::atomic<std::thread::id> manualThread{};
std::atomic<FakeClock*> fakeClock{nullptr};
std::atomic<ManualDispatch*> instance{nullptr};

// A block that keeps resubmitting itself would otherwise hang the test silently.
constexpr int stepLimit = 1'000'000;
// Target and deadline may be sums of doubles rounded differently. Near uptime 1000 neighbouring
// doubles lie about 1e-13 apart, so this margin still counts such work as due.
constexpr double roundingSlack = 1e-9;
} // namespace

bool manualMode() noexcept { return manual.load(std::memory_order_acquire); }
bool isManualThread() noexcept { return manualMode() && manualThread.load() == std::this_thread::get_id(); }
FakeClock* manualClock() noexcept { return fakeClock.load(std::memory_order_acquire); }

void enterManualMode(FakeClock* clock) {
    if (manual.exchange(true)) fatal("only one ManualDispatch may exist at a time");
    fakeClock.store(clock);
    manualThread.store(std::this_thread::get_id());
    // With the reactor's thread stopped, descriptor events are picked up by pollNow at the start
    // of each manualStep.
    Reactor::shared().stopThread();
}

void leaveManualMode() {
    manual.store(false, std::memory_order_release);
    fakeClock.store(nullptr);
    manualThread.store(std::thread::id{});
    for (auto& q : allQueues()) q->resumeWorker();
    Reactor::shared().startThreadIfNeeded();
    MainQueue::wakeDriver();
}

// Runs at most one piece of work and returns false when none is due by limit. Queues on the
// blocked chain are passed over. With deadlines 1002, 1001 and 1001, the two at 1001 go first, the
// lower sequence number leading.
bool manualStep(double limit, const ExecContext* blocked) {
    Reactor::shared().pollNow();
    std::shared_ptr<QueueCore> best;
    double bestDeadline = 0;
    uint64_t bestSeq = 0;
    for (auto& q : allQueues()) {
        if (onChain(blocked, q.get())) continue;
        double d = 0;
        uint64_t s = 0;
        if (!q->peek(d, s) || d > limit) continue;
        if (!best || d < bestDeadline || (d == bestDeadline && s < bestSeq)) {
            best = q;
            bestDeadline = d;
            bestSeq = s;
        }
    }
    if (!best) return false;
    // The work sees its own deadline as the current time. For overdue work set ignores the earlier
    // value, so the clock stays put.
    fakeClock.load()->set(bestDeadline);
    return best->runFirstIf(limit, std::numeric_limits<uint64_t>::max());
}

} // namespace detail

ManualDispatch::ManualDispatch(double startUptime) : clock_(startUptime), scope_(clock_) {
    detail::enterManualMode(&clock_);
    // Main work left from before this instance must not run under its clock.
    detail::mainCore().discardPending();
    MainQueue::bindToCurrentThread();
    detail::instance.store(this);
}

ManualDispatch::~ManualDispatch() {
    detail::instance.store(nullptr);
    // Discarding comes before leaveManualMode, which resumes the workers; in the other order they
    // could run leftover work.
    for (auto& q : detail::allQueues()) q->discardPending();
    detail::leaveManualMode();
}

ManualDispatch* ManualDispatch::current() noexcept { return detail::instance.load(); }

int ManualDispatch::runUntilIdle() { return advanceTo(now()); }

// A negative step counts as zero, so it still runs what is already due.
int ManualDispatch::advance(double seconds) { return advanceTo(now() + (seconds > 0 ? seconds : 0)); }

int ManualDispatch::advanceTo(double uptime) {
    if (detail::insideWork()) detail::fatal("ManualDispatch was driven from inside queued work");
    if (!detail::isManualThread()) detail::fatal("ManualDispatch was driven from another thread");
    int ran = 0;
    const double limit = uptime + detail::roundingSlack;
    while (detail::manualStep(limit, nullptr)) {
        if (++ran > detail::stepLimit) detail::fatal("queued work keeps submitting work that is due at once");
    }
    // The steps leave the clock at the last deadline they ran. Advancing 5 s from 1000 with work
    // at 1002 runs it at 1002, and this line then moves the clock to 1005.
    clock_.set(uptime);
    // Work submitted exactly at the target, and events that arrived meanwhile.
    while (detail::manualStep(limit, nullptr)) ++ran;
    return ran;
}

// The result may lie in the past when overdue work is waiting, and is empty when no queue holds
// any.
std::optional<double> ManualDispatch::nextDeadline() const {
    std::optional<double> best;
    for (auto& q : detail::allQueues()) {
        double d = 0;
        uint64_t s = 0;
        if (q->peek(d, s) && (!best || d < *best)) best = d;
    }
    return best;
}

} // namespace tavrix::dispatch
