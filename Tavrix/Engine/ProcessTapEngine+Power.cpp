// Sleep and wake: the four workspace observers, the dark-wake fallback and the readiness probe
// that re-arms the pipelines once the default output is usable again. Sleep releases every
// pipeline; a wake is armed at most once per sleep epoch, and one with the display still asleep
// waits for the display, for audio or for the fallback's last stage.
#include "Tavrix/Engine/ProcessTapEngine.hpp"

#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Devices/DeviceFacts.hpp"
#include "Tavrix/Devices/NominalSampleRate.hpp"
#include "Tavrix/Devices/OutputAggregateTarget.hpp"
#include "Tavrix/Devices/RunningOutputProcesses.hpp"

#include <array>
#include <cmath>
#include <numeric>

namespace tavrix {

namespace ca = coreaudio;

namespace {

using Engine = ProcessTapEngine;

// Seconds to wait before each attempt, indexed by attempt number; the six listed waits add up to
// 3.35 s. If readinessProbeAttempts grows without new values here, the missing entries are zero
// and those retries run without a pause.
constexpr std::array<double, Engine::readinessProbeAttempts> probeDelays{0.05, 0.15, 0.3, 0.55, 0.9, 1.4};
// Each wait counts from the moment its stage is scheduled, so stage 1 runs no earlier than 1.5 +
// 3.5 = 5.0 s after the deferral.
constexpr std::array<double, 2> darkWakeFallbackDelays{1.5, 3.5};

const char* flag(bool value) { return value ? "true" : "false"; }

// Truncates rather than rounds, so 44100.9 gives "44100". NaN and infinity give "0", because
// converting them to an integer is undefined.
std::string wholeHertz(double rate) {
    return std::isfinite(rate) ? std::to_string(static_cast<long long>(rate)) : "0";
}

} // namespace

// Resets what the previous session left behind. handleDidWake calls it for deferred wakes too, so
// runDarkWakeFallback only has to invalidate the device cache again.
void ProcessTapEngine::beginArmedWake() {
    // The wake's rebuild covers a start deferred while only the display slept.
    deferredHALTimeoutWhileDisplayAsleep = false;
    transientRetryCount = 0;
    mainPipeline.adaptiveBufferOverride.reset();
    mainPipeline.overloadMaxBufferWarning = false;
    invalidateOutputDeviceCache();
}

// Leaves desiredOn_ set, which is what lets the wake handlers bring the engine back.
void ProcessTapEngine::handleWillSleep() {
    if (!desiredOn_) return;
    auto& machine = wakeStateMachine;
    // Probes and fallback stages carry the epoch they were made for, so a probe from epoch 3
    // returns at its check once this becomes 4.
    const std::uint64_t epoch = ++machine.sleepEpoch;
    // Set before the teardown, since reconcilePipelines returns at once in this state and so
    // cannot start a pipeline while the others are released.
    machine.state = PowerState::Sleeping{epoch};
    log("Mac going to sleep (epoch=" + std::to_string(epoch) +
        ") -> releasing taps, preserving TCC verification & releasing App Nap assertion");
    pendingWakeStartUptime.reset();
    pendingWakeTriggerLabel.reset();
    // Covers blocks that cancellation comes too late for: one that captured the old value, such as
    // the post-teardown grace block, sees the mismatch and returns.
    ++generation;
    cancelPendingWorkItems();
    stopIdleTimer();
    removeOutputDeviceListeners();
    removeRunningListener();
    removeAutoStartWakeListener();
    ignoredSilentHolderOIDs.clear();
    invalidateOutputDeviceCache();
    silentTapDetector.timerReset();
    teardownAllPipelines(false, false);
    activityAssertion.end();
}

void ProcessTapEngine::handleDidWake() {
    if (!desiredOn_) return;
    const std::uint32_t display = workspace.mainDisplayID();
    // Either source can report sleep. With display ID 0 there is nothing to query and only the
    // flag kept by the screen notifications counts.
    const bool displayAsleep = (display != 0 && workspace.isDisplayAsleep(display)) || isDisplayAsleep;
    const auto armed = wakeStateMachine.armForSystemDidWake(displayAsleep);
    if (!armed) {
        log("Duplicate didWakeNotification ignored (epoch=" + std::to_string(wakeStateMachine.sleepEpoch) +
            " already armed)");
        return;
    }
    const std::string epoch = std::to_string(armed->epoch);
    beginArmedWake();
    if (armed->kind == WakeArmResult::Kind::deferredForDarkWake) {
        activityAssertion.end();
        log("Mac woke into DarkWake / display asleep (epoch=" + epoch +
            ") -> deferring HAL arming with bounded headless/EDID fallback");
        scheduleDarkWakeFallback(armed->epoch);
        return;
    }
    // Even attempt 0 is delayed, by 0.05 s, so nothing is probed inside the notification handler.
    scheduleHALReadinessProbe("Mac woke (" + armed->trigger + ", epoch=" + epoch + ")", armed->epoch, 0);
}

void ProcessTapEngine::handleScreensDidSleep() {
    isDisplayAsleep = true;
    log("Display went to sleep");
}

void ProcessTapEngine::handleScreensDidWake() {
    // Cleared ahead of the desiredOn_ check, so an engine turned on later does not start from a
    // stale flag.
    isDisplayAsleep = false;
    if (!desiredOn_) return;
    if (const auto armed = wakeStateMachine.armForScreensDidWake()) {
        beginArmedWake();
        scheduleHALReadinessProbe("Display woke (" + armed->trigger +
                                      ", epoch=" + std::to_string(armed->epoch) + ")",
                                  armed->epoch, 0);
        return;
    }
    // A start that met a HAL timeout while only the display slept waits for this.
    resumeAfterDisplayWake();
}

// Arms the deferred wake or passes it to the next stage. With a sleeping display and no audio,
// stage 0 schedules stage 1; there 1 + 1 < 2 is false, so stage 1 arms whatever the display and
// audio say.
void ProcessTapEngine::runDarkWakeFallback(std::uint64_t epoch, std::size_t stage) {
    const auto* deferred = std::get_if<PowerState::DarkWakeDeferred>(&wakeStateMachine.state.value);
    // The display or audio may have armed this wake, or a new sleep begun, while the timer was
    // pending.
    if (!desiredOn_ || !deferred || deferred->epoch != epoch) return;
    const std::uint32_t display = workspace.mainDisplayID();
    // Without a main display there is no display wake to wait for, so stage 0 arms immediately.
    const bool headless = display == 0;
    const bool displayAwake = !headless && !workspace.isDisplayAsleep(display);
    const bool audioActive = !runningOutputProcessObjectIDs({}).running.empty();
    // The query can show the display awake while the flag still says asleep; handleDidWake would
    // go on reading the stale flag.
    if (displayAwake)
        isDisplayAsleep = false;
    else if (!headless && !audioActive && stage + 1 < darkWakeFallbackDelays.size()) {
        scheduleDarkWakeFallbackStage(epoch, stage + 1);
        return;
    }
    auto& machine = wakeStateMachine;
    // Keeps arming to once per epoch: with 4 last armed, epoch 4 stops here and epoch 5 goes on.
    if (machine.lastArmedSleepEpoch >= epoch) return;
    machine.lastArmedSleepEpoch = epoch;
    machine.state = PowerState::WakeProbing{epoch};
    log("DarkWake fallback triggered (epoch=" + std::to_string(epoch) + ", headless=" + flag(headless) +
        ", displayAwake=" + flag(displayAwake) + ", audioActive=" + flag(audioActive) + ")");
    invalidateOutputDeviceCache();
    scheduleHALReadinessProbe("Wake fallback (darkWakeFallback, epoch=" + std::to_string(epoch) + ")", epoch,
                              0);
}

// Holds at most one pending stage, a new one replacing the old. A stage past the table cancels the
// pending one and schedules nothing.
void ProcessTapEngine::scheduleDarkWakeFallbackStage(std::uint64_t epoch, std::size_t stage) {
    if (darkWakeFallbackWorkItem) darkWakeFallbackWorkItem.cancel();
    darkWakeFallbackWorkItem = {};
    if (stage >= darkWakeFallbackDelays.size()) return;
    // The pending timer must not keep the engine alive. The engine has to be owned by a
    // shared_ptr, or lock() yields null and the stage does nothing.
    std::weak_ptr<Engine> weak = weak_from_this();
    darkWakeFallbackWorkItem = dispatch::WorkItem([weak, epoch, stage] {
        if (auto self = weak.lock()) self->runDarkWakeFallback(epoch, stage);
    });
    dispatch::Queue::main().asyncAfter(darkWakeFallbackDelays[stage], darkWakeFallbackWorkItem);
}

// A second call does nothing while observers exist; registering twice would run each handler twice
// per event.
void ProcessTapEngine::installSleepObservers() {
    if (!sleepObservers.empty()) return;
    std::weak_ptr<Engine> weak = weak_from_this();
    using workspace::WorkspaceEvent;
    // The loop deduces one pair type for the whole list, so a handler added here must also take no
    // arguments and return void.
    for (auto [event, handler] : {std::pair{WorkspaceEvent::willSleep, &Engine::handleWillSleep},
                                  std::pair{WorkspaceEvent::didWake, &Engine::handleDidWake},
                                  std::pair{WorkspaceEvent::screensDidSleep, &Engine::handleScreensDidSleep},
                                  std::pair{WorkspaceEvent::screensDidWake, &Engine::handleScreensDidWake}}) {
        sleepObservers.push_back(workspace.addObserver(
            event, dispatch::Queue::main(), [weak, handler](const workspace::WorkspaceNotification&) {
                if (auto self = weak.lock()) ((*self).*handler)();
            }));
    }
}

void ProcessTapEngine::scheduleDarkWakeFallback(std::uint64_t epoch) {
    scheduleDarkWakeFallbackStage(epoch, 0);
}

// Attempt 2 waits 0.3 s. The 1.0 covers only indexes outside the table, which
// handleWakeProbeResult does not produce.
double ProcessTapEngine::readinessProbeDelay(int attempt) {
    return attempt >= 0 && attempt < readinessProbeAttempts ? probeDelays[std::size_t(attempt)] : 1.0;
}

// Runs on the lifecycle queue and touches no engine state. The checks stop at the first failure,
// whose reason ends up in the retry or exhaustion log.
ProcessTapEngine::HALReadiness ProcessTapEngine::checkHALReadiness() {
    HALReadiness r;
    r.deviceID = systemObjectUInt32(ca::selector::defaultOutputDevice).value_or(ca::noObject);
    if (r.deviceID == ca::noObject) {
        r.reason = "no default output";
        return r;
    }
    if (!deviceIsAlive(r.deviceID)) {
        r.reason = "default output not alive";
        return r;
    }
    const std::optional<double> rate = nominalSampleRate(r.deviceID);
    // Written as a negated comparison so that NaN is rejected too; a test for <= 0 would let it
    // through.
    if (!rate || !(*rate > 0)) {
        r.reason = "invalid sample rate";
        return r;
    }
    r.sampleRate = *rate;
    const std::string uid = audioObjectString(r.deviceID, ca::selector::deviceUID, ca::scope::global).value_or("");
    if (uid.empty()) {
        r.reason = "missing device UID";
        return r;
    }
    const auto counts = streamConfigurationChannelCounts(r.deviceID, ca::scope::output);
    // A device without output channels of its own still passes if it resolves to an aggregate
    // target. The 64-bit start value makes the whole sum 64-bit.
    if (std::accumulate(counts.begin(), counts.end(), std::uint64_t(0)) == 0 &&
        !resolveOutputAggregateTarget(r.deviceID, uid)) {
        r.reason = "0 output channels";
        return r;
    }
    r.ready = true;
    r.reason = "ready";
    return r;
}

// Keeps a single probe in flight and drops any pending fallback stage, whose job it takes over.
// The timer fires on the main queue, the check runs on the lifecycle queue and the result returns
// to the main queue, with epoch and generation compared at both main-queue steps.
void ProcessTapEngine::scheduleHALReadinessProbe(const std::string& label, std::uint64_t epoch, int attempt) {
    if (!isLive() || epoch != wakeStateMachine.sleepEpoch) return;
    for (dispatch::WorkItem* item : {&wakeProbeWorkItem, &darkWakeFallbackWorkItem}) {
        if (*item) item->cancel();
        *item = {};
    }
    // Cancelling cannot recall a check already on the lifecycle queue; its result arrives with the
    // older number and is dropped.
    const std::uint64_t probeGeneration = ++wakeProbeGeneration;
    if (attempt == 0) log(label + " -> probing CoreAudio HAL readiness");
    std::weak_ptr<Engine> weak = weak_from_this();
    wakeProbeWorkItem = dispatch::WorkItem([weak, label, epoch, probeGeneration, attempt] {
        auto self = weak.lock();
        if (!self || !self->isLive() || self->wakeStateMachine.sleepEpoch != epoch ||
            self->wakeProbeGeneration != probeGeneration)
            return;
        // HAL property reads can block, so they stay off the main queue, and only the copied
        // result comes back.
        self->lifecycleQueue.async([weak, label, epoch, probeGeneration, attempt] {
            const HALReadiness readiness = checkHALReadiness();
            dispatch::Queue::main().async([weak, label, epoch, probeGeneration, attempt, readiness] {
                if (auto engine = weak.lock())
                    engine->handleWakeProbeResult(label, epoch, probeGeneration, attempt, readiness);
            });
        });
    });
    dispatch::Queue::main().asyncAfter(readinessProbeDelay(attempt), wakeProbeWorkItem);
}

void ProcessTapEngine::handleWakeProbeResult(const std::string& label, std::uint64_t epoch,
                                             std::uint64_t probeGeneration, int attempt,
                                             const HALReadiness& readiness) {
    if (!isLive() || epoch != wakeStateMachine.sleepEpoch || probeGeneration != wakeProbeGeneration) return;
    // Attempts count from zero, so the last one is readinessProbeAttempts - 1.
    const bool exhausted = !readiness.ready && attempt + 1 >= readinessProbeAttempts;
    if (!readiness.ready && !exhausted) {
        // Shows the coming attempt counted from one: when attempt 0 fails, the log says retry 2.
        log("CoreAudio HAL not ready yet (" + readiness.reason + ") -> retry " + std::to_string(attempt + 2) + "/" +
            std::to_string(readinessProbeAttempts));
        scheduleHALReadinessProbe(label, epoch, attempt + 1);
        return;
    }
    // Only this epoch's probing state is ended; any other state is left as it is.
    if (wakeStateMachine.state == PowerState(PowerState::WakeProbing{epoch})) wakeStateMachine.state = PowerState::Awake{};
    invalidateOutputDeviceCache();
    if (exhausted)
        log("CoreAudio HAL wake probe exhausted (" + readiness.reason + ") -> falling back to standard start");
    else
        log("CoreAudio HAL ready after wake (attempt " + std::to_string(attempt + 1) + ", sr=" +
            wholeHertz(readiness.sampleRate) + "Hz) -> arming engine");
    // Reached on success and on exhaustion alike, so a wake whose probes all failed still attempts
    // a start.
    rebuildPipelines();
}

} // namespace tavrix
