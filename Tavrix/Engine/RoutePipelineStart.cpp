/*
 * Starts the pipeline that plays a set of applications to one output device. It fills a
 * description with an ordered stage list and the callbacks for the route-specific steps, then
 * runPipelineStart drives it. The callbacks share the success record s and the start context: the
 * taps step fills both, and commit completes s and files the live handles in the coordinator under
 * the target UID. Every ending reaches the caller as a RouteStartOutcome.
 */
#include "Tavrix/Engine/RoutePipelineStart.hpp"

#include "Tavrix/Devices/BluetoothCallMode.hpp"
#include "Tavrix/Engine/PipelineStartPath.hpp"
#include "Tavrix/Engine/TapDescriptions.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"

#include <set>

namespace tavrix {

namespace ca = coreaudio;

// The callbacks capture locals by reference and the description points at s, which works because
// runPipelineStart is called before this function returns; none of them may be kept for later.
RouteStartOutcome performRouteStart(const RouteStartRequest& request, LifecycleCoordinator& lifecycle) {
    using Stage = StartStage;
    using Stop = StageStop<RouteStartOutcome>;
    const AudioDeviceInfo& device = request.device;
    const auto failed = [&](std::string reason) {
        return RouteStartOutcome{RouteStartOutcome::Failed{std::move(reason), device}};
    };
    RouteStartSuccess s;

    PipelineStartDescription<RouteStartOutcome> d;
    // The call bypass needs the opening rate; the own process is asked only to leave it out of the taps.
    d.stages = {Stage::open,       Stage::token,     Stage::output, Stage::openingRate, Stage::bypass,
                Stage::ownProcess, Stage::taps,      Stage::token,  Stage::aggregate,   Stage::token,
                Stage::audit,      Stage::configure, Stage::prime,  Stage::ioProc,      Stage::token,
                Stage::start,      Stage::token};
    d.device = device.id;
    d.deviceUID = device.uid;
    d.selfProcessObjectIDCache = request.selfProcessObjectIDCache;
    d.aggregateName = AppIdentity::routeAggregateName;
    d.aggregateUIDPrefix = AppIdentity::routeAggregateUIDPrefix;
    d.adaptiveBufferOverride = request.adaptiveBufferOverride;
    d.surroundPolicy = request.surroundPolicy;
    d.auditLabel = "Route(" + device.name + ")";
    d.dsp = request.dsp;
    d.stateBox = request.stateBox.get();
    d.record = &s;
    d.log = [&](std::string_view line) {
        if (request.log) request.log(line);
    };
    // A start counts as current only while the coordinator accepts its token for this target UID.
    // The taps step asks again before each application, since creating several taps leaves time
    // for the token to lapse.
    d.valid = [&] { return lifecycle.isRouteTokenValid(request.targetUID, request.opToken); };

    // A route's old objects go at once: its applications play through the main pipeline meanwhile.
    d.open = [&](PipelineStartContext& ctx) {
        ctx.startupFadeMs = routeStartupFadeMs;
        if (auto old = lifecycle.routeHandles.find(request.targetUID); old != lifecycle.routeHandles.end()) {
            // The handles leave the map before they are destroyed, so routeHandles never lists
            // objects that are being torn down.
            LivePipelineHandles handles = std::move(old->second);
            lifecycle.routeHandles.erase(old);
            destroyPipelineHandles(handles);
        }
    };
    d.bypass = [&](PipelineStartContext& ctx) -> StageResult<RouteStartOutcome> {
        // A rate below the threshold is enough on its own; the call-mode detection runs only at or
        // above it. Either way the outcome carries the opening rate and no tap has been made yet.
        if (ctx.openingRate < routeCallModeThresholdHz || detectBluetoothCallMode(device.id, ctx.openingRate))
            return Stop{false, RouteStartOutcome{RouteStartOutcome::CallBypass{ctx.openingRate, device}}};
        return std::nullopt;
    };
    // One mixdown tap per application, without our own process.
    d.taps = [&](PipelineStartContext& ctx) -> StageResult<RouteStartOutcome> {
        for (const RouteStartApp& app : request.apps) {
            if (app.processObjectIDs.empty()) continue;
            // A lapsed token stops with no outcome, unlike the stop for no taps below, which
            // reports one.
            if (!d.valid()) return Stop{true, std::nullopt};
            // The set drops duplicates and sorts the IDs: with 41, 40, 41 and our own process as
            // 40, the tap gets just 41. An application left with nothing is skipped.
            std::set<std::uint32_t> unique(app.processObjectIDs.begin(), app.processObjectIDs.end());
            if (ctx.ownProcess) unique.erase(*ctx.ownProcess);
            const std::vector<std::uint32_t> objects(unique.begin(), unique.end());
            if (objects.empty()) continue;

            const ca::TapDescription description = makeRouteTapDescription(app.appKey, objects, std::nullopt);
            const CreatedTap tap = createProcessTap(description);
            if (!tap.ok()) {
                d.log("Warn: failed route tap for " + app.appKey + " -> '" + device.name +
                      "' err=" + std::to_string(tap.status));
                // One application's failure costs only its own tap; the others still get theirs.
                continue;
            }
            // The handles, the aggregate's sub-tap list and the record must grow together, one
            // entry per created tap, so nothing is added before the creation has succeeded.
            ctx.made().tapIDs.push_back(tap.id);
            ctx.subTaps.push_back({tap.uid, true});
            recordStartedTap(s, tap, app.appKey, readTapFormat(tap.id), description.uuid);
            s.tapProcessSets[app.appKey] = objects;
        }
        // Reached when every application was skipped or failed; an aggregate without taps would
        // have nothing to play.
        if (s.tapIDs.empty()) return Stop{false, RouteStartOutcome{RouteStartOutcome::NoTaps{}}};
        return std::nullopt;
    };
    d.refused = [&](const StartRefusal& r, const PipelineStartContext&) {
        // A refusal without a status prints as 0, so "startErr=0" means that no error code was
        // given.
        const auto status = [&] { return std::to_string(r.status.value_or(ca::status::ok)); };
        switch (r.stage) {
        case Stage::output:
            if (r.output == StartOutput::Refusal::heldExclusively)
                return RouteStartOutcome{RouteStartOutcome::ExclusiveMode{r.ownerPID, device}};
            return failed(r.output == StartOutput::Refusal::offline ? "offline"
                                                                    : "no active output channels");
        case Stage::openingRate:
            return failed("sample rate unavailable");
        case Stage::aggregate:
            return failed("aggErr=" + status());
        case Stage::audit:
            return failed("invalid output format");
        case Stage::ioProc:
            return failed("ioErr=" + status());
        default:
            return failed("startErr=" + status());
        }
    };
    d.abandon = [](const StartEnd&, PipelineStartContext& ctx) { ctx.fresh.release(); };
    d.commit = [&](PipelineStartContext& ctx) {
        // The aggregate ID is read before fresh.commit() hands the handles over to routeHandles.
        s.aggID = ctx.made().aggID;
        lifecycle.routeHandles[request.targetUID] = ctx.fresh.commit();
        s.opToken = request.opToken;
        s.targetUID = request.targetUID;
        s.device = device;
        s.tapBufferCounts = ctx.audit->resolvedTapBufferCounts;
        s.inputBufferOffset = ctx.audit->inputBufferOffset;
        s.actualBufferFrames = ctx.aggregate.actualBufferFrames;
        s.driftTapCount = countDriftCompensatedTaps(ctx.subTaps);
        s.sampleRate = ctx.rate;
        s.isBluetoothOutput = ctx.target->isBluetoothInvolved;
        s.outputFormatSummary = ctx.audit->outputFormat.summary();
        // s is moved out here, so every field has to be set above this line.
        return RouteStartOutcome{RouteStartOutcome::Success{std::move(s)}};
    };
    return runPipelineStart(d);
}

} // namespace tavrix
