#pragma once
// The core program's audio engine: the main pipeline, the per-device route pipelines and the
// passive meters, each built from process taps, a private aggregate device and an I/O
// procedure in which a DSPProcessor renders. The core controller creates one with `make`,
// keeps it for the life of the process and is its only caller.
//
// Threads: every operation and every field below belongs to the main thread. Pipeline objects
// are created and destroyed on the engine's serial queues; listener blocks run on the
// HAL-event queue and hop to the main thread; renders run on the I/O threads. What a queued
// job or an I/O procedure can reach (processors, the telemetry region, the wake source, the
// coordinator) is co-owned by the job or the handles, so it outlives the engine when it must;
// blocks, jobs and timers hold the engine itself weakly.
//
// The concerns build on this core in their own files (ProcessTapEngine+<Concern>.cpp).

#include "Platform/Dispatch/DataOrSource.hpp"
#include "Platform/Dispatch/Queue.hpp"
#include "Platform/Dispatch/TimerSource.hpp"
#include "Platform/Dispatch/WorkItem.hpp"
#include "Platform/Process/ProcessActivities.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Tavrix/DSP/LockedDSPStateBox.hpp"
#include "Tavrix/Devices/AudioListenerToken.hpp"
#include "Tavrix/Devices/OutputDeviceCache.hpp"
#include "Tavrix/Devices/SelfProcessObjectIDCache.hpp"
#include "Tavrix/Engine/ActivityAssertionController.hpp"
#include "Tavrix/Engine/AppSlotMix.hpp"
#include "Tavrix/Engine/LifecycleCoordinator.hpp"
#include "Tavrix/Engine/MainPhase.hpp"
#include "Tavrix/Engine/MainPipelineStart.hpp"
#include "Tavrix/Engine/PipelinePlan.hpp"
#include "Tavrix/Engine/ProcessTapEngineState.hpp"
#include "Tavrix/Engine/PulseVerification.hpp"
#include "Tavrix/Engine/RoutePipeline.hpp"
#include "Tavrix/Engine/RoutePipelineStart.hpp"
#include "Tavrix/Engine/SidecarMeters.hpp"
#include "Tavrix/Engine/SilentTapDetector.hpp"
#include "Tavrix/Engine/WakeStateMachine.hpp"
#include "TavrixShared/Model/AppMixerRule.hpp"
#include "TavrixShared/Model/AudioAppInfo.hpp"
#include "TavrixShared/Model/AudioDeviceInfo.hpp"
#include "TavrixShared/Model/EQPreset.hpp"
#include "TavrixShared/Model/EngineState.hpp"
#include "TavrixShared/Model/SurroundAudioPolicy.hpp"
#include "TavrixShared/Model/ToneTrim.hpp"
#include "TavrixShared/Policies/EngineDiagnosticsSnapshot.hpp"
#include "TavrixShared/Protocol/AudioPermissionProbeStatus.hpp"
#include "TavrixShared/Support/UUID.hpp"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tavrix {

class DSPProcessor;
class SharedTelemetryRegion;
struct HotUpdateResult;
struct HotUpdateStep;
struct RouteOperation;
enum class RouteWrites;
struct MainEqualizerSettings;
struct MixerPushInputs;
namespace test {
struct EngineTestAccess;
}

class ProcessTapEngine : public std::enable_shared_from_this<ProcessTapEngine>, private ProcessTapEngineState {
public:
    using ProcessTapEngineState::never;
    using ProcessTapEngineState::VerificationCompletion;
    using Logger = std::function<void(const std::string&)>;

    struct Dependencies {
        /// None when the core runs without shared memory.
        std::shared_ptr<SharedTelemetryRegion> sharedTelemetry;
        /// The core's one listener queue (halEventQueue()).
        dispatch::Queue halEventQueue;
        workspace::Workspace& workspace;
        process::ProcessActivities& activities;
        SelfProcessObjectIDCache& selfProcessObjectIDCache;
        /// The core's log when empty.
        Logger logger;
    };

    static constexpr double idleTimerInterval = 1.5;
    static constexpr double softStandbyIdleTimerInterval = 5.0;
    static constexpr double idleTimerLeeway = 0.25;
    static constexpr double lifecycleDrainTimeout = 1.0;

