/*
 * Runs one common stage of a pipeline start, reading fixed facts from the description and passing
 * results along in the context. Later stages dereference what earlier ones stored, so the
 * description must list output before openingRate, aggregate before audit, and audit before
 * configure and prime. An empty result lets the start go on, while a refusal carries the stage and
 * any status. Objects made here sit in the context's guard, which cleans them up if the start ends
 * early.
 */
#include "Tavrix/Engine/PipelineStartPath.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/Devices/SelfProcessObjectIDCache.hpp"

#include <type_traits>

namespace tavrix {

namespace ca = coreaudio;

namespace {

// Takes target, subTaps and openingRate from the context, so the output, rate and tap stages must
// have run.
AggregateDeviceCreation createStartAggregate(const PipelineStartFacts& f, const PipelineStartContext& ctx) {
    return createAggregateDevice(f.aggregateName, f.aggregateUIDPrefix, *ctx.target, ctx.subTaps,
                                 f.adaptiveBufferOverride, ctx.openingRate, ctx.tapAutoStart);
}

// An empty hook counts as no, so a pipeline without one gets a single attempt.
bool retried(const std::function<bool()>& beforeRetry) {
    return beforeRetry && beforeRetry();
}

} // namespace

std::optional<StartRefusal> runCommonStartStage(StartStage stage, const PipelineStartFacts& f,
                                                PipelineStartContext& ctx) {
    LivePipelineHandles& made = ctx.made();
    switch (stage) {
    case StartStage::ownProcess:
        ctx.ownProcess =
            f.selfProcessObjectIDCache ? f.selfProcessObjectIDCache->currentProcessObjectID() : std::nullopt;
        // A missing process object is tolerated unless the description needs it; ctx.ownProcess
        // then stays empty for the tap plan to see.
        if (!ctx.ownProcess && f.needsOwnProcess) return StartRefusal{stage};
        return std::nullopt;
    case StartStage::output: {
        StartOutput output = checkStartOutput(f.device, f.deviceUID, f.askSubDevices);
        if (output.refusal != StartOutput::Refusal::none)
            return StartRefusal{stage, std::nullopt, output.refusal, output.ownerPID};
        ctx.target = std::move(output.target);
        return std::nullopt;
    }
    case StartStage::openingRate: {
        const std::optional<double> rate = startSampleRate(*ctx.target, f.device);
        if (!rate) return StartRefusal{stage};
        ctx.openingRate = *rate;
        return std::nullopt;
    }
    case StartStage::aggregate:
        ctx.aggregate = createStartAggregate(f, ctx);
        if (ctx.aggregate.aggregateID == ca::noObject && retried(f.beforeAggregateRetry))
            ctx.aggregate = createStartAggregate(f, ctx);
        if (ctx.aggregate.aggregateID == ca::noObject) return StartRefusal{stage, ctx.aggregate.status};
        // From here the guard owns the aggregate, so a refusal in a later stage destroys it too.
        made.aggID = ctx.aggregate.aggregateID;
        return std::nullopt;
    case StartStage::audit:
        ctx.audit = auditAggregateFormat(made.aggID, *ctx.target, f.record->tapIDs, f.record->tapBufferCounts,
                                         f.surroundPolicy, f.auditLabel, ctx.tapFormats, f.log);
        if (!ctx.audit) return StartRefusal{stage};
        ctx.rate = auditedPipelineRate(*ctx.audit, made.aggID, ctx.openingRate);
        return std::nullopt;
    case StartStage::ioProc: {
        const CreatedIOProc proc = createPipelineIOProc(made, f.dsp.get());
        if (!proc.ok) return StartRefusal{stage, proc.status};
        // The procedure holds a bare pointer to the processor, so the shared one is stored beside
        // it in the handles.
        made.dspRef = f.dsp;
        return std::nullopt;
    }
    case StartStage::configure:
        configureProcessorFormat(*f.dsp, *ctx.audit, ctx.target->isStackedMultiOutput);
        return std::nullopt;
    case StartStage::prime:
        // The monostate alternative is no pointer and a null box is skipped, so priming is left
        // out in both cases. Buffer counts come from the audit, not from the record.
        std::visit(
            [&](auto box) {
                if constexpr (std::is_pointer_v<decltype(box)>)
                    if (box)
                        primePipelineDSP(*box, *f.dsp, ctx.target->isBluetoothInvolved, ctx.rate,
                                         f.record->tapAppKeys, ctx.audit->resolvedTapBufferCounts,
                                         ctx.startupFadeMs);
            },
            f.stateBox);
        return std::nullopt;
    case StartStage::start: {
        auto& hw = ca::audioHardware();
        ca::OSStatus status = hw.startDevice(made.aggID, made.ioProcID);
        // One retry at most, and its status replaces the first, so a refusal reports the latest
        // failure.
        if (status != ca::status::ok && retried(f.beforeStartRetry))
            status = hw.startDevice(made.aggID, made.ioProcID);
        if (status != ca::status::ok) return StartRefusal{stage, status};
        return std::nullopt;
    }
    // runPipelineStart handles these itself and does not send them here; going on is the neutral
    // answer.
    case StartStage::open:
    case StartStage::token:
    case StartStage::bypass:
    case StartStage::taps:
    case StartStage::quietOld:
    case StartStage::publishTopology:
    case StartStage::retireOld:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace tavrix
