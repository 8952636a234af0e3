/*
 * Checks how the engine recovers when the audio service restarts: it drops its pipelines and
 * listeners at once, then a delayed probe asks whether the hardware layer is ready and a rebuild
 * follows. Nothing waits in real time: restartAudioService leaves the news pending, runUntilIdle
 * delivers it and advance moves the clock to the probes, so the order of these calls decides which
 * stage a test sees. The last two tests cover device ids that change owner across the restart.
 */
#include "PowerWorld.hpp"
#include "RouteWorld.hpp"

#include "Tavrix/Devices/DeviceFacts.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

constexpr const char* restartLine =
    "CoreAudio service restarted (coreaudiod) -> invalidating caches, clearing stale handles, and re-arming cleanly";

// Looks at two stages: after runUntilIdle the teardown is complete but the probe still pending,
// and only once the clock moves does the rebuild appear. Without the added route, the check for an
// empty route map would prove nothing.
TEST(ServiceRestart, WhileAwakeEverythingIsDroppedAndTheFirstReadyProbeRebuilds) {
    PowerWorld w;
    w.addRoute("Headphones", {voiceKey});
    ASSERT_TRUE(w.e.state().activityAssertion.token) << "the running pipelines hold the activity";
    w.hw->restartAudioService({});
    w.manual->runUntilIdle();
    EXPECT_EQ(w.logCount(restartLine), 1);
    EXPECT_EQ(w.e.state().mainPipeline.aggID, noObject);
    EXPECT_TRUE(w.e.state().routePipelines.empty());
    EXPECT_TRUE(w.leaks().noPipeline());
    EXPECT_TRUE(w.onlySystemListeners()) << "every registration of ours removed, the system three added again";
    EXPECT_TRUE(w.e.state().mainPipeline.deviceListeners.empty());
    EXPECT_TRUE(w.e.state().mainPipeline.healthListeners.empty());
    EXPECT_TRUE(w.e.state().serviceRestartProbeWorkItem);

    // The probe is due 0.05 s after the restart: at 0.049 nothing has started, at 0.051 it has run
    // and the main tap is up.
    w.manual->advance(0.049);
    EXPECT_EQ(w.logCount("Main Tap started"), 0);
    w.manual->advance(0.002);
    EXPECT_EQ(w.logCount("CoreAudio HAL ready after service restart (attempt 1, sr=48000Hz) -> rebuilding pipelines"),
              1);
    EXPECT_EQ(w.logCount("Main Tap started"), 1);
    EXPECT_TRUE(w.processesAudio());
}

// Withheld reads are spent two per probe. With 2 withheld, probe 1 fails and probe 2 succeeds,
// which logs just the line for retry 2. With 12, six probes fail, which logs retries 2 to 6, and
// the engine then rebuilds without a ready answer.
TEST(ServiceRestart, TheProbeWaitsForTheOwnProcessObjectAndRebuildsAfterTheSixthInAnyCase) {
    struct Case {
        int withheldReads;
        int retries;
        const char* end;
    };
    // Each probe reads the pid translation and the process list once.
    const Case cases[] = {
        {2, 1, "CoreAudio HAL ready after service restart (attempt 2, sr=48000Hz) -> rebuilding pipelines"},
        {12, 5, "CoreAudio HAL service-restart probe exhausted -> attempting standard pipeline rebuild"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withheldReads);
        PowerWorld w;
        RestartOptions options;
        options.withholdOwnProcessReads = c.withheldReads;
        w.hw->restartAudioService(options);
        w.manual->advance(4);
        for (int retry = 2; retry <= 6; ++retry)
            EXPECT_EQ(w.logCount("CoreAudio HAL still settling after service restart (self AudioObjectID pending) -> "
                                 "retry " +
                                 std::to_string(retry) + "/6"),
                      retry <= c.retries + 1 ? 1 : 0);
        EXPECT_EQ(w.logCount(c.end), 1);
        EXPECT_EQ(w.logCount("Main Tap started"), 1);
        EXPECT_TRUE(w.e.state().hardwareDevicesListener && w.e.state().defaultOutListener && w.e.state().serviceRestartedListener);
        EXPECT_TRUE(w.processesAudio());
    }
}

