/*
 * Builds the audio engine, switches it on and off, and releases the main, route and meter
 * pipelines. Main-thread calls update the shared state first: a new generation and new operation
 * tokens make results still under way stale, then listeners go and records return to idle. The
 * slow release of audio objects follows as jobs on a serial queue, which hold the coordinator and
 * telemetry but not the engine. Switching off queues that work and returns, while the final stop
 * waits for it within a time limit and must come before destruction if a pipeline is live or
 * starting.
 */
#include "Tavrix/Engine/ProcessTapEngine.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Dispatch/Semaphore.hpp"
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/Devices/AudioDeviceEnumeration.hpp"
#include "TavrixShared/Model/CrossfeedMode.hpp"
#include "TavrixShared/Model/ParameterRange.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/SafeFileLogger.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tavrix {

namespace ca = coreaudio;

std::shared_ptr<DSPProcessor> makePipelineProcessor(std::shared_ptr<SharedTelemetryRegion> sharedTelemetry) {
    // Read before the lambda's capture moves sharedTelemetry: the order in which the two
    // constructor arguments are evaluated is not fixed, so calling get() among them could yield
    // null.
    SharedTelemetryRegion* region = sharedTelemetry.get();
    // The processor holds the region by raw pointer; its deleter holds it for real.
    return std::shared_ptr<DSPProcessor>(new DSPProcessor(region),
                                         [sharedTelemetry = std::move(sharedTelemetry)](DSPProcessor* p) { delete p; });
}

std::shared_ptr<ProcessTapEngine> ProcessTapEngine::make(Dependencies dependencies) {
    // The constructor is private, so std::make_shared cannot reach it and the object is created
    // with new.
    std::shared_ptr<ProcessTapEngine> engine(new ProcessTapEngine(std::move(dependencies)));
    // This step needs weak_from_this(), which stays empty until a shared_ptr owns the engine, so
    // it cannot move into the constructor.
    engine->installSoftStandbyWakeSource();
    return engine;
}

ProcessTapEngine::ProcessTapEngine(Dependencies d)
    : ProcessTapEngineState(d.activities), sharedTelemetry(std::move(d.sharedTelemetry)),
      outputDeviceCache(
          std::make_shared<OutputDeviceCache>([] { return enumerateAudioDevices(ca::scope::output); })),
      lifecycleQueue(std::string(AppIdentity::audioLifecycleQueueLabel), dispatch::QoS::userInitiated),
      lifecycle(std::make_shared<LifecycleCoordinator>()),
      sidecarQueue(AppIdentity::coreBundleIdentifier() + ".sidecar-meters", dispatch::QoS::utility),
      halEvents(std::move(d.halEventQueue)),
      permissionProbeQueue(AppIdentity::coreBundleIdentifier() + ".permission-probe",
                           dispatch::QoS::userInitiated),
      workspace(d.workspace), activities(d.activities), selfProcessObjectIDCache(d.selfProcessObjectIDCache),
      logger_(std::move(d.logger)) {
    // Uses the member, because d.sharedTelemetry was moved from in the initializer list and is
    // empty by now.
    dsp = makePipelineProcessor(sharedTelemetry);
}

void ProcessTapEngine::installSoftStandbyWakeSource() {
    softStandbyWakeSource = dispatch::DataOrSource::create(dispatch::Queue::main());
    // On failure the pointer stays null for the engine's whole life, which is why the destructor
    // and shutdown test it before cancelling.
    if (!softStandbyWakeSource) {
        log("Warn: soft-standby wake source unavailable -> soft standby ends only on the idle timer");
        return;
    }
    // The engine owns the source and the source owns its handler, so a strong capture would form a
    // cycle and the engine would never be destroyed.
    std::weak_ptr<ProcessTapEngine> weak = weak_from_this();
    softStandbyWakeSource->setEventHandler([weak] {
        auto self = weak.lock();
        // The handler runs on the main queue, possibly after processing was switched off or the
        // machine began to sleep; isLive() turns such a late signal into nothing.
        if (self && self->isLive()) self->exitSoftSilentStandby();
    });
    softStandbyWakeSource->resume();
    // Handed over last, so the processor only gets a source that already has its handler and has
    // been resumed.
    dsp->installSoftStandbyWakeSource(softStandbyWakeSource);
}

