// The automatic-start standby: a silent main pipeline whose aggregate the hardware starts by
// itself when a tapped process plays again. Parking it re-arms the aggregate (its I/O stopped
// and started again) on the lifecycle queue; the aggregate's running listener brings it back.
// Main thread, except the re-arm job.
#include "Tavrix/Engine/ProcessTapEngine.hpp"

#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"

#include <algorithm>
#include <utility>

namespace tavrix {

namespace ca = coreaudio;

namespace {

bool aggregateRuns(ca::AudioObjectID aggregate) {
    return aggregate != ca::noObject &&
           audioObjectUInt32(aggregate, ca::selector::deviceIsRunning, ca::scope::global).value_or(0) != 0;
}

/// What the re-arm on the lifecycle queue came to.
struct AutoStartRearm {
    enum class Kind {
        /// A stale token or a changed aggregate: nothing to report.
        gaveUp,
        /// The pipeline played within the last second.
        notNeeded,
        restarted,
    };
    Kind kind = Kind::gaveUp;
    ca::OSStatus status = ca::status::ok;
    bool running = false;
};

/// Lifecycle queue. Gives up on a stale token or a changed aggregate; a pipeline that played
/// within the last second needs no re-arm.
AutoStartRearm rearmAutoStartOnLifecycleQueue(LifecycleCoordinator& coordinator, std::uint64_t token,
                                              ca::AudioObjectID aggregate, DSPProcessor& processor,
                                              double sampleRate) {
    if (!coordinator.isMainTokenValid(token)) return {};
    const LivePipelineHandles& handles = coordinator.mainHandles;
    if (handles.aggID != aggregate || handles.ioProcID == 0) return {};
    const auto limit = static_cast<std::uint64_t>(std::max(sampleRate, 1.0));
    if (processor.silentFrames() < limit) return {AutoStartRearm::Kind::notNeeded};
    auto& hw = ca::audioHardware();
    (void)hw.stopDevice(aggregate, handles.ioProcID);
    processor.updateMixerParameters(sampleRate, 2.5);
    const ca::OSStatus status = hw.startDevice(aggregate, handles.ioProcID);
    return {AutoStartRearm::Kind::restarted, status, status == 0 && aggregateRuns(aggregate)};
}

} // namespace

void ProcessTapEngine::armTapAutoStartStandby(ca::AudioObjectID outputID, const std::string& deviceName) {
    // A hot update carries the current token; advancing it would orphan its completion.
    if (mainPipeline.aggID == ca::noObject || mainIsRearmingAutoStart() || mainPipeline.isHotUpdating) return;
    mainPipeline.opToken = lifecycle->nextMainToken();
    mainPhase_ = MainPhase::rearmingAutoStart;
    mainPipeline.needsReconcileAfterStart = false;
    isInSoftSilentStandby_ = false;
    setSoftStandbyWakeArmed(false);
    loggedStuckSilenceEpisode = false;
    silentTapDetector.timerReset();
    removeAutoStartWakeListener();
    lifecycleQueue.async([coordinator = lifecycle, token = mainPipeline.opToken,
                          aggregate = mainPipeline.aggID, processor = dsp, rate = mainPipeline.sampleRate,
                          weak = weak_from_this(), outputID, deviceName] {
        const AutoStartRearm r =
            rearmAutoStartOnLifecycleQueue(*coordinator, token, aggregate, *processor, rate);
        if (r.kind == AutoStartRearm::Kind::notNeeded) {
            dispatch::Queue::main().async([weak, token, aggregate] {
                if (auto self = weak.lock()) self->completeAutoStartRearmNotNeeded(token, aggregate);
            });
        } else if (r.kind == AutoStartRearm::Kind::restarted) {
            dispatch::Queue::main().async([weak, token, aggregate, r, outputID, deviceName] {
                if (auto self = weak.lock())
                    self->completeAutoStartRearm(token, aggregate, r.status, outputID, deviceName, r.running);
            });
        }
    });
}

void ProcessTapEngine::settleIntoTapAutoStartStandby(const std::string& deviceName) {
    if (mainPipeline.aggID == ca::noObject || mainIsAutoStartStandby()) return;
    mainPhase_ = MainPhase::autoStartStandby;
    isInSoftSilentStandby_ = false;
    setSoftStandbyWakeArmed(false);
    loggedStuckSilenceEpisode = false;
    silentTapDetector.timerReset();
    installAutoStartWakeListener(mainPipeline.aggID, deviceName);
    if (aggregateRuns(mainPipeline.aggID)) {
        handleAutoStartWake(deviceName);
        return;
    }
    log("Main Tap settled into TapAutoStart zero-CPU standby on '" + deviceName + "'");
}

void ProcessTapEngine::installAutoStartWakeListener(ca::AudioObjectID aggregateID, const std::string& outputName) {
    removeAutoStartWakeListener();
    if (aggregateID == ca::noObject) return;
    std::weak_ptr<ProcessTapEngine> weak = weak_from_this();
    mainPipeline.autoStartWakeListener = AudioListenerToken::add(
        aggregateID, {ca::selector::deviceIsRunning, ca::scope::global, ca::mainElement}, halEvents,
        ca::makeListenerBlock([weak, aggregateID, outputName](std::uint32_t, const ca::PropertyAddress*) {
            if (!aggregateRuns(aggregateID)) return;
            dispatch::Queue::main().async([weak, aggregateID, outputName] {
                auto self = weak.lock();
                if (self && self->mainPipeline.aggID == aggregateID && self->mainPhase() == MainPhase::autoStartStandby)
                    self->handleAutoStartWake(outputName);
            });
        }));
}

void ProcessTapEngine::handleAutoStartWake(const std::string& outputName) {
    // Not while re-arming: a wake queued before the re-arm began is the re-arm's to take (its
    // completion wakes the pipeline when the aggregate runs); taken here it would strand the re-arm.
    if (!isLive() || mainPipeline.aggID == ca::noObject || mainPhase_ != MainPhase::autoStartStandby) return;
    removeAutoStartWakeListener();
    mainPhase_ = MainPhase::settled;
    isInSoftSilentStandby_ = false;
    setSoftStandbyWakeArmed(false);
    loggedStuckSilenceEpisode = false;
    lastWakeToStartMs = 0.0;
    activityAssertion.begin(ActivityAssertionController::processingReason);
    startIdleTimer(idleTimerInterval);
    log("Main Tap woke seamlessly via TapAutoStart on '" + outputName + "' (wake=0.0ms)");
    publishEngineState();
}

void ProcessTapEngine::completeAutoStartRearmNotNeeded(std::uint64_t token, ca::AudioObjectID aggregate) {
    if (token != mainPipeline.opToken || aggregate != mainPipeline.aggID) return;
    // Left re-arming, it would hold back every later re-arm and hot update of this pipeline.
    mainPhase_ = MainPhase::settled;
    const bool needsReconcile = std::exchange(mainPipeline.needsReconcileAfterStart, false);
    startIdleTimer(idleTimerInterval);
    updateActivityAssertion(false);
    publishEngineState();
    if (needsReconcile) reconcilePipelines(false);
}

void ProcessTapEngine::completeAutoStartRearm(std::uint64_t token, ca::AudioObjectID aggregate, std::int32_t status,
                                              ca::AudioObjectID outputID, const std::string& deviceName,
                                              bool reportedRunning) {
    if (token != mainPipeline.opToken || mainPhase_ != MainPhase::rearmingAutoStart || aggregate != mainPipeline.aggID)
        return;
    mainPhase_ = MainPhase::autoStartStandby;
    const bool needsReconcile = std::exchange(mainPipeline.needsReconcileAfterStart, false);
    if (status != 0) {
        log("Warn: TapAutoStart standby re-arm failed (err=" + std::to_string(status) +
            ") -> falling back to standard standby");
        sleepMainTap();
        if (lastPlanNeedsMain) installRunningSomewhereListener(outputID);
        publishEngineState();
        return;
    }
    installAutoStartWakeListener(aggregate, deviceName);
    if (reportedRunning || aggregateRuns(aggregate) || dsp->totalCallbacks() != 0)
        handleAutoStartWake(deviceName);
    if (needsReconcile) reconcilePipelines(false);
}

} // namespace tavrix
