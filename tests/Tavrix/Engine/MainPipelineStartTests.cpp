/*
 * Checks what a start of the main pipeline builds: which taps it makes, what it falls back to when
 * one is refused, and what remains when it is cancelled, replaced or yields to an exclusive
 * holder. Two tests go through the engine's own switch; the others call buildMainPipeline directly
 * with a request from requestOn and read the outcome. A build that succeeds directly stays in the
 * engine's lifecycle until release drops its handles, so the leak counts are meaningful only after
 * that call.
 */
#include "MainPipelineWorld.hpp"

#include "Platform/CoreAudio/Dictionary.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace tavrix::test {
namespace {

/// A start of the main pipeline as the engine would request it, on the machine's default output.
MainStartRequest requestOn(MainPipelineWorld& w, std::vector<MainSplitApp> apps = {}) {
    // The request borrows from the world: the state box and the process cache are raw pointers and
    // the log callback holds w by reference, so it must not outlive w. Its token is the newest one
    // only until another is taken from the same lifecycle, which supersedes the start.
    MainStartRequest r;
    r.opToken = EngineTestAccess::lifecycle(*w.engine).nextMainToken();
    r.slotTopologyGeneration = 1;
    r.outID = w.hw->deviceID(w.spec.defaultOutputUID);
    r.outUID = w.spec.defaultOutputUID;
    r.outName = "Out";
    r.splitApps = std::move(apps);
    r.dsp = w.engine->state().dsp;
    r.sharedTelemetry = w.telemetry;
    r.stateBox = &heldState(*w.engine).mainStateBox;
    r.selfProcessObjectIDCache = &w.selfCache;
    r.log = [&w](std::string_view line) { w.log.emplace_back(line); };
    return r;
}

MainSplitApp splitPlayer(MainPipelineWorld& w) { return {musicKey, {w.hw->processObjectID(musicPID)}}; }

void release(MainPipelineWorld& w) {
    releaseMainHandles(EngineTestAccess::lifecycle(*w.engine), w.telemetry.get());
}

// The reference points into `o`, so callers keep the outcome in a named variable; a temporary
// would leave it dangling. For any other outcome the expectation fails and an empty success is
// returned, so the test goes on without dereferencing null.
const MainStartSuccess& successOf(const MainStartOutcome& o) {
    static const MainStartSuccess none;
    const auto* s = std::get_if<MainStartOutcome::Success>(&o.value);
    EXPECT_NE(s, nullptr);
    return s ? s->success : none;
}

TEST(MainPipelineStart, WithoutSplitApplicationsOneBoundRestTapPlaysAndTheAggregateStartsItself) {
    MainPipelineWorld w;
    w.switchOn();
    auto& e = *w.engine;
    EXPECT_EQ(e.state().mainPipeline.tapAppKeys, (std::vector<std::string>{"__system__"}));
    EXPECT_EQ(e.state().mainPipeline.tapMode, "dev");
    EXPECT_FALSE(e.state().mainPipeline.usedGlobalFallback);
    EXPECT_TRUE(e.state().mainPipeline.supportsAutoStartStandby);
    EXPECT_EQ(w.mainComposition()["tapautostart"], true);
    EXPECT_EQ(w.leaks().taps, 1u);
    EXPECT_EQ(w.leaks().ioProcs, 1u);
    EXPECT_NE(w.lastStateAs<EngineState::Active>(), nullptr);
    // "drift=0/1" means that none of the one tap is drift-compensated, unlike a mixdown slot,
    // which counts as one.
    EXPECT_EQ(w.logCount("Main Tap started on 'Desk Speakers' mode=dev taps=1 drift=0/1 wg=ok outSR=48000"), 1);
    EXPECT_EQ(w.logCount(" autoStart=1 ["), 1);
    // For the rest tap the process set lists what it leaves out, so finding our own process in it
    // means that it is not captured.
    const auto& rest = e.state().mainPipeline.tapProcessSets.at("__system__");
    EXPECT_TRUE(std::count(rest.begin(), rest.end(), *w.selfCache.currentProcessObjectID())) << "never our own sound";
    w.switchOff();
    EXPECT_TRUE(w.leaks().none());
}

TEST(MainPipelineStart, ASplitApplicationGetsABoundSlotAndTheRestTapLeavesItOut) {
    MainPipelineWorld w;
    AppMixerRule half = AppMixerRule::defaultRule(musicKey, "Player");
    half.volume = 0.5;
    // Pushed before switching on, so the first start already splits the player off; switchOn then
    // finds applications in the mixer inputs and does not replace them.
    w.pushMixerState({{musicKey, half}});
    w.switchOn();
    auto& e = *w.engine;
    ASSERT_EQ(e.state().mainPipeline.tapAppKeys, (std::vector<std::string>{musicKey, "__system__"}));
    EXPECT_FALSE(e.state().mainPipeline.tapUsesMixdownFallback.at(musicKey));
    EXPECT_EQ(e.state().mainPipeline.tapProcessSets.at(musicKey),
              (std::vector<AudioObjectID>{w.hw->processObjectID(musicPID)}));
    const auto& rest = e.state().mainPipeline.tapProcessSets.at("__system__");
    EXPECT_TRUE(std::count(rest.begin(), rest.end(), w.hw->processObjectID(musicPID)));
    EXPECT_FALSE(e.state().mainPipeline.supportsAutoStartStandby) << "two taps";
    // One slot for the player and one for the rest; slot 0 belongs to the player because the gains
    // follow the order of tapAppKeys.
    EXPECT_EQ(e.state().dsp->mixerShadow().slotCount, 2);
    EXPECT_FLOAT_EQ(e.state().dsp->mixerShadow().slotGains[0], half.effectiveLinearGain());
    EXPECT_EQ(w.tapName(e.state().mainPipeline.tapIDs[0]), "TavrixMix_com.example.player");
}

TEST(MainPipelineStart, AnApplicationWhoseObjectsAllGoElsewhereGetsNoSlot) {
    MainPipelineWorld w;
    for (bool routed : {true, false}) {
        // The player has a single process object, so excluding it, as routed in the first pass and
        // as direct in the second, leaves the requested split with nothing to tap. Both passes
        // share one world, hence the release in each.
        MainStartRequest r = requestOn(w, {splitPlayer(w)});
        const AudioObjectID player = w.hw->processObjectID(musicPID);
        (routed ? r.routedExcludeOIDs : r.directExcludeOIDs) = {player};
        const auto outcome = buildMainPipeline(r, EngineTestAccess::lifecycle(*w.engine));
        const auto& s = successOf(outcome);
        EXPECT_EQ(s.tapAppKeys, (std::vector<std::string>{"__system__"})) << routed;
        EXPECT_EQ(s.tapProcessSets.count(musicKey), 0u);
        release(w);
    }
    EXPECT_TRUE(w.leaks().none());
}

TEST(MainPipelineStart, ARefusedBoundTapFallsBackToAMixdownAndBothRefusedFallBackToTheRestTap) {
    for (int refusals : {1, 2}) {
        SCOPED_TRACE(refusals);
        MainPipelineWorld w;
        // The application's taps are tried before the rest tap, so the count picks the fallback:
        // one refusal hits the bound tap and the mixdown succeeds; two refusals hit both, and the
        // third attempt, the rest tap, succeeds.
        w.hw->injectFailure(failureOf(HardwareCall::createProcessTap, std::nullopt, refusals));
        const auto outcome =
            buildMainPipeline(requestOn(w, {splitPlayer(w)}), EngineTestAccess::lifecycle(*w.engine));
        const auto& s = successOf(outcome);
        const AudioObjectID player = w.hw->processObjectID(musicPID);
        const auto& rest = s.tapProcessSets.at("__system__");
        if (refusals == 1) {
            EXPECT_EQ(s.tapAppKeys, (std::vector<std::string>{musicKey, "__system__"}));
            EXPECT_TRUE(s.tapUsesMixdownFallback.at(musicKey));
            EXPECT_EQ(s.driftTapCount, 1) << "a mixdown slot stays drift-compensated";
            EXPECT_TRUE(std::count(rest.begin(), rest.end(), player));
        } else {
            EXPECT_EQ(s.tapAppKeys, (std::vector<std::string>{"__system__"}));
            EXPECT_EQ(w.logCount("Warn: failed app tap for com.example.player err="), 1);
            EXPECT_EQ(w.logCount("(falling back to rest tap)"), 1);
            EXPECT_FALSE(std::count(rest.begin(), rest.end(), player)) << "the rest tap carries it";
        }
        release(w);
        EXPECT_TRUE(w.leaks().none());
    }
}

TEST(MainPipelineStart, OutputsTheRestTapCannotBindToGetAGlobalRestTapNamedByWhy) {
    struct Case {
        const char* name;
        std::optional<bool> stacked;
        const char* mode;
    };
    // Both cases use an aggregate over the speakers as the default output. Only `stacked` differs,
    // and it decides which reason the tap mode names; either way the rest tap is global and
    // auto-start standby is off.
    for (const Case& c : {Case{"multi-output", true, "multiOutGlobal"}, Case{"foreign clock", false, "globalFallback(-1)"}}) {
        SCOPED_TRACE(c.name);
        DeviceSpec agg = aggregateDevice("UserAgg", {"Speakers"}, "Speakers");
        agg.stacked = c.stacked;
        MainPipelineWorld w(machineWith({agg, outputAt("Speakers", "Desk Speakers")}));
        const auto outcome = buildMainPipeline(requestOn(w), EngineTestAccess::lifecycle(*w.engine));
        const auto& s = successOf(outcome);
        EXPECT_EQ(s.tapMode, c.mode);
        EXPECT_TRUE(s.usedGlobalFallback);
        EXPECT_FALSE(s.supportsAutoStartStandby);
        release(w);
        EXPECT_TRUE(w.leaks().none());
    }
}

TEST(MainPipelineStart, AStartSupersededWhileItBuildsLeavesNothingAndSaysCancelled) {
    MainPipelineWorld w;
    w.manual.reset();
    const MainStartRequest r = requestOn(w, {splitPlayer(w)});
    // The build stops at the aggregate, after its taps exist, so there is something to undo when
    // it is superseded.
    w.hw->holdCalls(HardwareCall::createAggregateDevice);
    std::optional<MainStartOutcome> outcome;
    std::thread build([&] { outcome = buildMainPipeline(r, EngineTestAccess::lifecycle(*w.engine)); });
    while (w.hw->heldCallers() == 0) std::this_thread::yield();
    EXPECT_EQ(w.leaks().taps, 2u) << "both taps made";
    (void)EngineTestAccess::lifecycle(*w.engine).nextMainToken();
    // The newer token is taken while the build is still held. Released earlier, the build could
    // finish as a success before it was superseded.
    w.hw->releaseHeldCalls();
    build.join();
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(std::holds_alternative<MainStartOutcome::Cancelled>(outcome->value));
    EXPECT_TRUE(w.leaks().none());
}

TEST(MainPipelineStart, AReplacingStartRetiresThePipelineItReplaces) {
    MainPipelineWorld w;
    const auto first = buildMainPipeline(requestOn(w), EngineTestAccess::lifecycle(*w.engine));
    const AudioObjectID oldAggregate = successOf(first).aggID;
    w.run(0.05);
    const auto second =
        buildMainPipeline(requestOn(w, {splitPlayer(w)}), EngineTestAccess::lifecycle(*w.engine));
    EXPECT_NE(successOf(second).aggID, oldAggregate);
    EXPECT_EQ(w.hw->ourAggregates(), (std::vector<AudioObjectID>{successOf(second).aggID}));
    // The two taps are the player's and the rest tap of the second start; a surviving tap of the
    // first would make three.
    EXPECT_EQ(w.leaks().taps, 2u);
    EXPECT_EQ(w.leaks().ioProcs, 1u);
    // A start that replaces a running pipeline uses its own startup fade, visible in the DSP
    // shadow.
    EXPECT_EQ(w.engine->state().dsp->dspShadow().startupFadeMs, replacementStartupFadeMs);
    release(w);
    EXPECT_TRUE(w.leaks().none());
}

TEST(MainPipelineStart, AnOutputHeldByAnotherProcessOrWithASubDeviceHeldYieldsWithoutMakingAnything) {
    struct Case {
        const char* name;
        const char* held;
        std::int32_t owner;
        bool yields;
    };
    // An owner of -2 marks this process and is replaced by the machine's own PID below. A holder
    // counts whether or not its sub-device is the clock, but a hold of our own does not stop the
    // start.
    const Case cases[] = {
        {"its clock sub-device", "Speakers", 513, true},
        {"its other sub-device", "Other", 514, true},
        {"a sub-device held by this process", "Other", -2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainPipelineWorld w(machineWith({aggregateDevice("Both", {"Speakers", "Other"}, "Speakers"),
                                         outputAt("Speakers", "Desk Speakers"), outputAt("Other", "Other")}));
        w.hw->setHogMode(c.held, c.owner == -2 ? std::int32_t(w.hw->ownPID()) : c.owner);
        const auto outcome = buildMainPipeline(requestOn(w), EngineTestAccess::lifecycle(*w.engine));
        const auto* exclusive = std::get_if<MainStartOutcome::ExclusiveMode>(&outcome.value);
        if (!c.yields) {
            EXPECT_NE(successOf(outcome).aggID, noObject);
            release(w);
        } else {
            ASSERT_NE(exclusive, nullptr);
            EXPECT_EQ(exclusive->pid, c.owner);
            EXPECT_EQ(exclusive->outName, "Out");
        }
        // Reached without a release when the start yields, so this also shows that it made
        // nothing.
        EXPECT_TRUE(w.leaks().none());
    }
}

} // namespace
} // namespace tavrix::test