ProcessTapEngine::~ProcessTapEngine() {
    // A start still in flight counts as live although it has no aggregate yet, because its queued
    // build may still create one.
    const bool livePipeline = mainPipeline.aggID != ca::noObject || mainIsStarting() || anyRouteLiveOrStarting();
    if (livePipeline) {
        std::fputs("ProcessTapEngine: destroyed with a live pipeline; shutdown() must come first\n", stderr);
        std::abort();
    }
    // Disarm before cancelling, so the main processor is no longer asked to signal a source that
    // is going away.
    dsp->setSoftStandbyWakeArmed(false);
    if (softStandbyWakeSource) softStandbyWakeSource->cancel();
}

void ProcessTapEngine::log(const std::string& line) const {
    if (logger_) logger_(line);
    else logMsg(line);
}

void ProcessTapEngine::withdrawReportedSuspicion() {
    if (!lastReportedSilentTapSuspected) return;
    // Cleared before the callback, so a callback that leads back here does not report the same
    // withdrawal twice.
    lastReportedSilentTapSuspected = false;
    if (onSilentTapStatusChanged) onSilentTapStatusChanged(false);
}

// Covers the registrations outside the pipelines' own health. Main health listeners and route
// listeners are removed by teardownAllPipelines, so a full stop needs both calls. The auto-start
// listener is removed by both, which is harmless because removing an empty token does nothing.
void ProcessTapEngine::removeListenersAndObservers() {
    removeSleepObservers();
    removeOutputDeviceListeners();
    removeRunningListener();
    removeAutoStartWakeListener();
    removeDefaultOutputListener();
    removeHardwareDevicesListener();
    removeServiceRestartedListener();
}

void ProcessTapEngine::clearBypassAndSilenceFlags() {
    mainPipeline.overloadMaxBufferWarning = false;
    mainPipeline.hogModeOwnerPID.reset();
    mainPipeline.isCallBypassed = false;
    mainPipeline.isSurroundBypassed = false;
    ignoredSilentHolderOIDs.clear();
    loggedStuckSilenceEpisode = false;
}

// Stores the settings as the engine's input and publishes them as one new state in the box. The
// trims are normalized first, so the held copy and the published one agree. Headphone status and
// software master come from the engine's own records, since the caller's settings do not decide
// them.
AuthoritativeMainDSPState ProcessTapEngine::holdEqualizer(const MainEqualizerSettings& settings) {
    inputs.equalizer = settings;
    QuickEQOffset& quick = inputs.equalizer.quickEQOffset;
    quick = {normalizeTrimDB(quick.bassDB), normalizeTrimDB(quick.midDB), normalizeTrimDB(quick.trebleDB)};
    return mainStateBox.update(DSPStateChange::equalizer, [&](auto& s) {
        // Assigns only the settings part of the larger state; the remaining fields keep their
        // values unless set below.
        static_cast<MainEqualizerSettings&>(s) = inputs.equalizer;
        s.isHeadphones = mainPipeline.isHeadphones;
        s.softwareMasterGain = inputs.softwareMaster.gain;
        s.softwareMasterMuted = inputs.softwareMaster.muted;
    });
}

