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

void ProcessTapEngine::rebuildPipelines() { evaluateOutputDevice(); }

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

void ProcessTapEngine::evaluateOutputDevice() {
    if (!isLive()) return;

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

    sleepMainTap();
    removeRunningListener();
    removeOutputDeviceListeners();
    installHardwareDevicesListener();
    installDefaultOutputListener();
    installServiceRestartedListener();

    ignoredSilentHolderOIDs.clear();
    loggedStuckSilenceEpisode = false;
    mainPipeline.isCallBypassed = false;
    mainPipeline.isSurroundBypassed = false;
    mainPipeline.hogModeOwnerPID.reset();

    const std::optional<std::uint32_t> device = systemObjectUInt32(ca::selector::defaultOutputDevice);
    if (!device || *device == ca::noObject || !deviceIsAlive(*device)) {
        handleMainStartFailure("No output device", std::nullopt, false);
        return;
    }
    const std::string name = audioObjectString(*device, ca::selector::name, ca::scope::global).value_or("Output");
    const std::string logName = PrivacyRedactor::redactMACAddresses(name);
    const std::optional<std::string> uidRead = audioObjectString(*device, ca::selector::deviceUID, ca::scope::global);
    if (!uidRead) {
        handleMainStartFailure("No output UID", std::nullopt, false);
        return;
    }
    const std::string& uid = *uidRead;

    if (AppIdentity::isInternalAggregate(uid, name)) {
        log("Warn: Default output is a " + std::string(AppIdentity::appName) +
            " internal aggregate -> holding passive standby without changing system output");
        mainPipeline.targetDeviceID = *device;
        mainPipeline.targetUID = uid;
        lastPlanNeedsMain = false;
        lastPlanNeedsAnyTap = false;
        stopIdleTimer();
        updateActivityAssertion(false);
        if (onStateChange) onStateChange(EngineState::Standby{name});
        return;
    }

    if (uid != adaptiveBufferDeviceUID) {
        if (mainPipeline.adaptiveBufferOverride) log("Output changed -> resetting adaptive buffer override");
        mainPipeline.adaptiveBufferOverride.reset();
        mainPipeline.overloadMaxBufferWarning = false;
        adaptiveBufferDeviceUID = uid;
        mainPipeline.recentOverloadTimestamps.clear();
    }

    mainPipeline.targetDeviceID = *device;
    mainPipeline.targetUID = uid;
    lastOutputStreamChannels = streamConfigurationChannelCounts(*device, ca::scope::output);
    installOutputDeviceListeners(*device);

    const std::optional<OutputAggregateTarget> target = resolveOutputAggregateTarget(*device, uid);
    mainPipeline.isBluetoothOutput = target ? target->isBluetoothInvolved : deviceIsBluetooth(*device);
    mainPipeline.isStackedMultiOutput = target && target->isStackedMultiOutput;
    const ca::AudioObjectID clock = target ? target->clockDeviceID : *device;

    std::optional<double> rate = nominalSampleRate(clock);
    if (!rate) rate = nominalSampleRate(*device);
    if (!rate) {
        handleMainStartFailure("Sample rate unavailable on '" + logName + "'", std::nullopt, false);
        return;
    }
    mainPipeline.sampleRate = *rate;
    if (onSampleRateChanged) onSampleRateChanged(*rate);

    const std::optional<AudioDeviceInfo> info = makeAudioDeviceInfo(*device);
    const bool isHeadphones = info && info->isHeadphones;
    mainPipeline.isHeadphones = isHeadphones;
    mainStateBox.update(DSPStateChange::equalizer, [&](auto& s) { s.isHeadphones = isHeadphones; });
    if (uid != lastReportedDeviceUID || isHeadphones != lastReportedIsHeadphones) {
        lastReportedDeviceUID = uid;
        lastReportedIsHeadphones = isHeadphones;
        if (info && onOutputDeviceChanged) onOutputDeviceChanged(*info);
    }

    const std::uint32_t total = std::accumulate(lastOutputStreamChannels.begin(), lastOutputStreamChannels.end(), 0u);
    mainPipeline.surroundChannelCount = total == 0 ? 1 : int(total);
    const StereoChannelPair pair = preferredStereoChannels(clock, std::max(int(total), 2));
    mainPipeline.preferredStereoChannels = {pair.left, pair.right};

    const auto plan = [&] {
        return computePipelinePlan(planInputs(), mainPipeline.targetUID, outputDeviceCache->devices(), {});
    };
    const auto finishStandby = [&](const EngineState& state) {
        const bool anyRoute = std::any_of(routePipelines.begin(), routePipelines.end(), [](const auto& e) {
            return e.second->aggID != ca::noObject || e.second->isStarting;
        });
        if (!anyRoute) stopIdleTimer();
        updateActivityAssertion(false);
        if (onStateChange) onStateChange(state);
    };

    if (const auto owner = outputHogModeOwnerPID(*device, uid)) {
        mainPipeline.hogModeOwnerPID = owner;
        log("Output '" + logName + "' is owned in Exclusive/Hog Mode (PID " + std::to_string(*owner) +
            ") -> entering clean exclusiveBypass standby");
        const PipelinePlan p = plan();
        lastPlanNeedsMain = false;
        lastPlanNeedsAnyTap = !p.routes.empty();
        reconcileRoutePipelines(p.routes);
        finishStandby(EngineState::ExclusiveBypass{name});
        return;
    }

    const bool btCall = detectBluetoothCallMode(*device, mainPipeline.sampleRate);
    if (mainPipeline.sampleRate < 32000 || btCall) {
        mainPipeline.isCallBypassed = true;
        log("Call mode detected (sr=" + wholeRateText(mainPipeline.sampleRate) +
            " Hz, btCall=" + (btCall ? "true" : "false") + ") -> call bypass on '" + logName + "'");
        if (auto it = routePipelines.find(uid); it != routePipelines.end()) {
            const std::shared_ptr<RoutePipeline> route = it->second;
            routePipelines.erase(it);
            teardownRoutePipeline(*route, false);
        }
        finishStandby(EngineState::CallBypass{name});
        return;
    }

    if (!mainPipeline.isStackedMultiOutput && total >= 3 && inputs.surroundPolicy == SurroundAudioPolicy::autoBypass) {
        mainPipeline.isSurroundBypassed = true;
        log("Multichannel/Spatial output (" + std::to_string(total) + "ch) on '" + logName +
            "' -> Smart Surround Auto-Bypass active (preserving Center/LFE/Surrounds)");
        const PipelinePlan p = plan();
        lastPlanNeedsMain = false;
        lastPlanNeedsAnyTap = !p.routes.empty();
        reconcileRoutePipelines(p.routes);
        finishStandby(EngineState::SurroundBypass{name, int(total)});
        return;
    }

    const PipelinePlan p = plan();
    if (!target) {
        log("Output '" + logName + "' currently has 0 active output channels -> waiting in standby");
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
            lastPlanNeedsAnyTap = true;
            dropUnplannedRoutePipelines(p.routes);
            std::set<ca::AudioObjectID> excluded(p.routedExcludeOIDs.begin(), p.routedExcludeOIDs.end());
            excluded.insert(p.directExcludeOIDs.begin(), p.directExcludeOIDs.end());
            const RunningOutputProcesses running = runningOutputProcessObjectIDs(excluded);
            const bool somewhere =
                audioObjectUInt32(*device, ca::selector::deviceIsRunningSomewhere, ca::scope::global).value_or(0) != 0;
            const bool idle = running.running.empty() && ((running.anyRunning && !excluded.empty()) || !somewhere);
            if (idle) {
                log("No active audio streams on '" + logName + "' -> idle sleep standby");
                installRunningSomewhereListener(*device);
                mainPipeline.needsRouteReconcileAfterPhaseB = false;
                reconcileRoutePipelines(p.routes);
            } else {
                activityAssertion.begin(ActivityAssertionController::mainStartReason);
                startMainPipeline(p.splitApps, p.routedExcludeOIDs, p.directExcludeOIDs);
                mainPipeline.needsRouteReconcileAfterPhaseB = true;
            }
        }
    }
    reconcileSidecarMeters(p.splitApps, p.routedExcludeOIDs, p.directExcludeOIDs);

    const bool anyRoute = std::any_of(routePipelines.begin(), routePipelines.end(), [](const auto& e) {
        return e.second->aggID != ca::noObject || e.second->isStarting;
    });
    if (mainPipeline.aggID == ca::noObject && !mainIsStarting() && !anyRoute) stopIdleTimer();
    updateActivityAssertion(false);
    publishEngineState();
}

} // namespace tavrix
