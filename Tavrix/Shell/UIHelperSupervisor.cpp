/*
 * Keeps at most one current child, named by `childPID_`, and carries it from start through ready
 * to draining or detached. `spawn` verifies and starts it, `handleReady` opens the way for the
 * snapshot and the waiting messages, and either a closed channel or a process exit ends it through
 * `detachCurrentChild`. A detached process stays in `reapingSources_` until it is reaped, so
 * several old children can be on their way out beside the current one. Callbacks carry the process
 * identifier they were made for, which lets a late one be told apart from the current child's.
 */
#include "Tavrix/Shell/UIHelperSupervisor.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Dispatch/UnfairLock.hpp"
#include "Tavrix/Shell/UIHelperLaunch.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/SafeFileLogger.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tavrix {

namespace fs = std::filesystem;
using dispatch::Queue;
using dispatch::WorkItem;

namespace {

const std::string kName(AppIdentity::uiHelperName);

// Together these bound the wait in `terminate`: 10 passes of 10 ms after SIGTERM, then 25 of 2 ms
// after SIGKILL, 100 + 50 = 150 ms of pauses.
constexpr int kTermReapPasses = 10;
constexpr auto kTermReapPause = std::chrono::milliseconds(10);
constexpr int kKillReapPasses = 25;
constexpr auto kKillReapPause = std::chrono::milliseconds(2);

double now() {
    return dispatch::uptime();
}

std::string fixed2(double value) {
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2).ptr;
    return std::string(text, end);
}

// waitpid without blocking: true once the child is reaped or is not ours (any more).
bool reapNow(pid_t pid) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
}

// Passes of non-blocking reaping with a pause after each pass that leaves some; drops the
// identifiers that are reaped.
void reapInPasses(std::vector<pid_t>& pids, int passes, std::chrono::milliseconds pause) {
    for (int pass = 0; pass < passes && !pids.empty(); ++pass) {
        std::erase_if(pids, reapNow);
        if (!pids.empty()) std::this_thread::sleep_for(pause);
    }
}

} // namespace

// `ownTeam` has two levels: the outer one is empty until the first verification has finished, the
// inner one is empty when that verification found no team. Readers must keep "not known yet" and
// "no team" apart.
struct UIHelperSupervisor::StaticSignatureCache {
    dispatch::UnfairLock lock;
    std::optional<CachedStaticVerification> verification;
    /// The core's own team, read by the first verification.
    std::optional<std::optional<std::string>> ownTeam;
};

std::shared_ptr<UIHelperSupervisor> UIHelperSupervisor::create(SharedTelemetryRegion* telemetry,
                                                               fs::path bundlePath, Environment environment) {
    auto supervisor = std::make_shared<UIHelperSupervisor>(Passkey{}, telemetry, std::move(bundlePath),
                                                           std::move(environment));
    supervisor->startStaticVerification();
    return supervisor;
}

UIHelperSupervisor::UIHelperSupervisor(Passkey, SharedTelemetryRegion* telemetry, fs::path bundlePath,
                                       Environment environment)
    : telemetry_(telemetry), bundlePath_(std::move(bundlePath)), environment_(std::move(environment)),
      staticSigQueue_(AppIdentity::coreBundleIdentifier() + ".helper-static-sig",
                      dispatch::QoS::userInitiated),
      staticSigCache_(std::make_shared<StaticSignatureCache>()) {}

UIHelperSupervisor::~UIHelperSupervisor() {
    cancelScheduledRespawn();
    for (auto& [pid, timer] : drainingKillTimers_)
        timer.cancel();
    for (auto& [pid, source] : reapingSources_)
        source->cancel();
    closeChannel();
}

void UIHelperSupervisor::log(std::string_view line) const {
    if (environment_.log)
        environment_.log(line);
    else
        logMsg(line);
}

void UIHelperSupervisor::startStaticVerification() {
    // The block captures copies and the shared cache, not `this`, so it can finish after the
    // supervisor is destroyed. The slow signature work runs before the lock is taken.
    staticSigQueue_.async([cache = staticSigCache_, bundlePath = bundlePath_, environment = environment_] {
        const auto own = environment.ownSignature ? environment.ownSignature() : security::checkSelf();
        const auto team = UIHelperVerification::teamOf(own);
        const auto logLine = [&environment](std::string_view line) {
            if (environment.log)
                environment.log(line);
            else
                logMsg(line);
        };
        CachedStaticVerification verification;
        if (auto executable = UIHelperVerification::locateExecutable(bundlePath)) {
            verification.executablePath = *executable;
            verification.verdict =
                UIHelperVerification::verifyStatically(*executable, bundlePath, team, logLine);
        }
        // Both results are stored under one hold of the lock, so a reader that sees the
        // verification will also find the team.
        std::lock_guard guard(cache->lock);
        cache->ownTeam = team;
        cache->verification = std::move(verification);
    });
}

