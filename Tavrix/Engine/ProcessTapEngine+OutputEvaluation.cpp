// The full rebuild: which output the engine plays to and what it does there (stand by, bypass
// a call, a surround output or an exclusive owner, or plan and start the main pipeline), and
// the debounced rebuild that runs it.
#include "Tavrix/Engine/ProcessTapEngine.hpp"

#include "Tavrix/Devices/AudioDeviceEnumeration.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Devices/AudioStreamFormatInfo.hpp"
#include "Tavrix/Devices/BluetoothCallMode.hpp"
#include "Tavrix/Devices/DeviceFacts.hpp"
#include "Tavrix/Devices/NominalSampleRate.hpp"
#include "Tavrix/Devices/OutputAggregateTarget.hpp"
#include "Tavrix/Devices/PreferredStereoChannels.hpp"
#include "Tavrix/Devices/RunningOutputProcesses.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/PrivacyRedactor.hpp"

#include <algorithm>
#include <numeric>

namespace tavrix {

namespace ca = coreaudio;

// Reads the default output afresh and decides what the engine does on it. An evaluation first
// cancels pending work, tears the main pipeline down and clears earlier bypasses, then fills an
// EvaluatedOutput that the later steps share. An exclusive owner, call mode or surround layout
// ends in a bypass state; otherwise a pipeline plan decides between routes alone, idle waiting and
// a main start. Unreadable devices go to handleMainStartFailure, whose retries come back through
// scheduleRebuild. The plan depends on the target UID, so the output must be recorded before it is
// computed.
void ProcessTapEngine::rebuildPipelines() { evaluateOutputDevice(); }

// Only the latest request survives: one for 3.0 seconds followed by one for 0.2 leaves just the
// second, and a later call can equally postpone an earlier one. The generation check stops an item
// that outlived the state it was made for.
void ProcessTapEngine::scheduleRebuild(double delay) {
    if (!isLive()) return;
    if (rebuildWorkItem) rebuildWorkItem.cancel();
    std::weak_ptr<ProcessTapEngine> weak = weak_from_this();
    const std::uint64_t captured = generation;
    rebuildWorkItem = dispatch::WorkItem([weak, captured] {
        auto self = weak.lock();
        if (!self || !self->isLive() || self->generation != captured) return;
        self->rebuildPipelines();
    });
    dispatch::Queue::main().asyncAfter(delay, rebuildWorkItem);
}

/// The default output as the evaluation found it.
struct ProcessTapEngine::EvaluatedOutput {
    ca::AudioObjectID device = ca::noObject;
    std::string name;
    /// The name with MAC addresses redacted.
    std::string logName;
    std::string uid;
    // Filled by recordOutputDevice; if still empty afterwards, planPipelinesOnOutput treats the
    // output as having no active channels and starts no main pipeline.
    std::optional<OutputAggregateTarget> target;
    std::uint32_t channelTotal = 0;
};

void ProcessTapEngine::evaluateOutputDevice() {
    if (!isLive()) return;
    clearPendingRebuildWork();
    rearmOutputEvaluationListeners();
    resetOutputBypasses();

    std::optional<EvaluatedOutput> out = readDefaultOutput();
    if (!out) return;
    // Checked ahead of the steps below, so the engine's own aggregate neither resets the adaptive
    // buffer nor gets output device listeners, and no pipeline is planned on it.
    if (AppIdentity::isInternalAggregate(out->uid, out->name)) {
        holdStandbyOnOwnAggregate(*out);
        return;
    }
    followAdaptiveBufferToOutput(out->uid);
    if (!recordOutputDevice(*out)) return;
    // The first match wins: an exclusively owned 8-channel output reports ExclusiveBypass, not
    // SurroundBypass. The output must be recorded by now because the checks read its sample rate
    // and channel total.
    if (bypassExclusiveOwner(*out) || bypassCallMode(*out) || bypassSurround(*out)) return;
    planPipelinesOnOutput(*out);
}

void ProcessTapEngine::clearPendingRebuildWork() {
    for (dispatch::WorkItem* item : {&rebuildWorkItem, &wakeProbeWorkItem, &darkWakeFallbackWorkItem,
                                     &postTeardownGraceWorkItem}) {
        if (*item) item->cancel();
        *item = {};
    }
    ++wakeProbeGeneration;
    // This rebuild replaces a wake's pending probe, so it ends that wake too.
    if (wakeStateMachine.state.is<PowerState::WakeProbing>()) wakeStateMachine.state = PowerState::Awake{};
    if (selfExcludeWorkItem) selfExcludeWorkItem.cancel();
    selfExcludeWorkItem = {};
}

// Listeners on the output device itself are put back later, by recordOutputDevice; the three
// installed here are requested even when no usable output is then found.
void ProcessTapEngine::rearmOutputEvaluationListeners() {
    sleepMainTap();
    removeRunningListener();
    removeOutputDeviceListeners();
    installHardwareDevicesListener();
    installDefaultOutputListener();
    installServiceRestartedListener();
}

// A bypass that still applies sets its own field again later in the same evaluation.
void ProcessTapEngine::resetOutputBypasses() {
    ignoredSilentHolderOIDs.clear();
    loggedStuckSilenceEpisode = false;
    mainPipeline.isCallBypassed = false;
    mainPipeline.isSurroundBypassed = false;
    mainPipeline.hogModeOwnerPID.reset();
}

// A missing name falls back to "Output", but a missing UID is a failure, because the target, the
// plan and the route lookup all go by UID. An empty result means the failure handler has already
// run, so the caller just returns.
std::optional<ProcessTapEngine::EvaluatedOutput> ProcessTapEngine::readDefaultOutput() {
    const std::optional<std::uint32_t> device = systemObjectUInt32(ca::selector::defaultOutputDevice);
    if (!device || *device == ca::noObject || !deviceIsAlive(*device)) {
        handleMainStartFailure("No output device", std::nullopt, false);
        return std::nullopt;
    }
    EvaluatedOutput out;
    out.device = *device;
    out.name = audioObjectString(*device, ca::selector::name, ca::scope::global).value_or("Output");
    out.logName = PrivacyRedactor::redactMACAddresses(out.name);
    const std::optional<std::string> uidRead = audioObjectString(*device, ca::selector::deviceUID, ca::scope::global);
    if (!uidRead) {
        handleMainStartFailure("No output UID", std::nullopt, false);
        return std::nullopt;
    }
    out.uid = *uidRead;
    return out;
}

void ProcessTapEngine::holdStandbyOnOwnAggregate(const EvaluatedOutput& out) {
    log("Warn: Default output is a " + std::string(AppIdentity::appName) +
        " internal aggregate -> holding passive standby without changing system output");
    mainPipeline.targetDeviceID = out.device;
    mainPipeline.targetUID = out.uid;
    lastPlanNeedsMain = false;
    lastPlanNeedsAnyTap = false;
    stopIdleTimer();
    updateActivityAssertion(false);
    if (onStateChange) onStateChange(EngineState::Standby{out.name});
}

// Rebuilds on the same UID keep the override; a different UID drops it together with the overload
// warning and timestamps.
void ProcessTapEngine::followAdaptiveBufferToOutput(const std::string& uid) {
    if (uid == adaptiveBufferDeviceUID) return;
    if (mainPipeline.adaptiveBufferOverride) log("Output changed -> resetting adaptive buffer override");
    mainPipeline.adaptiveBufferOverride.reset();
    mainPipeline.overloadMaxBufferWarning = false;
    adaptiveBufferDeviceUID = uid;
    mainPipeline.recentOverloadTimestamps.clear();
}

// Fills in the target and channel total that the later steps rely on. Returns false when no sample
// rate can be read, after passing the failure on.
bool ProcessTapEngine::recordOutputDevice(EvaluatedOutput& out) {
    const ca::AudioObjectID device = out.device;
    mainPipeline.targetDeviceID = device;
    mainPipeline.targetUID = out.uid;
    lastOutputStreamChannels = streamConfigurationChannelCounts(device, ca::scope::output);
    installOutputDeviceListeners(device);

    out.target = resolveOutputAggregateTarget(device, out.uid);
    mainPipeline.isBluetoothOutput = out.target ? out.target->isBluetoothInvolved : deviceIsBluetooth(device);
    mainPipeline.isStackedMultiOutput = out.target && out.target->isStackedMultiOutput;
    // An aggregate runs at the rate of its clock device, so that device is asked first and the
    // output itself is the fallback.
    const ca::AudioObjectID clock = out.target ? out.target->clockDeviceID : device;

    std::optional<double> rate = nominalSampleRate(clock);
    if (!rate) rate = nominalSampleRate(device);
    if (!rate) {
        handleMainStartFailure("Sample rate unavailable on '" + out.logName + "'", std::nullopt, false);
        return false;
    }
    mainPipeline.sampleRate = *rate;
    if (onSampleRateChanged) onSampleRateChanged(*rate);

    const std::optional<AudioDeviceInfo> info = makeAudioDeviceInfo(device);
    const bool isHeadphones = info && info->isHeadphones;
    mainPipeline.isHeadphones = isHeadphones;
    mainStateBox.update(DSPStateChange::equalizer, [&](auto& s) { s.isHeadphones = isHeadphones; });
    // The same output with the same headphone flag is not reported again on each rebuild.
    if (out.uid != lastReportedDeviceUID || isHeadphones != lastReportedIsHeadphones) {
        lastReportedDeviceUID = out.uid;
        lastReportedIsHeadphones = isHeadphones;
        if (info && onOutputDeviceChanged) onOutputDeviceChanged(*info);
    }

    // Streams of 2 and 6 channels total 8. With no streams the total stays 0, while the recorded
    // count becomes 1 and the stereo lookup is given at least 2.
    out.channelTotal = std::accumulate(lastOutputStreamChannels.begin(), lastOutputStreamChannels.end(), 0u);
    mainPipeline.surroundChannelCount = out.channelTotal == 0 ? 1 : int(out.channelTotal);
    const StereoChannelPair pair = preferredStereoChannels(clock, std::max(int(out.channelTotal), 2));
    mainPipeline.preferredStereoChannels = {pair.left, pair.right};
    return true;
}

bool ProcessTapEngine::bypassExclusiveOwner(const EvaluatedOutput& out) {
    const auto owner = outputHogModeOwnerPID(out.device, out.uid);
    if (!owner) return false;
    mainPipeline.hogModeOwnerPID = owner;
    log("Output '" + out.logName + "' is owned in Exclusive/Hog Mode (PID " + std::to_string(*owner) +
        ") -> entering clean exclusiveBypass standby");
    bypassMainKeepingRoutes(EngineState::ExclusiveBypass{out.name});
    return true;
}

bool ProcessTapEngine::bypassCallMode(const EvaluatedOutput& out) {
    const bool btCall = detectBluetoothCallMode(out.device, mainPipeline.sampleRate);
    // Either sign is enough: 16000 or 24000 Hz counts as a call by itself, while 32000 does not
    // and needs the Bluetooth check.
    const bool callMode = mainPipeline.sampleRate < 32000 || btCall;
    if (!callMode) return false;
    mainPipeline.isCallBypassed = true;
    log("Call mode detected (sr=" + wholeRateText(mainPipeline.sampleRate) +
        " Hz, btCall=" + (btCall ? "true" : "false") + ") -> call bypass on '" + out.logName + "'");
    if (auto it = routePipelines.find(out.uid); it != routePipelines.end()) {
        // The shared pointer keeps the route alive once it is erased, and erasing first means the
        // standby check no longer counts it. Routes to other outputs are not torn down here.
        const std::shared_ptr<RoutePipeline> route = it->second;
        routePipelines.erase(it);
        teardownRoutePipeline(*route, false);
    }
    finishOutputStandby(EngineState::CallBypass{out.name});
    return true;
}

bool ProcessTapEngine::bypassSurround(const EvaluatedOutput& out) {
    const std::uint32_t total = out.channelTotal;
    if (mainPipeline.isStackedMultiOutput || total < 3 ||
        inputs.surroundPolicy != SurroundAudioPolicy::autoBypass)
        return false;
    mainPipeline.isSurroundBypassed = true;
    log("Multichannel/Spatial output (" + std::to_string(total) + "ch) on '" + out.logName +
        "' -> Smart Surround Auto-Bypass active (preserving Center/LFE/Surrounds)");
    bypassMainKeepingRoutes(EngineState::SurroundBypass{out.name, int(total)});
    return true;
}

// The plan is still computed although the main pipeline stays off, because its routes are
// reconciled all the same.
void ProcessTapEngine::bypassMainKeepingRoutes(const EngineState& state) {
    const PipelinePlan p = rebuildPlan();
    lastPlanNeedsMain = false;
    lastPlanNeedsAnyTap = !p.routes.empty();
    reconcileRoutePipelines(p.routes);
    finishOutputStandby(state);
}

void ProcessTapEngine::planPipelinesOnOutput(const EvaluatedOutput& out) {
    const PipelinePlan p = rebuildPlan();
    if (!out.target) {
        log("Output '" + out.logName + "' currently has 0 active output channels -> waiting in standby");
        lastPlanNeedsMain = p.needsMain;
        lastPlanNeedsAnyTap = p.needsMain || !p.routes.empty();
        reconcileRoutePipelines(p.routes);
    } else {
        lastPlanNeedsMain = p.needsMain;
        if (!p.needsMain) {
            lastPlanNeedsAnyTap = !p.routes.empty();
            dropUnplannedRoutePipelines(p.routes);
            removeRunningListener();
            mainPipeline.needsRouteReconcileAfterPhaseB = false;
            reconcileRoutePipelines(p.routes);
        } else {
            startMainUnlessIdle(out, p);
        }
    }
    // Runs for every case above, whether or not a main pipeline was started.
    reconcileSidecarMeters(p.splitApps, p.routedExcludeOIDs, p.directExcludeOIDs);

    if (mainPipeline.aggID == ca::noObject && !mainIsStarting() && !anyRouteLiveOrStarting()) stopIdleTimer();
    updateActivityAssertion(false);
    publishEngineState();
}

void ProcessTapEngine::startMainUnlessIdle(const EvaluatedOutput& out, const PipelinePlan& p) {
    lastPlanNeedsAnyTap = true;
    dropUnplannedRoutePipelines(p.routes);
    std::set<ca::AudioObjectID> excluded(p.routedExcludeOIDs.begin(), p.routedExcludeOIDs.end());
    excluded.insert(p.directExcludeOIDs.begin(), p.directExcludeOIDs.end());
    const RunningOutputProcesses running = runningOutputProcessObjectIDs(excluded);
    const bool somewhere =
        audioObjectUInt32(out.device, ca::selector::deviceIsRunningSomewhere, ca::scope::global)
            .value_or(0) != 0;
    // A non-empty running list is never idle. With an empty list, anyRunning true and some
    // exclusions, the output is idle even if the device runs; with anyRunning false, the device
    // running somewhere is enough to start.
    const bool idle = running.running.empty() && ((running.anyRunning && !excluded.empty()) || !somewhere);
    if (idle) {
        log("No active audio streams on '" + out.logName + "' -> idle sleep standby");
        // Armed in the idle case; startMainPipeline removes it again.
        installRunningSomewhereListener(out.device);
        mainPipeline.needsRouteReconcileAfterPhaseB = false;
        reconcileRoutePipelines(p.routes);
    } else {
        activityAssertion.begin(ActivityAssertionController::mainStartReason);
        startMainPipeline(p.splitApps, p.routedExcludeOIDs, p.directExcludeOIDs);
        // Set after the call, since the start resets main state; the outcome comes back through
        // the main queue and so cannot be handled before this is in place.
        mainPipeline.needsRouteReconcileAfterPhaseB = true;
    }
}

PipelinePlan ProcessTapEngine::rebuildPlan() {
    return computePipelinePlan(planInputs(), mainPipeline.targetUID, outputDeviceCache->devices(), {});
}

bool ProcessTapEngine::anyRouteLiveOrStarting() const {
    // A route may still be starting without an aggregate, so the flag is checked as well.
    return std::any_of(routePipelines.begin(), routePipelines.end(),
                       [](const auto& e) { return e.second->aggID != ca::noObject || e.second->isStarting; });
}

// A live or starting route keeps the idle timer from being stopped while the main pipeline stands
// by.
void ProcessTapEngine::finishOutputStandby(const EngineState& state) {
    if (!anyRouteLiveOrStarting()) stopIdleTimer();
    updateActivityAssertion(false);
    if (onStateChange) onStateChange(state);
}

} // namespace tavrix