// Takes nearly everything from the published state, but the Bluetooth flag and sample rate from
// the live pipeline record. The epoch travels along so the processor can tell this state from a
// newer one.
void ProcessTapEngine::applyMainEqualizer(const AuthoritativeMainDSPState& state) {
    const CrossfeedMode crossfeed =
        effectiveMode(state.preset.effectiveCrossfeed(), state.autoHeadphoneCrossfeed, state.isHeadphones);
    dsp->updateEQParameters(state.preset, state.eqBypass, state.soloBandID, state.captureSpectrum,
                            mainPipeline.isBluetoothOutput, crossfeed, mainPipeline.sampleRate, state.loudnessAmount,
                            state.quickEQOffset, state.defaultBassMagicCutoffHz, state.softwareMasterGain,
                            state.softwareMasterMuted, state.dspEpoch);
}

void ProcessTapEngine::setEnabled(bool on, const MainEqualizerSettings& equalizer) {
    applyMainEqualizer(holdEqualizer(equalizer));

    desiredOn_ = on;
    // Both directions advance the generation, so a delayed step scheduled before this switch no
    // longer matches when it fires.
    ++generation;
    cancelPendingWorkItems();

    if (on) {
        // shutdown() raises both flags; lowering them here lets the same engine be switched on
        // again afterwards.
        lifecycle->setShuttingDown(false);
        setSidecarShuttingDown(false);
        wakeStateMachine.settleAwake();
        selfExcludeRetryCount = 0;
        transientRetryCount = 0;
        clearBypassAndSilenceFlags();
        // A suspicion noted at the last switch-off earns a fresh start: the detector is reset
        // fully and the reported warning withdrawn. Without one, only its timers restart and what
        // it has learned can stay.
        if (hadTCCErrorOrSuspectedBeforeDisable) {
            hadTCCErrorOrSuspectedBeforeDisable = false;
            silentTapDetector.fullReset();
            withdrawReportedSuspicion();
        } else {
            silentTapDetector.timerReset();
        }
        // The device listeners were absent while processing was off, so the cached list may miss
        // devices that came or went meanwhile.
        invalidateOutputDeviceCache();
        installSleepObservers();
        installHardwareDevicesListener();
        installDefaultOutputListener();
        installServiceRestartedListener();
        // Comes after the listeners are installed, so a device change during the rebuild is still
        // noticed.
        rebuildPipelines();
        return;
    }

    wakeStateMachine.settleAwake();
    pendingWakeStartUptime.reset();
    pendingWakeTriggerLabel.reset();
    isInSoftSilentStandby_ = false;
    setSoftStandbyWakeArmed(false);
    stopIdleTimer();
    // Passing false makes a running verification answer as failed instead of leaving its caller
    // waiting.
    cancelPulseVerification(false);
    removeListenersAndObservers();
    teardownAllPipelines(false, false);
    clearBypassAndSilenceFlags();

    const bool suspected = silentTapDetector.state == SilentTapDetector::State::permissionSuspectedSilentTap;
    // The flag only latches here: a second switch-off that finds no suspicion must not erase an
    // earlier one, which only the next switch-on consumes.
    if (!hadTCCErrorOrSuspectedBeforeDisable) hadTCCErrorOrSuspectedBeforeDisable = suspected;
    if (hadTCCErrorOrSuspectedBeforeDisable) silentTapDetector.fullReset();
    else silentTapDetector.timerReset();
    const bool stillSuspected = silentTapDetector.state == SilentTapDetector::State::permissionSuspectedSilentTap;
    // Reports only a difference, so the controller hears nothing when the reset left the verdict
    // as it last knew it.
    if (stillSuspected != lastReportedSilentTapSuspected) {
        lastReportedSilentTapSuspected = stillSuspected;
        if (onSilentTapStatusChanged) onSilentTapStatusChanged(stillSuspected);
    }

    lastReportedDeviceUID.clear();
    lastReportedIsHeadphones = false;
    mainPipeline.adaptiveBufferOverride.reset();
    adaptiveBufferDeviceUID.clear();
    activityAssertion.end();
    if (onStateChange) onStateChange(EngineState::Off{});
}

