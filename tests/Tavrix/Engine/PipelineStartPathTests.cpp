/*
 * Runs `runPipelineStart` on descriptions whose callbacks only write their names to a trace, then
 * compares the trace and the final outcome with a table. This pins down the contract between the
 * runner and a description: stages run in the listed order, the first one that stops ends the
 * start, `abandon` is then called with the reason, and `commit` is reached only when no stage
 * stopped.
 */
#include "Tavrix/Engine/PipelineStartPath.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace tavrix::test {
namespace {

// The smallest outcome type the runner can work with here. `Ended` names the callback that
// produced it. No callback in this test builds a `Cancelled`, so seeing one shows that the runner
// supplied it for a superseded start.
struct TraceOutcome {
    struct Ended {
        std::string by;
    };
    struct Cancelled {};
    std::variant<Ended, Cancelled> value;
};

std::string endedBy(const TraceOutcome& o) {
    if (std::holds_alternative<TraceOutcome::Cancelled>(o.value)) return "cancelled";
    return std::get<TraceOutcome::Ended>(o.value).by;
}

const char* nameOf(StartStage stage) {
    switch (stage) {
    case StartStage::open:
        return "open";
    case StartStage::token:
        return "token";
    case StartStage::ownProcess:
        return "ownProcess";
    case StartStage::bypass:
        return "bypass";
    case StartStage::taps:
        return "taps";
    case StartStage::quietOld:
        return "quietOld";
    case StartStage::publishTopology:
        return "publishTopology";
    case StartStage::retireOld:
        return "retireOld";
    default:
        return "other";
    }
}

TEST(PipelineStartPath, StagesRunInTheDescriptionsOrderUntilOneEndsTheStartWhichIsThenAbandoned) {
    using S = StartStage;
    // How the hook at `at` behaves: it goes on, ends the start with an outcome of its own, or
    // reports that a newer start has taken over. With `none`, the value of `at` has no effect.
    enum class Stop { none, outcome, superseded };
    struct Case {
        const char* name;
        std::vector<S> stages;
        /// The hook stage that stops, and how.
        S at;
        Stop stop;
        // The answer given by `valid`. It matters in the rows that list the `token` stage, which
        // has no hook and so leaves no line of its own in the trace.
        bool validToken;
        std::vector<std::string> trace;
        std::string endedBy;
    };
    // The second row puts `retireOld` before `bypass` and `taps` to show that the runner follows
    // the list and imposes no order of its own. The last row shows the order on a refusal by a
    // stage without a hook: `abandon` first, then `refused`, whose outcome is returned.
    const Case cases[] = {
        {"every stage goes on",
         {S::open, S::taps, S::token, S::quietOld, S::publishTopology, S::retireOld},
         S::open,
         Stop::none,
         true,
         {"open", "taps", "quietOld", "publishTopology", "retireOld", "commit"},
         "commit"},
        {"the order is the description's",
         {S::open, S::retireOld, S::bypass, S::taps},
         S::open,
         Stop::none,
         true,
         {"open", "retireOld", "bypass", "taps", "commit"},
         "commit"},
        {"a hook's outcome ends it and no later stage runs",
         {S::open, S::bypass, S::taps, S::quietOld},
         S::bypass,
         Stop::outcome,
         true,
         {"open", "bypass", "abandon refused at bypass, ran open"},
         "bypass"},
        {"a hook superseded",
         {S::open, S::publishTopology, S::taps, S::quietOld},
         S::taps,
         Stop::superseded,
         true,
         {"open", "publishTopology", "taps", "abandon superseded at taps, ran open publishTopology"},
         "cancelled"},
        {"a newer start at the token",
         {S::open, S::taps, S::token, S::quietOld},
         S::open,
         Stop::none,
         false,
         {"open", "taps", "abandon superseded at token, ran open taps"},
         "cancelled"},
        {"a common stage's refusal takes the description's outcome",
         {S::open, S::ownProcess, S::taps},
         S::open,
         Stop::none,
         true,
         {"open", "abandon refused at ownProcess, ran open", "refused at ownProcess"},
         "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> trace;
        PipelineStartDescription<TraceOutcome> d;
        d.stages = c.stages;
        // `open` leaves the context untouched, so no own process is ever set in it. Together with
        // this flag that makes the `ownProcess` stage refuse in the row that lists it.
        d.needsOwnProcess = true;
        d.valid = [&] { return c.validToken; };
        d.open = [&](PipelineStartContext&) { trace.emplace_back("open"); };
        const auto hook = [&](S stage) {
            // `stage` is captured by value because the parameter is gone once `hook` returns; the
            // trace and the row outlive the description and can be held by reference.
            return [&, stage](PipelineStartContext&) -> StageResult<TraceOutcome> {
                trace.emplace_back(nameOf(stage));
                // An empty result tells the runner to go on with the next stage.
                if (stage != c.at || c.stop == Stop::none) return std::nullopt;
                if (c.stop == Stop::superseded) return StageStop<TraceOutcome>{true, std::nullopt};
                return StageStop<TraceOutcome>{false, TraceOutcome{TraceOutcome::Ended{nameOf(stage)}}};
            };
        };
        d.bypass = hook(S::bypass);
        d.taps = hook(S::taps);
        d.quietOld = hook(S::quietOld);
        d.publishTopology = hook(S::publishTopology);
        d.retireOld = hook(S::retireOld);
        d.refused = [&](const StartRefusal& r, const PipelineStartContext&) {
            trace.push_back(std::string("refused at ") + nameOf(r.stage));
            return TraceOutcome{TraceOutcome::Ended{"refused"}};
        };
        d.abandon = [&](const StartEnd& e, PipelineStartContext& ctx) {
            std::string line = std::string("abandon ") + (e.superseded ? "superseded" : "refused") + " at " +
                               nameOf(e.refusal.stage) + ", ran";
            // Goes through a fixed list, so the names appear in this order and not in the order
            // the stages ran. The stage that stopped is not counted as run: a stop at `bypass`
            // gives "ran open".
            for (S s : {S::open, S::ownProcess, S::bypass, S::taps, S::quietOld, S::publishTopology})
                if (ctx.ran(s)) line += std::string(" ") + nameOf(s);
            trace.push_back(line);
        };
        d.commit = [&](PipelineStartContext&) {
            trace.emplace_back("commit");
            return TraceOutcome{TraceOutcome::Ended{"commit"}};
        };
        const TraceOutcome outcome = runPipelineStart(d);
        EXPECT_EQ(trace, c.trace);
        EXPECT_EQ(endedBy(outcome), c.endedBy);
    }
}

} // namespace
} // namespace tavrix::test
