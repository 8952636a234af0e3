/*
 * Builds a new main pipeline for a request and swaps it in for the running one, or reports why
 * that failed. buildMainPipeline binds the methods of one MainStart object to the stage callbacks
 * and hands them to runPipelineStart, which returns the outcome. The old handles leave the
 * coordinator when the start opens and stay with MainStart; new ones enter it only on commit, so
 * each other ending has to dispose of both sets in abandon. The tap plan and the success record
 * fill up along the way and are read back on commit.
 */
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

// Taps alone are enough, so a pipeline without an aggregate still has its taps destroyed. A
// processor alone is not a CoreAudio object and doesn't count.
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
    // Never holds our own process, and wins over `direct` when an id is requested in both.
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
    // Both dereferences rely on the ownProcess and output stages having run before the taps stage.
    const ca::AudioObjectID own = *ctx.ownProcess;
    const OutputAggregateTarget& target = *ctx.target;
    const bool stacked = target.isStackedMultiOutput;
    // A tap can be bound to the requested device only when that device is also the aggregate's
    // clock and the output is not a stacked multi-output.
    const bool bound = !stacked && target.clockDeviceUID == request.outUID;
    // For example, with own process 7, routed {7, 9} and direct {9, 12}, the plan keeps routed {9}
    // and direct {12}, and `base` starts as {7, 9, 12}.
    plan.routed.insert(request.routedExcludeOIDs.begin(), request.routedExcludeOIDs.end());
    plan.routed.erase(own);
    for (std::uint32_t o : request.directExcludeOIDs)
        if (o != own && !plan.routed.count(o)) plan.direct.insert(o);
    std::set<std::uint32_t> base = plan.routed;
    base.insert(plan.direct.begin(), plan.direct.end());
    base.insert(own);

    // The handles, the record, the formats and the sub-tap list must grow together and in the same
    // order. The id goes into the handles first, so a later failure can release the tap.
    const auto appendTap = [&](const CreatedTap& tap, const std::string& key,
                               const DriftCompensationDecision& drift, const std::string& descriptionUUID) {
        ctx.made().tapIDs.push_back(tap.id);
        recordStartedTap(s, tap, key, drift.format, descriptionUUID);
        plan.formats.push_back(drift.format);
        ctx.subTaps.push_back({tap.uid, drift.needsDriftCompensation});
    };

    for (const MainSplitApp& app : request.splitApps) {
        // Checked again for each application, so a superseded start stops creating taps partway
        // through.
        if (!facts.valid()) return Stop{true, std::nullopt};
        // Ids already in `base` are skipped, so a process listed under two applications goes to
        // the first one tapped. With `base` {9}, the list 14, 9, 12, 14 becomes 12, 14; an
        // application left with nothing gets no tap.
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
        // Reached both when the device refused the tap and when no bound tap was tried, so a fresh
        // CreatedTap has to read as not ok.
        if (!tap.ok()) {
            description = ca::TapDescription::stereoMixdown(objects);
            configureTapDescription(description, name, std::nullopt, restore, bundleIDs);
            tap = createProcessTap(description);
            mixdown = true;
        }
        if (!tap.ok()) {
            facts.log("Warn: failed app tap for " + app.appKey + " err=" + std::to_string(tap.status) +
                      " (falling back to rest tap)");
            // Its processes are not added to `base`, so the rest tap doesn't exclude them and the
            // application is captured there instead.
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

    // By now `base` holds our own process, the routed and direct ones and those of each
    // application tapped above, so the rest tap captures none of them a second time.
    const std::vector<std::uint32_t> excluded(base.begin(), base.end());
    const std::string restKey(AudioAppInfo::systemGroupKey);
    CreatedTap tap;
    ca::TapDescription description;
    // Stays -1 when no bound tap is tried, so an unbound output that isn't stacked is recorded as
    // "globalFallback(-1)".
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
    // Unlike an application's tap, the rest tap has nothing to fall back on, so its failure ends
    // the start. Application taps made before it are already in the handles and are released with
    // them.
    if (!tap.ok())
        return Stop{false, MainStartOutcome{
                               MainStartOutcome::Failed{std::string(mainTapErrorMessage), tap.status, true}}};
    const auto drift =
        decideDriftCompensation(tap.id, bound && !global, stacked, "MainRestTap", ctx.openingRate, facts.log);
    appendTap(tap, restKey, drift, description.uuid);
    // The rest entry lists the processes left out of its tap, whereas an application's entry lists
    // those captured by it.
    s.tapProcessSets[restKey] = excluded;
    s.usedGlobalFallback = global;
    ctx.tapFormats = plan.formats;
    // The rest tap is appended last, so a count of one means there are no application taps;
    // without the global fallback, that one tap is bound to the device.
    ctx.tapAutoStart =
        !stacked && !target.isBluetoothInvolved && s.tapIDs.size() == 1 && !s.usedGlobalFallback;
    return std::nullopt;
}

using Stage = StartStage;
using MainStageResult = StageResult<MainStartOutcome>;

/// The stages of a main start. The old pipeline plays until the new one is ready to start: its
/// procedure stops only once the new one exists, and it goes once the new one plays.
std::vector<StartStage> mainStartStages() {
    // Order matters: the taps stage reads what ownProcess and output found, and commit reads the
    // target and the audit. `token` recurs between the longer stages so a superseded start ends at
    // the next check; at the last one the old pipeline is already gone.
    return {Stage::open,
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
}

MainStartOutcome mainStartFailed(std::string message, std::optional<std::int32_t> status = std::nullopt) {
    return MainStartOutcome{MainStartOutcome::Failed{std::move(message), status, false}};
}

/// One main start: the request, the pipeline it replaces and the success record it fills.
class MainStart {
public:
    MainStart(const MainStartRequest& request, LifecycleCoordinator& lifecycle)
        : request_(request), lifecycle_(lifecycle) {
        success_.opToken = request.opToken;
        success_.slotTopologyGeneration = request.slotTopologyGeneration;
        success_.outName = request.outName;
    }

    /// What the common stages need to know of the main pipeline.
    void describe(PipelineStartDescription<MainStartOutcome>& d) {
        d.stages = mainStartStages();
        d.device = request_.outID;
        d.deviceUID = request_.outUID;
        d.askSubDevices = true;
        d.needsOwnProcess = true;
        d.selfProcessObjectIDCache = request_.selfProcessObjectIDCache;
        d.aggregateName = AppIdentity::mainAggregateName;
        d.aggregateUIDPrefix = AppIdentity::aggregateUIDPrefix;
        d.adaptiveBufferOverride = request_.adaptiveBufferOverride;
        d.surroundPolicy = request_.surroundPolicy;
        d.auditLabel = "Main";
        d.dsp = request_.dsp;
        d.stateBox = request_.stateBox;
        d.record = &success_;
        d.log = [this](std::string_view line) {
            if (request_.log) request_.log(line);
        };
        // Asks the coordinator on each call, so a newer token or a shutdown shows up at the next
        // check.
        d.valid = [this] { return lifecycle_.isMainTokenValid(request_.opToken); };
    }

    /// Takes the running pipeline out of the coordinator; a replacement fades in more slowly.
    void takeOldPipeline(PipelineStartContext& ctx) {
        // Moving the struct merely copies its plain ids, so the coordinator's handles are reset
        // explicitly; otherwise they would go on naming objects that this start now has to
        // destroy.
        old_ = std::move(lifecycle_.mainHandles);
        lifecycle_.mainHandles = {};
        ctx.startupFadeMs =
            old_.aggID != ca::noObject && old_.ioProcID != 0 ? replacementStartupFadeMs : coldStartupFadeMs;
    }

    /// A multichannel output is left alone under the automatic bypass.
    MainStageResult bypassSurround(const PipelineStartContext& ctx) const {
        const bool stacked = ctx.target->isStackedMultiOutput;
        // A count of 0 means the target gave none, so the device's own output channels are summed.
        // If that gives 6 on an output that isn't stacked, automatic bypass refuses the start and
        // reports 6; a stereo device passes.
        int channels = int(ctx.target->outputChannelCount);
        if (channels == 0) channels = int(channelTotal(request_.outID, ca::scope::output));
        if (channels >= 3 && !stacked && request_.surroundPolicy == SurroundAudioPolicy::autoBypass)
            return StageStop<MainStartOutcome>{
                false, MainStartOutcome{MainStartOutcome::SurroundBypass{request_.outName, channels}}};
        return std::nullopt;
    }

    MainStageResult planTaps(const PipelineStartFacts& facts, PipelineStartContext& ctx) {
        return planMainTaps(request_, facts, ctx, success_, plan_);
    }

    /// Before a retry: the old pipeline retired to make room, when there is one.
    bool retireOldBeforeRetry(bool fade) {
        // Retiring zeroes the aggregate id, so a second call returns false: the old pipeline can
        // make room only once.
        if (old_.aggID == ca::noObject) return false;
        retireOld(fade);
        return true;
    }

    /// The old pipeline's procedure faded out and stopped; its aggregate and taps stay for now.
    void quietOldPipeline() {
        // With the procedure id zeroed at the end, the later retirement neither fades nor stops
        // anything and goes straight to the aggregate and taps. The wait comes before the stop
        // because the fade needs the procedure to keep rendering.
        if (old_.aggID == ca::noObject || old_.ioProcID == 0) return;
        if (old_.dspRef) {
            old_.dspRef->beginRebuildFadeOut();
            old_.dspRef->waitForRenderAcknowledgement(retirementFadeWaitMs);
        }
        auto& hw = ca::audioHardware();
        (void)hw.stopDevice(old_.aggID, old_.ioProcID);
        (void)hw.destroyIOProcID(old_.aggID, old_.ioProcID);
        old_.ioProcID = 0;
    }

    void publishTopology() const {
        if (!request_.sharedTelemetry) return;
        // Peaks are cleared before the new generation is set, so levels of the old slots are not
        // announced under the new layout.
        request_.sharedTelemetry->resetSlotPeaks();
        request_.sharedTelemetry->setSlotTopologyGeneration(request_.slotTopologyGeneration);
    }

    void retireOld(bool fade) { retireMainHandles(fade, old_); }

    MainStartOutcome refusedOutcome(const StartRefusal& r) const {
        switch (r.stage) {
        case Stage::ownProcess:
            return MainStartOutcome{MainStartOutcome::OwnProcessObjectUnavailable{}};
        case Stage::output:
            switch (r.output) {
            case StartOutput::Refusal::heldExclusively:
                return MainStartOutcome{MainStartOutcome::ExclusiveMode{request_.outName, r.ownerPID}};
            case StartOutput::Refusal::noActiveSubDevices:
                return MainStartOutcome{MainStartOutcome::NoActiveOutputSubdevices{request_.outName}};
            // Covers an offline output and any other refusal without a case of its own.
            default:
                return mainStartFailed("Output offline");
            }
        case Stage::openingRate:
            return mainStartFailed("Sample rate unavailable");
        case Stage::aggregate:
            return mainStartFailed("Aggregate error", r.status);
        case Stage::audit:
            return mainStartFailed("Invalid aggregate output format");
        case Stage::ioProc:
            return mainStartFailed("IOProc error", r.status);
        // A refused device start ends here, with the status it returned.
        default:
            return mainStartFailed(std::string(mainStartErrorMessage), r.status);
        }
    }

    /// What this start made goes first, then the pipeline it was to replace: faded out unless
    /// the output is gone or a start was superseded. A refused device start has already let it go.
    void abandon(const StartEnd& end, PipelineStartContext& ctx) {
        if (end.superseded) {
            ctx.fresh.release();
            destroyIfHolding(old_);
            // Undone only if this start got as far as publishing.
            if (ctx.ran(Stage::publishTopology)) resetTopology();
        } else if (end.refusal.stage == Stage::start) {
            // No fade is asked for, because quietOld ran earlier and took away the procedure that
            // would render it. publishTopology also precedes this stage, so the generation is
            // reset without a check.
            retireOld(false);
            resetTopology();
            ctx.fresh.release();
        } else if (end.refusal.output == StartOutput::Refusal::offline) {
            // The output stage comes before any tap or aggregate is made, so only the old pipeline
            // is left to destroy.
            destroyIfHolding(old_);
        } else {
            ctx.fresh.release();
            // The fade happens only if the old procedure still runs. When the refusal comes after
            // quietOld, for instance while configuring or priming, its id is already 0 and
            // retirement goes straight to destruction.
            retireOld(true);
        }
    }

    /// Hands the new pipeline to the coordinator and writes the success record.
    MainStartOutcome commit(PipelineStartContext& ctx) {
        // The id is read before commit() gives the handles away, and recordSuccess needs it for
        // the workgroup query.
        success_.aggID = ctx.made().aggID;
        lifecycle_.mainHandles = ctx.fresh.commit();
        recordSuccess(ctx);
        success_.timingProfile = timingProfile(ctx);
        // The record is moved out, so this has to be the last use of it.
        return MainStartOutcome{MainStartOutcome::Success{std::move(success_)}};
    }

private:
    void resetTopology() const {
        if (request_.sharedTelemetry) request_.sharedTelemetry->setSlotTopologyGeneration(0);
    }

    void recordSuccess(const PipelineStartContext& ctx) {
        const AggregateFormatAudit& audit = *ctx.audit;
        const OutputAggregateTarget& target = *ctx.target;
        MainStartSuccess& s = success_;
        s.tapBufferCounts = audit.resolvedTapBufferCounts;
        s.routedExcludeSet.assign(plan_.routed.begin(), plan_.routed.end());
        s.directExcludeSet.assign(plan_.direct.begin(), plan_.direct.end());
        s.inputBufferOffset = audit.inputBufferOffset;
        s.actualBufferFrames = ctx.aggregate.actualBufferFrames;
        s.sampleRate = ctx.rate;
        s.driftTapCount = countDriftCompensatedTaps(ctx.subTaps);
        s.totalTapCount = int(s.tapIDs.size());
        s.inputFormatSummary = audit.inputFormatSummary;
        s.outputFormatSummary = audit.outputFormat.summary();
        // The last entry is the rest tap, since planMainTaps appends it after the applications.
        // The list can't be empty here, because a start without a rest tap has failed. If the
        // drift decision read no format, the tap is asked once more.
        std::optional<TapFormatDetails> restFormat = plan_.formats.back();
        if (!restFormat) restFormat = readTapFormat(s.tapIDs.back());
        s.tapSRText = restFormat ? wholeRateText(restFormat->sampleRate) : "?";
        s.tapLayoutText = restFormat ? restFormat->summary() : "?";
        s.isBluetoothOutput = target.isBluetoothInvolved;
        s.isStackedMultiOutput = target.isStackedMultiOutput;
        s.outputTargetCount = int(audit.outputTargets.size());
        s.rtWorkgroupJoined = deviceHasIOThreadWorkgroup(s.aggID);
        s.preferredStereoChannels = {audit.preferredStereoChannels.left, audit.preferredStereoChannels.right};
        s.supportsAutoStartStandby = ctx.tapAutoStart;
    }

    /// The time each phase took, from the start's opening (and from the wake event, when one
    /// led to it).
    std::string timingProfile(const PipelineStartContext& ctx) const {
        // Uptimes are in seconds: taps ending 0.0123 s after the opening print as "tap=12.3". Each
        // figure starts where the previous one ended, so token checks count towards the phase
        // after them, and "io" includes the wait for the old pipeline's fade. Retiring the old
        // pipeline comes after "start" and is not counted.
        const auto ms = [&](double from, Stage to) { return millisText((ctx.endOf(to) - from) * 1000); };
        const std::string prefix =
            request_.wakeEventUptime
                ? "disp=" + millisText(std::max(0.0, t0_ - *request_.wakeEventUptime) * 1000) + " "
                : "";
        return prefix + "tap=" + ms(t0_, Stage::taps) +
               " agg=" + ms(ctx.endOf(Stage::taps), Stage::aggregate) +
               " aud=" + ms(ctx.endOf(Stage::aggregate), Stage::audit) +
               " io=" + ms(ctx.endOf(Stage::audit), Stage::publishTopology) +
               " start=" + ms(ctx.endOf(Stage::publishTopology), Stage::start) + "ms";
    }

    // Held by reference, so the request and the coordinator must outlive this object.
    const MainStartRequest& request_;
    LifecycleCoordinator& lifecycle_;
    // Taken at construction, before the first stage, so finding the output and its rate counts
    // towards "tap".
    const double t0_ = dispatch::uptime();
    LivePipelineHandles old_;
    MainStartSuccess success_;
    MainTapPlan plan_;
};

} // namespace

// Waits for the render side to acknowledge the fade before anything is destroyed, but only when
// there is a running procedure to do so. Afterwards the ids are zero and the lists empty, so a
// second call on the same handles does nothing.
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
    MainStart start(request, lifecycle);
    PipelineStartDescription<MainStartOutcome> d;
    // Declared after `start`, because its callbacks refer to that object and must not outlive it.
    start.describe(d);
    d.open = [&](PipelineStartContext& ctx) { start.takeOldPipeline(ctx); };
    d.bypass = [&](PipelineStartContext& ctx) { return start.bypassSurround(ctx); };
    // The description itself is passed as the facts, so planTaps uses the validity check and log
    // that describe() set.
    d.taps = [&](PipelineStartContext& ctx) { return start.planTaps(d, ctx); };
    // The old pipeline still plays at the aggregate stage, so it is faded out before making room.
    d.beforeAggregateRetry = [&] { return start.retireOldBeforeRetry(true); };
    d.quietOld = [&](PipelineStartContext&) -> MainStageResult {
        start.quietOldPipeline();
        return std::nullopt;
    };
    d.publishTopology = [&](PipelineStartContext&) -> MainStageResult {
        start.publishTopology();
        return std::nullopt;
    };
    // By the start stage quietOld has removed the old procedure, so there is nothing left to fade;
    // the same holds for the retirement after a successful start.
    d.beforeStartRetry = [&] { return start.retireOldBeforeRetry(false); };
    d.retireOld = [&](PipelineStartContext&) -> MainStageResult {
        start.retireOld(false);
        return std::nullopt;
    };
    d.refused = [&](const StartRefusal& r, const PipelineStartContext&) { return start.refusedOutcome(r); };
    d.abandon = [&](const StartEnd& end, PipelineStartContext& ctx) { start.abandon(end, ctx); };
    d.commit = [&](PipelineStartContext& ctx) { return start.commit(ctx); };
    return runPipelineStart(d);
}

} // namespace tavrix