// Blocks the main thread while it waits: 0.5 s for a pulse probe, 0.5 s for the meters and 1.0 s
// for the drain add up to at most 2.0 s of waiting.
double ProcessTapEngine::shutdown() {
    const double t0 = dispatch::uptime();
    desiredOn_ = false;
    wakeStateMachine.settleAwake();
    pendingWakeStartUptime.reset();
    pendingWakeTriggerLabel.reset();
    ++generation;

    cancelPendingWorkItems();
    stopIdleTimer();
    cancelPulseVerification(true);
    isInSoftSilentStandby_ = false;
    setSoftStandbyWakeArmed(false);

    // Collected now because teardownAllPipelines empties routePipelines, and these processors must
    // still be reachable after the drain. The shared pointers also keep them alive until then.
    std::vector<std::shared_ptr<DSPProcessor>> routeProcessors;
    for (const auto& [uid, route] : routePipelines)
        if (route->dsp) routeProcessors.push_back(route->dsp);

    removeListenersAndObservers();

    lifecycle->setShuttingDown(true);
    setSidecarShuttingDown(true);

    // Only a finished drain proves no I/O procedure can still read the wake source's address.
    if (teardownAllPipelines(true, false)) {
        dsp->removeSoftStandbyWakeSource();
        for (const auto& p : routeProcessors) p->removeSoftStandbyWakeSource();
    }
    if (softStandbyWakeSource) softStandbyWakeSource->cancel();

    ignoredSilentHolderOIDs.clear();
    loggedStuckSilenceEpisode = false;
    silentTapDetector.fullReset();
    withdrawReportedSuspicion();
    activityAssertion.end();
    if (onStateChange) onStateChange(EngineState::Off{});

    const double ms = (dispatch::uptime() - t0) * 1000.0;
    lastShutdownDurationMs = ms;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", ms);
    log("Engine shutdown completed cleanly in " + std::string(text) + " ms");
    return ms;
}

void ProcessTapEngine::setSoftwareMasterGain(const SoftwareMasterGain& master) {
    // Read before the input is overwritten below, as the last line compares old and new.
    const bool wasAttenuating = inputs.softwareMaster.attenuating;
    const double g = MasterVolume::softwareGain.clamped(master.gain);
    const bool muted = master.muted;
    const bool attenuating = master.attenuating;
    inputs.softwareMaster = {muted, attenuating, g};
    const AuthoritativeMainDSPState state = mainStateBox.update(DSPStateChange::equalizer, [&](auto& s) {
        s.softwareMasterGain = g;
        s.softwareMasterMuted = muted;
    });
    // A refusal means a newer state already reached the processor.
    (void)dsp->setSoftwareMaster(muted, state.dspEpoch, false, g);
    // Routes do not use g directly; each one reads its own equalizer and master values again.
    for (const auto& [uid, route] : routePipelines) refreshRouteDSPState(*route);
    // Pipelines are reconsidered only when attenuation begins or ends. Moving the gain from 0.8 to
    // 0.6 with attenuating true both times just updates the processors.
    if (desiredOn_ && attenuating != wasAttenuating) reconcilePipelines(false);
}

// Silences the heuristic for the session and wipes its running measurements, so silence counted
// earlier cannot raise the warning again. The verdict falls back to verified audio if any was
// heard since launch, otherwise to monitoring, and is settled before the state is published.
void ProcessTapEngine::dismissSilentTapWarning() {
    auto& d = silentTapDetector;
    d.isHeuristicDismissedForSession = true;
    d.awaitingPostPrivacySettingsVerification = false;
    d.continuousActiveStartUptime.reset();
    d.lastZeroCheckUptime.reset();
    d.midSessionZeroStartUptime.reset();
    d.consecutiveZeroCheckIntervals = 0;
    d.preVerifiedBaselineExactZero = 0;
    d.sessionVerifiedNonZeroSignal = d.hasVerifiedLiveAudioSinceLaunch;
    d.state = d.hasVerifiedLiveAudioSinceLaunch ? SilentTapDetector::State::verifiedAudio
                                                : SilentTapDetector::State::monitoring;
    withdrawReportedSuspicion();
    publishEngineState();
}

