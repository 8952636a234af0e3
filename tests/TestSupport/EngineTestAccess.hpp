#pragma once
// The one way a test writes engine state that no cheap sequence of real operations reaches, or
// runs one of the engine's steps alone. Each entry says which states need it:
// - setDesiredOn: a live (or switched-off) engine without the evaluation and start that
//   `setEnabled` runs, for tests that place pipelines by hand on the machine or fake ones.
// - setMainPhase: a starting or parked main pipeline over a hand-made or fake aggregate, and a
//   re-arm in flight whose completion comes from an earlier operation.
// - setSoftSilentStandby: the soft standby's flag alone, without the wake arming, activity and
//   idle-timer changes that entering it makes, for tests of what reads or leaves it.
// - setPowerState: the wake state alone, without the teardown, cancelled steps and ended
//   activity that a real sleep or wake makes, for tests of what each step does while the engine
//   is not live (a real sleep would undo what they watch).
// - silentTapDetector: the detector's verdict, flags and windows written directly, beside a
//   pipeline record over fake objects or counters that no tick measures, on an engine that knows
//   no applications, and in combinations no tick holds at once (a verdict beside open
//   first-window counters, route baselines without a route).
// - setSilentTapReported: a suspicion standing as reported without the ticks that raised it, on
//   such engines.
// - heldState: the rest of what the engine holds, for a state the simulated machine cannot
//   make (a pipeline record over fake objects, a counter at its limit, a plan outcome or a
//   diagnostics status on its own, a delayed step cancelled behind the engine's back); for the
//   pipelines: a main record or route placed over hand-built or fake aggregates, a status the
//   reporting tables read on its own, a flag held across a clock run that the real step would
//   clear, and an order of events the machine cannot make (the output moved on before its
//   notification arrived, a parked aggregate's wake listener lost); and the controller's inputs
//   only where the real push (PushedEngineInputs.hpp) would run a reconciliation the test leaves
//   out: the popover closed on an engine marked on without its start.
// - the engine's own objects and queues: the device cache's fetches counted and invalidated,
//   handles placed in or read from the lifecycle coordinator, its tokens asked, work queued or
//   drained on the lifecycle, sidecar and permission-probe queues, listeners registered on the
//   HAL-event queue, and the queues' labels and priorities checked.
//
// And the engine's own steps, run alone, for tests of one step's rule that no sequence of the
// machine's events isolates:
// - the main pipeline's teardown and every pipeline's, on records placed by hand (switching off,
//   a rebuild and the final stop run them only among steps that change more), and to clear such
//   records before the world ends;
// - the state reported as it stands, asked after each hand-placed state, and a report with
//   nothing new;
// - the idle timer's start, reschedule margin and stop, and the soft standby's entry and exit,
//   on an engine without the pipelines whose silence would decide them;
// - the activity's reasons, asked after each hand-placed state;
// - an idle tick with the clock held still (the render moved on, the queued work must wait),
//   and one after the idle timer stopped, over a plan outcome placed by hand;
// - the holders' names, audibility and need of the mixer, asked for chosen process objects;
// - the buffers' quiet steps at chosen times;
// - the automatic-start standby armed while audio still plays, its wake raised behind a re-arm
//   in flight, and completions of an earlier re-arm;
// - an audio wake with a chosen event time or an earlier arming's token;
// - one listener taken away, so that another path alone must notice a change, and the route
//   listeners and rebuilds on route records placed by hand;
// - the exclusive-mode reaction before the queued work behind it runs;
// - a reconciliation forced by a wake (without the label an audio wake leaves, the output's
//   running-somewhere listener armed by hand), or asked while asleep or switched off;
// - the plan of the engine's inputs, for the route steps that take one;
// - a rebuild asked while the engine is not live;
// - the main start's outcomes and failures as chosen, stale ones too, and the mixer refresh
//   with a chosen epoch;
// - the main pipeline parked on its own while its players still play (the machine parks it only
//   after their silence or behind an exclusive owner), before pipelines are placed by hand, a
//   start is forced, a reconciliation decides anew or a chosen failure meets no pipeline;
// - probe results of an earlier wake or restart, and a restart's reaction that arrives after
//   processing went off;
// - the route step with a plan of the test's own, or with the engine's plan while the main
//   pipeline's hot update still holds the engine's own back (to see a route start in flight), a
//   stale route outcome, a route torn down on its own, a route's hot update on its own (a push
//   would refresh the route's mixer too, and its pre-pass shrink a replaced process first), and
//   a route's mixer refresh on an engine that is not switched on;
// - the sidecar's selection for chosen inputs, and its reconciliation, teardown and harvest
//   on an engine marked on without its start, and the peak refresh over a sidecar record placed
//   by hand;
// - for the benchmarks, a reconciliation, an idle tick and the two route steps timed alone.

