// The idle timer, the soft silent standby, the process activity and the reported engine state.
#include "Tavrix/Engine/ProcessTapEngine.hpp"

#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Devices/OutputAggregateTarget.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace ca = coreaudio;

// There is one repeating timer on the main queue. With a timer present this only changes its
// interval, and rescheduleIdleTimer creates one if none exists, so either may be called first.
void ProcessTapEngine::startIdleTimer(double interval) {
    if (idleTimer) {
        rescheduleIdleTimer(interval);
        return;
    }
    idleTimer = dispatch::TimerSource::create(dispatch::Queue::main());
    std::weak_ptr<ProcessTapEngine> weak = weak_from_this();
    idleTimer->setEventHandler([weak] {
        if (auto self = weak.lock()) self->evaluateIdleState();
    });
    idleTimer->schedule(interval, interval, idleTimerLeeway);
    idleTimer->resume();
    currentIdleTimerInterval = interval;
}

void ProcessTapEngine::rescheduleIdleTimer(double interval) {
    if (!idleTimer) {
        startIdleTimer(interval);
        return;
    }
    // Scheduling starts the countdown anew, so repeated calls with the same interval would keep
    // pushing the evaluation back. A change from 2.0 to 2.04 s is ignored, one to 2.1 s is
    // applied.
    if (std::fabs(currentIdleTimerInterval - interval) <= 0.05) return;
    idleTimer->schedule(interval, interval, idleTimerLeeway);
    currentIdleTimerInterval = interval;
}

void ProcessTapEngine::stopIdleTimer() {
    if (idleTimer) idleTimer->cancel();
    idleTimer.reset();
    currentIdleTimerInterval = 0;
}

void ProcessTapEngine::enterSoftSilentStandby() {
    if (isInSoftSilentStandby_) return;
    // Set before updateActivityAssertion, which reads it to decide that the activity may end even
    // though aggregates still exist.
    isInSoftSilentStandby_ = true;
    setSoftStandbyWakeArmed(true);
    updateActivityAssertion(false);
    rescheduleIdleTimer(softStandbyIdleTimerInterval);
}

void ProcessTapEngine::exitSoftSilentStandby() {
    if (!isInSoftSilentStandby_) return;
    isInSoftSilentStandby_ = false;
    setSoftStandbyWakeArmed(false);
    updateActivityAssertion(false);
    // Checked here because rescheduleIdleTimer would create a missing timer; leaving standby
    // should not start one after stopIdleTimer.
    if (idleTimer) rescheduleIdleTimer(idleTimerInterval);
}

void ProcessTapEngine::setSoftStandbyWakeArmed(bool armed) {
    dsp->setSoftStandbyWakeArmed(armed);
    for (const auto& [uid, route] : routePipelines)
        if (route->dsp) route->dsp->setSoftStandbyWakeArmed(armed);
}

// The order decides. An engine that is not live holds no activity; a start, hot update or instant
// wake holds one even in standby; standby otherwise releases it; after that any running aggregate
// holds it.
void ProcessTapEngine::updateActivityAssertion(bool instantWake) {
    if (!isLive()) {
        activityAssertion.end();
        return;
    }
    const auto anyRoute = [this](auto&& test) {
        return std::any_of(routePipelines.begin(), routePipelines.end(),
                           [&](const auto& e) { return test(*e.second); });
    };
    if (mainIsStarting() || mainPipeline.isHotUpdating || instantWake ||
        anyRoute([](const RoutePipeline& r) { return r.isStarting || r.isHotUpdating; })) {
        activityAssertion.begin(instantWake ? ActivityAssertionController::instantWakeReason
                                            : ActivityAssertionController::processingReason);
        return;
    }
    if (isInSoftSilentStandby_) {
        activityAssertion.end();
        return;
    }
    // A main aggregate waiting in the automatic-start standby does not count, but a running route
    // still does.
    if ((mainPipeline.aggID != ca::noObject && !mainIsAutoStartStandby()) ||
        anyRoute([](const RoutePipeline& r) { return r.aggID != ca::noObject; })) {
        activityAssertion.begin(ActivityAssertionController::processingReason);
        return;
    }
    activityAssertion.end();
}

// The first match wins, so bypass states of the main device hide running routes, and a stopped
// engine reports Off whatever its pipelines hold.
EngineState ProcessTapEngine::currentEngineState() const {
    if (!desiredOn_) return EngineState::Off{};
    // The name is read on each call; if the read gives nothing, the text Output stands in.
    const std::string deviceName =
        audioObjectString(mainPipeline.targetDeviceID, ca::selector::name, ca::scope::global)
            .value_or("Output");
    if (mainPipeline.hogModeOwnerPID) return EngineState::ExclusiveBypass{deviceName};
    // A rate that is not a number does not count as low.
    if (mainPipeline.isCallBypassed || mainPipeline.sampleRate < 32000) return EngineState::CallBypass{deviceName};
    if (mainPipeline.isSurroundBypassed)
        return EngineState::SurroundBypass{deviceName, mainPipeline.surroundChannelCount};
    // Counts only routes with an aggregate, so idle, yielded or still starting records are left
    // out.
    const auto routedCount = std::count_if(routePipelines.begin(), routePipelines.end(),
                                           [](const auto& e) { return e.second->aggID != ca::noObject; });
    // One running route is enough for Active, even when the main pipeline has no aggregate.
    if ((mainPipeline.aggID != ca::noObject && !mainIsAutoStartStandby()) || mainIsStarting() ||
        routedCount > 0) {
        if (silentTapDetector.state == SilentTapDetector::State::permissionSuspectedSilentTap)
            return EngineState::PermissionSuspectedSilentTap{deviceName};
        return EngineState::Active{deviceName, mainPipeline.sampleRate, routedCount};
    }
    // Nothing runs here although the last plan wanted a tap. That is Sleeping if there is no
    // target device or the target still resolves; otherwise, or with no tap wanted, it is Standby.
    if (lastPlanNeedsAnyTap &&
        (mainPipeline.targetDeviceID == ca::noObject ||
         resolveOutputAggregateTarget(mainPipeline.targetDeviceID, mainPipeline.targetUID)))
        return EngineState::Sleeping{deviceName};
    return EngineState::Standby{deviceName};
}

void ProcessTapEngine::publishEngineState() {
    if (onStateChange) onStateChange(currentEngineState());
}

} // namespace tavrix