void ProcessTapEngine::discardSilentTapEvidenceAfterPrivacySettings() {
    auto& d = silentTapDetector;
    d.clearEvidence(true);
    if (d.state != SilentTapDetector::State::permissionSuspectedSilentTap)
        d.state = d.hasVerifiedLiveAudioSinceLaunch ? SilentTapDetector::State::verifiedAudio
                                                    : SilentTapDetector::State::monitoring;
}

void ProcessTapEngine::invalidateOutputDeviceCache() { outputDeviceCache->invalidate(); }

std::map<std::string, float> ProcessTapEngine::routePeaks() {
    std::map<std::string, float> peaks;
    for (const auto& [uid, route] : routePipelines) {
        // Routes without an aggregate are skipped, so their slots are not consumed by this
        // reading.
        if (route->aggID == ca::noObject || !route->dsp) continue;
        const auto taken = route->dsp->takeSlotPeaks(int(route->tapAppKeys.size()));
        // Bounded by both lengths, because the processor may return fewer peaks than there are
        // keys.
        for (std::size_t j = 0; j < route->tapAppKeys.size() && j < taken.size(); ++j) {
            float& stored = peaks[route->tapAppKeys[j]];
            // An application may appear on several routes: peaks of 0.2 and 0.5 under one key give
            // 0.5. A new key starts at 0.
            stored = std::max(stored, taken[j]);
        }
    }
    return peaks;
}

void ProcessTapEngine::cancelPendingWorkItems() {
    for (dispatch::WorkItem* item : {&rebuildWorkItem, &selfExcludeWorkItem, &wakeProbeWorkItem,
                                     &serviceRestartProbeWorkItem, &darkWakeFallbackWorkItem,
                                     &postTeardownGraceWorkItem}) {
        if (*item) item->cancel();
        *item = {};
    }
    // Cancelling cannot stop a probe that is already running on another queue; its result carries
    // the old generation and is dropped on arrival.
    ++wakeProbeGeneration;
    ++serviceRestartGeneration;
}

// hadPipeline must be worked out by the caller beforehand, because the reset clears the very
// fields that tell whether a pipeline existed.
void ProcessTapEngine::resetMainState(bool hadPipeline) {
    mainPipeline.resetToIdle();
    if (sharedTelemetry) sharedTelemetry->setSlotTopologyGeneration(0);
    mainPhase_ = MainPhase::settled;
    isInSoftSilentStandby_ = false;
    dsp->setSoftStandbyWakeArmed(false);
    loggedStuckSilenceEpisode = false;
    silentTapDetector.timerReset();
    // Written after resetToIdle so the reset cannot overwrite it, and left alone when nothing was
    // running.
    if (hadPipeline) mainPipeline.destroyedAtUptime = dispatch::uptime();
}

void ProcessTapEngine::teardownMainPipeline() {
    const bool hadPipeline =
        mainPipeline.aggID != ca::noObject || !mainPipeline.tapIDs.empty() || mainIsStarting();
    // The new token comes first, so a start that finishes later reports under an old one and is
    // not taken for the current pipeline.
    mainPipeline.opToken = lifecycle->nextMainToken();
    removeMainHealthListeners();
    removeAutoStartWakeListener();
    resetMainState(hadPipeline);
    lifecycleQueue.async([coordinator = lifecycle, telemetry = sharedTelemetry] {
        releaseMainHandles(*coordinator, telemetry.get());
    });
}