#include "Tavrix/Engine/ProcessTapEngine.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tavrix::test {

struct EngineTestAccess {
    static void setDesiredOn(ProcessTapEngine& e, bool on) { e.desiredOn_ = on; }
    static void setMainPhase(ProcessTapEngine& e, MainPhase phase) { e.mainPhase_ = phase; }
    static void setSoftSilentStandby(ProcessTapEngine& e, bool on) { e.isInSoftSilentStandby_ = on; }
    static void setPowerState(ProcessTapEngine& e, PowerState state) {
        e.wakeStateMachine.state = std::move(state);
    }
    static SilentTapDetector& silentTapDetector(ProcessTapEngine& e) { return e.silentTapDetector; }
    static void setSilentTapReported(ProcessTapEngine& e, bool suspected) {
        e.lastReportedSilentTapSuspected = suspected;
    }
    static ProcessTapEngineState& held(ProcessTapEngine& e) { return e; }

    static OutputDeviceCache& outputDeviceCache(const ProcessTapEngine& e) { return *e.outputDeviceCache; }
    static LifecycleCoordinator& lifecycle(const ProcessTapEngine& e) { return *e.lifecycle; }
    static const dispatch::Queue& lifecycleQueue(const ProcessTapEngine& e) { return e.lifecycleQueue; }
    static const dispatch::Queue& sidecarQueue(const ProcessTapEngine& e) { return e.sidecarQueue; }
    static const dispatch::Queue& halEvents(const ProcessTapEngine& e) { return e.halEvents; }
    static const dispatch::Queue& permissionProbeQueue(const ProcessTapEngine& e) {
        return e.permissionProbeQueue;
    }

    static void teardownMainPipeline(ProcessTapEngine& e) { e.teardownMainPipeline(); }
    /// Without waiting for the drain or checking ownership.
    static bool teardownAllPipelines(ProcessTapEngine& e) { return e.teardownAllPipelines(false, false); }
    static void publishEngineState(ProcessTapEngine& e) { e.publishEngineState(); }

    static void startIdleTimer(ProcessTapEngine& e, double interval) { e.startIdleTimer(interval); }
    static void rescheduleIdleTimer(ProcessTapEngine& e, double interval) { e.rescheduleIdleTimer(interval); }
    static void stopIdleTimer(ProcessTapEngine& e) { e.stopIdleTimer(); }
    static void enterSoftSilentStandby(ProcessTapEngine& e) { e.enterSoftSilentStandby(); }
    static void exitSoftSilentStandby(ProcessTapEngine& e) { e.exitSoftSilentStandby(); }
    static void updateActivityAssertion(ProcessTapEngine& e, bool instantWake) {
        e.updateActivityAssertion(instantWake);
    }
    static void evaluateIdleState(ProcessTapEngine& e) { e.evaluateIdleState(); }