    static std::shared_ptr<ProcessTapEngine> make(Dependencies dependencies);
    /// Disarms the wake and cancels the wake source; pipelines are not torn down here, so
    /// destroying an engine with a live pipeline and no `shutdown` stops the process.
    ~ProcessTapEngine();
    ProcessTapEngine(const ProcessTapEngine&) = delete;
    ProcessTapEngine& operator=(const ProcessTapEngine&) = delete;

    // The controller's operations.

    /// The processing switch: stores the DSP inputs and hands them to the main processor, then
    /// starts (listeners, observers, a rebuild) or stops (everything torn down without waiting).
    void setEnabled(bool on, const MainEqualizerSettings& equalizer);
    /// The final stop: at most 0.5 s for a pulse probe, 0.5 s for the meters and 1.0 s for the
    /// lifecycle drain. Returns its own duration in milliseconds.
    double shutdown();
    /// Gain not finite as 1, clamped to 0...1.
    void setSoftwareMasterGain(const SoftwareMasterGain& master);
    void dismissSilentTapWarning();
    /// Back from the privacy settings: what the silent-tap detector measured before says nothing
    /// about the new permission, so its evidence goes and the next verification is awaited; a
    /// verdict other than a suspicion falls back to what launch-long audio says.
    void discardSilentTapEvidenceAfterPrivacySettings();
    void invalidateOutputDeviceCache();
    /// App key to the largest route slot peak since the last call; destructive.
    std::map<std::string, float> routePeaks();
    /// A changed policy rebuilds the main pipeline 0.1 s later while processing is wanted.
    void setSurroundPolicy(SurroundAudioPolicy policy) {
        if (inputs.surroundPolicy == policy) return;
        inputs.surroundPolicy = policy;
        if (desiredOn_) scheduleRebuild(0.1);
    }

    // The full rebuild.

    /// The full rebuild from scratch (ProcessTapEngine+OutputEvaluation.cpp): evaluates the
    /// default output and starts, parks or bypasses the main pipeline.
    void evaluateOutputDevice();

    // Sleep, wake and audio-service restart (ProcessTapEngine+Power.cpp, +ServiceRestart.cpp).
    // Every delayed step carries its sleep epoch and probe generation and does nothing once
    // either moved on.

    /// What one readiness check of the default output found.
    struct HALReadiness {
        bool ready = false;
        coreaudio::AudioObjectID deviceID = coreaudio::noObject;
        /// "ready" or the first condition that failed.
        std::string reason;
        double sampleRate = 0;
    };
    static constexpr int readinessProbeAttempts = 6;

    // The capture-permission probe and the pulse verification (PermissionProbe.cpp,
    // PulseVerification.cpp). Completions run on the main thread.

    using ProbeCompletion = std::function<void(AudioPermissionProbeStatus, std::optional<std::int32_t>)>;
    /// Answers at once when live audio already proved the permission, else creates and destroys
    /// a private global tap on the permission-probe queue. `resetSuspectedSilentTap` clears a
    /// standing suspicion's evidence and rebuilds first.
    void probeSystemAudioPermission(bool resetSuspectedSilentTap, ProbeCompletion completion);

    /// Called with the uptime by which the chime must have sounded.
    using PlayChime = std::function<void(double)>;
    static constexpr double pulseVerificationListenSeconds = 1.15;
    static constexpr double pulseVerificationTickInterval = 0.04;
    static constexpr double pulseVerificationTickLeeway = 0.01;
    /// Listens 1.15 s for non-zero captured audio while the chime plays: on the live main
    /// pipeline when it runs and is trusted, else on a temporary probe. Supersedes a running
    /// verification, which then never answers.
    void runPulseVerification(bool forceFreshProbe, PlayChime playChime, VerificationCompletion completion);

    /// The pipelines, latencies, meters, power state and focus for the diagnostics report;
    /// reads every counter and meter without resetting it (ProcessTapEngine+Diagnostics.cpp).
    EngineDiagnosticsSnapshot diagnosticsSummary() const;

    // Passive sidecar meters (SidecarMeters.cpp).

    struct SidecarSelection {
        std::vector<AudioAppInfo> apps;
        bool includeSystemMeter = false;
        std::vector<std::uint32_t> restExcludeOIDs;
    };
    static constexpr int maxSidecarAppMeters = 16;
    static constexpr double sidecarTeardownTimeout = 0.5;

    // Main pipeline.