void ProcessTapEngine::teardownRoutePipeline(RoutePipeline& route, bool keepDeviceListeners) {
    if (route.retryWorkItem) route.retryWorkItem.cancel();
    route.retryWorkItem = {};
    route.opToken = lifecycle->nextRouteToken(route.targetUID);
    route.removeRouteListeners(keepDeviceListeners);
    route.resetToIdle();
    // The UID is copied into the job because the route record may be gone when it runs.
    lifecycleQueue.async([coordinator = lifecycle, uid = route.targetUID] { releaseRouteHandles(*coordinator, uid); });
    updateActivityAssertion(false);
}

// Resets all records on the main thread at once, then queues one drain for the handles the
// coordinator holds. The result is true when no wait was asked for, so only a true result after
// waiting shows that the drain has finished.
bool ProcessTapEngine::teardownAllPipelines(bool waitForDrain, bool verifyOwnership) {
    teardownSidecarMeters(waitForDrain, verifyOwnership);
    const bool wasActive =
        mainPipeline.aggID != ca::noObject || !mainPipeline.tapIDs.empty() || mainIsStarting();
    mainPipeline.opToken = lifecycle->nextMainToken();
    removeAutoStartWakeListener();
    removeMainHealthListeners();
    resetMainState(wasActive);
    for (auto& [uid, route] : routePipelines) {
        if (route->retryWorkItem) route->retryWorkItem.cancel();
        route->retryWorkItem = {};
        route->opToken = lifecycle->nextRouteToken(uid);
        route->removeRouteListeners(false);
        route->resetToIdle();
    }
    // Dropping the records does not strand their audio objects, since the drain finds the handles
    // through the coordinator.
    routePipelines.clear();

    // The job holds its queue: a queue drops pending work when its last handle goes, and the
    // drain must run even when the engine is gone by then.
    auto done = waitForDrain ? std::make_shared<dispatch::Semaphore>() : nullptr;
    lifecycleQueue.async([queue = lifecycleQueue, coordinator = lifecycle, telemetry = sharedTelemetry,
                          verifyOwnership, done] {
        drainLifecycle(*coordinator, verifyOwnership, telemetry.get());
        if (done) done->signal();
    });
    bool drained = true;
    if (done && !done->waitFor(lifecycleDrainTimeout)) {
        log("Warn: CoreAudio lifecycle drain timed out during shutdown (1.0s)");
        drained = false;
    }
    // Runs after every record is idle, so the activity is judged by the state after teardown.
    updateActivityAssertion(false);
    return drained;
}

namespace {

void removeAll(std::vector<AudioListenerToken>& tokens) {
    // A token without an object was never registered on anything and is skipped. Removal errors
    // are ignored, as the list is emptied either way.
    for (const auto& t : tokens)
        if (t.objectID != ca::noObject) (void)t.remove();
    tokens.clear();
}

void removeOne(std::optional<AudioListenerToken>& token) {
    if (token) (void)token->remove();
    token.reset();
}

} // namespace

void ProcessTapEngine::removeOutputDeviceListeners() {
    removeAll(mainPipeline.deviceListeners);
}
void ProcessTapEngine::removeMainHealthListeners() {
    removeAll(mainPipeline.healthListeners);
}
void ProcessTapEngine::removeAutoStartWakeListener() { removeOne(mainPipeline.autoStartWakeListener); }
void ProcessTapEngine::removeHardwareDevicesListener() { removeOne(hardwareDevicesListener); }
void ProcessTapEngine::removeDefaultOutputListener() { removeOne(defaultOutListener); }
void ProcessTapEngine::removeServiceRestartedListener() { removeOne(serviceRestartedListener); }

void ProcessTapEngine::removeRunningListener() {
    removeOne(runningListener);
    // The token is forgotten too, so a notification already on its way to the main thread no
    // longer matches the current registration.
    runningListenerToken.reset();
    runningListenerDevID = ca::noObject;
}

void ProcessTapEngine::removeSleepObservers() {
    for (const auto& token : sleepObservers) workspace.removeObserver(token);
    sleepObservers.clear();
}

} // namespace tavrix
