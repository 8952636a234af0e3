/*
 * Intercepts volume keys through an event tap that runs on a thread of its own, and delivers the
 * resulting actions on the main queue. configure turns the settings into a decision, then reuses
 * the running tap or builds a TapBox, which the callback reads, and a TapThreadRunner, which owns
 * the thread. When the tap is lost, the callback re-enables it within limits or gives up; the
 * interceptor then stops the runner and tells its owner. During secure input a timer waits for the
 * end of that state before notifying again.
 */
#include "Tavrix/Shell/VolumeKeyInterceptor.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Dispatch/detail/QueueCore.hpp"
#include "Tavrix/Shell/VolumeKeyTapDecision.hpp"
#include "TavrixShared/Services/SafeFileLogger.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tavrix {

using eventtap::Answer;

namespace {
constexpr const char* tapThreadName = "com.tavrix.volumekey.tap";
}

// State shared between the interceptor and the tap thread. The atomics may be touched by either
// side at any time; the other fields are filled in before the thread starts and need no lock for
// that reason.
class VolumeKeyInterceptor::TapBox {
public:
    // The raw decision, loaded for each key event, so configure can change what a running tap does
    // without restarting it.
    std::atomic<uint32_t> mode{0};
    // Becomes 1 when the tap gives up. Nothing sets it back, so recovery takes a new box and a new
    // runner.
    std::atomic<uint32_t> disabledByGuard{0};

    // Tap thread only, once the thread runs.
    uint32_t swallowedKeyMask = 0;
    // Not owned: body holds the port and clears this pointer before the port is destroyed.
    eventtap::TapPort* tapPort = nullptr;
    std::function<void(VolumeKeyAction, VolumeKeyDecision)> onDispatch;
    std::function<void(bool disabledBySecureInput)> onTapDisabled;
    std::vector<double> timeoutReenableTimestamps;
    std::vector<double> userInputReenableTimestamps;

    std::shared_ptr<eventtap::EventTapBackend> backend;
    LogSink log;

    static Answer callback(const eventtap::Event& event, void* userData);

private:
    Answer reenableOrGiveUp(std::vector<double>& stamps, double window, size_t limit, std::string_view line);
};

Answer VolumeKeyInterceptor::TapBox::callback(const eventtap::Event& event, void* userData) {
    auto* box = static_cast<TapBox*>(userData);
    if (!box) return Answer::pass;
    switch (event.type) {
    case eventtap::EventType::systemDefined: {
        // Loaded once, so the outcome and the decision reported with it come from the same value
        // even if configure stores another meanwhile.
        const uint32_t mode = box->mode.load(std::memory_order_acquire);
        const VolumeKeyTapOutcome outcome = decideVolumeKeyEvent(event, mode, box->swallowedKeyMask);
        if (outcome.action && box->onDispatch)
            box->onDispatch(*outcome.action, volumeKeyDecisionFromRaw(mode).value_or(VolumeKeyDecision::passThrough));
        return outcome.answer;
    }
    case eventtap::EventType::tapDisabledByTimeout:
        return box->reenableOrGiveUp(box->timeoutReenableTimestamps, 10.0, 5,
                                     "Warn: VolumeKeyInterceptor disabled repeatedly by timeout; suspending tap cleanly");
    case eventtap::EventType::tapDisabledByUserInput:
        if (box->backend && box->backend->isSecureEventInputEnabled()) {
            // A tap that has already given up does not notify a second time.
            if (box->disabledByGuard.load() == 1) return Answer::pass;
            box->disabledByGuard.store(1);
            if (box->onTapDisabled) box->onTapDisabled(true);
            return Answer::pass;
        }
        return box->reenableOrGiveUp(box->userInputReenableTimestamps, 5.0, 2,
                                     "Warn: VolumeKeyInterceptor disabled by system/user input; halting re-enable loop");
    case eventtap::EventType::other: return Answer::pass;
    }
    return Answer::pass;
}

