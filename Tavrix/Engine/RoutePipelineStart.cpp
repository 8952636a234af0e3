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

    if (device.id == ca::noObject || !deviceIsAlive(device.id)) return failed("offline");
    if (const std::int32_t pid = hogModeOwnerPID(device.id); pid > 0 && pid != hw.ownPID())
        return {RouteStartOutcome::ExclusiveMode{pid, device}};

    const std::optional<OutputAggregateTarget> target = resolveOutputAggregateTarget(device.id, device.uid);
    if (!target) return failed("no active output channels");
    std::optional<double> rate = nominalSampleRate(target->clockDeviceID);
    if (!rate) rate = nominalSampleRate(device.id);
    if (!rate) return failed("sample rate unavailable");
    if (*rate < routeCallModeThresholdHz || detectBluetoothCallMode(device.id, *rate))
        return {RouteStartOutcome::CallBypass{*rate, device}};

    const std::optional<ca::AudioObjectID> own =
        request.selfProcessObjectIDCache ? request.selfProcessObjectIDCache->currentProcessObjectID() : std::nullopt;

    RouteStartSuccess s;
    std::vector<SubTapSpec> subTaps;
    for (const RouteStartApp& app : request.apps) {
        if (app.processObjectIDs.empty()) continue;
        if (!valid()) {
            destroyProcessTaps(s.tapIDs);
            return cancelled;
        }
        std::set<std::uint32_t> unique(app.processObjectIDs.begin(), app.processObjectIDs.end());
        if (own) unique.erase(*own);
        const std::vector<std::uint32_t> objects(unique.begin(), unique.end());
        if (objects.empty()) continue;

        const ca::TapDescription description = makeRouteTapDescription(app.appKey, objects, std::nullopt);
        ca::AudioObjectID tap = ca::noObject;
        const ca::OSStatus status = hw.createProcessTap(description, tap);
        const std::string uid = status == ca::status::ok && tap != ca::noObject
                                    ? audioObjectString(tap, ca::selector::tapUID, ca::scope::global).value_or("")
                                    : std::string();
        if (uid.empty()) {
            if (tap != ca::noObject) (void)hw.destroyProcessTap(tap);
            log("Warn: failed route tap for " + app.appKey + " -> '" + device.name + "' err=" + std::to_string(status));
            continue;
        }
        s.tapIDs.push_back(tap);
        subTaps.push_back({uid, true});
        s.tapAppKeys.push_back(app.appKey);
        const std::optional<TapFormatDetails> format = readTapFormat(tap);
        s.tapBufferCounts.push_back(format && format->isNonInterleaved ? std::max(1, int(format->channels)) : 1);
        s.tapProcessSets[app.appKey] = objects;
        if (auto parsed = UUID::parse(uid)) s.tapUUIDs[tap] = *parsed;
        else if (auto fromDescription = UUID::parse(description.uuid)) s.tapUUIDs[tap] = *fromDescription;
    }
    if (s.tapIDs.empty()) return {RouteStartOutcome::NoTaps{}};
    if (!valid()) {
        destroyProcessTaps(s.tapIDs);
        return cancelled;
    }

    const AggregateDeviceCreation agg =
        createAggregateDevice(AppIdentity::routeAggregateName, AppIdentity::routeAggregateUIDPrefix, *target, subTaps,
                              request.adaptiveBufferOverride, *rate, false);
    if (agg.status != ca::status::ok || agg.aggregateID == ca::noObject) {
        if (agg.aggregateID != ca::noObject) (void)hw.destroyAggregateDevice(agg.aggregateID);
        destroyProcessTaps(s.tapIDs);
        return failed("aggErr=" + std::to_string(agg.status));
    }
    LivePipelineHandles fresh;
    fresh.aggID = agg.aggregateID;
    fresh.tapIDs = s.tapIDs;
    const auto dropFresh = [&] { destroyPipelineHandles(fresh); };
    if (!valid()) {
        dropFresh();
        return cancelled;
    }

    const auto audit =
        auditAndConfigureRouteFormat(fresh.aggID, *target, s.tapIDs, s.tapBufferCounts, request.surroundPolicy,
                                     "Route(" + device.name + ")", std::nullopt, *request.dsp, log);
    if (!audit) {
        dropFresh();
        return failed("invalid output format");
    }
    double routeRate = audit->outputFormat.sampleRate;
    if (!(routeRate > 0)) routeRate = nominalSampleRate(fresh.aggID).value_or(*rate);

    if (request.stateBox)
        primePipelineDSP(*request.stateBox, *request.dsp, target->isBluetoothInvolved, routeRate, s.tapAppKeys,
                         audit->resolvedTapBufferCounts, routeStartupFadeMs);

    ca::OSStatus status = hw.createIOProcID(fresh.aggID, pipelineIOProc, request.dsp.get(), fresh.ioProcID);
    if (status != ca::status::ok || fresh.ioProcID == 0) {
        dropFresh();
        return failed("ioErr=" + std::to_string(status));
    }
    if (!valid()) {
        dropFresh();
        return cancelled;
    }
    status = hw.startDevice(fresh.aggID, fresh.ioProcID);
    if (status != ca::status::ok) {
        dropFresh();
        return failed("startErr=" + std::to_string(status));
    }
    fresh.dspRef = request.dsp;
    if (!valid()) {
        dropFresh();
        return cancelled;
    }
    lifecycle.routeHandles[request.targetUID] = fresh;

    s.opToken = request.opToken;
    s.targetUID = request.targetUID;
    s.device = device;
    s.aggID = fresh.aggID;
    s.tapBufferCounts = audit->resolvedTapBufferCounts;
    s.inputBufferOffset = audit->inputBufferOffset;
    s.actualBufferFrames = agg.actualBufferFrames;
    s.driftTapCount = int(std::count_if(subTaps.begin(), subTaps.end(),
                                        [](const SubTapSpec& t) { return t.needsDriftCompensation; }));
    s.sampleRate = routeRate;
    s.isBluetoothOutput = target->isBluetoothInvolved;
    s.outputFormatSummary = audit->outputFormat.summary();
    return {RouteStartOutcome::Success{std::move(s)}};
}

} // namespace tavrix
