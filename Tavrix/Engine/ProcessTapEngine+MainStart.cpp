// The main pipeline's start on the main thread: the request handed to the lifecycle queue, the
// outcome applied when it comes back, and the failure policy (defer while asleep, fail fast on
// a refused permission, retry with a growing delay, then report).
#include "Tavrix/Engine/ProcessTapEngine.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Devices/AudioStreamFormatInfo.hpp"
#include "Tavrix/Devices/DeviceFacts.hpp"
#include "TavrixShared/Model/CrossfeedMode.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"
#include "TavrixShared/Services/PrivacyRedactor.hpp"
#include "TavrixShared/Services/SafeFileLogger.hpp"

#include <array>
#include <cmath>
#include <cstdio>

namespace tavrix {

namespace ca = coreaudio;

namespace {

// Starts the main pipeline without holding up the main thread and settles what came of it.
// startMainPipeline packs the engine's inputs into a request, stamps it with a token and queues
// the build; the outcome returns through the main queue to handleMainStartOutcome, which ignores
// it unless the token is still current. A success is copied into mainPipeline and then pushed to
// the processor, while failures go to handleMainStartFailure, which defers, retries through
// scheduleRebuild or reports an error. The retry counters live on the engine across rebuilds and
// return to zero on success. The target device and UID must be recorded before a start.
constexpr std::array<double, 5> retryDelays{0.35, 0.7, 1.2, 2.0, 3.0};
// Must not exceed the number of entries in retryDelays, since the failure handler indexes that
// table with the count of retries already made. The five waits add up to 7.25 seconds.
constexpr int retryLimit = 5;
constexpr int ownProcessObjectRetryLimit = 15;
constexpr double ownProcessObjectRetryDelay = 0.1;

bool isHALTimeout(std::int32_t status) {
    return status == 0x10000004 || status == 0x10004003 || status == ca::status::notRunning;
}

std::string statusSuffix(std::optional<std::int32_t> status) {
    return status ? " (" + std::to_string(*status) + ")" : "";
}

} // namespace

void ProcessTapEngine::sleepMainTap() {
    teardownMainPipeline();
    updateActivityAssertion(false);
}

void ProcessTapEngine::startMainPipeline(const std::vector<AudioAppInfo>& splitApps,
                                         const std::vector<std::uint32_t>& routedExcludeOIDs,
                                         const std::vector<std::uint32_t>& directExcludeOIDs) {
    removeRunningListener();
    removeAutoStartWakeListener();
    removeMainHealthListeners();

    // Has to precede the phase change below: the main part of the refresh is skipped while a start
    // is pending, and it reads the slot keys of whatever pipeline is still up.
    refreshRecentlyPeakingApps(dispatch::uptime());
    resetMainState(mainPipeline.aggID != ca::noObject || !mainPipeline.tapIDs.empty());

    std::string outName;
    for (const AudioDeviceInfo& d : outputDeviceCache->devices())
        if (d.id == mainPipeline.targetDeviceID) outName = d.name;
    if (outName.empty())
        outName = audioObjectString(mainPipeline.targetDeviceID, ca::selector::name, ca::scope::global)
                      .value_or("Output");

    const std::uint64_t opToken = lifecycle->nextMainToken();
    // Zero is skipped on wrap-around because refreshRecentlyPeakingApps reads a published
    // generation of 0 as no valid slot layout; after the largest value the counter goes to 1.
    if (++mainPipeline.slotTopologyCounter == 0) mainPipeline.slotTopologyCounter = 1;
    mainPipeline.opToken = opToken;
    mainPhase_ = MainPhase::starting;

    std::vector<std::string> pending;
    MainStartRequest request;
    for (const AudioAppInfo& app : splitApps) {
        pending.push_back(app.appKey);
        request.splitApps.push_back({app.appKey, app.processObjectIDs});
    }
    pending.emplace_back(AudioAppInfo::systemGroupKey);
    mainPipeline.pendingTapAppKeys = std::move(pending);
    mainPipeline.needsReconcileAfterStart = false;

    request.opToken = opToken;
    request.slotTopologyGeneration = mainPipeline.slotTopologyCounter;
    request.outID = mainPipeline.targetDeviceID;
    request.outUID = mainPipeline.targetUID;
    request.outName = outName;
    request.routedExcludeOIDs = routedExcludeOIDs;
    request.directExcludeOIDs = directExcludeOIDs;
    request.adaptiveBufferOverride = mainPipeline.adaptiveBufferOverride;
    request.surroundPolicy = inputs.surroundPolicy;
    request.dsp = dsp;
    request.sharedTelemetry = sharedTelemetry;
    request.stateBox = &mainStateBox;
    request.wakeEventUptime = pendingWakeStartUptime;
    request.selfProcessObjectIDCache = &selfProcessObjectIDCache;
    // Holds its own copy of the logger so that the build can log from the lifecycle queue without
    // reaching into the engine; with no logger set, lines go to logMsg.
    request.log = [logger = logger_](std::string_view line) {
        if (logger) logger(std::string(line));
        else logMsg(std::string(line));
    };

    // A weak reference keeps a slow build from prolonging the engine's life; if the engine is gone
    // when the outcome lands, no handler runs.
    std::weak_ptr<ProcessTapEngine> weak = weak_from_this();
    lifecycleQueue.async([request = std::move(request), coordinator = lifecycle, weak] {
        MainStartOutcome outcome = buildMainPipeline(request, *coordinator);
        dispatch::Queue::main().async([weak, outcome = std::move(outcome), token = request.opToken]() mutable {
            if (auto self = weak.lock()) self->handleMainStartOutcome(std::move(outcome), token);
        });
    });
    updateActivityAssertion(false);
}

void ProcessTapEngine::handleMainStartOutcome(MainStartOutcome outcome, std::uint64_t opToken) {
    // Each start stores a new token, so if start 8 replaced start 7, the late outcome of 7 stops
    // here before it can clear the phase, pending keys or flags that belong to 8.
    if (opToken != mainPipeline.opToken) return;
    mainPhase_ = MainPhase::settled;
    mainPipeline.pendingTapAppKeys.reset();
    // Both requests are read and cleared before any later return, so a start that ends badly
    // leaves none behind for the next one, and a request made by the calls below is not wiped.
    const bool reconcileAfterStart = mainPipeline.needsReconcileAfterStart;
    const bool routesAfterStart = mainPipeline.needsRouteReconcileAfterPhaseB;
    mainPipeline.needsReconcileAfterStart = false;
    mainPipeline.needsRouteReconcileAfterPhaseB = false;

    pendingWakeTriggerLabel.reset();
    // Taken out for every current outcome, not just success, so a later start that has nothing to
    // do with the wake does not log a wake-to-start time.
    const std::optional<double> wakeUptime = std::exchange(pendingWakeStartUptime, std::nullopt);
    if (!desiredOn_ || wakeStateMachine.state.is<PowerState::Sleeping>() ||
        wakeStateMachine.state.is<PowerState::DarkWakeDeferred>()) {
        updateActivityAssertion(false);
        return;
    }

    // With route work waiting, control passes to reconcileRoutePipelinesOnly and the given state
    // is not reported from here. Otherwise an explicit state goes to the callback, and nullopt
    // means publishEngineState is called instead.
    const auto standby = [&](const std::optional<EngineState>& state) {
        if (routesAfterStart) {
            reconcileRoutePipelinesOnly();
            return;
        }
        updateActivityAssertion(false);
        if (state) {
            if (onStateChange) onStateChange(*state);
        } else {
            publishEngineState();
        }
    };

    // Redaction is for log lines; the states handed to onStateChange below carry the unredacted
    // name.
    const auto logged = [](const std::string& deviceName) { return PrivacyRedactor::redactMACAddresses(deviceName); };
    if (auto* c = std::get_if<MainStartOutcome::NoActiveOutputSubdevices>(&outcome.value)) {
        log("Output '" + logged(c->outName) + "' has no active output subdevices -> standby");
        standby(std::nullopt);
    } else if (auto* c = std::get_if<MainStartOutcome::ExclusiveMode>(&outcome.value)) {
        mainPipeline.hogModeOwnerPID = c->pid;
        log("Output '" + logged(c->outName) + "' acquired in Exclusive/Hog Mode (PID " + std::to_string(c->pid) +
            ") -> clean standby");
        standby(EngineState::ExclusiveBypass{c->outName});
    } else if (auto* c = std::get_if<MainStartOutcome::SurroundBypass>(&outcome.value)) {
        mainPipeline.isSurroundBypassed = true;
        mainPipeline.surroundChannelCount = c->channelCount;
        log("Output '" + logged(c->outName) + "' switched to " + std::to_string(c->channelCount) +
            "ch Surround/Spatial -> Smart Auto-Bypass");
        standby(EngineState::SurroundBypass{c->outName, c->channelCount});
    } else if (auto* c = std::get_if<MainStartOutcome::Failed>(&outcome.value)) {
        handleMainStartFailure(c->message, c->status, c->isTapFailure);
    } else if (std::holds_alternative<MainStartOutcome::Cancelled>(outcome.value)) {
        updateActivityAssertion(false);
    } else if (std::holds_alternative<MainStartOutcome::OwnProcessObjectUnavailable>(outcome.value)) {
        selfProcessObjectIDCache.invalidate();
        // Fifteen failures each schedule a retry 0.1 seconds later, about 1.5 seconds of waiting
        // in all; the sixteenth reports the error. This count is separate from
        // transientRetryCount.
        if (selfExcludeRetryCount >= ownProcessObjectRetryLimit) {
            activityAssertion.end();
            if (onStateChange) onStateChange(EngineState::Error{"PID object error"});
            return;
        }
        ++selfExcludeRetryCount;
        if (selfExcludeWorkItem) selfExcludeWorkItem.cancel();
        std::weak_ptr<ProcessTapEngine> weak = weak_from_this();
        // The generation is captured so that a retry left over from an earlier one does nothing.
        // It runs a full evaluation rather than a bare start, so the output is read afresh.
        selfExcludeWorkItem = dispatch::WorkItem([weak, captured = generation] {
            auto self = weak.lock();
            if (self && self->isLive() && self->generation == captured) self->rebuildPipelines();
        });
        dispatch::Queue::main().asyncAfter(ownProcessObjectRetryDelay, selfExcludeWorkItem);
    } else if (auto* c = std::get_if<MainStartOutcome::Success>(&outcome.value)) {
        const MainStartSuccess& s = c->success;
        selfExcludeRetryCount = 0;
        transientRetryCount = 0;
        loggedStuckSilenceEpisode = false;
        silentTapDetector.timerReset();

        // These fields must be filled before the processor calls further down, which use the tap
        // keys, buffer counts, Bluetooth flag and sample rate held in mainPipeline.
        mainPipeline.tapIDs = s.tapIDs;
        mainPipeline.tapUUIDs = s.tapUUIDs;
        mainPipeline.tapAppKeys = s.tapAppKeys;
        mainPipeline.slotTopologyGeneration = s.slotTopologyGeneration;
        mainPipeline.tapBufferCounts = s.tapBufferCounts;
        mainPipeline.tapProcessSets = s.tapProcessSets;
        mainPipeline.tapUsesMixdownFallback = s.tapUsesMixdownFallback;
        mainPipeline.routedExcludeSet = s.routedExcludeSet;
        mainPipeline.directExcludeSet = s.directExcludeSet;
        mainPipeline.usedGlobalFallback = s.usedGlobalFallback;
        mainPipeline.supportsAutoStartStandby = s.supportsAutoStartStandby;
        removeAutoStartWakeListener();
        mainPipeline.inputBufferOffset = s.inputBufferOffset;
        mainPipeline.aggID = s.aggID;
        mainPipeline.isBluetoothOutput = s.isBluetoothOutput;
        mainPipeline.isStackedMultiOutput = s.isStackedMultiOutput;
        mainPipeline.preferredStereoChannels = s.preferredStereoChannels;
        mainPipeline.actualBufferFrames = s.actualBufferFrames;
        // A rate of 0 leaves the one recorded by recordOutputDevice in place. The callback needs a
        // difference above 0.5 Hz: 44100 to 48000 is announced, while 48000 to 48000.2 is stored
        // and sent to telemetry without it.
        if (s.sampleRate > 0) {
            const bool changed = std::fabs(s.sampleRate - mainPipeline.sampleRate) > 0.5;
            mainPipeline.sampleRate = s.sampleRate;
            if (sharedTelemetry) sharedTelemetry->setSampleRate(s.sampleRate);
            if (changed && onSampleRateChanged) onSampleRateChanged(s.sampleRate);
        }
        mainPipeline.tapMode = s.tapMode;
        mainPipeline.driftTapCount = s.driftTapCount;
        mainPipeline.inputFormatSummary = s.inputFormatSummary;
        mainPipeline.outputFormatSummary = s.outputFormatSummary;
        mainPipeline.rtWorkgroupJoined = s.rtWorkgroupJoined;

        // Settings may have changed while the build ran, so they are read now rather than at
        // request time. One snapshot supplies the equalizer values and both epochs, which keeps
        // the two updates below consistent with each other.
        const AuthoritativeMainDSPState state = mainStateBox.snapshot();
        dsp->updateEQParameters(state.preset, state.eqBypass, state.soloBandID, state.captureSpectrum,
                                mainPipeline.isBluetoothOutput,
                                effectiveMode(state.preset.effectiveCrossfeed(), state.autoHeadphoneCrossfeed,
                                              state.isHeadphones),
                                mainPipeline.sampleRate, state.loudnessAmount, state.quickEQOffset,
                                state.defaultBassMagicCutoffHz, state.softwareMasterGain,
                                state.softwareMasterMuted, state.dspEpoch);
        refreshMainMixerState(false, state.mixerEpoch, false);
        isInSoftSilentStandby_ = false;
        setSoftStandbyWakeArmed(false);
        installMainHealthListeners(s.aggID, s.tapIDs);
        startIdleTimer(idleTimerInterval);
        updateActivityAssertion(false);

        std::string wakeText;
        if (wakeUptime) {
            lastWakeToStartMs = (dispatch::uptime() - *wakeUptime) * 1000;
            char text[48];
            std::snprintf(text, sizeof text, " wakeToStart=%.1fms", *lastWakeToStartMs);
            wakeText = text;
        }
        std::string line = "Main Tap started on '" + logged(s.outName) + "' mode=" + s.tapMode +
                           " taps=" + std::to_string(s.tapIDs.size()) +
                           " drift=" + std::to_string(s.driftTapCount) + "/" +
                           std::to_string(s.totalTapCount) + " wg=" + (s.rtWorkgroupJoined ? "ok" : "none") +
                           " outSR=" + wholeRateText(mainPipeline.sampleRate) + " tapSR=" + s.tapSRText +
                           " tap=[" + s.tapLayoutText + "] out=[" + s.outputFormatSummary +
                           "] buf=" + std::to_string(s.actualBufferFrames);
        if (mainPipeline.adaptiveBufferOverride)
            line += " (adaptive=" + std::to_string(*mainPipeline.adaptiveBufferOverride) + ")";
        if (s.isBluetoothOutput) line += " bt=1(-0.8dBFS)";
        if (s.isStackedMultiOutput) line += " multiOut=" + std::to_string(s.outputTargetCount);
        if (s.supportsAutoStartStandby) line += " autoStart=1";
        log(line + wakeText + " [" + s.timingProfile + "]");
        publishEngineState();

        // One follow-up runs at most; a full reconcile asked for during the start wins over the
        // route-only one.
        if (reconcileAfterStart) reconcilePipelines(false);
        else if (routesAfterStart) reconcileRoutePipelinesOnly();
    }
}

// Also called by the output evaluation when the device, UID or sample rate cannot be read; those
// calls pass no status, so they can only be retried and then reported. The order of checks
// matters: sleep is tested before permissions, and a hard denial before any retry is spent.
void ProcessTapEngine::handleMainStartFailure(const std::string& message, std::optional<std::int32_t> status,
                                              bool isTapFailure) {
    if (status && isHALTimeout(*status)) {
        const PowerState& p = wakeStateMachine.state;
        const auto* sleeping = std::get_if<PowerState::Sleeping>(&p.value);
        // Returning from here leaves transientRetryCount alone, so timeouts during sleep do not
        // use up the retries.
        if (isDisplayAsleep || sleeping) {
            if (sleeping) {
                // Copied out before the state is reassigned, because that assignment destroys the
                // Sleeping value the pointer refers to.
                const std::uint64_t epoch = sleeping->epoch;
                auto& w = wakeStateMachine;
                // Only the current sleep, if not armed yet, moves to the deferred state: with
                // sleepEpoch 4, epoch 4 and lastArmedSleepEpoch 3 it does; with
                // lastArmedSleepEpoch 4 the state stays as it is.
                if (w.sleepEpoch != 0 && epoch == w.sleepEpoch && w.lastArmedSleepEpoch < w.sleepEpoch)
                    w.state = PowerState::DarkWakeDeferred{epoch};
                scheduleDarkWakeFallback(epoch);
            } else {
                // The display's wake arms nothing from here: remember to retry then.
                deferredHALTimeoutWhileDisplayAsleep = true;
            }
            activityAssertion.end();
            log("HAL timeout (" + std::to_string(*status) + ") while display/system asleep -> deferring arming until wake");
            return;
        }
    }

    const bool outputDead =
        mainPipeline.targetDeviceID == ca::noObject || !deviceIsAlive(mainPipeline.targetDeviceID);
    const bool hardDenial = status == ca::status::permissionDenied;
    // An unspecified tap error hints at a refused permission only if the output is alive, since a
    // vanished device could explain the same error.
    const bool suspected = status == ca::status::unspecified && isTapFailure && !outputDead;

    if (hardDenial || suspected) {
        hadTCCErrorOrSuspectedBeforeDisable = true;
        silentTapDetector.fullReset();
        if (lastReportedSilentTapSuspected) {
            lastReportedSilentTapSuspected = false;
            if (onSilentTapStatusChanged) onSilentTapStatusChanged(false);
        }
    }
    if (hardDenial) {
        log("Audio capture permission denied (-66748) -> failing fast without retry");
        activityAssertion.end();
        if (onHardTCCPermissionError) onHardTCCPermissionError(status);
        if (onStateChange)
            onStateChange(EngineState::Error{
                "Audio capture permission required (-66748): Privacy & Security -> System Audio Recording Only"});
        return;
    }
    // The count is raised before the rebuild is scheduled: the first failure waits 0.35 seconds as
    // retry 1/5, the fifth 3.00 as 5/5, and the sixth falls through to the reports below.
    if (transientRetryCount < retryLimit) {
        const int n = transientRetryCount;
        transientRetryCount = n + 1;
        const double delay = retryDelays[std::size_t(n)];
        char delayText[16];
        std::snprintf(delayText, sizeof delayText, "%.2f", delay);
        log(message + statusSuffix(status) + " -> retry " + std::to_string(n + 1) + "/" + std::to_string(retryLimit) +
            " in " + delayText + "s");
        scheduleRebuild(delay);
        return;
    }
    // Unlike a hard denial, a suspected one is reported only after the retries are spent, since
    // the status alone does not prove it.
    if (suspected) {
        if (onHardTCCPermissionError) onHardTCCPermissionError(status);
        activityAssertion.end();
        if (onStateChange)
            onStateChange(EngineState::Error{
                "Audio capture permission required (Privacy & Security -> System Audio Recording Only)"});
        return;
    }
    activityAssertion.end();
    if (onStateChange) onStateChange(EngineState::Error{message + statusSuffix(status)});
}

// The flag is consumed even when no rebuild follows, so one deferred timeout causes at most one
// rebuild from here. A pipeline that already exists or is starting is left alone; otherwise the
// retries start over from zero.
void ProcessTapEngine::resumeAfterDisplayWake() {
    if (!std::exchange(deferredHALTimeoutWhileDisplayAsleep, false)) return;
    if (!isLive() || mainPipeline.aggID != ca::noObject || mainIsStarting()) return;
    transientRetryCount = 0;
    scheduleRebuild(0.2);
}

} // namespace tavrix