    MainPhase mainPhase() const { return mainPhase_; }
    /// Parked, or being re-armed into the standby.
    bool mainIsAutoStartStandby() const {
        return mainPhase_ == MainPhase::autoStartStandby || mainPhase_ == MainPhase::rearmingAutoStart;
    }

    // Idle standby, sleep and wake.

    /// Entered and left only through `enterSoftSilentStandby` and `exitSoftSilentStandby` (and
    /// cleared wherever a pipeline is parked, released or reset).
    bool isInSoftSilentStandby() const { return isInSoftSilentStandby_; }

    /// The master switch: processing is wanted (set by `setEnabled`, cleared by `shutdown`).
    bool desiredOn() const { return desiredOn_; }

    // Callbacks and resolvers, set by the controller; each is called on the main thread.

    void setOnStateChange(std::function<void(const EngineState&)> callback) { onStateChange = std::move(callback); }
    void setOnOutputDeviceChanged(std::function<void(const AudioDeviceInfo&)> callback) {
        onOutputDeviceChanged = std::move(callback);
    }
    void setOnSampleRateChanged(std::function<void(double)> callback) { onSampleRateChanged = std::move(callback); }
    void setOnSilentTapStatusChanged(std::function<void(bool)> callback) {
        onSilentTapStatusChanged = std::move(callback);
    }
    void setOnLiveAudioVerified(std::function<void()> callback) { onLiveAudioVerified = std::move(callback); }
    void setOnHardTCCPermissionError(std::function<void(std::optional<std::int32_t>)> callback) {
        onHardTCCPermissionError = std::move(callback);
    }
    void setRoutePresetResolver(std::function<EQPreset(const AudioDeviceInfo&)> resolver) {
        resolveRoutePreset = std::move(resolver);
    }
    void setRouteSoftwareMasterResolver(std::function<std::pair<double, bool>(const AudioDeviceInfo&)> resolver) {
        resolveRouteSoftwareMaster = std::move(resolver);
    }
    void setRouteLoudnessAmountResolver(std::function<double(const AudioDeviceInfo&)> resolver) {
        resolveRouteLoudnessAmount = std::move(resolver);
    }

    /// What the engine holds, to read.
    const ProcessTapEngineState& state() const { return *this; }

private:
    // Pipelines and teardown.

    /// Sidecar meters, main token and state, every route, then the drain on the lifecycle
    /// queue, waited for at most 1.0 s when asked. False only after such a time-out.
    bool teardownAllPipelines(bool waitForDrain, bool verifyOwnership);
    /// A new main token, the main listeners removed, the state reset, the handles released.
    void teardownMainPipeline();

    /// The main pipeline's bookkeeping after it ended; `hadPipeline` records when it did.
    void resetMainState(bool hadPipeline);
    /// The six delayed steps cancelled, both probe generations advanced.
    void cancelPendingWorkItems();
    /// A new route token, its listeners removed, the record idle, its handles released.
    void teardownRoutePipeline(RoutePipeline& route, bool keepDeviceListeners);

    // Idle timer, soft standby, activity and state.

    /// Creates the idle timer (handler: the idle evaluation) or re-arms the existing one.
    void startIdleTimer(double interval);
    /// Re-arms only when the interval differs by more than 0.05 s; creates one when none exists.
    void rescheduleIdleTimer(double interval);
    void stopIdleTimer();
    void enterSoftSilentStandby();
    void exitSoftSilentStandby();
    /// Holds the activity while something starts, hot-updates or runs outside a standby.
    void updateActivityAssertion(bool instantWake);
    /// The state as it would be reported now.
    EngineState currentEngineState() const;
    /// Tells the controller the state as it would be reported now.
    void publishEngineState();

    // Listener registrations.

    void removeOutputDeviceListeners();
    void removeRunningListener();
    void removeDefaultOutputListener();
    void removeMainHealthListeners();
    void removeHardwareDevicesListener();
    void removeServiceRestartedListener();
    void removeAutoStartWakeListener();
    void removeSleepObservers();

    // Reconciliation (ProcessTapEngine+Reconcile.cpp).

