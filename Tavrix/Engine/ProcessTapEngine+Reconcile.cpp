// Reconciliation: the one decision point that compares what should run with what runs and
// moves the engine a step towards it (arm a dark wake, notice the end of a call or of another
// process's exclusive mode, then start, restart, hot-update, idle or tear down the main
// pipeline and reconcile the routes and meters). Main thread; it only reads properties here,
// every CoreAudio object is made and destroyed by the operations it calls.
#include "Tavrix/Engine/ProcessTapEngine.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Devices/BluetoothCallMode.hpp"
#include "Tavrix/Devices/NominalSampleRate.hpp"
#include "Tavrix/Devices/OutputAggregateTarget.hpp"
#include "Tavrix/Devices/RunningOutputProcesses.hpp"

#include <cmath>

namespace tavrix {

namespace ca = coreaudio;

namespace {

// A missing device and a failed read both count as not running.
bool readsRunning(ca::AudioObjectID device, ca::Selector selector) {
    return device != ca::noObject && audioObjectUInt32(device, selector, ca::scope::global).value_or(0) != 0;
}

/// Seconds of silence the main render has counted; the raw count when the rate is unusable.
double silentSeconds(const ProcessTapEngine& e) {
    const double frames = double(e.state().dsp->silentFrames());
    // For example, 96000 frames at 48000 Hz make 2.0 s. With a rate of 0 the same count is
    // returned as 96000, past every silence limit used below.
    const double rate = e.state().mainPipeline.sampleRate;
    return rate >= 1.0 ? frames / rate : frames;
}

} // namespace

// Copies the settings into the form computePipelinePlan takes; a new mixer or equalizer setting
// reaches the plan through these inputs only once it is copied here.
PipelinePlanInputs ProcessTapEngine::planInputs() const {
    PipelinePlanInputs in;
    in.currentApps = inputs.mixer.apps;
    in.currentRules.insert(inputs.mixer.rules.begin(), inputs.mixer.rules.end());
    in.currentExcludedAppKeys.insert(inputs.mixer.excludedAppKeys.begin(), inputs.mixer.excludedAppKeys.end());
    in.currentMixerEnabled = inputs.mixer.mixerEnabled;
    in.currentEQBypass = inputs.equalizer.eqBypass;
    in.currentSoftwareMasterAttenuating = inputs.softwareMaster.attenuating;
    in.currentSoloAppKey = inputs.mixer.soloAppKey;
    in.currentFocusAppKey = inputs.mixer.focusAppKey;
    in.currentDuckingActive = inputs.mixer.duckingActive;
    in.currentDuckingExemptKeys.insert(inputs.mixer.duckingExemptKeys.begin(), inputs.mixer.duckingExemptKeys.end());
    in.currentMonitorInEQEditor = inputs.mixer.monitorInEQEditor;
    return in;
}

/// The goal one reconciliation moves towards: the plan and what is derived from it.
struct ProcessTapEngine::ReconcileGoal {
    std::vector<AudioDeviceInfo> devices;
    PipelinePlan plan;
    /// The split applications' keys in slot order, the rest tap's key last.
    std::vector<std::string> desiredKeys;
    /// The process objects routed elsewhere or excluded from processing.
    std::set<ca::AudioObjectID> excluded;
    bool targetMissing = false;
};

// The early returns run from the broadest obstacle to the narrowest, and none of them makes a
// plan. forceStart matters only if the decision gets as far as startMainWhenAudible.
void ProcessTapEngine::reconcilePipelines(bool forceStart) {
    if (!desiredOn_) return;
    if (wakeStateMachine.state.is<PowerState::Sleeping>()) return;
    // While the wake is deferred, running audio is the only thing that can move it on from here;
    // the display and the timed fallback have their own paths.
    if (const auto* dark = std::get_if<PowerState::DarkWakeDeferred>(&wakeStateMachine.state.value)) {
        armWakeOnDarkWakeAudio(dark->epoch);
        return;
    }
    // The plan is computed against the target's UID, so an output has to be chosen first.
    if (mainPipeline.targetUID.empty()) {
        evaluateOutputDevice();
        return;
    }
    // Both schedule a delayed rebuild when they return true; going on would alter pipelines that
    // are about to be rebuilt.
    if (rebuildAfterCallEnd() || resumeAfterExclusiveModeEnd()) return;

    const ReconcileGoal goal = makeReconcileGoal();
    // Placed after the goal, whose device list supplies the name, and before chooseMainAction
    // reads the main phase.
    wakeParkedMainIfRunning(goal);
    switch (chooseMainAction(goal, forceStart)) {
    case AfterMainAction::startMain:
        startMainPipeline(goal.plan.splitApps, goal.plan.routedExcludeOIDs, goal.plan.directExcludeOIDs);
        // Marks the routes as still owed, since this case does not reconcile them itself.
        mainPipeline.needsRouteReconcileAfterPhaseB = true;
        break;
    case AfterMainAction::routesNow:
        mainPipeline.needsRouteReconcileAfterPhaseB = false;
        reconcileRoutePipelines(goal.plan.routes);
        break;
    case AfterMainAction::tail:
        break;
    }
    finishReconciliation(goal);
}

void ProcessTapEngine::armWakeOnDarkWakeAudio(std::uint64_t epoch) {
    PowerState& power = wakeStateMachine.state;
    if (runningOutputProcessObjectIDs({}).running.empty()) return;
    // The state is checked again after the process query, together with the epoch. With 4 last
    // armed, epoch 5 passes once; afterwards 5 > 5 is false and a repeated call does nothing.
    const auto* still = std::get_if<PowerState::DarkWakeDeferred>(&power.value);
    if (still && still->epoch == epoch && epoch > wakeStateMachine.lastArmedSleepEpoch) {
        wakeStateMachine.lastArmedSleepEpoch = epoch;
        power = PowerState::WakeProbing{epoch};
        log("Active audio detected during darkWakeDeferred (epoch=" + std::to_string(epoch) +
            ") -> arming wake (darkWakeFallback)");
        invalidateOutputDeviceCache();
        // Scheduling the probe also cancels the pending fallback stage, so the timer cannot arm
        // the same wake again.
        scheduleHALReadinessProbe("Audio-triggered DarkWake exit (darkWakeFallback)", epoch, 0);
    }
}

bool ProcessTapEngine::rebuildAfterCallEnd() {
    if (!mainPipeline.isCallBypassed || mainPipeline.targetDeviceID == ca::noObject) return false;
    const std::optional<double> rate = nominalSampleRate(mainPipeline.targetDeviceID);
    // A failed rate read counts as a call still going on, which keeps the bypass. A rate of 16000
    // fails the first test; 48000 passes it and leaves the answer to the call-mode detection.
    const bool callEnded =
        rate && *rate >= 32000 && !detectBluetoothCallMode(mainPipeline.targetDeviceID, *rate);
    if (!callEnded) return false;
    log("Detected Bluetooth call end (sr=" + std::to_string(static_cast<long long>(*rate)) +
        " Hz) -> rebuilding");
    scheduleRebuild(0.25);
    return true;
}

// Returns false if no owner was recorded, if there is no target device, or while another process
// still holds it.
bool ProcessTapEngine::resumeAfterExclusiveModeEnd() {
    if (!mainPipeline.hogModeOwnerPID || mainPipeline.targetDeviceID == ca::noObject ||
        outputHogModeOwnerPID(mainPipeline.targetDeviceID, mainPipeline.targetUID))
        return false;
    log("Exclusive/Hog mode released on main output -> resuming");
    // Cleared now rather than by the rebuild, so a pass in between neither schedules a second
    // rebuild nor counts the main pipeline as bypassed for this reason.
    mainPipeline.hogModeOwnerPID.reset();
    scheduleRebuild(0.2);
    return true;
}

// Does more than compute: it refreshes the recently peaking applications, stores what the plan
// needs and drops routes the plan no longer has, all before the main pipeline is touched.
ProcessTapEngine::ReconcileGoal ProcessTapEngine::makeReconcileGoal() {
    ReconcileGoal goal;
    goal.devices = outputDeviceCache->devices();
    refreshRecentlyPeakingApps(dispatch::uptime());

    std::unordered_set<std::string> keep;
    // Existing splits are offered to the planner for keeping only while the main pipeline exists,
    // is not parked and was audible lately: 1.9 s of silence still keeps them, 2.0 s does not.
    const bool keepSplits = inputs.mixer.mixerEnabled && mainPipeline.aggID != ca::noObject &&
                            !mainIsAutoStartStandby() && silentSeconds(*this) < 2.0 && !inputs.equalizer.eqBypass;
    // The system group key stands for the rest tap, not a split application, so it is left out
    // here and appended to the desired keys below.
    if (keepSplits)
        for (const std::string& key : mainPipeline.tapAppKeys)
            if (key != AudioAppInfo::systemGroupKey) keep.insert(key);

    goal.plan = computePipelinePlan(planInputs(), mainPipeline.targetUID, goal.devices, keep);
    const PipelinePlan& plan = goal.plan;
    lastPlanNeedsMain = plan.needsMain;
    lastPlanNeedsAnyTap = plan.needsMain || !plan.routes.empty();
    // Done here so that obsolete routes go even in passes that put off reconciling the remaining
    // ones.
    dropUnplannedRoutePipelines(plan.routes);
    for (const AudioAppInfo& app : plan.splitApps)
        goal.desiredKeys.push_back(app.appKey);
    // The position matters, because chooseMainAction compares whole lists: the same applications
    // in another order count as a mismatch.
    goal.desiredKeys.emplace_back(AudioAppInfo::systemGroupKey);
    goal.excluded.insert(plan.routedExcludeOIDs.begin(), plan.routedExcludeOIDs.end());
    goal.excluded.insert(plan.directExcludeOIDs.begin(), plan.directExcludeOIDs.end());

    goal.targetMissing = mainPipeline.targetDeviceID == ca::noObject ||
                         !resolveOutputAggregateTarget(mainPipeline.targetDeviceID, mainPipeline.targetUID);
    return goal;
}

// Wakes a parked aggregate that already reads as running. The rearming test keeps a rearm in
// progress from being taken for such a wake.
void ProcessTapEngine::wakeParkedMainIfRunning(const ReconcileGoal& goal) {
    if (mainPipeline.aggID == ca::noObject || !mainIsAutoStartStandby() || mainIsRearmingAutoStart() ||
        !readsRunning(mainPipeline.aggID, ca::selector::deviceIsRunning))
        return;
    // Used when the target is not in the cached device list.
    std::string name = "Output";
    for (const AudioDeviceInfo& d : goal.devices)
        if (d.id == mainPipeline.targetDeviceID) name = d.name;
    handleAutoStartWake(name);
}

// Gathers the present state, lets planMainStep choose and carries the choice out. The result tells
// the caller about the routes: reconcile them now, or leave them alone in this pass.
ProcessTapEngine::AfterMainAction ProcessTapEngine::chooseMainAction(const ReconcileGoal& goal,
                                                                     bool forceStart) {
    const PipelinePlan& plan = goal.plan;
    MainStepInputs step;
    step.bypassed = mainPipeline.isCallBypassed || mainPipeline.hogModeOwnerPID || mainPipeline.isSurroundBypassed;
    step.needsMain = plan.needsMain;
    step.targetMissing = goal.targetMissing;
    step.phase = mainPhase_;
    // Compares with the keys of a start under way, while keysMatch compares with those of the
    // present taps.
    step.pendingKeysMatch = mainPipeline.pendingTapAppKeys == goal.desiredKeys;
    step.isHotUpdating = mainPipeline.isHotUpdating;
    step.hasAggregate = mainPipeline.aggID != ca::noObject;
    step.keysMatch = goal.desiredKeys == mainPipeline.tapAppKeys;

    switch (planMainStep(step)) {
    case MainStep::release:
        // A start in progress may have no aggregate yet, so the phase is tested as well; otherwise
        // that start would go on although main is no longer wanted.
        if (mainPipeline.aggID != ca::noObject || mainIsStarting()) sleepMainTap();
        ignoredSilentHolderOIDs.clear();
        removeRunningListener();
        // Forgets the wake that was being timed, so the next start records its own time and label.
        pendingWakeStartUptime.reset();
        pendingWakeTriggerLabel.reset();
        return AfterMainAction::routesNow;
    case MainStep::start:
        return AfterMainAction::startMain;
    case MainStep::followStart:
        // The start in progress is not interrupted; the flags record that the plan and the routes
        // need another pass after it.
        mainPipeline.needsReconcileAfterStart = true;
        mainPipeline.needsRouteReconcileAfterPhaseB = true;
        return AfterMainAction::tail;
    case MainStep::followHotUpdate:
        mainPipeline.needsReconcileAfterHotUpdate = true;
        mainPipeline.needsRouteReconcileAfterPhaseB = true;
        return AfterMainAction::tail;
    case MainStep::hotUpdate:
        // Only a started update leaves the routes flagged for later. With no change they are
        // reconciled now, and an update that was not applied leaves them as they are.
        switch (hotUpdateMainTapProcesses(plan.splitApps, plan.routedExcludeOIDs, plan.directExcludeOIDs)) {
        case HotUpdateOutcome::noChange:
            return AfterMainAction::routesNow;
        case HotUpdateOutcome::started:
            mainPipeline.needsRouteReconcileAfterPhaseB = true;
            return AfterMainAction::tail;
        case HotUpdateOutcome::notApplied:
            return AfterMainAction::tail;
        }
        return AfterMainAction::tail;
    case MainStep::startUnlessIdle: {
        const RunningOutputProcesses running = runningOutputProcessObjectIDs(goal.excluded);
        // Idle needs no running process outside the exclusions, plus one of two explanations. If
        // only an excluded application plays, anyRunning is true and main sleeps even though the
        // device reads as running. If no process is listed but the device runs somewhere, main
        // starts.
        const bool idle = running.running.empty() && ((running.anyRunning && !goal.excluded.empty()) ||
                                                      !readsRunning(mainPipeline.targetDeviceID,
                                                                    ca::selector::deviceIsRunningSomewhere));
        if (!idle) return AfterMainAction::startMain;
        // Once main sleeps, the listener on the target device is what notices new output.
        sleepMainTap();
        installRunningSomewhereListener(mainPipeline.targetDeviceID);
        return AfterMainAction::routesNow;
    }
    case MainStep::startWhenAudible:
        break;
    }
    return startMainWhenAudible(goal, forceStart);
}

ProcessTapEngine::AfterMainAction ProcessTapEngine::startMainWhenAudible(const ReconcileGoal& goal,
                                                                         bool forceStart) {
    const double t = dispatch::uptime();
    ColdStartInputs in;
    in.forceStart = forceStart;
    in.pendingWakeTriggerLabel = pendingWakeTriggerLabel;
    // A forced start skips the process and device queries and leaves their fields at the defaults.
    if (!forceStart) {
        const RunningOutputProcesses running = runningOutputProcessObjectIDs(goal.excluded);
        in.running = running.running;
        in.anyRunning = running.anyRunning;
        in.anyExcluded = !goal.excluded.empty();
        in.ignoredSilentHolders = ignoredSilentHolderOIDs;
        in.eqBypass = inputs.equalizer.eqBypass;
        // Capturing this is sound because the callback lives in a local that is gone when this
        // method returns.
        in.holdersNeedMixerProcessing = [this](const std::set<ca::AudioObjectID>& holders) {
            return silentHoldersNeedMixerProcessing(holders);
        };
        in.sinceTeardown = t - mainPipeline.destroyedAtUptime;
        if (mainPipeline.targetDeviceID != ca::noObject)
            in.outputRunningSomewhere = audioObjectUInt32(
                mainPipeline.targetDeviceID, ca::selector::deviceIsRunningSomewhere, ca::scope::global);
    }
    const ColdStart cold = planColdStart(in);
    // Stored whatever the decision, so holders judged silent in this pass are known to the next
    // one.
    ignoredSilentHolderOIDs = cold.ignoredSilentHolders;
    const std::string& label = cold.label;
    if (cold.decision != ColdStart::Decision::start) {
        // The grace wait needs its own timer, because the end of a time span triggers no device
        // event.
        if (cold.decision == ColdStart::Decision::waitForGrace) schedulePostTeardownGrace(cold.graceDelay);
        pendingWakeStartUptime.reset();
        pendingWakeTriggerLabel.reset();
        installRunningSomewhereListener(mainPipeline.targetDeviceID);
        return AfterMainAction::routesNow;
    }
    if (postTeardownGraceWorkItem) postTeardownGraceWorkItem.cancel();
    postTeardownGraceWorkItem = {};
    // The first time and label win: if a pass at 100.0 s is followed by another at 100.2 s with
    // the wake still pending, 100.0 stays the start time.
    if (!pendingWakeStartUptime) {
        pendingWakeStartUptime = t;
        pendingWakeTriggerLabel = label;
    }
    if (runningListener) log("Audio woke up (" + label + ") -> starting main tap");
    ignoredSilentHolderOIDs.clear();
    // Begun before the caller starts the pipeline, so the start itself already runs under the
    // assertion.
    activityAssertion.begin(ActivityAssertionController::instantWakeReason);
    return AfterMainAction::startMain;
}

void ProcessTapEngine::finishReconciliation(const ReconcileGoal& goal) {
    if (mainPipeline.aggID != ca::noObject && !mainIsStarting() && !mainIsAutoStartStandby()) {
        const double silent = silentSeconds(*this);
        // Between the two limits nothing changes: 20 s of silence neither leaves the soft standby
        // nor evaluates idling. A visible popover holds off the idle evaluation however long the
        // silence lasts.
        if (silent < 6.0) exitSoftSilentStandby();
        else if (silent >= 36.0 && !inputs.mixer.popoverVisible) evaluateIdleState();
    }
    reconcileSidecarMeters(goal.plan.splitApps, goal.plan.routedExcludeOIDs, goal.plan.directExcludeOIDs);
    // The idle timer stays as long as main or any route is live or starting.
    if ((mainPipeline.aggID == ca::noObject || mainIsAutoStartStandby()) && !mainIsStarting() &&
        !anyRouteLiveOrStarting())
        stopIdleTimer();
    // Comes after the pipeline steps, so the assertion and the published state reflect this pass.
    updateActivityAssertion(false);
    publishEngineState();
}

void ProcessTapEngine::schedulePostTeardownGrace(double delay) {
    if (postTeardownGraceWorkItem) postTeardownGraceWorkItem.cancel();
    std::weak_ptr<ProcessTapEngine> weak = weak_from_this();
    // Sleep raises the generation, so a block scheduled before it returns without reconciling.
    postTeardownGraceWorkItem = dispatch::WorkItem([weak, captured = generation] {
        auto self = weak.lock();
        if (!self || !self->isLive() || self->generation != captured) return;
        // A main pipeline that exists or is starting has made this pass needless.
        if (self->mainPipeline.aggID != ca::noObject || self->mainIsStarting()) return;
        self->postTeardownGraceWorkItem = {};
        // Not forced, so the cold-start decision is made afresh with the longer time since
        // teardown.
        self->reconcilePipelines(false);
    });
    dispatch::Queue::main().asyncAfter(delay, postTeardownGraceWorkItem);
}

} // namespace tavrix