    using Objects = std::set<coreaudio::AudioObjectID>;
    static std::string holderNames(const ProcessTapEngine& e, const Objects& objects) {
        return e.holderNames(objects);
    }
    static std::set<std::string> audibleAppKeys(const ProcessTapEngine& e, const Objects& objects) {
        return e.audibleAppKeys(objects);
    }
    static bool hasAudibleProcess(const ProcessTapEngine& e, const Objects& objects) {
        return e.hasAudibleProcess(objects);
    }
    static bool silentHoldersNeedMixerProcessing(const ProcessTapEngine& e, const Objects& holders) {
        return e.silentHoldersNeedMixerProcessing(holders);
    }
    static Objects mainExcludedProcessObjectIDs(const ProcessTapEngine& e) {
        return e.mainExcludedProcessObjectIDs(std::nullopt);
    }
    static void stepDownAdaptiveBufferIfStable(ProcessTapEngine& e, double now) {
        e.stepDownAdaptiveBufferIfStable(now);
    }
    static void stepDownRouteAdaptiveBufferIfStable(ProcessTapEngine& e, RoutePipeline& route, double now) {
        e.stepDownRouteAdaptiveBufferIfStable(route, now);
    }

    static void armTapAutoStartStandby(ProcessTapEngine& e, const std::string& deviceName) {
        e.armTapAutoStartStandby(e.mainPipeline.targetDeviceID, deviceName);
    }
    static void handleAutoStartWake(ProcessTapEngine& e, const std::string& outputName) {
        e.handleAutoStartWake(outputName);
    }
    static void completeAutoStartRearmNotNeeded(ProcessTapEngine& e, std::uint64_t token,
                                                coreaudio::AudioObjectID aggregate) {
        e.completeAutoStartRearmNotNeeded(token, aggregate);
    }
    static void completeAutoStartRearm(ProcessTapEngine& e, std::uint64_t token,
                                       coreaudio::AudioObjectID aggregate, std::int32_t status,
                                       const std::string& deviceName, bool reportedRunning) {
        e.completeAutoStartRearm(token, aggregate, status, e.mainPipeline.targetDeviceID, deviceName,
                                 reportedRunning);
    }

    static void removeOutputDeviceListeners(ProcessTapEngine& e) { e.removeOutputDeviceListeners(); }
    static void installRunningSomewhereListener(ProcessTapEngine& e) {
        e.installRunningSomewhereListener(e.mainPipeline.targetDeviceID);
    }
    static void installRouteDeviceListeners(ProcessTapEngine& e, RoutePipeline& route) {
        e.installRouteDeviceListeners(route, route.targetDeviceID);
    }
    static void installRouteHealthListeners(ProcessTapEngine& e, RoutePipeline& route,
                                            const LivePipelineHandles& handles) {
        e.installRouteHealthListeners(route, handles.aggID, handles.tapIDs);
    }
    static void scheduleRouteRebuild(ProcessTapEngine& e, RoutePipeline& route, const std::string& reason,
                                     double delay) {
        e.scheduleRouteRebuild(route, reason, delay);
    }
    static void evaluateOutputHogMode(ProcessTapEngine& e) {
        e.evaluateOutputHogMode(e.mainPipeline.targetDeviceID);
    }

    static void reconcilePipelines(ProcessTapEngine& e, bool forceStart) { e.reconcilePipelines(forceStart); }
    static PipelinePlanInputs planInputs(const ProcessTapEngine& e) { return e.planInputs(); }
    static void scheduleRebuild(ProcessTapEngine& e, double delay) { e.scheduleRebuild(delay); }
    static void handleMainStartOutcome(ProcessTapEngine& e, MainStartOutcome outcome, std::uint64_t opToken) {
        e.handleMainStartOutcome(std::move(outcome), opToken);
    }
    static void handleMainStartFailure(ProcessTapEngine& e, const std::string& message,
                                       std::optional<std::int32_t> status, bool isTapFailure) {
        e.handleMainStartFailure(message, status, isTapFailure);
    }
    static void refreshMainMixerState(ProcessTapEngine& e, std::uint64_t mixerEpoch) {
        e.refreshMainMixerState(false, mixerEpoch, false);
    }
    static void refreshRecentlyPeakingApps(ProcessTapEngine& e, double now) {
        e.refreshRecentlyPeakingApps(now);
    }
    static void sleepMainTap(ProcessTapEngine& e) { e.sleepMainTap(); }