    /// Moves the pipelines one step towards what the plan asks. `forceStart`: audio was seen
    /// starting, so a missing main pipeline starts without the activity analysis.
    void reconcilePipelines(bool forceStart);
    // Its steps, in the order it takes them.
    struct ReconcileGoal;
    /// Where the main pipeline's action leaves the reconciliation.
    enum class AfterMainAction { startMain, routesNow, tail };
    /// Audio playing during the dark wake deferred at `epoch` arms the wake, once per epoch.
    void armWakeOnDarkWakeAudio(std::uint64_t epoch);
    /// The output left call mode: a rebuild 0.25 s later.
    bool rebuildAfterCallEnd();
    /// Another process released the output's exclusive mode: a rebuild 0.2 s later.
    bool resumeAfterExclusiveModeEnd();
    /// The plan (split applications still playing stay split), unplanned routes dropped.
    ReconcileGoal makeReconcileGoal();
    /// A parked main aggregate that reads running wakes.
    void wakeParkedMainIfRunning(const ReconcileGoal& goal);
    /// Releases, follows, hot-updates, idles or starts the main pipeline.
    AfterMainAction chooseMainAction(const ReconcileGoal& goal, bool forceStart);
    /// No main pipeline and nothing in flight: started when audio plays.
    AfterMainAction startMainWhenAudible(const ReconcileGoal& goal, bool forceStart);
    /// Standby, meters, idle timer, activity and the published state.
    void finishReconciliation(const ReconcileGoal& goal);
    /// The engine's copies of the core state as the pipeline plan reads them.
    PipelinePlanInputs planInputs() const;
    /// Reconciles again `delay` seconds from now while no main pipeline exists or starts.
    void schedulePostTeardownGrace(double delay);

    // Listeners of the output, the routes and the pipelines (ProcessTapEngine+Listeners.cpp).
    // Blocks run on the HAL-event queue and only invalidate the device cache or hop to the
    // main thread with what they captured; each reaction first checks that the engine is live
    // and that the notification still concerns the current device, aggregate or route.

    void installHardwareDevicesListener();
    void installDefaultOutputListener();
    void installServiceRestartedListener();
    /// The output's running-somewhere registration of idle standby, under a fresh token.
    void installRunningSomewhereListener(coreaudio::AudioObjectID device);
    /// Replaces the registrations on the route's target device.
    void installRouteDeviceListeners(RoutePipeline& route, coreaudio::AudioObjectID device);
    /// Replaces the registrations on the route's aggregate and taps.
    void installRouteHealthListeners(RoutePipeline& route, coreaudio::AudioObjectID aggregateID,
                                     const std::vector<coreaudio::AudioObjectID>& tapIDs);
    /// Tears the route down and reconciles `delay` seconds from now, unless the route was
    /// rebuilt or the generation moved on; a later call replaces the pending one.
    void scheduleRouteRebuild(RoutePipeline& route, const std::string& reason, double delay);
    /// Yields the main pipeline to another process's exclusive mode or resumes after it.
    void evaluateOutputHogMode(coreaudio::AudioObjectID device);
    /// Replaces the registrations on the output device (and its sub-devices' hog mode).
    void installOutputDeviceListeners(coreaudio::AudioObjectID device);
    /// Replaces the registrations on the main aggregate and its taps.
    void installMainHealthListeners(coreaudio::AudioObjectID aggregateID,
                                    const std::vector<coreaudio::AudioObjectID>& tapIDs);

    // Steps the engine core hands to the power, hot-update and wake files.

    enum class HotUpdateOutcome { noChange, started, notApplied };

    void rebuildPipelines();
    void installSleepObservers();
    /// The output's running-somewhere listener fired with the device running at `eventUptime`.
    void handleAudioWake(const UUID& token, coreaudio::AudioObjectID device, double eventUptime);
    HotUpdateOutcome hotUpdateMainTapProcesses(const std::vector<AudioAppInfo>& splitApps,
                                               const std::vector<std::uint32_t>& routedExcludeOIDs,
                                               const std::vector<std::uint32_t>& directExcludeOIDs);
    /// The main thread's end of a main hot update started under `opToken` on `aggID`.
    void finishMainHotUpdate(const HotUpdateResult& result, std::uint64_t opToken,
                             coreaudio::AudioObjectID aggID, const std::vector<std::uint32_t>& routedSorted,
                             const std::vector<std::uint32_t>& directSorted);
    void scheduleHALReadinessProbe(const std::string& label, std::uint64_t epoch, int attempt);

    // The idle evaluation (ProcessTapEngine+Idle.cpp).

