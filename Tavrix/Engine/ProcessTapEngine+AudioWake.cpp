// The wake from idle standby: the output's running-somewhere listener fired, and the main
// thread decides between rebuilding at once, a grace check right after the engine's own
// teardown, and ignoring a blip or a device kept running only by excluded or silent processes.
#include "Tavrix/Engine/ProcessTapEngine.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Devices/RunningOutputProcesses.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace tavrix {

namespace ca = coreaudio;

namespace {

/// Our own teardown makes the device stop and start again; within this it is no wake.
constexpr double teardownGrace = 0.35;

} // namespace

void ProcessTapEngine::handleAudioWake(const UUID& token, ca::AudioObjectID device, double eventUptime) {
    if (!isLive() || runningListenerToken != token) return;
    const std::set<ca::AudioObjectID> excluded = mainExcludedProcessObjectIDs(std::nullopt);
    const RunningOutputProcesses running = runningOutputProcessObjectIDs(excluded);
    std::erase_if(ignoredSilentHolderOIDs, [&](ca::AudioObjectID o) { return !running.running.count(o); });
    std::set<ca::AudioObjectID> candidates;
    std::set_difference(running.running.begin(), running.running.end(), ignoredSilentHolderOIDs.begin(),
                        ignoredSilentHolderOIDs.end(), std::inserter(candidates, candidates.end()));
    const bool onlyExcluded = !excluded.empty() && running.running.empty() && running.anyRunning;
    const double sinceTeardown = eventUptime - mainPipeline.destroyedAtUptime;
    const bool stillRunning =
        audioObjectUInt32(device, ca::selector::deviceIsRunningSomewhere, ca::scope::global).value_or(0) != 0;

    if (sinceTeardown > teardownGrace &&
        (!candidates.empty() || (!onlyExcluded && stillRunning && ignoredSilentHolderOIDs.empty()))) {
        const std::string label = candidates.empty() ? "device" : "process";
        pendingWakeStartUptime = eventUptime;
        pendingWakeTriggerLabel = label;
        activityAssertion.begin(ActivityAssertionController::instantWakeReason);
        removeRunningListener();
        log("Audio woke up (" + label + ") -> reconciling pipelines");
        reconcilePipelines(true);
        return;
    }
    if (sinceTeardown <= teardownGrace) {
        schedulePostTeardownGrace(teardownGrace + 0.05);
        return;
    }
    if (onlyExcluded || !ignoredSilentHolderOIDs.empty()) return;
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.1f", (dispatch::uptime() - eventUptime) * 1000.0);
    log(std::string("Audio wakeup blip ignored (stream already stopped after ") + ms +
        " ms) -> staying in idle standby");
}

} // namespace tavrix
