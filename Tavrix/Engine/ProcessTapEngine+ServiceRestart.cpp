// Recovery after the audio service restarted: every object id the engine holds may be stale or
// name something else, so everything is dropped without trusting the old handles, and the
// pipelines are rebuilt once the default output and the own process object are back (or after
// the sixth probe in any case).
#include "Tavrix/Engine/ProcessTapEngine.hpp"

#include <cmath>

namespace tavrix {

// Stops deferred work first, then removes listeners, then tears down the pipelines. Only an engine
// that should be on installs its three system listeners again and begins probing.
void ProcessTapEngine::handleServiceRestarted() {
    log("CoreAudio service restarted (coreaudiod) -> invalidating caches, clearing stale handles, and re-arming "
        "cleanly");
    selfProcessObjectIDCache.invalidate();
    invalidateOutputDeviceCache();
    // Outdates work that remembers the old number, such as a booked route retry, even if it can no
    // longer be cancelled.
    ++generation;
    cancelPendingWorkItems();
    stopIdleTimer();
    cancelPulseVerification(false);
    pendingWakeStartUptime.reset();
    pendingWakeTriggerLabel.reset();
    // Written directly rather than through exitSoftSilentStandby, which would also re-evaluate the
    // activity for pipelines about to be dropped.
    isInSoftSilentStandby_ = false;
    setSoftStandbyWakeArmed(false);
    selfExcludeRetryCount = 0;
    transientRetryCount = 0;
    ignoredSilentHolderOIDs.clear();
    loggedStuckSilenceEpisode = false;
    silentTapDetector.timerReset();

    removeOutputDeviceListeners();
    removeRunningListener();
    removeAutoStartWakeListener();
    removeMainHealthListeners();
    removeHardwareDevicesListener();
    removeDefaultOutputListener();
    removeServiceRestartedListener();
    teardownAllPipelines(false, true);
    if (!desiredOn_) return;

    installHardwareDevicesListener();
    installDefaultOutputListener();
    installServiceRestartedListener();
    // The fresh number makes probes of an earlier restart drop out at their next check, so with
    // two restarts in a row only the last one rebuilds.
    if (wakeStateMachine.state.isWakeProbingOrAwake()) scheduleServiceRestartProbe(++serviceRestartGeneration, 0);
    // Asleep or in a dark wake: the wake rebuilds.
    else updateActivityAssertion(false);
}

// One attempt makes three hops: a delay on the main queue, the check on the lifecycle queue, and
// the result back on the main queue. The restart number travels along and is compared before the
// check and again on the result.
void ProcessTapEngine::scheduleServiceRestartProbe(std::uint64_t restartGeneration, int attempt) {
    if (!isLive() || restartGeneration != serviceRestartGeneration) return;
    if (serviceRestartProbeWorkItem) serviceRestartProbeWorkItem.cancel();
    std::weak_ptr<ProcessTapEngine> weak = weak_from_this();
    // The cache is the process's own and outlives the engine and its jobs.
    serviceRestartProbeWorkItem = dispatch::WorkItem([weak, cache = &selfProcessObjectIDCache, restartGeneration, attempt] {
        auto self = weak.lock();
        if (!self || !self->isLive() || self->serviceRestartGeneration != restartGeneration) return;
        self->lifecycleQueue.async([weak, cache, restartGeneration, attempt] {
            // Emptied on every attempt, so the lookup below asks again instead of returning an id
            // remembered from before.
            cache->invalidate();
            const HALReadiness readiness = checkHALReadiness();
            const bool ownProcessObjectKnown = cache->currentProcessObjectID().has_value();
            dispatch::Queue::main().async([weak, restartGeneration, readiness, ownProcessObjectKnown, attempt] {
                if (auto engine = weak.lock())
                    engine->handleServiceRestartProbeResult(restartGeneration, readiness, ownProcessObjectKnown, attempt);
            });
        });
    });
    dispatch::Queue::main().asyncAfter(readinessProbeDelay(attempt), serviceRestartProbeWorkItem);
}

void ProcessTapEngine::handleServiceRestartProbeResult(std::uint64_t restartGeneration, const HALReadiness& readiness,
                                                       bool ownProcessObjectKnown, int attempt) {
    if (!isLive() || restartGeneration != serviceRestartGeneration) return;
    const bool ready = readiness.ready && ownProcessObjectKnown;
    // Attempts count from zero, so the last one allowed is readinessProbeAttempts minus one. A
    // failure on attempt 0 logs retry 2, the number of the coming try.
    if (!ready && attempt + 1 < readinessProbeAttempts) {
        const std::string reason = readiness.ready ? "self AudioObjectID pending" : readiness.reason;
        log("CoreAudio HAL still settling after service restart (" + reason + ") -> retry " +
            std::to_string(attempt + 2) + "/" + std::to_string(readinessProbeAttempts));
        scheduleServiceRestartProbe(restartGeneration, attempt + 1);
        return;
    }
    if (ready) {
        // Converting NaN or infinity to an integer is undefined, so such a rate is logged as 0.
        const double rate = std::isfinite(readiness.sampleRate) ? readiness.sampleRate : 0;
        log("CoreAudio HAL ready after service restart (attempt " + std::to_string(attempt + 1) + ", sr=" +
            std::to_string(static_cast<long long>(rate)) + "Hz) -> rebuilding pipelines");
    } else {
        log("CoreAudio HAL service-restart probe exhausted -> attempting standard pipeline rebuild");
    }
    // Reached when ready and also when the attempts are used up. Devices cached while the service
    // was settling may be incomplete, so the rebuild reads them afresh.
    invalidateOutputDeviceCache();
    installHardwareDevicesListener();
    installDefaultOutputListener();
    installServiceRestartedListener();
    rebuildPipelines();
}

} // namespace tavrix
