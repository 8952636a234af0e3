#include "Tavrix/Engine/MainPipelineStart.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/Dispatch/Clock.hpp"
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Devices/AudioStreamFormatInfo.hpp"
#include "Tavrix/Devices/DeviceFacts.hpp"
#include "Tavrix/Devices/HogMode.hpp"
#include "Tavrix/Devices/NominalSampleRate.hpp"
#include "Tavrix/Devices/OutputAggregateTarget.hpp"
#include "Tavrix/Devices/SelfProcessObjectIDCache.hpp"
#include "Tavrix/Devices/TapFormatDetails.hpp"
#include "Tavrix/Engine/AggregateDeviceDescription.hpp"
#include "Tavrix/Engine/AggregateFormatAudit.hpp"
#include "Tavrix/Engine/IOThreadWorkgroup.hpp"
#include "Tavrix/Engine/PipelineIOProc.hpp"
#include "Tavrix/Engine/PipelineStart.hpp"
#include "Tavrix/Engine/TapDescriptions.hpp"
#include "TavrixShared/Model/AudioAppInfo.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"

#include <algorithm>
#include <cstdio>
#include <set>

namespace tavrix {

namespace ca = coreaudio;

namespace {

bool holdsObjects(const LivePipelineHandles& h) { return h.aggID != ca::noObject || !h.tapIDs.empty(); }

void destroyIfHolding(LivePipelineHandles& h) {
    if (holdsObjects(h)) destroyPipelineHandles(h);
    h.tapIDs.clear();
    h.dspRef.reset();
}

std::string millisText(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", ms);
    return text;
}

} // namespace

void retireMainHandles(bool fadeOut, LivePipelineHandles& handles) {
    if (fadeOut && handles.aggID != ca::noObject && handles.ioProcID != 0 && handles.dspRef) {
        handles.dspRef->beginRebuildFadeOut();
        handles.dspRef->waitForRenderAcknowledgement(retirementFadeWaitMs);
    }
    if (holdsObjects(handles)) destroyPipelineHandles(handles);
    handles.tapIDs.clear();
    handles.dspRef.reset();
}

MainStartOutcome buildMainPipeline(const MainStartRequest& request, LifecycleCoordinator& lifecycle) {
    auto& hw = ca::audioHardware();
    const auto log = [&](std::string_view line) {
        if (request.log) request.log(line);
    };
    const auto valid = [&] { return lifecycle.isMainTokenValid(request.opToken); };

    const double t0 = dispatch::uptime();
    LivePipelineHandles old = std::move(lifecycle.mainHandles);
    lifecycle.mainHandles = {};
    const double startupFadeMs =
        old.aggID != ca::noObject && old.ioProcID != 0 ? replacementStartupFadeMs : coldStartupFadeMs;
    PipelineStartGuard fresh;
    LivePipelineHandles& made = fresh.made();
    const auto retire = [&](bool fade) { retireMainHandles(fade, old); };
    // What this start made goes first, then the pipeline it was to replace.
    const auto cancelled = [&] {
        fresh.release();
        destroyIfHolding(old);
        return MainStartOutcome{MainStartOutcome::Cancelled{}};
    };
    const auto failed = [&](MainStartOutcome outcome) {
        fresh.release();
        retire(true);
        return outcome;
    };

    if (!valid()) return cancelled();

    const std::optional<ca::AudioObjectID> own =
        request.selfProcessObjectIDCache ? request.selfProcessObjectIDCache->currentProcessObjectID() : std::nullopt;
    if (!own) return failed({MainStartOutcome::OwnProcessObjectUnavailable{}});

    const StartOutput output = checkStartOutput(request.outID, request.outUID, true);
    switch (output.refusal) {
    case StartOutput::Refusal::offline:
        destroyIfHolding(old);
        return {MainStartOutcome::Failed{"Output offline", std::nullopt, false}};
    case StartOutput::Refusal::heldExclusively:
        return failed({MainStartOutcome::ExclusiveMode{request.outName, output.ownerPID}});
    case StartOutput::Refusal::noActiveSubDevices:
        return failed({MainStartOutcome::NoActiveOutputSubdevices{request.outName}});
    case StartOutput::Refusal::none: break;
    }
    const OutputAggregateTarget* target = &*output.target;

    const bool stacked = target->isStackedMultiOutput;
    int channels = int(target->outputChannelCount);
    if (channels == 0) channels = int(channelTotal(request.outID, ca::scope::output));
    if (channels >= 3 && !stacked && request.surroundPolicy == SurroundAudioPolicy::autoBypass)
        return failed({MainStartOutcome::SurroundBypass{request.outName, channels}});

    const std::optional<double> rate = startSampleRate(*target, request.outID);
    if (!rate) return failed({MainStartOutcome::Failed{"Sample rate unavailable", std::nullopt, false}});

    const bool bound = !stacked && target->clockDeviceUID == request.outUID;

    std::set<std::uint32_t> routed(request.routedExcludeOIDs.begin(), request.routedExcludeOIDs.end());
    routed.erase(*own);
    std::set<std::uint32_t> direct;
    for (std::uint32_t o : request.directExcludeOIDs)
        if (o != *own && !routed.count(o)) direct.insert(o);
    std::set<std::uint32_t> base = routed;
    base.insert(direct.begin(), direct.end());
    base.insert(*own);

    MainStartSuccess s;
    s.opToken = request.opToken;
    s.slotTopologyGeneration = request.slotTopologyGeneration;
    s.outName = request.outName;
    std::vector<std::optional<TapFormatDetails>> formats;
    std::vector<SubTapSpec> subTaps;
    const auto appendTap = [&](const CreatedTap& tap, const std::string& key, const DriftCompensationDecision& drift,
                               const std::string& descriptionUUID) {
        made.tapIDs.push_back(tap.id);
        recordStartedTap(s, tap, key, drift.format, descriptionUUID);
        formats.push_back(drift.format);
        subTaps.push_back({tap.uid, drift.needsDriftCompensation});
    };

    for (const MainSplitApp& app : request.splitApps) {
        if (!valid()) return cancelled();
        std::vector<std::uint32_t> objects;
        for (std::uint32_t o : app.processObjectIDs)
            if (!base.count(o)) objects.push_back(o);
        std::sort(objects.begin(), objects.end());
        objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
        if (objects.empty()) continue;

        const bool restore = isBundleTapEligible(app.appKey);
        const std::optional<std::vector<std::string>> bundleIDs =
            restore ? std::optional(std::vector<std::string>{app.appKey}) : std::nullopt;
        const std::string name = AppIdentity::mixTapName(app.appKey);

        CreatedTap tap;
        ca::TapDescription description;
        bool mixdown = false;
        if (bound) {
            description = ca::TapDescription::processesOnDevice(objects, request.outUID, 0);
            configureTapDescription(description, name, std::nullopt, restore, bundleIDs);
            tap = createProcessTap(description);
        }
        if (!tap.ok()) {
            description = ca::TapDescription::stereoMixdown(objects);
            configureTapDescription(description, name, std::nullopt, restore, bundleIDs);
            tap = createProcessTap(description);
            mixdown = true;
        }
        if (!tap.ok()) {
            log("Warn: failed app tap for " + app.appKey + " err=" + std::to_string(tap.status) +
                " (falling back to rest tap)");
            continue;
        }
        const auto drift = decideDriftCompensation(tap.id, bound && !mixdown, stacked, "MainApp(" + app.appKey + ")",
                                                   *rate, log);
        appendTap(tap, app.appKey, drift, description.uuid);
        s.tapProcessSets[app.appKey] = objects;
        s.tapUsesMixdownFallback[app.appKey] = mixdown;
        base.insert(objects.begin(), objects.end());
    }
    if (!valid()) return cancelled();

    const std::vector<std::uint32_t> excluded(base.begin(), base.end());
    const std::string restKey(AudioAppInfo::systemGroupKey);
    {
        CreatedTap tap;
        ca::TapDescription description;
        ca::OSStatus boundStatus = -1;
        bool global = false;
        if (bound) {
            description = ca::TapDescription::excludingOnDevice(excluded, request.outUID, 0);
            configureTapDescription(description, AppIdentity::restTapName, std::nullopt, false, std::nullopt);
            tap = createProcessTap(description);
            boundStatus = tap.status;
            if (tap.ok()) s.tapMode = "dev";
        }
        if (!tap.ok()) {
            s.tapMode = stacked ? "multiOutGlobal" : "globalFallback(" + std::to_string(boundStatus) + ")";
            description = ca::TapDescription::stereoGlobalExcluding(excluded);
            configureTapDescription(description, AppIdentity::restTapName, std::nullopt, false, std::nullopt);
            description.mixdown = true;
            tap = createProcessTap(description);
            global = true;
        }
        if (!tap.ok())
            return failed({MainStartOutcome::Failed{std::string(mainTapErrorMessage), tap.status, true}});
        const auto drift = decideDriftCompensation(tap.id, bound && !global, stacked, "MainRestTap", *rate, log);
        appendTap(tap, restKey, drift, description.uuid);
        s.tapProcessSets[restKey] = excluded;
        s.usedGlobalFallback = global;
    }
    if (!valid()) return cancelled();
    const double tTaps = dispatch::uptime();

    const bool tapAutoStart = !stacked && !target->isBluetoothInvolved && s.tapIDs.size() == 1 &&
                              !s.usedGlobalFallback;
    const auto createAggregate = [&] {
        return createAggregateDevice(AppIdentity::mainAggregateName, AppIdentity::aggregateUIDPrefix, *target, subTaps,
                                     request.adaptiveBufferOverride, *rate, tapAutoStart);
    };
    AggregateDeviceCreation agg = createAggregate();
    if (agg.aggregateID == ca::noObject && old.aggID != ca::noObject) {
        retire(true);
        agg = createAggregate();
    }
    if (agg.aggregateID == ca::noObject)
        return failed({MainStartOutcome::Failed{"Aggregate error", agg.status, false}});
    made.aggID = agg.aggregateID;
    if (!valid()) return cancelled();
    const double tAgg = dispatch::uptime();

    const auto audit = auditAggregateFormat(made.aggID, *target, s.tapIDs, s.tapBufferCounts,
                                            request.surroundPolicy, "Main", formats, log);
    if (!audit)
        return failed({MainStartOutcome::Failed{"Invalid aggregate output format", std::nullopt, false}});
    const double pipelineRate = auditedPipelineRate(*audit, made.aggID, *rate);
    const double tAudit = dispatch::uptime();

    const CreatedIOProc proc = createPipelineIOProc(made, request.dsp.get());
    if (!proc.ok) return failed({MainStartOutcome::Failed{"IOProc error", proc.status, false}});
    made.dspRef = request.dsp;
    if (!valid()) return cancelled();

    if (old.aggID != ca::noObject && old.ioProcID != 0) {
        if (old.dspRef) {
            old.dspRef->beginRebuildFadeOut();
            old.dspRef->waitForRenderAcknowledgement(retirementFadeWaitMs);
        }
        (void)hw.stopDevice(old.aggID, old.ioProcID);
        (void)hw.destroyIOProcID(old.aggID, old.ioProcID);
        old.ioProcID = 0;
    }

    request.dsp->configureFormat(audit->inputSampleFormat, audit->outputFormat.sampleFormat, audit->inputBufferOffset,
                                 stacked, audit->outputTargets);
    if (request.stateBox)
        primePipelineDSP(*request.stateBox, *request.dsp, target->isBluetoothInvolved, pipelineRate, s.tapAppKeys,
                         audit->resolvedTapBufferCounts, startupFadeMs);
    if (request.sharedTelemetry) {
        request.sharedTelemetry->resetSlotPeaks();
        request.sharedTelemetry->setSlotTopologyGeneration(request.slotTopologyGeneration);
    }
    const double tIO = dispatch::uptime();

    ca::OSStatus status = hw.startDevice(made.aggID, made.ioProcID);
    if (status != ca::status::ok && old.aggID != ca::noObject) {
        retire(false);
        status = hw.startDevice(made.aggID, made.ioProcID);
    }
    if (status != ca::status::ok) {
        retire(false);
        if (request.sharedTelemetry) request.sharedTelemetry->setSlotTopologyGeneration(0);
        fresh.release();
        return {MainStartOutcome::Failed{std::string(mainStartErrorMessage), status, false}};
    }
    const double tStart = dispatch::uptime();
    retire(false);

    if (!valid()) {
        fresh.release();
        if (request.sharedTelemetry) request.sharedTelemetry->setSlotTopologyGeneration(0);
        return {MainStartOutcome::Cancelled{}};
    }
    s.aggID = made.aggID;
    lifecycle.mainHandles = fresh.commit();

    s.tapBufferCounts = audit->resolvedTapBufferCounts;
    s.routedExcludeSet.assign(routed.begin(), routed.end());
    s.directExcludeSet.assign(direct.begin(), direct.end());
    s.inputBufferOffset = audit->inputBufferOffset;
    s.actualBufferFrames = agg.actualBufferFrames;
    s.sampleRate = pipelineRate;
    s.driftTapCount = countDriftCompensatedTaps(subTaps);
    s.totalTapCount = int(s.tapIDs.size());
    s.inputFormatSummary = audit->inputFormatSummary;
    s.outputFormatSummary = audit->outputFormat.summary();
    std::optional<TapFormatDetails> restFormat = formats.back();
    if (!restFormat) restFormat = readTapFormat(s.tapIDs.back());
    s.tapSRText = restFormat ? wholeRateText(restFormat->sampleRate) : "?";
    s.tapLayoutText = restFormat ? restFormat->summary() : "?";
    s.isBluetoothOutput = target->isBluetoothInvolved;
    s.isStackedMultiOutput = stacked;
    s.outputTargetCount = int(audit->outputTargets.size());
    s.rtWorkgroupJoined = deviceHasIOThreadWorkgroup(s.aggID);
    s.preferredStereoChannels = {audit->preferredStereoChannels.left, audit->preferredStereoChannels.right};
    s.supportsAutoStartStandby = tapAutoStart;
    const std::string prefix =
        request.wakeEventUptime ? "disp=" + millisText(std::max(0.0, t0 - *request.wakeEventUptime) * 1000) + " " : "";
    s.timingProfile = prefix + "tap=" + millisText((tTaps - t0) * 1000) + " agg=" + millisText((tAgg - tTaps) * 1000) +
                      " aud=" + millisText((tAudit - tAgg) * 1000) + " io=" + millisText((tIO - tAudit) * 1000) +
                      " start=" + millisText((tStart - tIO) * 1000) + "ms";
    return {MainStartOutcome::Success{std::move(s)}};
}

} // namespace tavrix
