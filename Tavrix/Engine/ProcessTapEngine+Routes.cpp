// Route pipelines: one per other output device that applications are routed to. The set of
// routes follows the pipeline plan (a pre-pass before the main pipeline, the reconciliation
// after it); a start is planned here, built on the lifecycle queue (RoutePipelineStart) and its
// outcome applied here, with retries for failures that may pass. Also the route's own
// equalizer and mixer state. Main thread.
#include "Tavrix/Engine/ProcessTapEngine.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/Engine/AppSlotMix.hpp"
#include "Tavrix/Devices/HogMode.hpp"
#include "TavrixShared/Model/CrossfeedMode.hpp"
#include "TavrixShared/Services/SafeFileLogger.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <utility>

namespace tavrix {

namespace ca = coreaudio;

namespace {

// Seconds to wait before each retry, indexed by the route's retryCount: the first failure waits
// 0.45 s, the fourth 2.5 s, and a failure that finds the count at 4 books nothing more. A
// successful start sets the count back to zero.
constexpr std::array<double, 4> routeRetryDelays{0.45, 0.9, 1.5, 2.5};
// Once a route's processor has counted this much silence, reconcileRoutePipelines evaluates the
// idle state at once instead of waiting for the timer. At 48000 Hz that is 1152000 frames.
constexpr double routeSilenceSeconds = 24.0;
constexpr std::string_view routeStartReason = " route pipeline start";

// Keeps the order of the applications. Callers compare the result with the stored keys as vectors,
// so the same keys in another order count as a different set.
std::vector<std::string> keysOf(const std::vector<AudioAppInfo>& apps) {
    std::vector<std::string> keys;
    keys.reserve(apps.size());
    for (const AudioAppInfo& app : apps) keys.push_back(app.appKey);
    return keys;
}

/// The route's equalizer inputs for its device.
struct RouteEqualizer {
    EQPreset preset;
    std::optional<UUID> soloBandID;
    CrossfeedMode crossfeed = CrossfeedMode::off;
    double gain = 1.0;
    bool muted = false;
    double loudness = 0;
    double bassMagicCutoffHz = EQPreset::defaultBassMagicCutoffHz;
};

// Each resolver is optional. Without them the route takes the main preset, full gain, not muted
// and no loudness, so a missing resolver never silences it.
RouteEqualizer routeEqualizer(const ProcessTapEngine& e, const AudioDeviceInfo& d) {
    RouteEqualizer q;
    q.preset = e.state().resolveRoutePreset ? e.state().resolveRoutePreset(d) : e.state().inputs.equalizer.preset;
    // The solo refers to the main equalizer's preset, so it is carried over only while the route
    // uses an equal preset. A route with a preset of its own plays without solo.
    if (q.preset == e.state().inputs.equalizer.preset) q.soloBandID = e.state().inputs.equalizer.soloBandID;
    q.crossfeed =
        effectiveMode(q.preset.effectiveCrossfeed(), e.state().inputs.equalizer.autoHeadphoneCrossfeed, d.isHeadphones);
    if (e.state().resolveRouteSoftwareMaster) std::tie(q.gain, q.muted) = e.state().resolveRouteSoftwareMaster(d);
    // This has to come before the clamp: NaN compares false with both bounds, so std::clamp would
    // hand it on unchanged.
    if (!std::isfinite(q.gain)) q.gain = 1.0;
    q.gain = std::clamp(q.gain, 0.0, 1.0);
    if (e.state().resolveRouteLoudnessAmount) q.loudness = e.state().resolveRouteLoudnessAmount(d);
    q.bassMagicCutoffHz =
        EQPreset::adaptiveBassMagicCutoffHz(q.preset.bassMagicCutoffHz, d.name, d.isBuiltIn, d.isHeadphones);
    return q;
}

// Runs inside a state box update. The values in q belong to this route's device, while the quick
// offset and the bypass come from the engine inputs and are the same for every route.
void assignEqualizer(AuthoritativeRouteDSPState& s, const RouteEqualizer& q, const ProcessTapEngine& e) {
    s.preset = q.preset;
    s.quickEQOffset = e.state().inputs.equalizer.quickEQOffset;
    s.eqBypass = e.state().inputs.equalizer.eqBypass;
    s.soloBandID = q.soloBandID;
    s.loudnessAmount = q.loudness;
    s.effectiveCrossfeed = q.crossfeed;
    s.softwareMasterGain = q.gain;
    s.softwareMasterMuted = q.muted;
    s.defaultBassMagicCutoffHz = q.bassMagicCutoffHz;
}

void assignMixer(AuthoritativeRouteDSPState& s, const std::vector<std::string>& keys,
                 const ProcessTapEngine& e, const AppMixerRuleInputs& rules) {
    s.captureMixerPeaks = e.state().inputs.mixer.captureMixerPeaks;
    // The maps are rebuilt from nothing, so a key that has left the route leaves no gain, tone or
    // ducking entry behind.
    s.gainByAppKey.clear();
    s.toneTrimByAppKey.clear();
    s.isDuckedByAppKey.clear();
    for (const std::string& key : keys) {
        s.gainByAppKey[key] = appMixerGain(rules, key);
        s.toneTrimByAppKey[key] = appToneTrim(rules, key);
        s.isDuckedByAppKey[key] = isAppDucked(rules, key);
    }
    s.warmDuckingEnabled = e.state().inputs.mixer.warmDuckingEnabled;
}

std::string wholeText(double value) { return std::to_string(static_cast<long long>(value)); }

} // namespace

// The route set.

void ProcessTapEngine::removeUnplannedRoutes(const std::map<std::string, PipelineRoute>& routes) {
    // Erasing invalidates only the erased iterator of a std::map, so the walk goes on from the one
    // erase returns.
    for (auto it = routePipelines.begin(); it != routePipelines.end();) {
        if (routes.count(it->first)) {
            ++it;
            continue;
        }
        // This reference keeps the record alive after the map has dropped its own, because the
        // teardown still works on it.
        const std::shared_ptr<RoutePipeline> route = it->second;
        it = routePipelines.erase(it);
        teardownRoutePipeline(*route, false);
    }
}

// Only releases, never adds: routes that left the plan or lost an application are torn down, and
// process sets may shrink. Added applications are left to reconcileRoutePipelines.
void ProcessTapEngine::dropUnplannedRoutePipelines(const std::map<std::string, PipelineRoute>& routes) {
    removeUnplannedRoutes(routes);
    for (const auto& [uid, entry] : routes) {
        const auto found = routePipelines.find(uid);
        if (found == routePipelines.end()) continue;
        const std::shared_ptr<RoutePipeline> route = found->second;
        // With neither an aggregate nor a start in flight there are no taps to release or shrink.
        if (route->aggID == ca::noObject && !route->isStarting) continue;
        const std::vector<std::string> desired = keysOf(entry.apps);
        // During a start tapAppKeys does not yet describe the taps being built, so the keys the
        // start was asked for are compared instead.
        const std::vector<std::string>& current =
            route->isStarting && route->pendingTapAppKeys ? *route->pendingTapAppKeys : route->tapAppKeys;
        // Only a missing key counts. Going from a,b to b,c loses a and tears the route down; going
        // from b to b,c loses nothing and keeps it running.
        const bool lostKey = std::any_of(current.begin(), current.end(), [&](const std::string& key) {
            return std::find(desired.begin(), desired.end(), key) == desired.end();
        });
        if (lostKey) {
            // The record stays in the map, unlike in removeUnplannedRoutes, so the reconciliation
            // finds it and can start it again.
            teardownRoutePipeline(*route, false);
            continue;
        }
        // A start or hot update in flight still works with its own process sets, so they are not
        // shrunk under it.
        if (route->isStarting || route->isHotUpdating) continue;
        if (route->tapAppKeys == desired) shrinkRouteTapProcesses(*route, entry.apps);
    }
}

// Works in two halves for each planned route: the record's state is gathered into plain inputs,
// planRouteStep picks one step from them, and the switch carries it out. Steps that meet work in
// flight only leave a flag, so one record never has two builds begun from here at once.
void ProcessTapEngine::reconcileRoutePipelines(const std::map<std::string, PipelineRoute>& routes) {
    removeUnplannedRoutes(routes);
    const std::int32_t ownPID = ca::audioHardware().ownPID();
    for (const auto& [uid, entry] : routes) {
        const std::vector<std::string> desired = keysOf(entry.apps);
        const auto found = routePipelines.find(uid);
        const std::shared_ptr<RoutePipeline> route = found == routePipelines.end() ? nullptr : found->second;
        RouteStepInputs in;
        // An empty application list counts as idle too, since none_of is true for an empty range.
        in.idle = std::none_of(entry.apps.begin(), entry.apps.end(),
                               [](const AudioAppInfo& a) { return a.isRunningOutput; });
        if (route) {
            in.hasRecord = true;
            in.isStarting = route->isStarting;
            // An empty optional never equals a vector, so this is true only while a start is
            // pending for exactly these keys in this order.
            in.pendingKeysMatch = route->pendingTapAppKeys == desired;
            in.isHotUpdating = route->isHotUpdating;
            in.yielded = route->hogModeOwnerPID.has_value();
            // The owner is looked up only for a yielded route with nothing in flight; in other
            // cases the answer is not needed and the input keeps its default.
            if (in.yielded && !in.isStarting && !in.isHotUpdating) {
                const std::int32_t pid = hogModeOwnerPID(entry.device.id);
                // Our own process holding the device does not keep the route yielded, nor does a
                // lookup that gives no positive PID.
                in.ownerStillHolds = pid > 0 && pid != ownPID;
            }
            in.hasAggregate = route->aggID != ca::noObject;
            in.keysMatch = route->tapAppKeys == desired;
            // Stored before the step is chosen, so a route that is merely left running also
            // follows a changed device id or description.
            route->targetDeviceID = entry.device.id;
            route->deviceInfo = entry.device;
        }
        const RouteStep step = planRouteStep(in);
        switch (step) {
        case RouteStep::add:
        case RouteStep::addIdle: {
            auto added = std::make_shared<RoutePipeline>(entry.device);
            added->dsp = makePipelineProcessor(nullptr);
            if (softStandbyWakeSource) added->dsp->installSoftStandbyWakeSource(softStandbyWakeSource);
            // The record must be in the map before the start: startRoutePipeline looks it up there
            // to get the shared ownership that keeps the state box alive for the job.
            routePipelines[uid] = added;
            if (step == RouteStep::add) startRoutePipeline(*added, entry.device, entry.apps);
            break;
        }
        case RouteStep::start: startRoutePipeline(*route, entry.device, entry.apps); break;
        // The running start is not interrupted. If it succeeds, handleRouteStartOutcome sees this
        // flag and reconciles again with the plan of that moment.
        case RouteStep::followStart: route->needsReconcileAfterStart = true; break;
        case RouteStep::followHotUpdate: route->needsReconcileAfterHotUpdate = true; break;
        case RouteStep::stayYielded:
        case RouteStep::stayIdle: break;
        case RouteStep::resume:
        case RouteStep::resumeIdle:
            // Cleared for the idle variant as well; otherwise the next pass would still treat the
            // route as yielded.
            route->hogModeOwnerPID.reset();
            if (step == RouteStep::resume) startRoutePipeline(*route, entry.device, entry.apps);
            break;
        case RouteStep::hotUpdate: hotUpdateRouteTapProcesses(*route, entry.apps); break;
        case RouteStep::hotUpdateIdle: {
            hotUpdateRouteTapProcesses(*route, entry.apps);
            const double frames = double(route->dsp->silentFrames());
            // Converts frames to seconds: 1200000 frames at 48000 Hz are 25 s and pass the limit.
            // A rate below 1 is not usable as a divisor, so the bare frame count is compared
            // instead.
            const double silent = route->sampleRate >= 1.0 ? frames / route->sampleRate : frames;
            if (silent >= routeSilenceSeconds && !inputs.mixer.popoverVisible) evaluateIdleState();
            break;
        }
        }
    }
}

// Computes the whole plan but applies only its routes, leaving the main pipeline as it is. The
// plan is made for the main target, so without one there is nothing to do.
void ProcessTapEngine::reconcileRoutePipelinesOnly() {
    if (!isLive() || mainPipeline.targetUID.empty()) return;
    const PipelinePlan plan =
        computePipelinePlan(planInputs(), mainPipeline.targetUID, outputDeviceCache->devices(), {});
    reconcileRoutePipelines(plan.routes);
    updateActivityAssertion(false);
    publishEngineState();
}

// Starts.

void ProcessTapEngine::startRoutePipeline(RoutePipeline& route, const AudioDeviceInfo& device,
                                          const std::vector<AudioAppInfo>& apps) {
    // A retry still booked from an earlier failure would trigger another reconciliation while this
    // start is under way.
    if (route.retryWorkItem) route.retryWorkItem.cancel();
    route.retryWorkItem = {};
    route.removeRouteListeners(false);
    route.resetToIdle();
    route.targetDeviceID = device.id;
    route.deviceInfo = device;
    // The new token makes the outcome of any earlier start of this record stale;
    // handleRouteStartOutcome compares it before touching anything.
    route.opToken = lifecycle->nextRouteToken(route.targetUID);
    // Both this flag and the pending keys are set before the job is queued, because a plan that
    // changes before the outcome arrives is judged by them.
    route.isStarting = true;
    route.pendingTapAppKeys = keysOf(apps);
    route.needsReconcileAfterStart = false;

    const RouteEqualizer q = routeEqualizer(*this, device);
    // Fills the box before the job can see it. The mixer part uses the pending keys, as tapAppKeys
    // is set only when the start succeeds.
    route.stateBox.update(DSPStateChange::both, [&](AuthoritativeRouteDSPState& s) {
        assignEqualizer(s, q, *this);
        assignMixer(s, *route.pendingTapAppKeys, *this, mixerRuleInputs());
        s.defaultGain = 1.0f;
    });

    // The request keeps the record (and so its box) alive while the job runs.
    const auto it = routePipelines.find(route.targetUID);
    // The route arrives as a plain reference, so ownership is borrowed from the map, and only if
    // the map holds this very object rather than another record under the same UID.
    std::shared_ptr<RoutePipeline> keep =
        it != routePipelines.end() && it->second.get() == &route ? it->second : nullptr;
    RouteStartRequest request;
    request.opToken = route.opToken;
    request.targetUID = route.targetUID;
    request.device = device;
    for (const AudioAppInfo& app : apps) request.apps.push_back({app.appKey, app.processObjectIDs});
    request.adaptiveBufferOverride = route.adaptiveBufferOverride;
    request.surroundPolicy = inputs.surroundPolicy;
    request.dsp = route.dsp;
    // The aliasing constructor points at the box but shares ownership of the whole record. The box
    // is a member, so it stays valid exactly as long as the record does.
    if (keep) request.stateBox = std::shared_ptr<LockedRouteDSPStateBox>(keep, &keep->stateBox);
    request.selfProcessObjectIDCache = &selfProcessObjectIDCache;
    // Captures a copy of the logger instead of the engine, since the job may call it on the
    // lifecycle queue after the engine is gone.
    request.log = [logger = logger_](std::string_view line) {
        if (logger) logger(std::string(line));
        else logMsg(std::string(line));
    };

    // Covers the time between queueing and outcome; the handler then lets updateActivityAssertion
    // decide whether the activity goes on.
    activityAssertion.begin(routeStartReason);
    std::weak_ptr<ProcessTapEngine> weak = weak_from_this();
    // The build runs off the main thread and its outcome is posted back, so records are changed
    // only there. The job names the route by UID, instance and token rather than by pointer, and
    // its weak reference does not prolong the engine's life.
    lifecycleQueue.async([request = std::move(request), coordinator = lifecycle, weak, id = route.instanceID] {
        RouteStartOutcome outcome = performRouteStart(request, *coordinator);
        dispatch::Queue::main().async(
            [weak, outcome = std::move(outcome), uid = request.targetUID, id, token = request.opToken]() mutable {
                if (auto self = weak.lock()) self->handleRouteStartOutcome(std::move(outcome), uid, id, token);
            });
    });
}

void ProcessTapEngine::handleRouteStartOutcome(RouteStartOutcome outcome, const std::string& targetUID,
                                               const UUID& instanceID, std::uint64_t opToken) {
    const auto found = routePipelines.find(targetUID);
    // Three ways to be outdated: the route was removed, another record took its UID (other
    // instance), or the same record was started again (other token). Such an outcome must not
    // clear the flags of the newer start.
    if (found == routePipelines.end() || found->second->instanceID != instanceID || found->second->opToken != opToken)
        return;
    // Held to the end, because the reconciliation below may erase this record from the map while
    // the reference is still in use.
    const std::shared_ptr<RoutePipeline> keep = found->second;
    RoutePipeline& route = *keep;
    route.isStarting = false;
    route.pendingTapAppKeys.reset();
    // Read and cleared in one go for every outcome, but acted on only after a success.
    const bool reconcileAgain = std::exchange(route.needsReconcileAfterStart, false);
    if (!isLive()) {
        updateActivityAssertion(false);
        return;
    }

    if (auto* c = std::get_if<RouteStartOutcome::CallBypass>(&outcome.value)) {
        log("Route '" + c->device.name + "' in call mode (" + wholeText(c->sampleRate) + " Hz) -> bypass route");
        // No aggregate id is stored for a bypass, so the route does not count as running; the
        // device listeners are still installed.
        route.sampleRate = c->sampleRate;
        installRouteDeviceListeners(route, c->device.id);
    } else if (auto* c = std::get_if<RouteStartOutcome::ExclusiveMode>(&outcome.value)) {
        log("Route '" + c->device.name + "' in Exclusive/Hog Mode (PID " + std::to_string(c->pid) +
            ") -> auto-yielding route");
        // Marks the route as yielded. Later reconciliations check whether another process still
        // holds the device and resume the route once it does not.
        route.hogModeOwnerPID = c->pid;
        installRouteDeviceListeners(route, c->device.id);
    } else if (auto* c = std::get_if<RouteStartOutcome::Failed>(&outcome.value)) {
        scheduleRouteRetry(route, c->device, c->reason);
    } else if (auto* c = std::get_if<RouteStartOutcome::Success>(&outcome.value)) {
        const RouteStartSuccess& s = c->success;
        route.tapIDs = s.tapIDs;
        route.tapUUIDs = s.tapUUIDs;
        // The keys and the buffer counts belong together by position: refreshRouteMixerState uses
        // the counts only when there is one per key.
        route.tapAppKeys = s.tapAppKeys;
        route.tapBufferCounts = s.tapBufferCounts;
        route.tapProcessSets = s.tapProcessSets;
        route.inputBufferOffset = s.inputBufferOffset;
        // From here on the other methods take the route as running, since they test this id
        // against noObject.
        route.aggID = s.aggID;
        route.actualBufferFrames = s.actualBufferFrames;
        route.driftTapCount = s.driftTapCount;
        route.sampleRate = s.sampleRate;
        route.isBluetoothOutput = s.isBluetoothOutput;
        route.isSleeping = false;
        route.retryCount = 0;
        if (route.retryWorkItem) route.retryWorkItem.cancel();
        route.retryWorkItem = {};
        // Must follow the assignments above: the equalizer update reads the new rate and Bluetooth
        // flag, and the mixer refresh returns early without tapAppKeys. Both are recomputed
        // because the engine inputs may have changed during the build.
        refreshRouteDSPState(route);
        refreshRouteMixerState(route, false);
        installRouteDeviceListeners(route, s.device.id);
        installRouteHealthListeners(route, s.aggID, s.tapIDs);
        exitSoftSilentStandby();
        // Needed besides the line above, because exitSoftSilentStandby returns without disarming
        // when the engine was not in standby.
        setSoftStandbyWakeArmed(false);
        startIdleTimer(idleTimerInterval);
        updateActivityAssertion(false);
        std::string keys;
        for (const std::string& key : s.tapAppKeys) keys += (keys.empty() ? "" : ",") + key;
        log("Route Tap started -> '" + s.device.name + "' apps=" + keys + " drift=" + std::to_string(s.driftTapCount) +
            "/" + std::to_string(s.tapIDs.size()) + " eq=" + (inputs.equalizer.eqBypass ? "bypass" : "active") +
            " sr=" + wholeText(s.sampleRate) + " buf=" + std::to_string(s.actualBufferFrames) +
            (s.isBluetoothOutput ? " bt=1(-0.8dBFS)" : "") + " out=[" + s.outputFormatSummary + "]");
        publishEngineState();
        // Done last, with the state stored and published, as it may tear down or restart this same
        // route.
        if (reconcileAgain) reconcilePipelines(false);
        return;
    }
    // Reached after a bypass, an exclusive device or a failure, where the activity begun for the
    // start may no longer be needed.
    updateActivityAssertion(false);
}

void ProcessTapEngine::scheduleRouteRetry(RoutePipeline& route, const AudioDeviceInfo& device,
                                          const std::string& reason) {
    if (route.retryWorkItem) route.retryWorkItem.cancel();
    route.retryWorkItem = {};
    // Ends the series with a log line. The record stays in the map without a booked retry.
    if (route.retryCount >= int(routeRetryDelays.size())) {
        log("Route '" + device.name + "' retry limit reached (" + reason + ")");
        return;
    }
    // The delay is read before the count goes up: with retryCount 1 the wait is 0.9 s and the log
    // says retry 2/4.
    const double delay = routeRetryDelays[std::size_t(route.retryCount)];
    ++route.retryCount;
    char delayText[32];
    std::snprintf(delayText, sizeof delayText, "%.2f", delay);
    log("Route '" + device.name + "' unavailable (" + reason + ") -> retry " + std::to_string(route.retryCount) + "/" +
        std::to_string(routeRetryDelays.size()) + " in " + delayText + "s");
    std::weak_ptr<ProcessTapEngine> weak = weak_from_this();
    // The generation goes up when the audio service restarts, so a retry booked before that drops
    // out, as does one whose record has been removed or replaced.
    route.retryWorkItem = dispatch::WorkItem([weak, captured = generation, uid = route.targetUID, id = route.instanceID] {
        auto self = weak.lock();
        if (!self || !self->isLive() || self->generation != captured) return;
        const auto it = self->routePipelines.find(uid);
        if (it == self->routePipelines.end() || it->second->instanceID != id) return;
        // Goes through the full reconciliation instead of starting directly, so a route that is no
        // longer wanted is not brought back.
        self->reconcilePipelines(false);
    });
    dispatch::Queue::main().asyncAfter(delay, route.retryWorkItem);
}

// The route's DSP and mixer state.

void ProcessTapEngine::refreshRouteDSPState(RoutePipeline& route) {
    const RouteEqualizer q = routeEqualizer(*this, route.deviceInfo);
    // The update returns the state together with its epoch, and the processor gets both from this
    // one result, so values and epoch always match.
    const AuthoritativeRouteDSPState s = route.stateBox.update(
        DSPStateChange::equalizer, [&](AuthoritativeRouteDSPState& state) { assignEqualizer(state, q, *this); });
    // The box is already up to date at this point, so a route without a processor still keeps
    // current values.
    if (!route.dsp) return;
    (void)route.dsp->updateEQParameters(s.preset, s.eqBypass, s.soloBandID, false, route.isBluetoothOutput,
                                        s.effectiveCrossfeed, route.sampleRate, s.loudnessAmount, s.quickEQOffset,
                                        s.defaultBassMagicCutoffHz, s.softwareMasterGain, s.softwareMasterMuted,
                                        s.dspEpoch);
}

void ProcessTapEngine::refreshEveryRouteDSPState() {
    // A refresh may replace the dictionary's records; walk a copy.
    const auto routes = routePipelines;
    for (const auto& [uid, route] : routes)
        if (route) refreshRouteDSPState(*route);
}

void ProcessTapEngine::refreshEveryRouteMixerState() {
    const auto routes = routePipelines;
    for (const auto& [uid, route] : routes)
        if (route) refreshRouteMixerState(*route, false);
}

void ProcessTapEngine::refreshRouteMixerState(RoutePipeline& route, bool snapGains) {
    // Without taps there are no keys to write. A route being started got its mixer state from
    // startRoutePipeline, which used the pending keys.
    if (route.tapAppKeys.empty()) return;
    const AuthoritativeRouteDSPState s =
        route.stateBox.update(DSPStateChange::mixer, [&](AuthoritativeRouteDSPState& state) {
            assignMixer(state, route.tapAppKeys, *this, mixerRuleInputs());
        });
    if (!route.dsp) return;
    // Counts that do not match the keys one to one cannot be assigned to slots. With three keys
    // and two counts an empty list is passed instead.
    const std::vector<int> counts =
        route.tapBufferCounts.size() == route.tapAppKeys.size() ? route.tapBufferCounts : std::vector<int>{};
    const AppSlotMix mix = makeRouteSlotMix(s, route.tapAppKeys, counts);
    (void)route.dsp->updateMixerShadow(s.mixerEpoch, [&](MixerShadow& p) {
        writeSlotMix(p, mix, s.captureMixerPeaks, inputs.mixer.warmDuckingEnabled, snapGains);
    });
}

} // namespace tavrix