    static void handleWakeProbeResult(ProcessTapEngine& e, const std::string& label, std::uint64_t epoch,
                                      std::uint64_t probeGeneration,
                                      const ProcessTapEngine::HALReadiness& readiness) {
        e.handleWakeProbeResult(label, epoch, probeGeneration, 0, readiness);
    }
    static void handleServiceRestarted(ProcessTapEngine& e) { e.handleServiceRestarted(); }
    static void handleServiceRestartProbeResult(ProcessTapEngine& e, std::uint64_t restartGeneration,
                                                const ProcessTapEngine::HALReadiness& readiness) {
        e.handleServiceRestartProbeResult(restartGeneration, readiness, true, 0);
    }

    using Routes = std::map<std::string, PipelineRoute>;
    static void dropUnplannedRoutePipelines(ProcessTapEngine& e, const Routes& routes) {
        e.dropUnplannedRoutePipelines(routes);
    }
    static void reconcileRoutePipelines(ProcessTapEngine& e, const Routes& routes) {
        e.reconcileRoutePipelines(routes);
    }
    static void handleRouteStartOutcome(ProcessTapEngine& e, RouteStartOutcome outcome,
                                        const RoutePipeline& route, std::uint64_t opToken) {
        e.handleRouteStartOutcome(std::move(outcome), route.targetUID, route.instanceID, opToken);
    }
    static void teardownRoutePipeline(ProcessTapEngine& e, RoutePipeline& route, bool keepDeviceListeners) {
        e.teardownRoutePipeline(route, keepDeviceListeners);
    }
    static void refreshRouteMixerState(ProcessTapEngine& e, RoutePipeline& route) {
        e.refreshRouteMixerState(route, false);
    }
    static void hotUpdateRouteTapProcesses(ProcessTapEngine& e, RoutePipeline& route,
                                           const std::vector<AudioAppInfo>& apps) {
        e.hotUpdateRouteTapProcesses(route, apps);
    }

    using OIDs = std::vector<std::uint32_t>;
    static ProcessTapEngine::SidecarSelection
    selectSidecarApps(const ProcessTapEngine& e, const std::set<std::string>& splitKeys,
                      const std::set<std::uint32_t>& splitOIDs, const OIDs& routedExcludeOIDs,
                      const OIDs& directExcludeOIDs, const std::set<std::string>& currentKeys,
                      const std::optional<std::string>& frontmost) {
        return e.selectSidecarApps(splitKeys, splitOIDs, routedExcludeOIDs, directExcludeOIDs, currentKeys,
                                   frontmost);
    }
    static void reconcileSidecarMeters(ProcessTapEngine& e, const std::vector<AudioAppInfo>& splitApps,
                                       const OIDs& routedExcludeOIDs, const OIDs& directExcludeOIDs) {
        e.reconcileSidecarMeters(splitApps, routedExcludeOIDs, directExcludeOIDs);
    }
    static void teardownSidecarMeters(ProcessTapEngine& e, bool waitForCompletion, bool verifyOwnership) {
        e.teardownSidecarMeters(waitForCompletion, verifyOwnership);
    }
    static void harvestSidecarPeaks(ProcessTapEngine& e, SidecarMeterState& state, double now) {
        e.harvestSidecarPeaks(state, now);
    }

    /// The running-somewhere listener's reaction under `token` (the current arming's when none).
    static void handleAudioWake(ProcessTapEngine& e, double eventUptime,
                                std::optional<UUID> token = std::nullopt) {
        e.handleAudioWake(token.value_or(*e.runningListenerToken), e.mainPipeline.targetDeviceID,
                          eventUptime);
    }
};

/// The engine's held state, to write.
inline ProcessTapEngineState& heldState(ProcessTapEngine& engine) { return EngineTestAccess::held(engine); }

} // namespace tavrix::test