    /// One idle tick: soft standby, silent holders, sleeping routes and the main tap.
    void evaluateIdleState();
    /// The process objects the main tap does not capture: excluded or routed elsewhere.
    std::set<coreaudio::AudioObjectID> mainExcludedProcessObjectIDs(
        const std::optional<std::vector<AudioDeviceInfo>>& devices) const;
    bool hasAudibleProcess(const std::set<coreaudio::AudioObjectID>& objects) const;
    /// The keys of the objects' applications still audible under the mixer.
    std::set<std::string> audibleAppKeys(const std::set<coreaudio::AudioObjectID>& objects) const;
    std::string holderNames(const std::set<coreaudio::AudioObjectID>& objects) const;
    /// The main tap still changes how the holders sound (asked with the equalizer bypassed).
    bool silentHoldersNeedMixerProcessing(const std::set<coreaudio::AudioObjectID>& holders) const;
    /// One quiet step of the main pipeline's raised buffer; the next build uses it.
    void stepDownAdaptiveBufferIfStable(double now);
    void stepDownRouteAdaptiveBufferIfStable(RoutePipeline& route, double now);

    // The automatic-start standby (ProcessTapEngine+AutoStart.cpp).

    /// Parks the silent main pipeline: a new main token, then its aggregate re-armed on the
    /// lifecycle queue. Not while a re-arm or a hot update is in flight.
    void armTapAutoStartStandby(coreaudio::AudioObjectID outputID, const std::string& deviceName);
    void handleAutoStartWake(const std::string& outputName);
    /// The re-arm found the pipeline playing within the last second: it stays live.
    void completeAutoStartRearmNotNeeded(std::uint64_t token, coreaudio::AudioObjectID aggregate);
    /// A failed restart falls back to the standard standby on `outputID`.
    void completeAutoStartRearm(std::uint64_t token, coreaudio::AudioObjectID aggregate, std::int32_t status,
                                coreaudio::AudioObjectID outputID, const std::string& deviceName,
                                bool reportedRunning);
    /// Parks a main pipeline whose I/O never ran; wakes at once when its aggregate already runs.
    void settleIntoTapAutoStartStandby(const std::string& deviceName);
    void installAutoStartWakeListener(coreaudio::AudioObjectID aggregateID, const std::string& outputName);

    // The full rebuild's steps (ProcessTapEngine+OutputEvaluation.cpp), in the order it takes them.

    struct EvaluatedOutput;
    /// The delayed rebuild, wake probe, dark-wake fallback, grace and self-exclusion cancelled.
    void clearPendingRebuildWork();
    /// The main tap asleep, the output's listeners removed, the system-wide listeners installed.
    void rearmOutputEvaluationListeners();
    void resetOutputBypasses();
    /// The default output with its name and UID; none (the failure reported) when it is gone.
    std::optional<EvaluatedOutput> readDefaultOutput();
    /// The output is one of our own aggregates: a passive standby, the system's output untouched.
    void holdStandbyOnOwnAggregate(const EvaluatedOutput& out);
    /// Another output drops the adaptive buffer's override.
    void followAdaptiveBufferToOutput(const std::string& uid);
    /// The output's target, transport, rate, headphones and channels recorded; false (the
    /// failure reported) when no rate reads.
    bool recordOutputDevice(EvaluatedOutput& out);
    /// Each bypass stands the main pipeline by on the output and answers whether it applied.
    bool bypassExclusiveOwner(const EvaluatedOutput& out);
    bool bypassCallMode(const EvaluatedOutput& out);
    bool bypassSurround(const EvaluatedOutput& out);
    /// No main pipeline, the planned routes reconciled, then the standby finished in `state`.
    void bypassMainKeepingRoutes(const EngineState& state);
    /// Normal operation: plans, then starts or idles the main pipeline and reconciles the rest.
    void planPipelinesOnOutput(const EvaluatedOutput& out);
    void startMainUnlessIdle(const EvaluatedOutput& out, const PipelinePlan& plan);
    /// The plan from a clean slate of split applications.
    PipelinePlan rebuildPlan();
    bool anyRouteLiveOrStarting() const;
    void finishOutputStandby(const EngineState& state);

    // The main pipeline from output evaluation to sound.