std::optional<std::string> UIHelperSupervisor::expectedTeam() {
    auto team = staticSigCache_->lock.withLock([&] { return staticSigCache_->ownTeam; });
    if (team) return *team;
    // An empty synchronous block on the serial queue returns only after the verification queued by
    // `create` has run. The caller blocks for that long, but only if it asks before the result is
    // there.
    staticSigQueue_.sync([] {});
    team = staticSigCache_->lock.withLock([&] { return staticSigCache_->ownTeam; });
    return team ? *team : std::nullopt;
}

std::optional<std::set<std::string>> UIHelperSupervisor::staticVerdictFor(const fs::path& executable) {
    const auto read = [this] {
        return staticSigCache_->lock.withLock([&] { return staticSigCache_->verification; });
    };
    auto cached = read();
    if (!cached) {
        staticSigQueue_.sync([] {});
        cached = read();
    }
    // A cached verdict counts only for the same path. If no executable was found at startup, the
    // cached path is empty and differs from the one located now, so the check is made here
    // instead.
    if (cached && cached->executablePath == executable) {
        if (cached->verdict.valid) return cached->verdict.cdHashes;
        log("Error: " + kName + " helper failed startup code-signature verification");
        return std::nullopt;
    }
    auto verdict = UIHelperVerification::verifyStatically(executable, bundlePath_, expectedTeam(),
                                                          [this](std::string_view line) { log(line); });
    // A refusal is cached as well as an approval, so a later start from the same path gets the
    // same answer without a new check.
    staticSigCache_->lock.withLock([&] {
        staticSigCache_->verification = CachedStaticVerification{executable, verdict};
    });
    if (!verdict.valid) {
        log("Error: " + kName + " helper failed code-signature verification");
        return std::nullopt;
    }
    return verdict.cdHashes;
}

bool UIHelperSupervisor::spawn(bool prewarm) {
    const auto executable = UIHelperVerification::locateExecutable(bundlePath_);
    if (!executable) {
        log("Error: " + kName + " helper executable not found or failed path validation");
        return false;
    }
    // The verdict comes before any socket or process is made, so a refusal has nothing to undo.
    auto cdHashes = staticVerdictFor(*executable);
    if (!cdHashes) return false;

    const auto pair = SocketpairIPCChannel::makeSocketPair();
    if (!pair) {
        log("Error: socketpair() failed errno=" + std::to_string(pair.error()));
        return false;
    }
    const int kept = (*pair)[0];
    const int childEnd = (*pair)[1];
    const int telemetryFD = telemetry_ ? telemetry_->backingFD() : -1;
    // The core gives up its copy of the child's end whether or not the start succeeded. While it
    // held one, the socket would not report end of file when the child exits.
    const auto pid = UIHelperLaunch::spawn(*executable, childEnd, telemetryFD, prewarm);
    ::close(childEnd);
    if (!pid) {
        ::close(kept);
        log("Error: posix_spawn(" + kName + ") failed rc=" + std::to_string(pid.error()));
        return false;
    }

    // The old record is replaced only once the new process exists, so a failed start leaves it
    // untouched. The waiting messages are cleared here, so callers must queue their message after
    // `spawn` returns, as `sendOpen` and `respawn` do.
    closeChannel();
    childPID_ = *pid;
    expectedHelperCDHashes_ = std::move(*cdHashes);
    isHelperReady_ = false;
    snapshotDirtySinceLastSend_ = false;
    pendingMessages_.clear();
    lifecycle_.isDrainingForShutdown = false;
    // The system can reuse process identifiers; a mark left by an earlier child with this number
    // would suppress the exit notice of the new one.
    exitNotifiedPIDs_.erase(childPID_);

    channel_ = SocketpairIPCChannel::make(kept);
    const pid_t child = childPID_;
    channel_->onDataFrame = [weak = weak_from_this(), child](std::string payload) {
        if (auto self = weak.lock()) self->handleFrame(payload, child);
    };
    channel_->onDisconnect = [weak = weak_from_this(), child] {
        if (auto self = weak.lock()) self->handleChannelClosed(child);
    };
    channel_->onEncodeError = [weak = weak_from_this()](std::string line) {
        if (auto self = weak.lock()) self->log(line);
    };

    // The first snapshot waits for the child's `ready` and its live check.
    if (onBeforeInitialSpawnSnapshot) onBeforeInitialSpawnSnapshot();
    // Set after the hook, so that `handleReady` sends a snapshot to every new child even if no
    // state changes in the meantime.
    snapshotDirtySinceLastSend_ = true;

    if (auto source = dispatch::ProcessExitSource::create(child, Queue::main())) {
        source->setEventHandler([weak = weak_from_this(), child] {
            if (auto self = weak.lock()) self->handleProcessExit(child);
        });
        source->resume();
        // This entry marks the process as still to be reaped: `armDrainKillTimer` and the delayed
        // signals do nothing for an identifier that is not in the map.
        reapingSources_[child] = std::move(source);
    }
    return true;
}

