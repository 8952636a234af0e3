#pragma once
// The one start path of the main pipeline and of a route: named stages run in the order the
// pipeline's description lists them, under one guard that destroys what the start made unless
// it commits. A description says what differs: its record and processor, its tap plan, what it
// does with the old pipeline at the opening, before a retry, on commit and when it ends
// otherwise, its outcome texts, and the hooks of the stages only one pipeline has.
// Lifecycle queue only.

#include "Platform/CoreAudio/AudioTypes.hpp"
#include "Platform/Dispatch/Clock.hpp"
#include "Tavrix/DSP/LockedDSPStateBox.hpp"
#include "Tavrix/Devices/OutputAggregateTarget.hpp"
#include "Tavrix/Devices/TapFormatDetails.hpp"
#include "Tavrix/Engine/AggregateDeviceDescription.hpp"
#include "Tavrix/Engine/AggregateFormatAudit.hpp"
#include "Tavrix/Engine/PipelineStart.hpp"
#include "TavrixShared/Model/SurroundAudioPolicy.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavrix {

class DSPProcessor;
class SelfProcessObjectIDCache;

enum class StartStage {
    /// The description's hook for the pipeline it replaces.
    open,
    /// Ends the start when a newer one has been asked for.
    token,
    ownProcess,
    output,
    openingRate,
    /// The description's hook: a reason of its own not to start on this output.
    bypass,
    /// The description's tap plan.
    taps,
    aggregate,
    audit,
    ioProc,
    /// The description's hook: the old pipeline's procedure stopped before the processor changes.
    quietOld,
    configure,
    prime,
    /// The description's hook: the shared telemetry told of the new slots.
    publishTopology,
    start,
    /// The description's hook: the old pipeline ended once the new one plays.
    retireOld,
};
inline constexpr std::size_t startStageCount = std::size_t(StartStage::retireOld) + 1;

/// What the stages made and learned, for the stages after them and the description's hooks.
struct PipelineStartContext {
    PipelineStartGuard fresh;
    LivePipelineHandles& made() { return fresh.made(); }
    std::optional<coreaudio::AudioObjectID> ownProcess;
    std::optional<OutputAggregateTarget> target;
    double openingRate = 0;
    /// The aggregate's taps, in the record's order.
    std::vector<SubTapSpec> subTaps;
    /// The formats the tap plan read, one per tap, for the audit to use instead of reading them.
    std::optional<std::vector<std::optional<TapFormatDetails>>> tapFormats;
    bool tapAutoStart = false;
    AggregateDeviceCreation aggregate;
    std::optional<AggregateFormatAudit> audit;
    /// The rate the pipeline runs at, once audited.
    double rate = 0;
    double startupFadeMs = 2.5;
    /// The uptime each stage that ran ended at.
    std::array<std::optional<double>, startStageCount> endedAt{};
    double endOf(StartStage stage) const { return endedAt[std::size_t(stage)].value_or(0); }
    bool ran(StartStage stage) const { return endedAt[std::size_t(stage)].has_value(); }
};

/// A stage that refused to go on, with what the description needs to say why.
struct StartRefusal {
    StartStage stage = StartStage::open;
    std::optional<coreaudio::OSStatus> status = {};
    StartOutput::Refusal output = StartOutput::Refusal::none;
    std::int32_t ownerPID = 0;
};

/// How a start ended without committing: superseded at a stage, or refused by one.
struct StartEnd {
    bool superseded = false;
    StartRefusal refusal;
};

/// A hook's stage: empty to go on, else the start is superseded or ends with the outcome.
template <class Outcome> struct StageStop {
    bool superseded = false;
    std::optional<Outcome> outcome;
};
template <class Outcome> using StageResult = std::optional<StageStop<Outcome>>;
template <class Outcome> using StageHook = std::function<StageResult<Outcome>(PipelineStartContext&)>;