    /// The debounced rebuild: one evaluation `delay` seconds after the last call, while the
    /// generation holds.
    void scheduleRebuild(double delay);
    /// Resets the record of the main pipeline and queues its build on the lifecycle queue.
    void startMainPipeline(const std::vector<AudioAppInfo>& splitApps,
                           const std::vector<std::uint32_t>& routedExcludeOIDs,
                           const std::vector<std::uint32_t>& directExcludeOIDs);
    void handleMainStartOutcome(MainStartOutcome outcome, std::uint64_t opToken);
    /// Defers, fails fast or retries with a growing delay, then reports an error.
    void handleMainStartFailure(const std::string& message, std::optional<std::int32_t> status,
                                bool isTapFailure);
    /// The display woke: a start deferred while only the display slept is retried.
    void resumeAfterDisplayWake();
    void refreshMainMixerState(bool snapGains, std::uint64_t mixerEpoch, bool rereadStateBox);
    void refreshRecentlyPeakingApps(double now);
    /// Main token advanced, bookkeeping reset, handles released on the lifecycle queue.
    void sleepMainTap();
    /// The engine's copies of the mixer inputs as the per-application rules read them.
    AppMixerRuleInputs mixerRuleInputs() const;

    // Sleep, wake and audio-service restart (ProcessTapEngine+Power.cpp, +ServiceRestart.cpp).

    /// The delay before probe `attempt` (0-based).
    static double readinessProbeDelay(int attempt);
    void handleWakeProbeResult(const std::string& label, std::uint64_t epoch, std::uint64_t probeGeneration,
                               int attempt, const HALReadiness& readiness);
    /// The main-thread recovery after the audio service restarted: everything released without
    /// trusting the old handles, then probed until the output and the own process are back.
    void handleServiceRestarted();
    void handleServiceRestartProbeResult(std::uint64_t restartGeneration, const HALReadiness& readiness,
                                         bool ownProcessObjectKnown, int attempt);
    /// Reads only; any thread but an I/O thread (the probes run it on the lifecycle queue).
    static HALReadiness checkHALReadiness();
    void scheduleServiceRestartProbe(std::uint64_t restartGeneration, int attempt);
    /// Arms the dark-wake fallback's first stage for `epoch` (ProcessTapEngine+Power.cpp).
    void scheduleDarkWakeFallback(std::uint64_t epoch);

    // Route pipelines (ProcessTapEngine+Routes.cpp; their hot updates in +HotUpdate.cpp).

    /// The pre-pass before the main pipeline is handled: unplanned routes removed, routes that
    /// lost an application torn down, and processes that left a route shrunk out of its taps
    /// before the main pipeline may capture them.
    void dropUnplannedRoutePipelines(const std::map<std::string, PipelineRoute>& routes);
    /// After the main pipeline: creates, starts, restarts, hot-updates or leaves each route.
    void reconcileRoutePipelines(const std::map<std::string, PipelineRoute>& routes);
    /// Applied only while the record is still `instanceID` with the token of the start.
    void handleRouteStartOutcome(RouteStartOutcome outcome, const std::string& targetUID,
                                 const UUID& instanceID, std::uint64_t opToken);
    /// The route's equalizer from the resolvers, into its box and processor.
    void refreshRouteDSPState(RoutePipeline& route);
    /// The route's slots from the per-application rules; nothing for a route without taps.
    void refreshRouteMixerState(RoutePipeline& route, bool snapGains);
    /// Rewrites a running route's taps to the applications' current processes.
    void hotUpdateRouteTapProcesses(RoutePipeline& route, const std::vector<AudioAppInfo>& apps);
    /// Resets the record, stores its DSP and mixer state and queues its build.
    void startRoutePipeline(RoutePipeline& route, const AudioDeviceInfo& device, const std::vector<AudioAppInfo>& apps);
    /// Up to four retries after 0.45, 0.9, 1.5 and 2.5 s, each a full reconciliation.
    void scheduleRouteRetry(RoutePipeline& route, const AudioDeviceInfo& device, const std::string& reason);
    /// Removes processes that left a running route's applications; never adds any.
    void shrinkRouteTapProcesses(RoutePipeline& route, const std::vector<AudioAppInfo>& apps);
    /// The routes alone, from a fresh plan, while the engine is live on an output.
    void reconcileRoutePipelinesOnly();
    /// Every route's equalizer, and every route's slots, from a copy of the records.
    void refreshEveryRouteDSPState();
    void refreshEveryRouteMixerState();
    /// Queues the route's tap writes; their completion comes back to `finishRouteWrites`.
    void startRouteWrites(RoutePipeline& route, RouteWrites kind, std::vector<HotUpdateStep> steps);
    void finishRouteWrites(const RouteOperation& operation, RouteWrites kind, const HotUpdateResult& result);