// A child that has not said `ready` yet is usable too; `deliverOrQueue` holds its messages until
// then.
bool UIHelperSupervisor::hasUsableChild() const {
    return childPID_ > 0 && !lifecycle_.isDrainingForShutdown && channel_ && channel_->isOpen();
}

void UIHelperSupervisor::deliverOrQueue(const CoreToUIMessage& message) {
    if (isHelperReady_ && channel_ && channel_->isOpen())
        channel_->send(message);
    else
        pendingMessages_.push_back(message);
}

void UIHelperSupervisor::send(CoreToUIMessage message) {
    if (!hasUsableChild()) return;
    if (UIHelperLifecyclePolicy::isUICommand(message)) lifecycle_.lastOutboundUICommandUptime = now();
    deliverOrQueue(message);
}

void UIHelperSupervisor::sendOpen(CoreToUIMessage message) {
    if (isTerminating_) return;
    cancelScheduledRespawn();
    const bool isWindowRequest = UIHelperLifecyclePolicy::isWindowRequest(message);
    if (UIHelperLifecyclePolicy::isUICommand(message)) lifecycle_.lastOutboundUICommandUptime = now();
    // Remembered even though it is about to be delivered, since a child can crash before showing
    // the window. With a request at 10.0 the deadline is 12.0: a crash at 11.5 can replay it, one
    // at 12.5 cannot.
    if (isWindowRequest) {
        pendingReplayOpenMessage_ = message;
        pendingReplayOpenDeadline_ = now() + replayWindowSeconds;
        hasReplayedCurrentOpen_ = false;
    }
    if (lifecycle_.isDrainingForShutdown && childPID_ > 0) {
        // Let it go without waiting; its end will not be reported.
        const pid_t old = childPID_;
        // Marking the identifier before detaching makes `notifyExitOnce` find it already present,
        // so replacing a draining child does not look like the UI going away. `handleProcessExit`
        // removes the mark when the process ends.
        exitNotifiedPIDs_.insert(old);
        detachCurrentChild();
        armDrainKillTimer(old);
        lifecycle_.isDrainingForShutdown = false;
    }
    if (!hasUsableChild() && !spawn(false)) return;
    if (isWindowRequest) yieldActivationToHelper();
    deliverOrQueue(message);
}

void UIHelperSupervisor::scheduleSnapshotSend() {
    if (!hasUsableChild()) return;
    if (!isHelperReady_) {
        // No block is queued for a child that is not ready; the flag makes `handleReady` send one
        // snapshot of the state as it is then, however many changes came before.
        snapshotDirtySinceLastSend_ = true;
        return;
    }
    if (snapshotCoalesceScheduled_) return;
    snapshotCoalesceScheduled_ = true;
    Queue::main().async([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->sendCoalescedSnapshot();
    });
}

void UIHelperSupervisor::sendCoalescedSnapshot() {
    // Cleared before the snapshot is taken, so a change made from then on can queue the next
    // block. The child is checked again because it may have gone since the block was queued.
    snapshotCoalesceScheduled_ = false;
    if (hasUsableChild() && isHelperReady_ && snapshotProvider) sendSnapshotNow();
}