/// What the common stages need to know of a pipeline.
struct PipelineStartFacts {
    std::vector<StartStage> stages;
    coreaudio::AudioObjectID device = coreaudio::noObject;
    std::string deviceUID;
    /// Whether the target's other active sub-devices are asked for exclusive use.
    bool askSubDevices = false;
    /// Whether a start without its own process object is refused (else its taps cannot leave it out).
    bool needsOwnProcess = false;
    SelfProcessObjectIDCache* selfProcessObjectIDCache = nullptr;
    std::string_view aggregateName;
    std::string_view aggregateUIDPrefix;
    std::optional<std::uint32_t> adaptiveBufferOverride;
    SurroundAudioPolicy surroundPolicy = SurroundAudioPolicy::autoBypass;
    std::string auditLabel;
    std::shared_ptr<DSPProcessor> dsp;
    std::variant<std::monostate, LockedMainDSPStateBox*, LockedRouteDSPStateBox*> stateBox;
    /// The success record's taps, which the tap plan fills.
    StartedTaps* record = nullptr;
    std::function<void(std::string_view)> log;
    std::function<bool()> valid;
    /// What it does with the pipeline it replaces, first of all; sets the startup fade.
    std::function<void(PipelineStartContext&)> open;
    /// Before the aggregate or the device start is tried again: true when it made room to.
    std::function<bool()> beforeAggregateRetry;
    std::function<bool()> beforeStartRetry;
};

/// A pipeline's description: its facts, the hooks of the stages only one pipeline has, and its
/// outcomes.
template <class Outcome> struct PipelineStartDescription : PipelineStartFacts {
    StageHook<Outcome> bypass;
    StageHook<Outcome> taps;
    StageHook<Outcome> quietOld;
    StageHook<Outcome> publishTopology;
    StageHook<Outcome> retireOld;
    /// The outcome of a common stage's refusal.
    std::function<Outcome(const StartRefusal&, const PipelineStartContext&)> refused;
    /// What it does with what was made and with the old pipeline when the start does not commit.
    std::function<void(const StartEnd&, PipelineStartContext&)> abandon;
    /// Hands the objects over and writes the success record.
    std::function<Outcome(PipelineStartContext&)> commit;
};

/// One of the stages every pipeline has (not a hook, open or token): none when it goes on,
/// else why it refused.
std::optional<StartRefusal> runCommonStartStage(StartStage stage, const PipelineStartFacts& facts,
                                                PipelineStartContext& ctx);

template <class Outcome> Outcome runPipelineStart(const PipelineStartDescription<Outcome>& d) {
    PipelineStartContext ctx;
    const auto end = [&](const StartEnd& e, std::optional<Outcome> outcome) {
        d.abandon(e, ctx);
        if (e.superseded) return Outcome{typename Outcome::Cancelled{}};
        return outcome ? std::move(*outcome) : d.refused(e.refusal, ctx);
    };
    const auto hookOf = [&](StartStage stage) -> const StageHook<Outcome>* {
        switch (stage) {
        case StartStage::bypass:
            return &d.bypass;
        case StartStage::taps:
            return &d.taps;
        case StartStage::quietOld:
            return &d.quietOld;
        case StartStage::publishTopology:
            return &d.publishTopology;
        case StartStage::retireOld:
            return &d.retireOld;
        default:
            return nullptr;
        }
    };
    for (const StartStage stage : d.stages) {
        if (stage == StartStage::open) {
            if (d.open) d.open(ctx);
        } else if (stage == StartStage::token) {
            if (!d.valid()) return end({true, {stage}}, std::nullopt);
        } else if (const StageHook<Outcome>* hook = hookOf(stage)) {
            if (*hook)
                if (StageResult<Outcome> stop = (*hook)(ctx))
                    return end({stop->superseded, {stage}}, std::move(stop->outcome));
        } else if (std::optional<StartRefusal> refusal = runCommonStartStage(stage, d, ctx)) {
            return end({false, *refusal}, std::nullopt);
        }
        ctx.endedAt[std::size_t(stage)] = dispatch::uptime();
    }
    return d.commit(ctx);
}

} // namespace tavrix