// Keeps the times of recent disablings and re-enables the tap while fewer than limit earlier ones
// lie within the window. With limit 2 and window 5, disablings at 0 s and 1 s are answered by
// re-enabling; the one at 2 s finds two earlier stamps and gives up. Had it come at 7 s, both
// would have expired.
Answer VolumeKeyInterceptor::TapBox::reenableOrGiveUp(std::vector<double>& stamps, double window, size_t limit,
                                                      std::string_view line) {
    const double now = dispatch::uptime();
    std::erase_if(stamps, [&](double stamp) { return now - stamp > window; });
    const size_t earlier = stamps.size();
    stamps.push_back(now);
    if (earlier < limit && tapPort && disabledByGuard.load() == 0) {
        tapPort->setEnabled(true);
        return Answer::pass;
    }
    if (disabledByGuard.load() == 1) return Answer::pass;
    // Set before logging and notifying, so further disable events produce neither again.
    disabledByGuard.store(1);
    log(line);
    if (onTapDisabled) onTapDisabled(false);
    return Answer::pass;
}

// Owns the tap thread and its run loop. The lock guards runLoop, stopped and active, which the
// thread and its callers share; stopped is final, so a runner serves for one start.
class VolumeKeyInterceptor::TapThreadRunner : public std::enable_shared_from_this<TapThreadRunner> {
public:
    explicit TapThreadRunner(std::shared_ptr<TapBox> b) : box(std::move(b)) {}
    ~TapThreadRunner() {
        // The thread holds the runner while it runs: the last owner is either the thread itself
        // or a caller after the thread has ended.
        if (!thread.joinable()) return;
        // A thread cannot join itself, and destroying a std::thread that is still joinable would
        // terminate the program.
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }

    bool start();
    void stop();
    /// Active, not stopped, and still re-enabling itself.
    bool isReusable() {
        std::lock_guard guard(lock);
        return active && !stopped && box->disabledByGuard.load() == 0;
    }
    bool isRunning() {
        std::lock_guard guard(lock);
        return active && !stopped;
    }

    const std::shared_ptr<TapBox> box;

private:
    // Carries the start result from the thread to the waiting caller. signalled says that there is
    // an answer, started what it is, which keeps a failure apart from a timeout.
    struct StartSignal {
        std::mutex m;
        std::condition_variable cv;
        bool signalled = false;
        bool started = false;
        void signal(bool value) {
            std::lock_guard guard(m);
            started = value;
            signalled = true;
            cv.notify_all();
        }
    };

    void body(StartSignal& signal);

    dispatch::UnfairLock lock;
    std::shared_ptr<eventtap::RunLoop> runLoop;
    bool stopped = false;
    bool active = false;
    std::thread thread;
};

bool VolumeKeyInterceptor::TapThreadRunner::start() {
    // Shared with the thread, because after a timeout this function returns while body may still
    // have to signal.
    auto signal = std::make_shared<StartSignal>();
    // Capturing a strong reference keeps the runner alive until body has returned.
    thread = dispatch::detail::startThread([self = shared_from_this(), signal] { self->body(*signal); });
    // A real-time bound: the tap thread does not run on the dispatch clock.
    std::unique_lock wait(signal->m);
    const bool reported = signal->cv.wait_for(wait, std::chrono::duration<double>(tapStartTimeoutSeconds),
                                              [&] { return signal->signalled; });
    const bool started = reported && signal->started;
    wait.unlock();
    // After a timeout the thread may still be creating its tap. stop() sets stopped, so body
    // either discards the port when it gets there or has its loop ended.
    if (!reported) stop();
    return started;
}

void VolumeKeyInterceptor::TapThreadRunner::body(StartSignal& signal) {
    dispatch::detail::nameCurrentThread(tapThreadName);
    auto loop = std::make_shared<eventtap::RunLoop>();
    std::unique_ptr<eventtap::TapPort> port =
        box->backend ? box->backend->createTap(&TapBox::callback, box.get()) : nullptr;
    if (!port) return signal.signal(false);
    if (!port->attach(*loop)) {
        port->invalidate();
        return signal.signal(false);
    }
    // Set before the port is enabled, because the callback needs it to re-enable the tap.
    box->tapPort = port.get();
    {
        // Testing stopped and publishing the loop under one lock closes the gap with stop():
        // either this sees stopped, or stop() finds the loop and ends it.
        std::unique_lock guard(lock);
        if (stopped) {
            guard.unlock();
            port->invalidate();
            box->tapPort = nullptr;
            return signal.signal(false);
        }
        runLoop = loop;
        active = true;
    }
    port->setEnabled(true);
    signal.signal(true);
    loop->run();

    // Reached when the loop ends. The port is shut down while box->tapPort still points to it;
    // then the pointer and both closures are cleared, and the runner is marked inactive last.
    port->setEnabled(false);
    port->detach();
    port->invalidate();
    box->tapPort = nullptr;
    box->onDispatch = nullptr;
    box->onTapDisabled = nullptr;
    std::lock_guard guard(lock);
    runLoop.reset();
    active = false;
}