void UIHelperSupervisor::sendSnapshotNow() {
    // The local reference keeps the channel object alive even if the provider's code causes
    // `channel_` to be reset.
    const auto channel = channel_;
    const CoreToUIMessage message = CoreToUIMessage::Snapshot{snapshotProvider()};
    snapshotDirtySinceLastSend_ = false;
    if (!channel) return;
    // Encoded here rather than by the channel, so that the size is known before sending. An
    // oversized snapshot is dropped with the flag already cleared; the next state change makes a
    // new attempt.
    const auto text = json::encode(message);
    if (!text) {
        channel->send(message); // writes the channel's own encoding diagnostic
        return;
    }
    if (text->size() > kMaxFramePayloadBytes) {
        if (auto line = unsendableSnapshotNotice_.lineFor(text->size())) log(*line);
        return;
    }
    channel->sendFrame(*text, message.coalesceKey());
}

void UIHelperSupervisor::prewarm() {
    if (isTerminating_ || hasUsableChild()) return;
    spawn(true);
}

void UIHelperSupervisor::yieldActivationToHelper() {
    const pid_t target = childPID_ > 0 && !lifecycle_.isDrainingForShutdown ? childPID_ : 0;
    if (onYieldActivationToHelper) onYieldActivationToHelper(target);
}

void UIHelperSupervisor::handleFrame(std::string_view payload, pid_t fromPID) {
    // After a replacement, the previous child's frames no longer match `childPID_` and are dropped
    // before they are decoded.
    if (fromPID != childPID_ || fromPID <= 0) return;
    auto message = json::parse<UIToCoreMessage>(payload);
    if (!message) {
        log("Warn: failed to decode UIToCoreMessage frame (" + std::to_string(payload.size()) + " B)");
        return;
    }
    if (message->is<UIToCoreMessage::Ready>()) {
        handleReady();
        return;
    }
    // `Ready` is handled above this line because it is the one message accepted from a child that
    // has not passed the live check.
    if (!isHelperReady_) return;
    if (const auto* request = std::get_if<UIToCoreMessage::RequestIdleShutdown>(&message->value)) {
        const bool approve = lifecycle_.allowsIdleShutdown(now(), !pendingMessages_.empty());
        // Set before the answer goes out: from here `send` skips this child, `sendOpen` replaces
        // it, and its exit counts as expected.
        if (approve) lifecycle_.isDrainingForShutdown = true;
        if (const auto channel = channel_) {
            if (approve)
                channel->send(CoreToUIMessage(CoreToUIMessage::ApproveShutdown{request->generation}));
            else
                channel->send(CoreToUIMessage(CoreToUIMessage::DenyShutdown{request->generation}));
        }
        // An approved child that does not exit by itself is ended by this timer. A refused one
        // stays current and gets no timer.
        if (approve) armDrainKillTimer(fromPID);
        return;
    }
    if (const auto* visibility = std::get_if<UIToCoreMessage::VisibilityChanged>(&message->value)) {
        // Something is visible, so the remembered request has been met and a later crash must not
        // open it again. The message still goes on to `onUIToCoreMessage`.
        if (visibility->popoverOpen || visibility->editorVisible) {
            pendingReplayOpenMessage_.reset();
            hasReplayedCurrentOpen_ = false;
        }
    }
    if (onUIToCoreMessage) onUIToCoreMessage(*message);
}

void UIHelperSupervisor::handleReady() {
    const pid_t pid = childPID_;
    // The running process is compared with the digests of the verdict that allowed this start. On
    // a mismatch `isHelperReady_` stays false, so nothing queued is sent, and the closed-channel
    // path does the detaching and reaping.
    if (!UIHelperVerification::verifyLive(pid, expectedTeam(), expectedHelperCDHashes_,
                                          [this](std::string_view line) { log(line); })) {
        log("Security: terminating helper pid=" + std::to_string(pid) + " due to live code-signing mismatch");
        ::kill(pid, SIGKILL);
        handleChannelClosed(pid);
        return;
    }
    isHelperReady_ = true;
    const auto channel = channel_;
    if (!channel || !channel->isOpen()) return;
    if (snapshotDirtySinceLastSend_ && snapshotProvider) sendSnapshotNow();
    // The queue is emptied before sending, and the snapshot has already gone out, so a window
    // request reaches a child that knows the state it should show.
    const auto queued = std::exchange(pendingMessages_, {});
    if (std::any_of(queued.begin(), queued.end(), UIHelperLifecyclePolicy::isWindowRequest)) {
        yieldActivationToHelper();
        // The grace restarts at delivery. A request made at 10.0 to a child that is ready at 11.0
        // would otherwise have used up its 0.5 s before the child saw it.
        lifecycle_.lastOutboundUICommandUptime = now();
    }
    for (const auto& message : queued)
        channel->send(message);
}