    // The capture-permission probe and the pulse verification (PermissionProbe.cpp,
    // PulseVerification.cpp).

    /// Ends a running verification. Without waiting (processing switched off, the audio service
    /// restarted) it answers `failed`, so the caller never stays at "checking"; with waiting
    /// (shutdown) it answers nothing and waits at most 0.5 s for the probe's teardown.
    void cancelPulseVerification(bool waitForTeardown);
    void handleTemporaryPulseMonitorStarted(std::uint64_t generation, std::shared_ptr<ActiveTemporaryPulseMonitor> monitor,
                                            PlayChime playChime, bool permissionSuspected);
    void pulseVerificationLiveTick(std::uint64_t generation, std::uint64_t baselineNonZero,
                                   std::uint64_t baselineExactZero, std::uint64_t baselineRouteNonZero, double deadline);
    void pulseVerificationProbeTick(std::uint64_t generation, const std::shared_ptr<ActiveTemporaryPulseMonitor>& monitor,
                                    std::uint64_t baselineNonZero, bool permissionSuspected, double deadline);

    // Passive sidecar meters (SidecarMeters.cpp).

    /// After the main pipeline was dealt with: builds, rebuilds or tears down the sidecar.
    void reconcileSidecarMeters(const std::vector<AudioAppInfo>& splitApps,
                                const std::vector<std::uint32_t>& routedExcludeOIDs,
                                const std::vector<std::uint32_t>& directExcludeOIDs);
    /// At most 16 applications outside the split slots and exclusions, best first, then by key.
    SidecarSelection selectSidecarApps(const std::set<std::string>& splitKeys,
                                       const std::set<std::uint32_t>& splitOIDs,
                                       const std::vector<std::uint32_t>& routedExcludeOIDs,
                                       const std::vector<std::uint32_t>& directExcludeOIDs,
                                       const std::set<std::string>& currentKeys,
                                       const std::optional<std::string>& frontmost) const;
    /// A new token and the fields cleared at once; the objects go on the sidecar queue, waited
    /// for at most 0.5 s when asked. Nothing is queued when nothing was live.
    void teardownSidecarMeters(bool waitForCompletion, bool verifyOwnership);
    /// The applications whose sidecar slots peaked since the last harvest, stamped `now`.
    void harvestSidecarPeaks(SidecarMeterState& state, double now);
    /// Wanted: processing on, awake or probing a wake, mixer, live meters and popover on.
    bool isSidecarWanted() const;
    void startSidecarMeters(const SidecarSelection& selection, SidecarSignature signature);
    void finishSidecarStart(SidecarStartOutcome outcome, std::uint64_t opToken);
    void setSidecarShuttingDown(bool shuttingDown);

    // Owned objects and queues.

    const std::shared_ptr<SharedTelemetryRegion> sharedTelemetry;
    const std::shared_ptr<OutputDeviceCache> outputDeviceCache;
    const dispatch::Queue lifecycleQueue;
    const std::shared_ptr<LifecycleCoordinator> lifecycle;
    const dispatch::Queue sidecarQueue;
    const dispatch::Queue halEvents;
    /// Shared with sidecar jobs, which may outlive the engine.
    const std::shared_ptr<SidecarMeterCoordinator> sidecarCoordinator =
        std::make_shared<SidecarMeterCoordinator>();
    const dispatch::Queue permissionProbeQueue;
    /// Shared with queued probe builds, which may outlive the engine.
    const std::shared_ptr<PulseVerificationCancellation> pulseCancellation =
        std::make_shared<PulseVerificationCancellation>();

    // The core's services.
    workspace::Workspace& workspace;
    process::ProcessActivities& activities;
    SelfProcessObjectIDCache& selfProcessObjectIDCache;