void VolumeKeyInterceptor::TapThreadRunner::stop() {
    // Stored first, so keys that arrive before the loop ends are handled under passThrough. The
    // function does not wait for the thread, and calling it again does no harm.
    box->mode.store(toRaw(VolumeKeyDecision::passThrough), std::memory_order_release);
    std::shared_ptr<eventtap::RunLoop> loop;
    {
        std::lock_guard guard(lock);
        stopped = true;
        active = false;
        loop = runLoop;
    }
    // The block keeps its own reference, so the loop outlives body's release of it until the block
    // is gone.
    if (loop) loop->perform([loop] { loop->stop(); });
}

// The object has to be owned by a shared_ptr: the closures made later use weak_from_this, which
// would otherwise yield an expired pointer.
std::shared_ptr<VolumeKeyInterceptor> VolumeKeyInterceptor::create(Environment environment) {
    return std::make_shared<VolumeKeyInterceptor>(Passkey{}, std::move(environment));
}

VolumeKeyInterceptor::VolumeKeyInterceptor(Passkey, Environment environment) : environment_(std::move(environment)) {
    // Filling in a default lets the log be called without a test, also through the copy in each
    // TapBox.
    if (!environment_.log) environment_.log = [](std::string_view line) { logMsg(line); };
}

VolumeKeyInterceptor::~VolumeKeyInterceptor() {
    cancelSecureInputRetryTimer();
    accessibilityRefreshWorkItem_.cancel();
    teardownCleanupState();
}

// Returns true only when a tap has been started or reused under the new decision. The decision is
// stored even if trust is lacking or the tap fails. An unset isTrusted counts as no trust.
bool VolumeKeyInterceptor::configure(bool interceptEnabled, bool isUsingSoftwareMaster, bool canControlHardware,
                                     bool replaceNativeHUD) {
    const VolumeKeyDecision decision =
        VolumeKeyPolicy::evaluate(interceptEnabled, isUsingSoftwareMaster, canControlHardware, replaceNativeHUD);
    currentDecision_ = decision;
    const bool trusted = environment_.isTrusted && environment_.isTrusted();
    if (decision == VolumeKeyDecision::passThrough || !trusted) {
        cancelSecureInputRetryTimer();
        stop();
        return false;
    }

    std::shared_ptr<TapThreadRunner> current;
    {
        std::lock_guard guard(cleanup_.lock);
        current = cleanup_.runner;
    }
    // A runner whose tap gave up is not reusable, so it is replaced below instead of merely
    // getting a new mode.
    if (current && current->isReusable()) {
        current->box->mode.store(toRaw(decision), std::memory_order_release);
        return true;
    }

    stop();
    auto box = std::make_shared<TapBox>();
    box->mode.store(toRaw(decision));
    box->backend = environment_.backend;
    box->log = environment_.log;
    // A strong capture would form a cycle: interceptor, runner, box, closure, interceptor.
    std::weak_ptr<VolumeKeyInterceptor> weak = weak_from_this();
    box->onDispatch = [weak](VolumeKeyAction action, VolumeKeyDecision d) {
        // The callback runs on the tap thread, so the work moves to the main queue. The pointer is
        // locked there, since the interceptor may be gone by then.
        dispatch::MainQueue::queue().async([weak, action, d] {
            auto self = weak.lock();
            if (self && self->onAction) self->onAction(action, d);
        });
    };
    box->onTapDisabled = [weak](bool bySecureInput) {
        dispatch::MainQueue::queue().async([weak, bySecureInput] {
            auto self = weak.lock();
            if (!self) return;
            // The dead runner is removed before the owner is told, so a configure() made from the
            // notification starts afresh. The retry timer is started before it too, so that same
            // call can cancel it.
            self->stop();
            if (bySecureInput) self->startSecureInputRetryTimer();
            if (self->onAccessibilityOrTapStateChanged) self->onAccessibilityOrTapStateChanged();
        });
    };
    auto runner = std::make_shared<TapThreadRunner>(box);
    // The slot was emptied by stop() above, so a failed start leaves no runner behind.
    if (!runner->start()) {
        environment_.log("Warn: CGEvent.tapCreate failed for VolumeKeyInterceptor (check Accessibility permission)");
        return false;
    }
    std::shared_ptr<TapThreadRunner> previous;
    {
        std::lock_guard guard(cleanup_.lock);
        previous = std::exchange(cleanup_.runner, runner);
    }
    if (previous) previous->stop();
    return true;
}

