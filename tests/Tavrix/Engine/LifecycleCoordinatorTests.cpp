/*
 * Exercises the tokens that tell current work from outdated work, and the release of stored
 * pipeline handles back to the simulated hardware. The token test runs on a bare coordinator,
 * while the others build pipelines on an EngineWorld and then read the machine's taps, aggregates
 * and leak counts. Where the engine's own coordinator is used, its handles are written and drained
 * inside a sync on the lifecycle queue. The drain's second argument is false for a plain shutdown
 * and true after the audio service restarted, when recorded ids may name something else.
 */
#include "EngineWorld.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

TEST(LifecycleCoordinator, ShuttingDownAdvancesEveryTokenAndRefusesAllOfThem) {
    LifecycleCoordinator c;
    for (int i = 0; i < 7; ++i) c.nextMainToken();
    for (int i = 0; i < 3; ++i) c.nextRouteToken("A");
    const std::uint64_t routeB = c.nextRouteToken("B");
    ASSERT_TRUE(c.isMainTokenValid(7));
    ASSERT_TRUE(c.isRouteTokenValid("B", routeB));

    c.setShuttingDown(true);
    // The shutdown itself moves each counter on: main from 7 to 8, route A from 3 to 4, route B
    // from 1 to 2. Work that still holds an older token therefore stays refused after the flag is
    // cleared.
    EXPECT_EQ(c.validMainToken(), 8u);
    EXPECT_EQ(c.validRouteToken("A"), 4u);
    EXPECT_EQ(c.validRouteToken("B"), 2u);
    EXPECT_FALSE(c.validRouteToken("C")) << "no entry is added";
    EXPECT_FALSE(c.isMainTokenValid(8)) << "even the current token fails while shutting down";
    EXPECT_FALSE(c.isRouteTokenValid("A", 4));
    EXPECT_FALSE(c.isRouteTokenValid("C", 0));

    c.setShuttingDown(false);
    EXPECT_TRUE(c.isMainTokenValid(8));
    EXPECT_FALSE(c.isMainTokenValid(7));
    EXPECT_TRUE(c.isRouteTokenValid("A", 4));
    // The flag is off here, so the refusal comes from the missing entry. Token 0 must not pass as
    // a match for a UID without one.
    EXPECT_FALSE(c.isRouteTokenValid("C", 0)) << "a UID that never received a token";
    EXPECT_FALSE(c.isRouteTokenValid("C", 1));
}

TEST(LifecycleCoordinator, HandlesWithoutAnAggregateDestroyOnlyTheirNonZeroTaps) {
    EngineWorld w;
    auto other = w.buildPipeline("com.tavrix.agg.other", {}, makePipelineProcessor(nullptr), false);
    AudioObjectID t1 = noObject, t2 = noObject;
    ASSERT_EQ(w.hw->createProcessTap(TapDescription::stereoMixdown({w.hw->processObjectID(501)}), t1), status::ok);
    ASSERT_EQ(w.hw->createProcessTap(TapDescription::stereoMixdown({w.hw->processObjectID(502)}), t2), status::ok);

    LivePipelineHandles h;
    // A real procedure ID is borrowed from the other pipeline while aggID stays unset, so the
    // machine can show whether the release touched it.
    h.ioProcID = other.ioProcID;
    // The empty entry sits between two live taps, so the release has to pass over it and still
    // reach t2.
    h.tapIDs = {t1, noObject, t2};
    destroyPipelineHandles(h);

    EXPECT_TRUE(w.hw->taps().empty());
    EXPECT_EQ(h.ioProcID, other.ioProcID) << "without an aggregate the procedure is left alone";
    EXPECT_EQ(w.hw->ioProcs().size(), 1u);
    EXPECT_EQ(w.hw->ourAggregates().size(), 1u);
    destroyPipelineHandles(other);
}

