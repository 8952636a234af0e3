#include "Tavrix/Engine/MainPipelineStart.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/Dispatch/Clock.hpp"
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Devices/AudioStreamFormatInfo.hpp"
#include "Tavrix/Devices/DeviceFacts.hpp"
#include "Tavrix/Devices/OutputAggregateTarget.hpp"
#include "Tavrix/Devices/TapFormatDetails.hpp"
#include "Tavrix/Engine/AggregateDeviceDescription.hpp"
#include "Tavrix/Engine/AggregateFormatAudit.hpp"
#include "Tavrix/Engine/IOThreadWorkgroup.hpp"
#include "Tavrix/Engine/PipelineStartPath.hpp"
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

/// What the main start's tap plan leaves for its success record.
struct MainTapPlan {
    std::set<std::uint32_t> routed;
    std::set<std::uint32_t> direct;
    /// One per tap, as the drift decision read it.
    std::vector<std::optional<TapFormatDetails>> formats;
};

/// A device-bound tap per split application (a mixdown when the output refuses it), then the
/// rest tap over everything else, bound when it can be; never our own process.
StageResult<MainStartOutcome> planMainTaps(const MainStartRequest& request, const PipelineStartFacts& facts,
                                           PipelineStartContext& ctx, MainStartSuccess& s,
                                           MainTapPlan& plan) {
    using Stop = StageStop<MainStartOutcome>;
    const ca::AudioObjectID own = *ctx.ownProcess;
    const OutputAggregateTarget& target = *ctx.target;
    const bool stacked = target.isStackedMultiOutput;
    const bool bound = !stacked && target.clockDeviceUID == request.outUID;
    plan.routed.insert(request.routedExcludeOIDs.begin(), request.routedExcludeOIDs.end());
    plan.routed.erase(own);
    for (std::uint32_t o : request.directExcludeOIDs)
        if (o != own && !plan.routed.count(o)) plan.direct.insert(o);
    std::set<std::uint32_t> base = plan.routed;
    base.insert(plan.direct.begin(), plan.direct.end());
    base.insert(own);

    const auto appendTap = [&](const CreatedTap& tap, const std::string& key,
                               const DriftCompensationDecision& drift, const std::string& descriptionUUID) {
        ctx.made().tapIDs.push_back(tap.id);
        recordStartedTap(s, tap, key, drift.format, descriptionUUID);
        plan.formats.push_back(drift.format);
        ctx.subTaps.push_back({tap.uid, drift.needsDriftCompensation});
    };

    for (const MainSplitApp& app : request.splitApps) {
        if (!facts.valid()) return Stop{true, std::nullopt};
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
            facts.log("Warn: failed app tap for " + app.appKey + " err=" + std::to_string(tap.status) +
                      " (falling back to rest tap)");
            continue;
        }
        const auto drift = decideDriftCompensation(tap.id, bound && !mixdown, stacked,
                                                   "MainApp(" + app.appKey + ")", ctx.openingRate, facts.log);
        appendTap(tap, app.appKey, drift, description.uuid);
        s.tapProcessSets[app.appKey] = objects;
        s.tapUsesMixdownFallback[app.appKey] = mixdown;
        base.insert(objects.begin(), objects.end());
    }
    if (!facts.valid()) return Stop{true, std::nullopt};

    const std::vector<std::uint32_t> excluded(base.begin(), base.end());
    const std::string restKey(AudioAppInfo::systemGroupKey);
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
        return Stop{false, MainStartOutcome{
                               MainStartOutcome::Failed{std::string(mainTapErrorMessage), tap.status, true}}};
    const auto drift =
        decideDriftCompensation(tap.id, bound && !global, stacked, "MainRestTap", ctx.openingRate, facts.log);
    appendTap(tap, restKey, drift, description.uuid);
    s.tapProcessSets[restKey] = excluded;
    s.usedGlobalFallback = global;
    ctx.tapFormats = plan.formats;
    ctx.tapAutoStart =
        !stacked && !target.isBluetoothInvolved && s.tapIDs.size() == 1 && !s.usedGlobalFallback;
    return std::nullopt;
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
    using Stage = StartStage;
    using Stop = StageStop<MainStartOutcome>;
    const auto failed = [](std::string message, std::optional<std::int32_t> status = std::nullopt) {
        return MainStartOutcome{MainStartOutcome::Failed{std::move(message), status, false}};
    };

    const double t0 = dispatch::uptime();
    LivePipelineHandles old;
    const auto retire = [&](bool fade) { retireMainHandles(fade, old); };
    const auto resetTopology = [&] {
        if (request.sharedTelemetry) request.sharedTelemetry->setSlotTopologyGeneration(0);
    };
    MainStartSuccess s;
    s.opToken = request.opToken;
    s.slotTopologyGeneration = request.slotTopologyGeneration;
    s.outName = request.outName;
    MainTapPlan plan;

    PipelineStartDescription<MainStartOutcome> d;
    // The old pipeline plays until the new one is ready to start: its procedure stops only once
    // the new one exists, and it goes once the new one plays.
    d.stages = {Stage::open,
                Stage::token,
                Stage::ownProcess,
                Stage::output,
                Stage::bypass,
                Stage::openingRate,
                Stage::taps,
                Stage::token,
                Stage::aggregate,
                Stage::token,
                Stage::audit,
                Stage::ioProc,
                Stage::token,
                Stage::quietOld,
                Stage::configure,
                Stage::prime,
                Stage::publishTopology,
                Stage::start,
                Stage::retireOld,
                Stage::token};
    d.device = request.outID;
    d.deviceUID = request.outUID;
    d.askSubDevices = true;
    d.needsOwnProcess = true;
    d.selfProcessObjectIDCache = request.selfProcessObjectIDCache;
    d.aggregateName = AppIdentity::mainAggregateName;
    d.aggregateUIDPrefix = AppIdentity::aggregateUIDPrefix;
    d.adaptiveBufferOverride = request.adaptiveBufferOverride;
    d.surroundPolicy = request.surroundPolicy;
    d.auditLabel = "Main";
    d.dsp = request.dsp;
    d.stateBox = request.stateBox;
    d.record = &s;
    d.log = [&](std::string_view line) {
        if (request.log) request.log(line);
    };
    d.valid = [&] { return lifecycle.isMainTokenValid(request.opToken); };

    d.open = [&](PipelineStartContext& ctx) {
        old = std::move(lifecycle.mainHandles);
        lifecycle.mainHandles = {};
        ctx.startupFadeMs =
            old.aggID != ca::noObject && old.ioProcID != 0 ? replacementStartupFadeMs : coldStartupFadeMs;
    };
    d.bypass = [&](PipelineStartContext& ctx) -> StageResult<MainStartOutcome> {
        const bool stacked = ctx.target->isStackedMultiOutput;
        int channels = int(ctx.target->outputChannelCount);
        if (channels == 0) channels = int(channelTotal(request.outID, ca::scope::output));
        if (channels >= 3 && !stacked && request.surroundPolicy == SurroundAudioPolicy::autoBypass)
            return Stop{false, MainStartOutcome{MainStartOutcome::SurroundBypass{request.outName, channels}}};
        return std::nullopt;
    };
    d.taps = [&](PipelineStartContext& ctx) { return planMainTaps(request, d, ctx, s, plan); };
    d.beforeAggregateRetry = [&] {
        if (old.aggID == ca::noObject) return false;
        retire(true);
        return true;
    };
    d.quietOld = [&](PipelineStartContext&) -> StageResult<MainStartOutcome> {
        if (old.aggID != ca::noObject && old.ioProcID != 0) {
            if (old.dspRef) {
                old.dspRef->beginRebuildFadeOut();
                old.dspRef->waitForRenderAcknowledgement(retirementFadeWaitMs);
            }
            auto& hw = ca::audioHardware();
            (void)hw.stopDevice(old.aggID, old.ioProcID);
            (void)hw.destroyIOProcID(old.aggID, old.ioProcID);
            old.ioProcID = 0;
        }
        return std::nullopt;
    };
    d.publishTopology = [&](PipelineStartContext&) -> StageResult<MainStartOutcome> {
        if (request.sharedTelemetry) {
            request.sharedTelemetry->resetSlotPeaks();
            request.sharedTelemetry->setSlotTopologyGeneration(request.slotTopologyGeneration);
        }
        return std::nullopt;
    };
    d.beforeStartRetry = [&] {
        if (old.aggID == ca::noObject) return false;
        retire(false);
        return true;
    };
    d.retireOld = [&](PipelineStartContext&) -> StageResult<MainStartOutcome> {
        retire(false);
        return std::nullopt;
    };
    d.refused = [&](const StartRefusal& r, const PipelineStartContext&) {
        switch (r.stage) {
        case Stage::ownProcess:
            return MainStartOutcome{MainStartOutcome::OwnProcessObjectUnavailable{}};
        case Stage::output:
            switch (r.output) {
            case StartOutput::Refusal::heldExclusively:
                return MainStartOutcome{MainStartOutcome::ExclusiveMode{request.outName, r.ownerPID}};
            case StartOutput::Refusal::noActiveSubDevices:
                return MainStartOutcome{MainStartOutcome::NoActiveOutputSubdevices{request.outName}};
            default:
                return failed("Output offline");
            }
        case Stage::openingRate:
            return failed("Sample rate unavailable");
        case Stage::aggregate:
            return failed("Aggregate error", r.status);
        case Stage::audit:
            return failed("Invalid aggregate output format");
        case Stage::ioProc:
            return failed("IOProc error", r.status);
        default:
            return failed(std::string(mainStartErrorMessage), r.status);
        }
    };
    // What this start made goes first, then the pipeline it was to replace: faded out unless the
    // output is gone or a start was superseded. A refused device start has already let it go.
    d.abandon = [&](const StartEnd& end, PipelineStartContext& ctx) {
        if (end.superseded) {
            ctx.fresh.release();
            destroyIfHolding(old);
            if (ctx.ran(Stage::publishTopology)) resetTopology();
        } else if (end.refusal.stage == Stage::start) {
            retire(false);
            resetTopology();
            ctx.fresh.release();
        } else if (end.refusal.output == StartOutput::Refusal::offline) {
            destroyIfHolding(old);
        } else {
            ctx.fresh.release();
            retire(true);
        }
    };
    d.commit = [&](PipelineStartContext& ctx) {
        const AggregateFormatAudit& audit = *ctx.audit;
        const OutputAggregateTarget& target = *ctx.target;
        s.aggID = ctx.made().aggID;
        lifecycle.mainHandles = ctx.fresh.commit();

        s.tapBufferCounts = audit.resolvedTapBufferCounts;
        s.routedExcludeSet.assign(plan.routed.begin(), plan.routed.end());
        s.directExcludeSet.assign(plan.direct.begin(), plan.direct.end());
        s.inputBufferOffset = audit.inputBufferOffset;
        s.actualBufferFrames = ctx.aggregate.actualBufferFrames;
        s.sampleRate = ctx.rate;
        s.driftTapCount = countDriftCompensatedTaps(ctx.subTaps);
        s.totalTapCount = int(s.tapIDs.size());
        s.inputFormatSummary = audit.inputFormatSummary;
        s.outputFormatSummary = audit.outputFormat.summary();
        std::optional<TapFormatDetails> restFormat = plan.formats.back();
        if (!restFormat) restFormat = readTapFormat(s.tapIDs.back());
        s.tapSRText = restFormat ? wholeRateText(restFormat->sampleRate) : "?";
        s.tapLayoutText = restFormat ? restFormat->summary() : "?";
        s.isBluetoothOutput = target.isBluetoothInvolved;
        s.isStackedMultiOutput = target.isStackedMultiOutput;
        s.outputTargetCount = int(audit.outputTargets.size());
        s.rtWorkgroupJoined = deviceHasIOThreadWorkgroup(s.aggID);
        s.preferredStereoChannels = {audit.preferredStereoChannels.left, audit.preferredStereoChannels.right};
        s.supportsAutoStartStandby = ctx.tapAutoStart;
        const auto ms = [&](double from, Stage to) { return millisText((ctx.endOf(to) - from) * 1000); };
        const std::string prefix =
            request.wakeEventUptime
                ? "disp=" + millisText(std::max(0.0, t0 - *request.wakeEventUptime) * 1000) + " "
                : "";
        s.timingProfile = prefix + "tap=" + ms(t0, Stage::taps) +
                          " agg=" + ms(ctx.endOf(Stage::taps), Stage::aggregate) +
                          " aud=" + ms(ctx.endOf(Stage::aggregate), Stage::audit) +
                          " io=" + ms(ctx.endOf(Stage::audit), Stage::publishTopology) +
                          " start=" + ms(ctx.endOf(Stage::publishTopology), Stage::start) + "ms";
        return MainStartOutcome{MainStartOutcome::Success{std::move(s)}};
    };
    return runPipelineStart(d);
}

} // namespace tavrix
