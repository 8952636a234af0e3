/*
 * Checks which applications get a meter and how the metering sidecar, an aggregate beside the main
 * pipeline, is built, replaced and torn down. Selection ranks the candidates, keeps at most
 * sixteen and names the objects that the System tap leaves out; reconciling queues a build when
 * the selection differs from the running one. Each build gets a new slot generation, published in
 * telemetry so that peaks can be matched to the right slots. Inputs are usually pushed while the
 * engine is off, since a push while it is on also starts the main pipeline.
 */
#include "MainPipelineWorld.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/PushedEngineInputs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <set>

namespace tavrix::test {
namespace {

const std::string systemKey{AudioAppInfo::systemGroupKey};

AudioAppInfo appInfo(const std::string& key, std::vector<std::uint32_t> objects, bool playing = true) {
    AudioAppInfo a;
    a.appKey = key;
    a.displayName = key;
    a.isRunningOutput = playing;
    a.processObjectIDs = std::move(objects);
    return a;
}

/// An engine that wants the sidecar: mixer, live meters and popover pushed while it is off,
/// then on and awake. Pushed while on, the inputs would start the pipelines these tests leave
/// out, so each test pushes its applications before this.
void wantSidecar(ProcessTapEngine& e) {
    withMixerInputs(e, [](MixerPushInputs& in) {
        in.mixerEnabled = true;
        in.liveAllAppMeters = true;
        in.popoverVisible = true;
    });
    EngineTestAccess::setDesiredOn(e, true);
}

std::vector<std::string> keysOf(const std::vector<AudioAppInfo>& apps) {
    std::vector<std::string> keys;
    for (const auto& a : apps) keys.push_back(a.appKey);
    return keys;
}

TEST(SidecarSelection, SeventeenPlayingApplicationsGiveSixteenMetersByKeyAndTheSystemMeter) {
    EngineWorld w;
    auto& e = *w.engine;
    std::vector<AudioAppInfo> apps;
    for (int i = 0; i < 17; ++i) {
        // Keys run backwards from app16 (object 100) to app00 (object 116), so the test can't pass
        // by keeping the input order.
        char key[32];
        std::snprintf(key, sizeof key, "com.example.app%02d", 16 - i);
        apps.push_back(appInfo(key, {std::uint32_t(100 + i)}));
    }
    withApps(e, apps);
    wantSidecar(e);
    const auto s = EngineTestAccess::selectSidecarApps(e, {}, {}, {}, {}, {}, std::nullopt);
    ASSERT_EQ(s.apps.size(), 16u);
    EXPECT_EQ(s.apps.front().appKey, "com.example.app00");
    EXPECT_EQ(s.apps.back().appKey, "com.example.app15") << "the smallest keys sort first and app16 is left out";
    EXPECT_TRUE(std::is_sorted(s.apps.begin(), s.apps.end(),
                               [](const auto& a, const auto& b) { return a.appKey < b.appKey; }));
    EXPECT_TRUE(s.includeSystemMeter);
    EXPECT_EQ(s.restExcludeOIDs.size(), 16u) << "the metered objects";
    // Object 100 isn't excluded from the System tap, so the application without a meter of its own
    // is still heard there.
    EXPECT_FALSE(std::count(s.restExcludeOIDs.begin(), s.restExcludeOIDs.end(), 100u)) << "app16's object";

    heldState(e).inputs.mixer.popoverVisible = false;
    EXPECT_TRUE(EngineTestAccess::selectSidecarApps(e, {}, {}, {}, {}, {}, std::nullopt).apps.empty());
    EngineTestAccess::setDesiredOn(e, false);
}

TEST(SidecarSelection, SplitExcludedAndIdleApplicationsAreLeftOutAndPrioritiesOrderTheRest) {
    EngineWorld w;
    auto& e = *w.engine;
    const AudioObjectID music = w.hw->processObjectID(musicPID);
    // Objects 10 and 11 are taken, and 12 and 13 together cover all of routedObjects, while partly
    // keeps its free object 18. The player isn't marked as playing but owns a process that is, and
    // the recorder stays because it is marked as running input.
    std::vector<AudioAppInfo> apps = {
        appInfo("com.example.split", {10}),
        appInfo("com.example.excludedByList", {11}),
        appInfo("com.example.routedObjects", {12, 13}),
        appInfo("com.example.excludedKey", {14}),
        appInfo("com.example.idle", {15}, false),
        appInfo("com.example.meteredNow", {16}, false),
        appInfo("com.example.player", {music}, false),
        appInfo("com.example.recorder", {17}, false),
        appInfo("com.example.partly", {12, 18}),
    };
    apps[7].isRunningInput = true;
    AudioAppInfo system = appInfo(systemKey, {19});
    system.isSystemGroup = true;
    apps.push_back(system);
    withMixerInputs(e, [&](MixerPushInputs& in) {
        in.audioApps = apps;
        in.excludedAppKeys = {"com.example.excludedKey"};
    });
    wantSidecar(e);

    const auto s = EngineTestAccess::selectSidecarApps(e, {"com.example.split"}, {10, 11}, {12}, {13},
                                                       {"com.example.meteredNow"}, std::nullopt);
    EXPECT_EQ(keysOf(s.apps), (std::vector<std::string>{"com.example.meteredNow", "com.example.partly",
                                                         "com.example.player", "com.example.recorder"}))
        << "a playing process (priority 2) and one metered now (3) stay; idle, split, listed and excluded go";
    // Objects 14, 15 and 19 must be missing: the excluded, the idle and the system group's objects
    // get no meter of their own here and stay in the System tap.
    std::vector<std::uint32_t> rest{10, 11, 12, 13, 16, 17, 18, music};
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(s.restExcludeOIDs, rest) << "the taken objects and the metered ones, ascending";
    EngineTestAccess::setDesiredOn(e, false);
}

TEST(SidecarSelection, TheOrderingRulesBreakTiesInTurn) {
    EngineWorld w;
    auto& e = *w.engine;
    // Seventeen candidates of equal priority: the one that sorts last is dropped, so each
    // rule shows by keeping an application that the plain key order would drop.
    struct Case {
        const char* name;
        std::function<void(ProcessTapEngine&)> arrange;
        std::optional<std::string> frontmost;
        std::set<std::string> currentKeys;
    };
    // By key alone zz.last comes seventeenth and is dropped. Each case gives it a single advantage
    // that lifts it over the cut, and aa.app25 gives way.
    const Case cases[] = {
        {"recently peaking", [](ProcessTapEngine& x) { heldState(x).recentlyPeakingAppUptimes["zz.last"] = 1; }, std::nullopt, {}},
        {"frontmost, trimmed and any case", [](ProcessTapEngine&) {}, "  ZZ.Last\n", {}},
        {"pinned",
         [](ProcessTapEngine& x) {
             AppMixerRule pinned = AppMixerRule::defaultRule("zz.last", "zz.last");
             pinned.isPinned = true;
             withRule(x, "zz.last", pinned);
         },
         std::nullopt,
         {}},
        {"metered now", [](ProcessTapEngine&) {}, std::nullopt, {"zz.last"}},
    };
    for (const Case& c : cases) {
        // The previous round left the engine on, and what it arranged has to go too, here and in
        // mixerRules below: a leftover peak time or pin would keep zz.last in by itself and hide a
        // broken rule.
        EngineTestAccess::setDesiredOn(e, false);
        heldState(e).recentlyPeakingAppUptimes.clear();
        std::vector<AudioAppInfo> apps;
        for (int i = 0; i < 16; ++i) apps.push_back(appInfo("aa.app" + std::to_string(10 + i), {std::uint32_t(200 + i)}));
        apps.push_back(appInfo("zz.last", {300}));
        withMixerInputs(e, [&](MixerPushInputs& in) {
            in.audioApps = apps;
            in.mixerRules.clear();
        });
        c.arrange(e);
        wantSidecar(e);
        const auto s = EngineTestAccess::selectSidecarApps(e, {}, {}, {}, {}, c.currentKeys, c.frontmost);
        ASSERT_EQ(s.apps.size(), 16u) << c.name;
        // Although zz.last outranks the others, it comes last in the result: rank decides the cut,
        // and those that stay are then sorted by key.
        EXPECT_EQ(s.apps.back().appKey, "zz.last") << c.name;
        EXPECT_EQ(s.apps.front().appKey, "aa.app10") << c.name;
    }
    // A multi-process family sorts after an ordinary application.
    EngineTestAccess::setDesiredOn(e, false);
    std::vector<AudioAppInfo> family;
    for (int i = 0; i < 16; ++i) family.push_back(appInfo("com.google.chrome.helper" + std::to_string(i), {std::uint32_t(400 + i)}));
    family.push_back(appInfo("zz.plain", {500}));
    withApps(e, family);
    wantSidecar(e);
    // By key alone zz.plain would be seventeenth; it stays because the helpers rank below it.
    EXPECT_EQ(EngineTestAccess::selectSidecarApps(e, {}, {}, {}, {}, {}, std::nullopt).apps.back().appKey,
              "zz.plain");
    EngineTestAccess::setDesiredOn(e, false);
}

// A world whose engine already holds the mixer, live-meter and popover inputs but is off again, so
// that a test can push applications without starting the main pipeline.
struct SidecarWorld : MainPipelineWorld {
    SidecarWorld() {
        wantSidecar(*engine);
        EngineTestAccess::setDesiredOn(*engine, false);
    }
    /// The sidecar for the two players, built on the machine.
    void meterPlayers() {
        // The order matters: the applications are pushed while the engine is off, it must be on
        // for the reconcile to select them, and runUntilIdle then performs the queued build.
        withApps(*engine, players());
        EngineTestAccess::setDesiredOn(*engine, true);
        EngineTestAccess::reconcileSidecarMeters(*engine, {}, {}, {});
        manual->runUntilIdle();
    }
    // Asks the machine, not the engine's state, so an aggregate that the engine has forgotten
    // still shows. The uid must begin with the prefix; a device without a uid counts as an empty
    // string and doesn't match.
    std::vector<AudioObjectID> meterAggregates() const {
        std::vector<AudioObjectID> found;
        for (AudioObjectID a : hw->ourAggregates())
            if (audioObjectString(a, selector::deviceUID, scope::global).value_or("").rfind("com.tavrix.agg.meter.", 0) == 0)
                found.push_back(a);
        return found;
    }
};

TEST(SidecarMeters, TheSidecarMetersEachPlayerAndTheRestWithoutTouchingAnything) {
    SidecarWorld w;
    auto& e = *w.engine;
    w.meterPlayers();
    ASSERT_NE(e.state().sidecar.aggID, noObject);
    EXPECT_EQ(e.state().sidecar.tapAppKeys, (std::vector<std::string>{musicKey, voiceKey, systemKey}));
    EXPECT_EQ(e.state().sidecar.slotTopologyGeneration, 1u);
    EXPECT_EQ(w.telemetry->sidecarSlotTopologyGeneration(), 1u);
    EXPECT_EQ(w.logCount("Passive Sidecar Meter started (unmuted, tap-only, slots=3, 0 impact on Main Tap)"), 1);
    ASSERT_EQ(w.meterAggregates().size(), 1u);
    EXPECT_EQ(audioObjectString(e.state().sidecar.aggID, selector::name, scope::global), "Tavrix Sidecar Meter");
    EXPECT_EQ(w.tapName(e.state().sidecar.tapIDs[0]), "Tavrix Meter (com.example.player)");
    EXPECT_EQ(w.tapName(e.state().sidecar.tapIDs[2]), "Tavrix Meter (System)");

    // Both players play tones of 0.25.
    w.hw->step(4);
    const auto peaks = w.telemetry->peekSidecarSlotPeaks(3);
    EXPECT_NEAR(peaks[0], 0.25, 0.01);
    EXPECT_NEAR(peaks[1], 0.25, 0.01);
    EXPECT_LT(peaks[2], 1e-6) << "the System tap excludes both metered players";

    // The same selection again starts nothing; another one rebuilds.
    const auto aggregate = e.state().sidecar.aggID;
    EngineTestAccess::reconcileSidecarMeters(e, {}, {}, {});
    w.manual->runUntilIdle();
    EXPECT_EQ(e.state().sidecar.aggID, aggregate);
    // The first argument withdraws the second player, so the selection changes: one player and
    // System remain, and the new build gets generation 2.
    EngineTestAccess::reconcileSidecarMeters(e, {w.players()[1]}, {}, {});
    w.manual->runUntilIdle();
    EXPECT_NE(e.state().sidecar.aggID, aggregate);
    EXPECT_EQ(e.state().sidecar.tapAppKeys, (std::vector<std::string>{musicKey, systemKey}));
    EXPECT_EQ(e.state().sidecar.slotTopologyGeneration, 2u);
    EXPECT_EQ(w.meterAggregates().size(), 1u) << "the old sidecar is gone";

    // Closing the popover tears it down without waiting.
    heldState(e).inputs.mixer.popoverVisible = false;
    EngineTestAccess::reconcileSidecarMeters(e, {}, {}, {});
    // The state and the published generation are cleared within the call, before queued work runs,
    // so a reader can tell at once that the old slots are void. The aggregate is looked for only
    // after runUntilIdle, since its removal is queued.
    EXPECT_EQ(e.state().sidecar.aggID, noObject);
    EXPECT_FALSE(e.state().sidecar.activeSignature);
    EXPECT_EQ(w.telemetry->sidecarSlotTopologyGeneration(), 0u);
    w.manual->runUntilIdle();
    EXPECT_TRUE(w.meterAggregates().empty());
    EXPECT_TRUE(w.leaks().noPipeline());
    EngineTestAccess::setDesiredOn(e, false);
}

// Compares two runs on fresh worlds sample by sample, with no tolerance: even a tiny difference
// would mean that the sidecar had reached the main path.
TEST(SidecarMeters, TheMainRecordingIsTheSameWithTheSidecarOnOrOff) {
    std::vector<float> recordings[2];
    for (const bool sidecar : {false, true}) {
        MainPipelineWorld w;
        w.switchOn();
        ASSERT_NE(w.engine->state().mainPipeline.aggID, noObject);
        if (sidecar) {
            // Pushed while on, the inputs reconcile the pipelines and so build the sidecar.
            wantSidecar(*w.engine);
            w.manual->runUntilIdle();
            ASSERT_NE(w.engine->state().sidecar.aggID, noObject);
        }
        // Clearing here limits the recording to the next 40 steps and leaves out the start-up,
        // where the two runs do different work.
        w.hw->clearCaptures();
        w.hw->step(40);
        recordings[sidecar] = w.hw->capture("Speakers").samples;
    }
    ASSERT_FALSE(recordings[0].empty());
    EXPECT_EQ(recordings[0], recordings[1]);
}

TEST(SidecarMeters, FailuresAndStaleStartsLeaveNothingAndClearTheSignature) {
    struct Case {
        const char* name;
        HardwareCall call;
        const char* logLine;
    };
    // The first three cases fail one stage later each time, so each leaves more to undo, up to the
    // taps, aggregate and I/O procedure when the start fails. When every tap fails, none of the
    // log lines appears.
    const Case cases[] = {
        {"aggregate", HardwareCall::createAggregateDevice, "Info: Passive sidecar meter unavailable (aggErr="},
        {"I/O procedure", HardwareCall::createIOProcID, "Info: Passive sidecar meter unavailable (ioErr="},
        {"start", HardwareCall::startDevice, "Info: Passive sidecar meter unavailable (startErr="},
        {"every tap", HardwareCall::createProcessTap, nullptr},
    };
    for (const Case& c : cases) {
        SidecarWorld w;
        InjectedFailure f;
        f.call = c.call;
        f.count = -1;
        w.hw->injectFailure(f);
        w.meterPlayers();
        auto& e = *w.engine;
        EXPECT_EQ(e.state().sidecar.aggID, noObject) << c.name;
        // A signature kept after a failure would make the next reconcile take the sidecar for
        // running and skip the build.
        EXPECT_FALSE(e.state().sidecar.activeSignature) << c.name << ": the next reconcile tries again";
        EXPECT_FALSE(e.state().sidecar.isStarting) << c.name;
        if (c.logLine) EXPECT_EQ(w.logCount(c.logLine), 1) << c.name;
        else EXPECT_EQ(w.logCount("Passive sidecar meter unavailable"), 0) << c.name;
        EXPECT_TRUE(w.leaks().noPipeline()) << c.name;
        EngineTestAccess::setDesiredOn(e, false);
    }

    SidecarWorld w;
    auto& e = *w.engine;
    withApps(e, w.players());
    EngineTestAccess::setDesiredOn(e, true);
    EngineTestAccess::reconcileSidecarMeters(e, {}, {}, {});
    EXPECT_TRUE(e.state().sidecar.isStarting);
    // The teardown falls between the reconcile, which only queues the start, and runUntilIdle,
    // which runs it. If the late outcome were accepted, it would bring back a sidecar that was
    // already torn down.
    EngineTestAccess::teardownSidecarMeters(e, false, false);
    w.manual->runUntilIdle();
    EXPECT_EQ(e.state().sidecar.aggID, noObject) << "the outcome of a torn-down start is dropped";
    EXPECT_TRUE(w.leaks().noPipeline());
    EngineTestAccess::setDesiredOn(e, false);
}

TEST(SidecarMeters, ATeardownThatChecksOwnershipLeavesAnotherClientsDeviceOnTheOldId) {
    SidecarWorld w;
    auto& e = *w.engine;
    w.meterPlayers();
    const AudioObjectID old = e.state().sidecar.aggID;
    ASSERT_NE(old, noObject);

    w.hw->restartAudioService({});
    // Before the engine hears of the restart, another client's aggregate takes the old id.
    const auto foreign = w.foreignAggregatesOn({old});
    ASSERT_EQ(foreign.size(), 1u) << "the fixture reuses the old id";
    // Called before runUntilIdle, while the engine still holds the old id, which now names a
    // foreign aggregate. With the ownership check on (last argument), the engine's state is
    // cleared but the device on that id is spared.
    EngineTestAccess::teardownSidecarMeters(e, false, true);
    w.manual->runUntilIdle();
    EXPECT_EQ(e.state().sidecar.aggID, noObject);
    EXPECT_EQ(w.hw->deviceID(foreign.at(old)), old) << "still there under the old id";
    EXPECT_EQ(w.telemetry->sidecarSlotTopologyGeneration(), 0u);
    EngineTestAccess::setDesiredOn(e, false);
}

TEST(SidecarMeters, TheGenerationWrapsToOneAndATeardownWithNothingLiveQueuesNothing) {
    SidecarWorld w;
    auto& e = *w.engine;
    // One more step from the maximum overflows to 0, the value published when no sidecar runs, so
    // the generation has to go on to 1 instead.
    heldState(e).sidecar.slotTopologyCounter = std::numeric_limits<std::uint64_t>::max();
    w.meterPlayers();
    EXPECT_EQ(e.state().sidecar.slotTopologyGeneration, 1u);
    EngineTestAccess::teardownSidecarMeters(e, false, false);
    w.manual->runUntilIdle();

    // The token rises even with nothing to tear down, while runUntilIdle returns 0 because no work
    // was queued.
    const auto token = e.state().sidecar.opToken;
    EngineTestAccess::teardownSidecarMeters(e, false, false);
    EXPECT_GT(e.state().sidecar.opToken, token);
    EXPECT_EQ(w.manual->runUntilIdle(), 0) << "nothing live: no drain queued";
    EngineTestAccess::setDesiredOn(e, false);
}

TEST(SidecarMeters, TheHarvestStampsPeakingApplicationsButNotTheSystemSlot) {
    EngineWorld w;
    auto& e = *w.engine;
    SidecarMeterState state(3, {}, {}, nullptr);
    heldState(e).sidecar.tapAppKeys = {"com.example.a", "com.example.b", systemKey};
    // Bit 0 stamps com.example.a with 42, bit 2 is the System slot and is skipped, and bit 30 has
    // no key among the three, so it must not serve as an index. Slot 1 has no bit, so
    // com.example.b gets no time.
    state.atomicCoreRecentPeakSlotMask.store(0b101u | (1u << 30));
    EngineTestAccess::harvestSidecarPeaks(e, state, 42);
    EXPECT_EQ(e.state().recentlyPeakingAppUptimes, (std::map<std::string, double>{{"com.example.a", 42}}));
    // The harvest takes the whole mask, unused bits included, so an old peak isn't stamped again
    // next time.
    EXPECT_EQ(state.atomicCoreRecentPeakSlotMask.load(), 0u);
    heldState(e).sidecar.tapAppKeys.clear();
}

TEST(SidecarMeters, ThePeakRefreshHarvestsARunningSidecarOnlyWhilePublishedUnderItsGeneration) {
    EngineWorld w;
    auto& e = *w.engine;
    // The running sidecar is only written into the engine's state, with no device made for id 9,
    // so it is taken out again at the end, before the engine goes away.
    heldState(e).sidecar.activeState = std::make_shared<SidecarMeterState>(1, std::vector<int>{},
                                                               std::vector<StreamSampleFormat>{}, nullptr);
    heldState(e).sidecar.aggID = 9;
    heldState(e).sidecar.tapAppKeys = {"com.example.a"};
    heldState(e).sidecar.slotTopologyGeneration = 5;
    // The engine's generation is 5. While 4 is published, a bit could stand for another
    // application's slot, so nothing is stamped; at 5 the two agree. The mask is set anew each
    // round because a harvest clears it.
    for (const auto& [published, harvested] : {std::pair{std::uint64_t{4}, false}, {5, true}}) {
        heldState(e).recentlyPeakingAppUptimes.clear();
        w.telemetry->setSidecarSlotTopologyGeneration(published);
        e.state().sidecar.activeState->atomicCoreRecentPeakSlotMask.store(1u);
        EngineTestAccess::refreshRecentlyPeakingApps(e, 7);
        EXPECT_EQ(e.state().recentlyPeakingAppUptimes.count("com.example.a"), harvested ? 1u : 0u) << published;
    }
    heldState(e).sidecar.activeState.reset();
    heldState(e).sidecar.aggID = noObject;
    heldState(e).sidecar.tapAppKeys.clear();
}

} // namespace
} // namespace tavrix::test