    explicit ProcessTapEngine(Dependencies dependencies);
    bool mainIsStarting() const { return mainPhase_ == MainPhase::starting; }
    bool mainIsRearmingAutoStart() const { return mainPhase_ == MainPhase::rearmingAutoStart; }
    void log(const std::string& line) const;
    /// The engine is live: processing wanted and awake or probing a wake.
    bool isLive() const { return desiredOn_ && wakeStateMachine.state.isWakeProbingOrAwake(); }
    /// Arms (or disarms) the main and every route processor to signal the first audible cycle.
    void setSoftStandbyWakeArmed(bool armed);
    void installSoftStandbyWakeSource();
    /// Reports a withdrawn suspicion once.
    void withdrawReportedSuspicion();
    /// Every observer and listener registration of the engine core, in teardown order.
    void removeListenersAndObservers();
    void clearBypassAndSilenceFlags();
    /// The equalizer inputs held (the quick offset normalized) and published in the box.
    AuthoritativeMainDSPState holdEqualizer(const MainEqualizerSettings& settings);
    void applyMainEqualizer(const AuthoritativeMainDSPState& state);

    // The workspace's sleep and wake notifications and the dark-wake fallback's stages
    // (ProcessTapEngine+Power.cpp).
    void beginArmedWake();
    void handleWillSleep();
    void handleDidWake();
    void handleScreensDidSleep();
    void handleScreensDidWake();
    void runDarkWakeFallback(std::uint64_t epoch, std::size_t stage);
    void scheduleDarkWakeFallbackStage(std::uint64_t epoch, std::size_t stage);
    /// What one evaluation of the detector changed, told to the log, the controller and the state.
    void reportSilentTap(const SilentTapDetector& before, const TapSignalCounters& counters,
                         const std::set<coreaudio::AudioObjectID>& holders);
    void stopPulseTimer();
    void finishPulseVerification(const PulseVerificationResult& result);
    void recordPulseVerificationSuccess(std::uint64_t mainNonZero, std::uint64_t routeNonZero);

    // Reactions of the output's listeners and the pipelines' health (ProcessTapEngine+Listeners.cpp).
    void handleOutputSampleRateChanged(coreaudio::AudioObjectID device);
    void handleOutputDeviceAliveChanged(coreaudio::AudioObjectID device);
    void handleOutputDataSourceChanged(coreaudio::AudioObjectID device);
    void handleOutputStreamConfigurationChanged(coreaudio::AudioObjectID device);
    void handlePreferredStereoChannelsChanged(coreaudio::AudioObjectID device);
    void handleActiveSubDevicesChanged(coreaudio::AudioObjectID device);
    void handleDefaultOutputChanged();
    void handleMainOverload();
    void handleRouteOverload(RoutePipeline& route);
    void handleAggregateSampleRateChanged(coreaudio::AudioObjectID aggregate);
    void handleRouteDeviceAliveChanged(RoutePipeline& route, coreaudio::AudioObjectID device,
                                       const std::string& label);
    void handleRouteSampleRateChanged(RoutePipeline& route, coreaudio::AudioObjectID device,
                                      const std::string& label);
    void handleRouteHogModeChanged(RoutePipeline& route, coreaudio::AudioObjectID device,
                                   const std::string& label);
    void handleRouteActiveSubDevicesChanged(RoutePipeline& route, coreaudio::AudioObjectID device,
                                            const std::string& label);
    /// The route under `uid` while it is still the incarnation `instanceID` and the engine is live.
    RoutePipeline* liveRoute(const std::string& uid, const UUID& instanceID);
    /// Routes whose target the plan no longer names leave the engine, torn down
    /// (ProcessTapEngine+Routes.cpp).
    void removeUnplannedRoutes(const std::map<std::string, PipelineRoute>& routes);

    Logger logger_;
    MainPhase mainPhase_ = MainPhase::settled;
    bool desiredOn_ = false;
    bool isInSoftSilentStandby_ = false;

    // The controller's two roads in (MainStatePush.cpp): they store its inputs, then hand them
    // to the processors.
    friend void pushMixerInputs(ProcessTapEngine& engine, const MixerPushInputs& inputs);
    friend void pushDSPInputs(ProcessTapEngine& engine, const MainEqualizerSettings& inputs);
    friend struct test::EngineTestAccess;
};

/// A processor that keeps `sharedTelemetry` alive for as long as anything holds the processor.
std::shared_ptr<DSPProcessor> makePipelineProcessor(std::shared_ptr<SharedTelemetryRegion> sharedTelemetry);

} // namespace tavrix