// Leaves the process's exit source and kill timer in place, since the process may still be running
// and must be reaped later. Returns the undelivered messages so that the caller can look for a
// lost request.
std::vector<CoreToUIMessage> UIHelperSupervisor::detachCurrentChild() {
    closeChannel();
    childPID_ = 0;
    isHelperReady_ = false;
    snapshotDirtySinceLastSend_ = false;
    lifecycle_.isDrainingForShutdown = false;
    return std::exchange(pendingMessages_, {});
}

// The channel calls nothing once closed, so its callbacks stay in place: clearing them here
// would destroy the very handler that may be running.
void UIHelperSupervisor::closeChannel() {
    if (!channel_) return;
    channel_->close();
    channel_.reset();
}

void UIHelperSupervisor::notifyExitOnce(pid_t pid) {
    if (exitNotifiedPIDs_.insert(pid).second && onHelperExited) onHelperExited();
}

// A child's end shows up both here and in `handleProcessExit`, in either order. Whichever comes
// first detaches it, and the other then finds that the identifier is not the current one and only
// cleans up.
void UIHelperSupervisor::handleChannelClosed(pid_t pid) {
    if (pid > 0 && pid == childPID_) {
        // Must be read before `detachCurrentChild`, which clears the draining flag; read
        // afterwards, an approved exit would be treated as a crash.
        const bool expected = lifecycle_.isDrainingForShutdown || isTerminating_;
        const auto pendingAtExit = detachCurrentChild();
        if (reapIfExited(pid))
            exitNotifiedPIDs_.erase(pid);
        else
            armDrainKillTimer(pid);
        notifyExitOnce(pid);
        if (!expected) handleUnexpectedExit(pendingAtExit);
        return;
    }
    if (pid > 0) reapIfExited(pid);
}

void UIHelperSupervisor::handleProcessExit(pid_t pid) {
    if (pid > 0 && !reapIfExited(pid)) return;
    // This child was detached earlier, so its end has been dealt with. Dropping the mark keeps the
    // set from holding identifiers the system may hand out again.
    if (pid != childPID_) {
        exitNotifiedPIDs_.erase(pid);
        return;
    }
    const bool expected = lifecycle_.isDrainingForShutdown || isTerminating_;
    const auto pendingAtExit = detachCurrentChild();
    notifyExitOnce(pid);
    exitNotifiedPIDs_.erase(pid);
    if (!expected) handleUnexpectedExit(pendingAtExit);
}

void UIHelperSupervisor::armDrainKillTimer(pid_t pid) {
    // One timer per process: arming again does not move the deadline. A child that was approved to
    // exit and then closes its socket keeps the timer from the approval.
    if (pid <= 0 || drainingKillTimers_.contains(pid) || !reapingSources_.contains(pid)) return;
    WorkItem timer([weak = weak_from_this(), pid] {
        if (auto self = weak.lock()) self->drainKillTimerFired(pid);
    });
    drainingKillTimers_[pid] = timer;
    Queue::main().asyncAfter(drainTerminateDelaySeconds, timer);
}

void UIHelperSupervisor::drainKillTimerFired(pid_t pid) {
    drainingKillTimers_.erase(pid);
    // Reaping is tried right before each signal. An unreaped child keeps its identifier, so the
    // signal cannot reach an unrelated process that was given the same number. A child that
    // ignores everything gets SIGTERM at 2.0 s and SIGKILL at 2.5 s after arming.
    if (!reapingSources_.contains(pid) || reapIfExited(pid)) return;
    ::kill(pid, SIGTERM);
    Queue::main().asyncAfter(drainKillDelaySeconds, [weak = weak_from_this(), pid] {
        auto self = weak.lock();
        if (self && self->reapingSources_.contains(pid) && !self->reapIfExited(pid)) ::kill(pid, SIGKILL);
    });
}

bool UIHelperSupervisor::reapIfExited(pid_t pid) {
    if (pid <= 0) return true;
    if (!reapNow(pid)) return false;
    forgetProcess(pid);
    return true;
}

void UIHelperSupervisor::forgetProcess(pid_t pid) {
    if (auto it = reapingSources_.find(pid); it != reapingSources_.end()) {
        it->second->cancel();
        reapingSources_.erase(it);
    }
    if (auto it = drainingKillTimers_.find(pid); it != drainingKillTimers_.end()) {
        it->second.cancel();
        drainingKillTimers_.erase(it);
    }
}

