#pragma once
// The core's single point of contact with the UI program. It finds and verifies the program,
// starts it with `UIHelperLaunch`, feeds it `CoreToUIMessage`s over the core's socket end,
// receives its `UIToCoreMessage`s, checks the running child's code once it says `ready`,
// answers its idle-exit requests, reaps it, respawns it after a crash that lost a window
// request (backing off, and stopping in a crash loop), and ends it on quit.
//
// Nothing reaches a child before its `ready` has passed the live check, and nothing it sends
// before then is acted on: messages wait in order, and the state owed to it goes out as one
// fresh snapshot first.
//
// Main thread only: every operation is called there and every callback, timer, process source
// and channel handler runs there. The one exception is the static signature check, made once
// ahead of need on its own serial queue; its verdict is cached by executable path under a lock.
// Every queued block holds the supervisor weakly and does nothing once it is gone.

#include "Platform/Dispatch/ProcessExitSource.hpp"
#include "Platform/Dispatch/Queue.hpp"
#include "Platform/Dispatch/WorkItem.hpp"
#include "Tavrix/Shell/UIHelperLifecyclePolicy.hpp"
#include "Tavrix/Shell/UIHelperVerification.hpp"
#include "TavrixShared/Protocol/CoreToUIMessage.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"
#include "TavrixShared/Protocol/SnapshotBudget.hpp"
#include "TavrixShared/Protocol/SocketpairIPCChannel.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"

#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tavrix {

class UIHelperSupervisor : public std::enable_shared_from_this<UIHelperSupervisor> {
    struct Passkey {};

public:
    /// A window request sent this recently is replayed after a crash even when it was delivered.
    static constexpr double replayWindowSeconds = 2.0;
    /// A child that closed its socket or was allowed to exit and stays: SIGTERM, then SIGKILL.
    static constexpr double drainTerminateDelaySeconds = 2.0;
    static constexpr double drainKillDelaySeconds = 0.5;

    struct Environment {
        /// Every line the supervisor writes; `logMsg` when unset.
        UIHelperVerification::LogSink log;
        /// The core's own signature, whose team the UI must share; `security::checkSelf` when
        /// unset. Read once, on the verification queue.
        std::function<Result<security::SigningInformation, security::CodeSignatureError>()> ownSignature;
    };

    /// `telemetry` (may be null) must outlive the supervisor; `bundlePath` is the core's bundle.
    /// Starts the static verification at once.
    static std::shared_ptr<UIHelperSupervisor>
    create(SharedTelemetryRegion* telemetry, std::filesystem::path bundlePath, Environment environment = {});
    UIHelperSupervisor(Passkey, SharedTelemetryRegion* telemetry, std::filesystem::path bundlePath,
                       Environment environment);
    /// Cancels its sources and timers and closes the channel; ends no process (that is `terminate`).
    ~UIHelperSupervisor();
    UIHelperSupervisor(const UIHelperSupervisor&) = delete;
    UIHelperSupervisor& operator=(const UIHelperSupervisor&) = delete;

    /// Delivers to a running child only, once it is ready; never starts one.
    void send(CoreToUIMessage message);
    /// Delivers a message that must be seen, starting the UI program (or replacing a draining
    /// one) when needed.
    void sendOpen(CoreToUIMessage message);
    /// After every change of the core's state: at most one snapshot per main-queue turn.
    void scheduleSnapshotSend();
    /// Starts the UI program ahead of need with "--prewarm" unless a usable child exists.
    void prewarm();
    /// On quit: sends `shutdown`, ends every child (SIGTERM, then SIGKILL) and reaps it,
    /// blocking for about 150 ms at most. Nothing starts again afterwards.
    void terminate();

    /// The channel's frame handler for the child `fromPID`; a frame of any other process is ignored.
    void handleFrame(std::string_view payload, pid_t fromPID);

    /// At every spawn, before the child can be sent anything.
    std::function<void()> onBeforeInitialSpawnSnapshot;
    std::function<CoreStateSnapshot()> snapshotProvider;
    /// Every message the supervisor does not answer itself, in arrival order.
    std::function<void(const UIToCoreMessage&)> onUIToCoreMessage;
    /// Once for each child that ends while it is the current child.
    std::function<void()> onHelperExited;
    /// This platform has no activation hand-over: called where the UI program would be given
    /// the front, with the child's identifier, or 0 while no usable child exists.
    std::function<void(pid_t)> onYieldActivationToHelper;

    /// 0 when there is no current child.
    pid_t childPID() const { return childPID_; }
    bool isHelperReady() const { return isHelperReady_; }
    const UIHelperLifecyclePolicy& lifecycle() const { return lifecycle_; }

private:
    struct CachedStaticVerification {
        std::filesystem::path executablePath; ///< empty when no executable was found
        UIHelperVerification::StaticVerdict verdict;
    };
    /// Shared with the verification queue, which may still run after the supervisor is gone.
    struct StaticSignatureCache;

    void startStaticVerification();
    /// The digests of a valid verdict for this path (cached, else checked now), none when refused.
    std::optional<std::set<std::string>> staticVerdictFor(const std::filesystem::path& executable);
    std::optional<std::string> expectedTeam();
    bool spawn(bool prewarm);

    bool hasUsableChild() const;
    void deliverOrQueue(const CoreToUIMessage& message);
    void sendSnapshotNow();
    void sendCoalescedSnapshot();
    void yieldActivationToHelper();
    void handleReady();
    void handleChannelClosed(pid_t pid);
    void handleProcessExit(pid_t pid);
    /// Forgets the current child and its channel; the messages that waited for it.
    std::vector<CoreToUIMessage> detachCurrentChild();
    void closeChannel();
    void notifyExitOnce(pid_t pid);
    void armDrainKillTimer(pid_t pid);
    void drainKillTimerFired(pid_t pid);
    bool reapIfExited(pid_t pid);
    void forgetProcess(pid_t pid);
    void handleUnexpectedExit(const std::vector<CoreToUIMessage>& pendingAtExit);
    void respawn(const CoreToUIMessage& request);
    void cancelScheduledRespawn();
    void log(std::string_view line) const;

    SharedTelemetryRegion* const telemetry_;
    const std::filesystem::path bundlePath_;
    const Environment environment_;
    dispatch::Queue staticSigQueue_;
    std::shared_ptr<StaticSignatureCache> staticSigCache_;

    std::shared_ptr<SocketpairIPCChannel> channel_;
    pid_t childPID_ = 0;
    bool isHelperReady_ = false;
    bool snapshotDirtySinceLastSend_ = false;
    std::vector<CoreToUIMessage> pendingMessages_;
    bool snapshotCoalesceScheduled_ = false;
    UIHelperLifecyclePolicy lifecycle_;
    std::set<std::string> expectedHelperCDHashes_;
    bool isTerminating_ = false;
    std::map<pid_t, std::shared_ptr<dispatch::ProcessExitSource>> reapingSources_;
    std::map<pid_t, dispatch::WorkItem> drainingKillTimers_;
    std::set<pid_t> exitNotifiedPIDs_;
    std::optional<CoreToUIMessage> pendingReplayOpenMessage_;
    double pendingReplayOpenDeadline_ = -std::numeric_limits<double>::infinity();
    bool hasReplayedCurrentOpen_ = false;
    dispatch::WorkItem scheduledRespawnWorkItem_;
    UnsendableSnapshotNotice unsendableSnapshotNotice_;
};

} // namespace tavrix