TEST(LifecycleCoordinator, DrainReleasesARunningMainPipelineAndEveryRoute) {
    EngineWorld w;
    auto& c = EngineTestAccess::lifecycle(*w.engine);
    EngineTestAccess::lifecycleQueue(*w.engine).sync([&] {
        c.mainHandles = w.buildPipeline("com.tavrix.agg.main", {501, 502}, w.engine->state().dsp);
        c.routeHandles["Headphones"] = w.buildPipeline("com.tavrix.route.h", {501}, makePipelineProcessor(nullptr));
        c.routeHandles["USB"] = w.buildPipeline("com.tavrix.route.u", {502}, makePipelineProcessor(nullptr));
    });
    // A nonzero generation makes the 0 read after the drain proof of a reset.
    w.telemetry->setSlotTopologyGeneration(5);
    w.run(0.1);
    ASSERT_GT(w.engine->state().dsp->sharedWords().atomicTotalCallbacks.load(), 0u) << "the main procedure ran";
    // One aggregate for the main pipeline and one for each of the two routes.
    ASSERT_EQ(w.leaks().aggregates, 3u);

    EngineTestAccess::lifecycleQueue(*w.engine).sync([&] { drainLifecycle(c, false, w.telemetry.get()); });

    EXPECT_TRUE(w.leaks().none());
    EXPECT_EQ(c.mainHandles.aggID, noObject);
    EXPECT_EQ(c.mainHandles.ioProcID, 0u);
    EXPECT_TRUE(c.mainHandles.tapIDs.empty());
    EXPECT_FALSE(c.mainHandles.dspRef);
    EXPECT_TRUE(c.routeHandles.empty());
    EXPECT_EQ(w.telemetry->slotTopologyGeneration(), 0u);
}

TEST(LifecycleCoordinator, AfterARestartOnlyAggregatesProvedOursAreDestroyed) {
    EngineWorld w;
    auto& c = EngineTestAccess::lifecycle(*w.engine);
    LivePipelineHandles main = w.buildPipeline("com.tavrix.agg.main", {501}, w.engine->state().dsp);
    LivePipelineHandles route = w.buildPipeline("com.tavrix.route.h", {502}, makePipelineProcessor(nullptr));
    RestartOptions restart;
    restart.aggregatesSurvive = true;
    w.hw->restartAudioService(restart);

    // The main handles' old id now names another client's aggregate; the route's names ours.
    LivePipelineHandles foreign = w.buildPipeline("com.example.other", {}, makePipelineProcessor(nullptr), false);
    main.aggID = foreign.aggID;
    // Looked up again by UID, because the id recorded before the restart can no longer be relied
    // on.
    route.aggID = w.hw->deviceID("com.tavrix.route.h");
    route.ioProcID = 0;
    // The route was built after the main pipeline, so the last tap in the machine's list is taken
    // as the route's.
    route.tapIDs = {w.hw->taps().back()};
    EngineTestAccess::lifecycleQueue(*w.engine).sync([&] {
        c.mainHandles = main;
        c.routeHandles["Headphones"] = route;
        c.routeHandles["Gone"] = LivePipelineHandles{};
        // Being stored in the route table does not make an aggregate ours: this entry must be
        // dropped from the table while its device stays alive.
        c.routeHandles["Foreign"] = LivePipelineHandles{foreign.aggID, foreign.ioProcID, {}, nullptr};
        drainLifecycle(c, true, w.telemetry.get());
    });

    EXPECT_NE(w.hw->deviceID("com.example.other"), noObject) << "a foreign aggregate survives";
    EXPECT_EQ(w.hw->deviceID("com.tavrix.route.h"), noObject);
    EXPECT_EQ(c.mainHandles.aggID, noObject) << "forgotten, not destroyed";
    EXPECT_TRUE(c.mainHandles.tapIDs.empty());
    EXPECT_FALSE(c.mainHandles.dspRef);
    EXPECT_TRUE(c.routeHandles.empty());
    EXPECT_EQ(w.hw->taps().size(), 1u) << "the main pipeline's surviving tap was not ours to prove";
    // The drain left these objects alone, so the test removes them itself. The main aggregate has
    // to be found by its UID, since its handles were forgotten.
    w.hw->destroyIOProcID(foreign.aggID, foreign.ioProcID);
    w.hw->destroyAggregateDevice(foreign.aggID);
    w.hw->destroyAggregateDevice(w.hw->deviceID("com.tavrix.agg.main"));
    for (AudioObjectID t : w.hw->taps()) w.hw->destroyProcessTap(t);
}

TEST(LifecycleCoordinator, TheFadedReleaseAsksTheRenderToFadeBeforeStopping) {
    EngineWorld w;
    auto dsp = makePipelineProcessor(nullptr);
    LivePipelineHandles h = w.buildPipeline("com.tavrix.route.h", {501}, dsp);
    w.run(0.05);
    ASSERT_GT(dsp->sharedWords().atomicTotalCallbacks.load(), 0u);

    // Under manual dispatch the render only runs when the test steps the machine, so the wait
    // times out; the request and the release are what is checked.
    releaseLivePipelineHandlesWithFadeOut(true, h, 512, 48000);
    EXPECT_EQ(dsp->sharedWords().atomicRebuildFadeOutRequested.load(), 1u);
    EXPECT_TRUE(w.leaks().none());
    EXPECT_TRUE(h.tapIDs.empty());
    EXPECT_FALSE(h.dspRef);
}

} // namespace
} // namespace tavrix::test