// The generation number tells one recovery from the next. A result with an older number must
// change nothing, or two recoveries could each rebuild the pipelines.
TEST(ServiceRestart, ASecondRestartDuringRecoveryMakesTheOlderProbeDoNothing) {
    PowerWorld w;
    w.hw->restartAudioService({});
    w.manual->runUntilIdle();
    const std::uint64_t first = w.e.state().serviceRestartGeneration;
    w.hw->restartAudioService({});
    w.manual->runUntilIdle();
    EXPECT_EQ(w.logCount(restartLine), 2);
    EXPECT_GT(w.e.state().serviceRestartGeneration, first);

    // A fully ready answer, handed over under the first generation, so that its age is the one
    // reason to drop it.
    const ProcessTapEngine::HALReadiness ready{true, w.hw->deviceID("Speakers"), "ready", 48000};
    EngineTestAccess::handleServiceRestartProbeResult(w.e, first, ready);
    w.manual->runUntilIdle();
    EXPECT_EQ(w.logCount("CoreAudio HAL ready after service restart"), 0);
    w.manual->advance(1);
    EXPECT_EQ(w.logCount("CoreAudio HAL ready after service restart (attempt 1"), 1);
    EXPECT_EQ(w.logCount("Main Tap started"), 1);
}

// During sleep the restart still clears the state and keeps the system listeners, but the rebuild
// is left to the wake's own probe. The three seconds without a start show that no probe was merely
// late.
TEST(ServiceRestart, WhileAsleepNothingIsProbedAndTheWakeRebuilds) {
    PowerWorld w;
    w.hw->sleep(false);
    w.manual->runUntilIdle();
    w.hw->restartAudioService({});
    w.manual->runUntilIdle();
    EXPECT_EQ(w.logCount(restartLine), 1);
    EXPECT_FALSE(w.e.state().serviceRestartProbeWorkItem);
    EXPECT_TRUE(w.onlySystemListeners());
    w.manual->advance(3);
    EXPECT_EQ(w.logCount("Main Tap started"), 0);

    w.hw->wake();
    w.manual->advance(0.1);
    EXPECT_EQ(w.logCount("CoreAudio HAL ready after wake (attempt 1"), 1);
    EXPECT_EQ(w.logCount("Main Tap started"), 1);
    EXPECT_TRUE(w.processesAudio());
}

// The handler is called directly on an engine that is already off: it must neither queue a probe
// nor leave an object or listener behind.
TEST(ServiceRestart, WithProcessingOffALateRestartLeavesNothingOfOurs) {
    PowerWorld w;
    w.switchOff();
    EngineTestAccess::handleServiceRestarted(w.e);
    w.manual->advance(3);
    EXPECT_TRUE(w.leaks().none());
    EXPECT_FALSE(w.e.state().serviceRestartProbeWorkItem);
    EXPECT_EQ(w.logCount("Main Tap started"), 0);
}

// The restart hands out ids anew, so the number stored for the old aggregate now belongs to
// Speakers or Headphones. A cleanup that went by the number alone would hit a device that isn't
// ours.
TEST(ServiceRestart, SurvivingAggregatesUnderNewIdsLeaveForeignDevicesAlone) {
    PowerWorld w;
    const AudioObjectID oldAggregate = w.e.state().mainPipeline.aggID;
    RestartOptions options;
    options.aggregatesSurvive = true;
    w.hw->restartAudioService(options);
    w.manual->advance(1);
    EXPECT_EQ(w.logCount("CoreAudio HAL ready after service restart (attempt 1"), 1);
    for (const char* uid : {"Speakers", "Headphones"}) {
        SCOPED_TRACE(uid);
        EXPECT_NE(w.hw->deviceID(uid), noObject);
        EXPECT_TRUE(deviceIsAlive(w.hw->deviceID(uid)));
    }
    EXPECT_TRUE(oldAggregate == w.hw->deviceID("Speakers") || oldAggregate == w.hw->deviceID("Headphones"))
        << "the old aggregate's id now names a foreign device";
    EXPECT_TRUE(w.processesAudio());
}

TEST(ServiceRestart, AnOldIdThatNowNamesAnotherClientsAggregateIsLeftAlone) {
    RouteWorld w;
    w.switchOn();
    w.route(voiceKey, "Headphones");
    ASSERT_NE(w.routeOn("Headphones"), nullptr);
    const std::set<AudioObjectID> oldIDs{w.engine->state().mainPipeline.aggID,
                                         w.routeOn("Headphones")->aggID};
    ASSERT_EQ(oldIDs.size(), 2u);

    // The order matters: the restart is pending, foreign aggregates take the freed ids, and only
    // then does runUntilIdle let the engine clean up.
    w.hw->restartAudioService({});
    // Before the engine hears of the restart, another client's aggregates take the old ids.
    const std::map<AudioObjectID, std::string> foreign = w.foreignAggregatesOn(oldIDs);
    ASSERT_EQ(foreign.size(), oldIDs.size()) << "the fixture reuses both old ids";

    w.manual->runUntilIdle();
    ASSERT_EQ(w.logCount(restartLine), 1);
    for (const auto& [id, uid] : foreign) {
        SCOPED_TRACE(uid);
        EXPECT_EQ(w.hw->deviceID(uid), id) << "still there under the old id";
    }
}

} // namespace
} // namespace tavrix::test
