// Hot updates: when only the process sets of a pipeline's taps change, the taps are rewritten in
// place instead of rebuilding the pipeline. The plan is made on the main thread (HotUpdatePlan),
// the writes run on the lifecycle queue and read only what was captured and the coordinator's
// tokens, and one completion comes back to the main thread, which commits what was written and
// falls back to a rebuild whenever something did not fit.
#include "Tavrix/Engine/ProcessTapEngine.hpp"

#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Engine/HotUpdatePlan.hpp"
#include "TavrixShared/Services/SafeFileLogger.hpp"

#include <numeric>

namespace tavrix {

namespace ca = coreaudio;

namespace {

using Engine = ProcessTapEngine;
using LineLog = std::function<void(const std::string&)>;

/// Re-measures the step's tap after its write; a changed count replaces the recorded one.
void remeasure(const HotUpdateStep& step, HotUpdateResult& r) {
    // The bounds check also serves shrinks: startRouteWrites hands them an empty count list, so
    // every slot is out of range and nothing is measured.
    if (!step.slotIndex || *step.slotIndex >= r.bufferCounts.size()) return;
    const std::optional<int> count = measureTapBufferCount(step.tapID);
    // A failed measurement keeps the recorded count and does not mark the counts as changed.
    if (count && *count != r.bufferCounts[*step.slotIndex]) {
        r.bufferCounts[*step.slotIndex] = *count;
        r.countsChanged = true;
    }
}

// Runs on the lifecycle queue and touches no engine state. It writes the steps in order and stops
// at the first failure or lost token; whatever was written by then is listed in the result, so
// that finishMainHotUpdate can record what the taps really hold.
HotUpdateResult applyMainHotUpdateSteps(LifecycleCoordinator& lifecycle, std::uint64_t opToken, ca::AudioObjectID aggID,
                                        std::vector<int> bufferCounts, const std::vector<HotUpdateStep>& steps,
                                        int inputBufferOffset, const LineLog& log) {
    HotUpdateResult r;
    r.bufferCounts = std::move(bufferCounts);
    // The token and the aggregate must both still match before the first write; otherwise the
    // result goes back with nothing applied.
    if (!lifecycle.isMainTokenValid(opToken) || lifecycle.mainHandles.aggID != aggID) return r;
    for (const HotUpdateStep& step : steps) {
        // Checked again before each write, since the token may be advanced from the main thread
        // while earlier steps are being written.
        if (!lifecycle.isMainTokenValid(opToken)) {
            r.kind = HotUpdateResult::Kind::interrupted;
            return r;
        }
        if (const ca::OSStatus status = writeTapDescription(step); status != ca::status::ok) {
            log("Error: hot-update " + step.label + " failed (err=" + std::to_string(status) +
                ") -> rolling back Phase C & scheduling clean rebuild");
            r.kind = HotUpdateResult::Kind::failure;
            return r;
        }
        // Recorded only after the write succeeded, so a failed step never reaches the pipeline's
        // process sets.
        r.applied[step.appKey] = step.targetOIDs;
        if (step.isRestTap) r.restApplied = true;
        remeasure(step, r);
    }
    if (r.countsChanged) {
        // The aggregate's input buffers are those ahead of the taps plus those of each tap. With
        // an offset of 2 and counts of 1 and 1 the sum is 4, and the aggregate must report four
        // buffers. Any other number means the recorded layout no longer fits the device, so the
        // update counts as failed and a rebuild follows.
        const int expected = std::accumulate(r.bufferCounts.begin(), r.bufferCounts.end(), inputBufferOffset);
        const int actual = int(streamConfigurationChannelCounts(aggID, ca::scope::input).size());
        if (expected != actual) {
            log("Warn: tap buffer count changed during hot-update (agg=" + std::to_string(actual) +
                " expected=" + std::to_string(expected) + ") -> scheduling rebuild");
            r.kind = HotUpdateResult::Kind::failure;
            return r;
        }
    }
    log("Hot-updated Main Tap process sets safely (disjoint + persistent UUID verified)");
    r.kind = HotUpdateResult::Kind::success;
    return r;
}

/// The route with this identity and token, or none when it was replaced or restarted.
RoutePipeline* sameRoute(Engine& e, const std::string& uid, const UUID& instanceID, std::uint64_t opToken) {
    // The UID alone does not identify a route, since a new pipeline may sit under the same UID by
    // the time a completion arrives; the instance and token tell them apart. The pointer is
    // borrowed from the map and must not be kept beyond the current call.
    const auto& routes = e.state().routePipelines;
    const auto it = routes.find(uid);
    if (it == routes.end() || it->second->instanceID != instanceID || it->second->opToken != opToken)
        return nullptr;
    return it->second.get();
}

// The lifecycle queue's counterpart of sameRoute: it consults the coordinator's tokens and handles
// and never the engine's own route map.
bool routeStillLive(const LifecycleCoordinator& lifecycle, const std::string& uid, std::uint64_t opToken,
                    ca::AudioObjectID aggID) {
    if (!lifecycle.isRouteTokenValid(uid, opToken)) return false;
    const auto handles = lifecycle.routeHandles.find(uid);
    return handles != lifecycle.routeHandles.end() && handles->second.aggID == aggID;
}

RouteTapRecord recordOf(const RoutePipeline& route) {
    return {route.tapIDs, route.tapAppKeys, route.tapUUIDs, route.tapProcessSets};
}

// Tap IDs and application keys are parallel lists, so a differing length means slots can no longer
// be matched to applications. The isHotUpdating check keeps a route to one batch of writes at a
// time.
bool routeCanHotUpdate(const RoutePipeline& route) {
    return route.aggID != ca::noObject && !route.isStarting && !route.isHotUpdating &&
           route.tapIDs.size() == route.tapAppKeys.size();
}

// Copied on the main thread before the writes are queued; both queues later compare these values
// with the current ones to notice a replaced route.
RouteOperation operationOf(const RoutePipeline& route) {
    return {route.targetUID, route.instanceID, route.opToken, route.aggID};
}

/// The engine's log for the lifecycle queue: the logger when there is one, else the core's log.
LineLog lineLogOf(ProcessTapEngine::Logger logger) {
    // The closure owns its logger, so logging from the lifecycle queue needs no access to the
    // engine, which may be gone by then.
    return [logger = std::move(logger)](const std::string& line) {
        if (logger) logger(line);
        else logMsg(line);
    };
}

/// The writes on the lifecycle queue; none when a newer operation took the route over midway
/// (it resets the route's flags itself).
std::optional<HotUpdateResult> applyRouteSteps(const LifecycleCoordinator& lifecycle, const RouteOperation& op,
                                               RouteWrites kind, std::vector<int> bufferCounts,
                                               const std::vector<HotUpdateStep>& steps, const std::string& name,
                                               const LineLog& log) {
    HotUpdateResult r;
    r.bufferCounts = std::move(bufferCounts);
    // A route that is already stale returns a result without writes, whereas losing the token
    // midway returns none and so skips the completion.
    if (!routeStillLive(lifecycle, op.uid, op.opToken, op.aggID)) return r;
    r.kind = HotUpdateResult::Kind::success;
    for (const HotUpdateStep& step : steps) {
        // Only an update gives way midway. A shrink, once begun, runs through its steps unless a
        // write fails.
        if (kind == RouteWrites::update && !lifecycle.isRouteTokenValid(op.uid, op.opToken)) return std::nullopt;
        if (const ca::OSStatus status = writeTapDescription(step); status != ca::status::ok) {
            // A failed update is not logged here; its label and status travel in the result and
            // become the reason given to scheduleRouteRebuild.
            if (kind == RouteWrites::shrink)
                log("Error: " + step.label + " failed (err=" + std::to_string(status) + ") -> destroying route for rebuild");
            r.kind = HotUpdateResult::Kind::failure;
            r.failedLabel = step.label;
            r.status = status;
            return r;
        }
        r.applied[step.appKey] = step.targetOIDs;
        remeasure(step, r);
    }
    if (kind == RouteWrites::update)
        log("Hot-updated Route Tap '" + name + "' process sets safely (persistent UUID verified)");
    return r;
}

} // namespace

// Main-thread end of a main hot update. Each path that passes the token check clears
// isHotUpdating; left set, it would make hotUpdateMainTapProcesses refuse every later update of
// this pipeline.
void ProcessTapEngine::finishMainHotUpdate(const HotUpdateResult& r, std::uint64_t opToken,
                                           ca::AudioObjectID aggID,
                                           const std::vector<std::uint32_t>& routedSorted,
                                           const std::vector<std::uint32_t>& directSorted) {
    // A newer operation owns the pipeline now, so neither its flags nor its records may be
    // touched.
    if (opToken != mainPipeline.opToken) return;
    // Brings the records in line with the taps. The exclude sets describe the rest tap and change
    // only if that tap was written; otherwise the next plan would start from exclusions the tap
    // does not have.
    const auto commit = [&] {
        for (const auto& [key, objects] : r.applied)
            mainPipeline.tapProcessSets[key] = objects;
        if (r.restApplied) {
            mainPipeline.routedExcludeSet = routedSorted;
            mainPipeline.directExcludeSet = directSorted;
        }
    };
    switch (r.kind) {
    case HotUpdateResult::Kind::stale:
    case HotUpdateResult::Kind::interrupted:
        // An interrupted run may have written some taps before it stopped, so those are still
        // recorded. A stale one has nothing applied, and the commit changes nothing.
        commit();
        mainPipeline.isHotUpdating = false;
        updateActivityAssertion(false);
        return;
    case HotUpdateResult::Kind::failure:
        commit();
        mainPipeline.isHotUpdating = false;
        // Requests that piled up during the update are dropped because the rebuild scheduled below
        // takes their place.
        mainPipeline.needsReconcileAfterHotUpdate = false;
        mainPipeline.needsRouteReconcileAfterPhaseB = false;
        updateActivityAssertion(false);
        scheduleRebuild(0.15);
        return;
    case HotUpdateResult::Kind::success: break;
    }
    // The writes belonged to another aggregate, so they are not recorded against the present one.
    if (mainPipeline.aggID != aggID) {
        mainPipeline.isHotUpdating = false;
        return;
    }
    commit();
    if (r.countsChanged) {
        // The mixer state is refreshed after the new counts are stored, because the position of
        // each tap's buffers follows from them.
        mainPipeline.tapBufferCounts = r.bufferCounts;
        refreshMainMixerState(false, 0, true);
    }
    // Both requests are taken and cleared, and the flag is lowered, before reconciling:
    // reconciliation may want to start another hot update, which would be refused while this one
    // still counted as running.
    const bool reconcile = std::exchange(mainPipeline.needsReconcileAfterHotUpdate, false);
    const bool routes = std::exchange(mainPipeline.needsRouteReconcileAfterPhaseB, false);
    mainPipeline.isHotUpdating = false;
    // A full reconciliation takes precedence over one for the routes alone. The activity assertion
    // is updated here only when neither runs.
    if (reconcile) reconcilePipelines(false);
    else if (routes) reconcileRoutePipelinesOnly();
    else updateActivityAssertion(false);
}

// Main-thread end of a route's writes. A failed shrink destroys the route and reconciles, while a
// failed update keeps what was written and schedules a rebuild.
void ProcessTapEngine::finishRouteWrites(const RouteOperation& op, RouteWrites kind,
                                         const HotUpdateResult& r) {
    RoutePipeline* route = sameRoute(*this, op.uid, op.instanceID, op.opToken);
    // The route was replaced or restarted in the meantime, so this result no longer concerns it.
    if (!route) return;
    route->isHotUpdating = false;
    if (r.kind == HotUpdateResult::Kind::failure && kind == RouteWrites::shrink) {
        teardownRoutePipeline(*route, false);
        reconcilePipelines(false);
        return;
    }
    // Runs for a partly failed update too, since the steps before the failure did reach their
    // taps.
    for (const auto& [key, objects] : r.applied) route->tapProcessSets[key] = objects;
    if (r.kind == HotUpdateResult::Kind::failure) {
        scheduleRouteRebuild(*route, r.failedLabel + " err=" + std::to_string(r.status), 0.15);
    } else if (r.kind == HotUpdateResult::Kind::success) {
        if (r.countsChanged) {
            route->tapBufferCounts = r.bufferCounts;
            refreshRouteMixerState(*route, false);
        }
        // Plans that arrived during the writes were turned away by routeCanHotUpdate; a request
        // noted meanwhile is made good here.
        if (std::exchange(route->needsReconcileAfterHotUpdate, false)) reconcilePipelines(false);
    }
}

void ProcessTapEngine::startRouteWrites(RoutePipeline& route, RouteWrites kind,
                                        std::vector<HotUpdateStep> steps) {
    // Raised before the job is queued, so a second plan made on the main thread in the meantime is
    // refused.
    route.isHotUpdating = true;
    route.needsReconcileAfterHotUpdate = false;
    // A shrink removes objects only and measures nothing.
    std::vector<int> counts = kind == RouteWrites::update ? route.tapBufferCounts : std::vector<int>{};
    // The engine is held weakly, so queued writes do not keep it alive. If it is gone when they
    // finish, the result is dropped.
    std::weak_ptr<ProcessTapEngine> weak = weak_from_this();
    lifecycleQueue.async([coordinator = lifecycle, op = operationOf(route), kind, weak,
                          counts = std::move(counts), steps = std::move(steps), name = route.deviceInfo.name,
                          lineLog = lineLogOf(logger_)] {
        std::optional<HotUpdateResult> r = applyRouteSteps(*coordinator, op, kind, counts, steps, name, lineLog);
        if (!r) return;
        dispatch::Queue::main().async([weak, op, kind, r = std::move(*r)] {
            if (auto self = weak.lock()) self->finishRouteWrites(op, kind, r);
        });
    });
}

// Plans new process sets for the main taps and queues the writes. "started" means queued, not
// done: the outcome arrives in finishMainHotUpdate. "notApplied" may come with a rebuild already
// scheduled, depending on the verdict.
ProcessTapEngine::HotUpdateOutcome ProcessTapEngine::hotUpdateMainTapProcesses(
    const std::vector<AudioAppInfo>& splitApps, const std::vector<std::uint32_t>& routedExcludeOIDs,
    const std::vector<std::uint32_t>& directExcludeOIDs) {
    // A pipeline that is starting, re-arming or already updating has an operation in flight, and a
    // second one would interfere with its completion.
    if (mainPipeline.aggID == ca::noObject || mainIsStarting() || mainPipeline.isHotUpdating ||
        mainIsRearmingAutoStart())
        return HotUpdateOutcome::notApplied;
    // The planner relies on one key per tap and on the system group's tap being last.
    if (mainPipeline.tapIDs.empty() || mainPipeline.tapIDs.size() != mainPipeline.tapAppKeys.size() ||
        mainPipeline.tapAppKeys.back() != AudioAppInfo::systemGroupKey)
        return HotUpdateOutcome::notApplied;
    // The plan needs this process's own audio object; without it nothing is written.
    const std::optional<ca::AudioObjectID> self = selfProcessObjectIDCache.currentProcessObjectID();
    if (!self) return HotUpdateOutcome::notApplied;

    MainTapDescriptionInputs descriptions;
    descriptions.currentOutputUID = mainPipeline.targetUID;
    descriptions.mainTapUsesMixdownFallback.insert(mainPipeline.tapUsesMixdownFallback.begin(),
                                                   mainPipeline.tapUsesMixdownFallback.end());
    descriptions.mainUsedGlobalFallback = mainPipeline.usedGlobalFallback;
    MainHotUpdatePlan plan =
        planMainHotUpdate({mainPipeline.tapIDs, mainPipeline.tapAppKeys, mainPipeline.tapUUIDs,
                           mainPipeline.tapProcessSets, descriptions},
                          splitApps, routedExcludeOIDs, directExcludeOIDs, *self);
    using Verdict = MainHotUpdatePlan::Verdict;
    // Only the last verdict leads to writes. Unchanged sets end here at no cost, and the others
    // mean the taps cannot take the new sets in place, so a rebuild is scheduled instead.
    switch (plan.verdict) {
    case Verdict::noChange: return HotUpdateOutcome::noChange;
    case Verdict::keyMismatch:
        log("Hot-update key mismatch at slot " + std::to_string(plan.slot) + " ('" + plan.key +
            "') -> scheduling rebuild");
        scheduleRebuild(0.15);
        return HotUpdateOutcome::notApplied;
    case Verdict::emptySlot: scheduleRebuild(0.15); return HotUpdateOutcome::notApplied;
    case Verdict::partitionFailed:
        log("Error: Disjoint partition check failed in hotUpdateMainTapProcesses -> scheduling clean rebuild");
        scheduleRebuild(0.15);
        return HotUpdateOutcome::notApplied;
    case Verdict::replacedAll:
        log("Hot-update '" + plan.key + "' replaced all PIDs -> scheduling clean rebuild");
        scheduleRebuild(0.12);
        return HotUpdateOutcome::notApplied;
    case Verdict::steps: break;
    }

    // Set on the main thread before queueing, together with a cleared reconcile request, so that a
    // request found at completion was made during this very update.
    mainPipeline.isHotUpdating = true;
    mainPipeline.needsReconcileAfterHotUpdate = false;
    const LineLog lineLog = lineLogOf(logger_);
    std::weak_ptr<ProcessTapEngine> weak = weak_from_this();
    // Everything the job reads is copied or moved in here, because the pipeline's fields belong to
    // the main thread and may change while the writes run.
    lifecycleQueue.async([coordinator = lifecycle, token = mainPipeline.opToken, agg = mainPipeline.aggID,
                          weak, counts = mainPipeline.tapBufferCounts, steps = std::move(plan.steps),
                          routed = std::move(plan.routedSorted), direct = std::move(plan.directSorted),
                          offset = mainPipeline.inputBufferOffset, lineLog] {
        HotUpdateResult r = applyMainHotUpdateSteps(*coordinator, token, agg, counts, steps, offset, lineLog);
        dispatch::Queue::main().async([weak, r = std::move(r), token, agg, routed, direct] {
            if (auto self = weak.lock()) self->finishMainHotUpdate(r, token, agg, routed, direct);
        });
    });
    return HotUpdateOutcome::started;
}

// Takes applications out of a route's taps. If the plan finds the route should go, it is torn down
// at once; an empty plan changes nothing.
void ProcessTapEngine::shrinkRouteTapProcesses(RoutePipeline& route, const std::vector<AudioAppInfo>& apps) {
    if (!routeCanHotUpdate(route)) return;
    RouteShrinkPlan plan = planRouteShrink(recordOf(route), apps);
    if (plan.destroyRoute) {
        teardownRoutePipeline(route, false);
        return;
    }
    if (!plan.steps.empty()) startRouteWrites(route, RouteWrites::shrink, std::move(plan.steps));
}

// Unlike a shrink, an update that does not fit in place is not torn down here: the planner
// supplies both the reason and the delay for a route rebuild.
void ProcessTapEngine::hotUpdateRouteTapProcesses(RoutePipeline& route, const std::vector<AudioAppInfo>& apps) {
    if (!routeCanHotUpdate(route)) return;
    RouteHotUpdatePlan plan =
        planRouteHotUpdate(recordOf(route), apps, selfProcessObjectIDCache.currentProcessObjectID());
    if (plan.rebuildReason) {
        scheduleRouteRebuild(route, *plan.rebuildReason, plan.rebuildDelay);
        return;
    }
    if (!plan.steps.empty()) startRouteWrites(route, RouteWrites::update, std::move(plan.steps));
}

} // namespace tavrix