// Takes the runner out under the lock but stops it outside, so the two locks are not nested. A
// second call finds an empty slot.
void VolumeKeyInterceptor::stop() {
    std::shared_ptr<TapThreadRunner> runner;
    {
        std::lock_guard guard(cleanup_.lock);
        runner = std::exchange(cleanup_.runner, nullptr);
    }
    if (runner) runner->stop();
}

// Ends timer, pending refresh and tap, then drops the callbacks, so blocks already queued on the
// main queue find nothing to call.
void VolumeKeyInterceptor::shutdown() {
    cancelSecureInputRetryTimer();
    accessibilityRefreshWorkItem_.cancel();
    accessibilityRefreshWorkItem_ = {};
    teardownCleanupState();
    onAction = nullptr;
    onAccessibilityOrTapStateChanged = nullptr;
}

void VolumeKeyInterceptor::teardownCleanupState() { stop(); }

bool VolumeKeyInterceptor::isTapRunning() const {
    std::shared_ptr<TapThreadRunner> runner;
    {
        std::lock_guard guard(cleanup_.lock);
        runner = cleanup_.runner;
    }
    return runner && runner->isRunning();
}

void VolumeKeyInterceptor::startSecureInputRetryTimer() {
    // Repeated requests keep the running timer instead of restarting its interval.
    if (secureInputRetryTimer_) return;
    auto timer = dispatch::TimerSource::create(dispatch::MainQueue::queue());
    timer->setEventHandler([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        if (self->environment_.backend && self->environment_.backend->isSecureEventInputEnabled()) return;
        // Cancelled before the notification, so a timer started from within the callback is not
        // the one cancelled here.
        self->cancelSecureInputRetryTimer();
        if (self->onAccessibilityOrTapStateChanged) self->onAccessibilityOrTapStateChanged();
    });
    timer->schedule(secureInputRetrySeconds, secureInputRetrySeconds, 0.25);
    timer->resume();
    secureInputRetryTimer_ = std::move(timer);
}

void VolumeKeyInterceptor::cancelSecureInputRetryTimer() {
    if (auto timer = std::exchange(secureInputRetryTimer_, nullptr)) timer->cancel();
}

void VolumeKeyInterceptor::accessibilityNotificationReceived() {
    scheduleAccessibilityRefresh(accessibilityNotificationRefreshDelay);
}

void VolumeKeyInterceptor::applicationDidBecomeActive() { scheduleAccessibilityRefresh(didBecomeActiveRefreshDelay); }

// Each call replaces the pending refresh and starts its delay anew, so several triggers in quick
// succession lead to one notification.
void VolumeKeyInterceptor::scheduleAccessibilityRefresh(double delay) {
    accessibilityRefreshWorkItem_.cancel();
    accessibilityRefreshWorkItem_ = dispatch::WorkItem([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        // Cleared before the callback, so a refresh scheduled from within it is kept.
        self->accessibilityRefreshWorkItem_ = {};
        if (self->onAccessibilityOrTapStateChanged) self->onAccessibilityOrTapStateChanged();
    });
    dispatch::MainQueue::queue().asyncAfter(delay, accessibilityRefreshWorkItem_);
}

} // namespace tavrix
