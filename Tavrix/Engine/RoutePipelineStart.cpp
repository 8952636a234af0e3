#include "Tavrix/Engine/RoutePipelineStart.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Devices/BluetoothCallMode.hpp"
#include "Tavrix/Devices/DeviceFacts.hpp"
#include "Tavrix/Devices/HogMode.hpp"
#include "Tavrix/Devices/NominalSampleRate.hpp"
#include "Tavrix/Devices/OutputAggregateTarget.hpp"
#include "Tavrix/Devices/SelfProcessObjectIDCache.hpp"
#include "Tavrix/Devices/TapFormatDetails.hpp"
#include "Tavrix/Engine/AggregateDeviceDescription.hpp"
#include "Tavrix/Engine/AggregateFormatAudit.hpp"
#include "Tavrix/Engine/PipelineIOProc.hpp"
#include "Tavrix/Engine/PipelineStart.hpp"
#include "Tavrix/Engine/TapDescriptions.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"

#include <algorithm>
#include <set>

namespace tavrix {

namespace ca = coreaudio;

RouteStartOutcome performRouteStart(const RouteStartRequest& request, LifecycleCoordinator& lifecycle) {
    auto& hw = ca::audioHardware();
    const auto log = [&](std::string_view line) {
        if (request.log) request.log(line);
    };
    const auto valid = [&] { return lifecycle.isRouteTokenValid(request.targetUID, request.opToken); };
    const AudioDeviceInfo& device = request.device;
    const auto failed = [&](std::string reason) { return RouteStartOutcome{RouteStartOutcome::Failed{std::move(reason), device}}; };
    const RouteStartOutcome cancelled{RouteStartOutcome::Cancelled{}};

    if (auto old = lifecycle.routeHandles.find(request.targetUID); old != lifecycle.routeHandles.end()) {
        LivePipelineHandles handles = std::move(old->second);
        lifecycle.routeHandles.erase(old);
        destroyPipelineHandles(handles);
    }
    if (!valid()) return cancelled;

    const StartOutput output = checkStartOutput(device.id, device.uid, false);
    switch (output.refusal) {
    case StartOutput::Refusal::offline: return failed("offline");
    case StartOutput::Refusal::heldExclusively: return {RouteStartOutcome::ExclusiveMode{output.ownerPID, device}};
    case StartOutput::Refusal::noActiveSubDevices: return failed("no active output channels");
    case StartOutput::Refusal::none: break;
    }
    const OutputAggregateTarget* target = &*output.target;
    const std::optional<double> rate = startSampleRate(*target, device.id);
    if (!rate) return failed("sample rate unavailable");
    if (*rate < routeCallModeThresholdHz || detectBluetoothCallMode(device.id, *rate))
        return {RouteStartOutcome::CallBypass{*rate, device}};

    const std::optional<ca::AudioObjectID> own =
        request.selfProcessObjectIDCache ? request.selfProcessObjectIDCache->currentProcessObjectID() : std::nullopt;

    PipelineStartGuard fresh;
    LivePipelineHandles& made = fresh.made();
    RouteStartSuccess s;
    std::vector<SubTapSpec> subTaps;
    for (const RouteStartApp& app : request.apps) {
        if (app.processObjectIDs.empty()) continue;
        if (!valid()) return cancelled;
        std::set<std::uint32_t> unique(app.processObjectIDs.begin(), app.processObjectIDs.end());
        if (own) unique.erase(*own);
        const std::vector<std::uint32_t> objects(unique.begin(), unique.end());
        if (objects.empty()) continue;

        const ca::TapDescription description = makeRouteTapDescription(app.appKey, objects, std::nullopt);
        const CreatedTap tap = createProcessTap(description);
        if (!tap.ok()) {
            log("Warn: failed route tap for " + app.appKey + " -> '" + device.name +
                "' err=" + std::to_string(tap.status));
            continue;
        }
        made.tapIDs.push_back(tap.id);
        subTaps.push_back({tap.uid, true});
        recordStartedTap(s, tap, app.appKey, readTapFormat(tap.id), description.uuid);
        s.tapProcessSets[app.appKey] = objects;
    }
    if (s.tapIDs.empty()) return {RouteStartOutcome::NoTaps{}};
    if (!valid()) return cancelled;

    const AggregateDeviceCreation agg =
        createAggregateDevice(AppIdentity::routeAggregateName, AppIdentity::routeAggregateUIDPrefix, *target, subTaps,
                              request.adaptiveBufferOverride, *rate, false);
    made.aggID = agg.aggregateID;
    if (agg.status != ca::status::ok || agg.aggregateID == ca::noObject)
        return failed("aggErr=" + std::to_string(agg.status));
    if (!valid()) return cancelled;

    const auto audit =
        auditAndConfigureRouteFormat(made.aggID, *target, s.tapIDs, s.tapBufferCounts, request.surroundPolicy,
                                     "Route(" + device.name + ")", std::nullopt, *request.dsp, log);
    if (!audit) return failed("invalid output format");
    const double routeRate = auditedPipelineRate(*audit, made.aggID, *rate);

    if (request.stateBox)
        primePipelineDSP(*request.stateBox, *request.dsp, target->isBluetoothInvolved, routeRate, s.tapAppKeys,
                         audit->resolvedTapBufferCounts, routeStartupFadeMs);

    const CreatedIOProc proc = createPipelineIOProc(made, request.dsp.get());
    if (!proc.ok) return failed("ioErr=" + std::to_string(proc.status));
    if (!valid()) return cancelled;
    const ca::OSStatus status = hw.startDevice(made.aggID, made.ioProcID);
    if (status != ca::status::ok) return failed("startErr=" + std::to_string(status));
    made.dspRef = request.dsp;
    if (!valid()) return cancelled;
    s.aggID = made.aggID;
    lifecycle.routeHandles[request.targetUID] = fresh.commit();

    s.opToken = request.opToken;
    s.targetUID = request.targetUID;
    s.device = device;
    s.tapBufferCounts = audit->resolvedTapBufferCounts;
    s.inputBufferOffset = audit->inputBufferOffset;
    s.actualBufferFrames = agg.actualBufferFrames;
    s.driftTapCount = countDriftCompensatedTaps(subTaps);
    s.sampleRate = routeRate;
    s.isBluetoothOutput = target->isBluetoothInvolved;
    s.outputFormatSummary = audit->outputFormat.summary();
    return {RouteStartOutcome::Success{std::move(s)}};
}

} // namespace tavrix