void UIHelperSupervisor::handleUnexpectedExit(const std::vector<CoreToUIMessage>& pendingAtExit) {
    if (isTerminating_) return;
    std::optional<CoreToUIMessage> request;
    // Searched from the back, so the latest of several waiting window requests wins. Other lost
    // messages, such as toasts, do not bring the UI back.
    const auto newest =
        std::find_if(pendingAtExit.rbegin(), pendingAtExit.rend(), UIHelperLifecyclePolicy::isWindowRequest);
    if (newest != pendingAtExit.rend()) {
        // A request is replayed once. If the respawned child also dies with it still queued, this
        // flag ends the chain until `sendOpen` gets a new window request or a window becomes
        // visible.
        if (!hasReplayedCurrentOpen_) request = *newest;
    } else if (pendingReplayOpenMessage_ && pendingReplayOpenDeadline_ > now() && !hasReplayedCurrentOpen_) {
        request = pendingReplayOpenMessage_;
    }
    if (!request) return;

    hasReplayedCurrentOpen_ = true;
    pendingReplayOpenMessage_.reset();
    // Only crashes that lost a request reach this count; an idle UI that dies is neither counted
    // nor restarted.
    const auto delay = lifecycle_.recordUnexpectedCrash(now());
    if (!delay) {
        log("Error: " + kName + " exceeded crash-loop limit (" +
            std::to_string(lifecycle_.maxCrashesInWindow) + " crashes / " +
            std::to_string(int64_t(lifecycle_.crashWindowSeconds)) + "s); suppressing auto-respawn");
        return;
    }
    log("Warn: " + kName + " exited unexpectedly with pending UI command; respawning in " + fixed2(*delay) +
        "s");
    WorkItem item([weak = weak_from_this(), request = *request] {
        if (auto self = weak.lock()) self->respawn(request);
    });
    cancelScheduledRespawn();
    scheduledRespawnWorkItem_ = item;
    if (*delay <= 0.001)
        Queue::main().async(item);
    else
        Queue::main().asyncAfter(*delay, item);
}

void UIHelperSupervisor::respawn(const CoreToUIMessage& request) {
    // The state may have changed during the delay, so it is checked again: quitting may have
    // begun, or `prewarm` may have started a child.
    if (isTerminating_ || hasUsableChild()) return;
    scheduledRespawnWorkItem_ = {};
    if (!spawn(false)) return;
    lifecycle_.lastOutboundUICommandUptime = now();
    yieldActivationToHelper();
    deliverOrQueue(request);
}

void UIHelperSupervisor::cancelScheduledRespawn() {
    if (scheduledRespawnWorkItem_) scheduledRespawnWorkItem_.cancel();
    scheduledRespawnWorkItem_ = {};
}

void UIHelperSupervisor::terminate() {
    // Set first, because `sendOpen`, `prewarm`, `respawn` and `handleUnexpectedExit` all test it
    // before they would start a child.
    isTerminating_ = true;
    cancelScheduledRespawn();
    pendingMessages_.clear();
    pendingReplayOpenMessage_.reset();
    if (channel_ && channel_->isOpen()) channel_->send(CoreToUIMessage(CoreToUIMessage::Shutdown{}));
    closeChannel();
    isHelperReady_ = false;
    lifecycle_.isDrainingForShutdown = false;

    // The map covers detached children as well as the current one. The current child is added
    // separately only when no exit source could be created for it, so no identifier is listed
    // twice.
    std::vector<pid_t> remaining;
    for (const auto& [pid, source] : reapingSources_)
        remaining.push_back(pid);
    if (childPID_ > 0 && !reapingSources_.contains(childPID_)) remaining.push_back(childPID_);
    childPID_ = 0;
    for (auto& [pid, timer] : drainingKillTimers_)
        timer.cancel();
    drainingKillTimers_.clear();

    for (pid_t pid : remaining)
        ::kill(pid, SIGTERM);
    reapInPasses(remaining, kTermReapPasses, kTermReapPause);
    // Reaped identifiers have been removed from the list, so SIGKILL goes only to processes that
    // outlasted the first wait.
    if (!remaining.empty()) {
        for (pid_t pid : remaining)
            ::kill(pid, SIGKILL);
        reapInPasses(remaining, kKillReapPasses, kKillReapPause);
    }
    // The handlers run on the main queue, which this method has kept busy, so none of them ran
    // during the waits, and cancelling here stops them from acting on children already reaped.
    for (auto& [pid, source] : reapingSources_)
        source->cancel();
    reapingSources_.clear();
    exitNotifiedPIDs_.clear();
}

} // namespace tavrix
