/*
 * Checks how a route to a second output device starts, fails, yields, is superseded and resumes,
 * on simulated hardware with a manual clock. A reconcile marks the route as starting and gives it
 * a new opToken; the work finishes when the queue runs, and its outcome is applied only if it
 * carries the current token. Many checks therefore come in pairs, one before runUntilIdle for the
 * start in flight and one after it for the result. Where the engine would hold its own route step
 * back, tests call reconcileRoutePipelines with the planned routes.
 */
#include "PlanFixtures.hpp"
#include "RouteWorld.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/MainPipelineBuilders.hpp"
#include "TestSupport/PushedEngineInputs.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

// Only the headphones' rate varies, so a test can put the route's target into call mode while the
// speakers, which the main pipeline uses, keep their default.
MachineSpec headphonesAt(double rate) {
    return machineWith({outputAt("Speakers", "Desk Speakers"), outputAt("Headphones", "Headphones", 2, rate)});
}

/// The plan's routes as the engine would compute them now, for the route step run while the
/// main pipeline's hot update still holds the engine's own back.
std::map<std::string, PipelineRoute> plannedRoutes(const ProcessTapEngine& e) {
    return computePipelinePlan(EngineTestAccess::planInputs(e), e.state().mainPipeline.targetUID,
                               EngineTestAccess::outputDeviceCache(e).devices(), {})
        .routes;
}

// Counts by name among the taps that exist in the simulated hardware, not in the route's own
// record, so a tap the engine forgot to destroy would still show up.
std::size_t routeTaps(const RouteWorld& w) {
    std::size_t n = 0;
    for (AudioObjectID tap : w.hw->taps())
        if (w.tapName(tap).starts_with("TavrixRoute_")) ++n;
    return n;
}

/// The music player starts a second playing process, and the process manager lists it.
void givenMusicHelperProcess(RouteWorld& w) {
    // The new process shares the player's bundle ID and is added to the existing application
    // entry, so the route's keys stay the same and only its process set grows. The push only
    // queues work: callers run the queue before they look at the result.
    ProcessSpec helper;
    helper.pid = 521;
    helper.bundleID = musicKey;
    helper.playing = true;
    const AudioObjectID extra = w.hw->launchProcess(helper);
    withEachApp(*w.engine, [&](AudioAppInfo& app) {
        if (app.appKey == musicKey) app.processObjectIDs.push_back(extra);
    });
}

TEST(RouteStart, ATargetInACallIsBypassedWithoutRetry) {
    RouteWorld w(headphonesAt(16000));
    w.switchOn();
    w.route(musicKey, "Headphones");
    const RoutePipeline* route = w.routeOn("Headphones");
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(w.logCount("Route 'Headphones' in call mode (16000 Hz) -> bypass route"), 1);
    EXPECT_EQ(route->aggID, noObject);
    // Call mode is a state of the device and not a failed start, so no retry is queued and no
    // "unavailable" line is logged. The measured rate is still stored on the route.
    EXPECT_FALSE(route->retryWorkItem);
    EXPECT_EQ(w.logCount("unavailable"), 0);
    EXPECT_EQ(route->sampleRate, 16000);
    EXPECT_EQ(w.hw->ourAggregates().size(), 1u) << "only the main pipeline's";
}

TEST(RouteStart, FailedStartsRetryOnTheDelayTableUntilTheLimitAndASuccessResetsTheCount) {
    RouteWorld w;
    w.switchOn();
    // The UID prefix limits the failure to the route's aggregates, so the main pipeline's
    // aggregate can still be created.
    w.hw->injectFailureForUIDPrefix("com.tavrix.route", failureOf(HardwareCall::createAggregateDevice, std::nullopt));
    w.route(musicKey, "Headphones");
    RoutePipeline* route = w.routeOn("Headphones");
    ASSERT_NE(route, nullptr);
    const std::string reason = "aggErr=" + std::to_string(status::unspecified);
    const char* delays[] = {"0.45", "0.90", "1.50", "2.50"};
    // Five starts fail in all. The first logs retry 1/4 in 0.45 s, the starts after 0.45, 0.90 and
    // 1.50 s log retries 2 to 4, and the one after 2.50 s finds the count at 4 and logs the limit
    // instead.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w.logCount("Route 'Headphones' unavailable (" + reason + ") -> retry " + std::to_string(i + 1) +
                             "/4 in " + delays[i] + "s"),
                  1);
        EXPECT_EQ(route->retryCount, i + 1);
        const double delay = std::stod(delays[i]);
        // Stopping 0.01 s short, at 0.44 s in the first round, shows that the retry does not fire
        // early; the remaining 0.01 s then triggers it.
        w.manual->advance(delay - 0.01);
        EXPECT_EQ(w.logCount("Route 'Headphones' unavailable"), i + 1) << "not before its delay";
        w.manual->advance(0.01);
        w.manual->runUntilIdle();
    }
    EXPECT_EQ(w.logCount("Route 'Headphones' retry limit reached (" + reason + ")"), 1);
    EXPECT_EQ(route->retryCount, 4);
    EXPECT_FALSE(route->retryWorkItem);
    // Five seconds is twice the longest delay, so a retry still queued would have fired by now.
    w.manual->advance(5.0);
    EXPECT_EQ(w.logCount("Route 'Headphones' retry limit reached"), 1) << "nothing more by itself";
    EXPECT_EQ(route->retryCount, 4);
    EXPECT_EQ(routeTaps(w), 0u) << "every failed start destroyed its taps";

    w.hw->clearFailures();
    // Reaching the limit ends only the automatic retries. A reconcile with unchanged inputs starts
    // the route again, and its success sets the count back to 0.
    withMixerInputsUnchanged(*w.engine);
    w.manual->runUntilIdle();
    EXPECT_NE(route->aggID, noObject);
    EXPECT_EQ(route->retryCount, 0);
}

TEST(RouteStart, EachFailingStageGivesItsReasonAndLeavesOnlyTheMainPipeline) {
    struct Case {
        const char* name;
        HardwareCall call;
        const char* reasonPrefix;
    };
    // The stages are in the order a start goes through them, so each later failure has more to
    // undo: first the taps, then also the aggregate, then also the I/O procedure.
    const Case cases[] = {
        {"aggregate", HardwareCall::createAggregateDevice, "aggErr="},
        {"I/O procedure", HardwareCall::createIOProcID, "ioErr="},
        {"start", HardwareCall::startDevice, "startErr="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouteWorld w;
        w.switchOn();
        // Taken before the route is added, so the count covers the main pipeline's procedures and
        // any the failed route leaves behind would raise it.
        const std::size_t mainProcs = w.hw->ioProcs().size();
        w.hw->injectFailureForUIDPrefix("com.tavrix.route", failureOf(c.call, std::nullopt));
        w.route(musicKey, "Headphones");
        const RoutePipeline* route = w.routeOn("Headphones");
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(route->aggID, noObject);
        EXPECT_EQ(w.logCount(std::string("Route 'Headphones' unavailable (") + c.reasonPrefix +
                             std::to_string(status::unspecified) + ") -> retry 1/4 in 0.45s"),
                  1);
        EXPECT_EQ(routeTaps(w), 0u);
        EXPECT_EQ(w.hw->ourAggregates().size(), 1u) << "only the main pipeline's";
        EXPECT_EQ(w.hw->ioProcs().size(), mainProcs);
    }
}

TEST(RouteStart, ExclusiveModeYieldsOnlyToAnotherProcess) {
    struct Case {
        const char* name;
        bool ownProcess;
        bool starts;
    };
    for (const Case c : {Case{"held by us", true, true}, Case{"held by another", false, false}}) {
        SCOPED_TRACE(c.name);
        RouteWorld w;
        w.switchOn();
        const std::int32_t owner = c.ownProcess ? w.hw->ownPID() : 4242;
        w.hw->setHogMode("Headphones", owner);
        w.route(musicKey, "Headphones");
        const RoutePipeline* route = w.routeOn("Headphones");
        ASSERT_NE(route, nullptr);
        // The two results are opposites: a route that starts records no owner, and one that yields
        // records the owner and creates no aggregate.
        EXPECT_EQ(route->aggID != noObject, c.starts);
        EXPECT_EQ(route->hogModeOwnerPID.has_value(), !c.starts);
        EXPECT_EQ(w.logCount("Route 'Headphones' in Exclusive/Hog Mode (PID 4242) -> auto-yielding route"),
                  c.starts ? 0 : 1);
        // A yielded route does not poll for the device. It waits for the release to be heard or
        // for a reconcile.
        EXPECT_FALSE(route->retryWorkItem);
    }
}

TEST(RouteStart, AYieldedRouteResumesWhenTheDeviceIsHandedToOurOwnProcess) {
    RouteWorld w;
    w.switchOn();
    w.hw->setHogMode("Headphones", 4242);
    w.route(musicKey, "Headphones");
    RoutePipeline* route = w.routeOn("Headphones");
    ASSERT_NE(route, nullptr);
    ASSERT_EQ(route->hogModeOwnerPID, 4242);

    // Heard through the device's listener.
    w.hw->setHogMode("Headphones", w.hw->ownPID());
    w.manual->advance(0.3);
    EXPECT_EQ(w.logCount("Routed device 'Headphones [USB]' released Exclusive/Hog mode -> resuming route"), 1);
    EXPECT_FALSE(route->hogModeOwnerPID);
    EXPECT_NE(route->aggID, noObject);

    // Found by a reconcile, for a route that still thinks another process holds it.
    EngineTestAccess::teardownRoutePipeline(*w.engine, *route, true);
    // The owner is set by hand while the hardware already names our own process, as if the
    // notification had been missed. The reconcile has to look at the device again instead of
    // trusting the stored owner.
    route->hogModeOwnerPID = 4242;
    withMixerInputsUnchanged(*w.engine);
    w.manual->runUntilIdle();
    EXPECT_FALSE(route->hogModeOwnerPID);
    EXPECT_NE(route->aggID, noObject);
}

// The headphones are taken exclusively while a reconcile starts their route again for another
// application: the notification the running route heard tears down the route that now starts.
TEST(RouteStart, ARouteTornDownWhileItStartsIsIdleAgainAndWaitsForItsExclusiveOwner) {
    RouteWorld w;
    ProcessTapEngine& e = *w.engine;
    // The voice plays straight to the speakers and the music on the headphones' route, so the
    // main pipeline has nothing to process and only the route holds anything.
    withApps(e, w.players());
    // Without this exclusion the voice would go through the main pipeline, which would then hold
    // an aggregate and the activity assertion itself, and the checks below could not tell what the
    // route leaves behind.
    withExcludedApps(e, {voiceKey});
    w.rules[musicKey] = routeRule(musicKey, "Headphones");
    w.pushMixerState(w.rules);
    w.switchOn();
    RoutePipeline* route = w.routeOn("Headphones");
    ASSERT_NE(route, nullptr);
    ASSERT_NE(route->aggID, noObject);
    ASSERT_EQ(e.state().mainPipeline.aggID, noObject);
    ASSERT_TRUE(e.state().activityAssertion.token);

    // The reconcile runs on the main thread before the listener's notification gets there.
    w.hw->setHogMode("Headphones", 4242);
    dispatch::Queue::main().async([&] {
        // Clearing the exclusion and routing the voice changes the route's keys from the music
        // alone to both players. That forces a new start, where a mere change of processes would
        // be updated in place.
        withMixerInputs(e, [](MixerPushInputs& in) {
            in.excludedAppKeys.clear();
            in.mixerRules[voiceKey] = routeRule(voiceKey, "Headphones");
        });
        EXPECT_TRUE(route->isStarting) << "started again for both players";
    });
    w.manual->runUntilIdle();
    EXPECT_EQ(w.logCount("Routed device 'Headphones [USB]' acquired in Exclusive/Hog mode (PID 4242) -> "
                         "auto-yielding route"),
              1);
    // The notification arrives while the second start is in flight. The teardown has to clear
    // isStarting and release the activity assertion itself, because the outcome of the cancelled
    // start no longer counts.
    EXPECT_EQ(route->hogModeOwnerPID, 4242);
    EXPECT_EQ(route->aggID, noObject);
    EXPECT_FALSE(route->isStarting);
    EXPECT_FALSE(e.state().activityAssertion.token) << "nothing runs or starts";
    EXPECT_EQ(w.hw->ourAggregates().size(), 0u);

    givenIdleTick(w);
    EXPECT_FALSE(e.state().idleTimer) << "the idle pass finds nothing busy";

    // An unchanged token shows that the reconcile did not even begin a start. The line counted
    // below belongs to a start that finds the device held, so it stays at 0 here: the only yield
    // came from the notification.
    const std::uint64_t token = route->opToken;
    withMixerInputsUnchanged(e);
    w.manual->runUntilIdle();
    EXPECT_EQ(route->opToken, token) << "no start while the owner holds the device";
    EXPECT_EQ(w.logCount("Route 'Headphones' in Exclusive/Hog Mode"), 0);
    EXPECT_FALSE(route->isStarting);

    // The release is heard, and the route plays again and takes a new process in place.
    w.hw->setHogMode("Headphones", -1);
    w.manual->runUntilIdle();
    EXPECT_EQ(w.logCount("Routed device 'Headphones [USB]' released Exclusive/Hog mode -> resuming route"),
              1);
    // The resumed start needs simulated time to pass as well as an empty queue, so the clock is
    // moved before the aggregate is checked.
    w.manual->advance(0.25);
    ASSERT_NE(route->aggID, noObject);
    EXPECT_EQ(route->tapAppKeys, (std::vector<std::string>{musicKey, voiceKey}));
    const std::uint64_t resumed = route->opToken;
    givenMusicHelperProcess(w);
    w.manual->runUntilIdle();
    EXPECT_EQ(route->opToken, resumed) << "hot-updated, not started again";
    EXPECT_EQ(route->tapProcessSets[musicKey].size(), 2u);
}

TEST(RouteStart, AnApplicationOfOnlyOurOwnProcessGetsNoTapAndNoRetry) {
    RouteWorld w;
    w.switchOn();
    AudioAppInfo self;
    self.appKey = "com.example.self";
    self.isRunningOutput = true;
    self.processObjectIDs = {w.hw->processObjectID(w.hw->ownPID())};
    // If our own process had no audio object, the application would have nothing to tap for
    // another reason, and the test would not show that the own process is filtered out.
    ASSERT_NE(self.processObjectIDs.front(), noObject);
    AudioDeviceInfo phones;
    for (const AudioDeviceInfo& d : EngineTestAccess::outputDeviceCache(*w.engine).devices())
        if (d.uid == "Headphones") phones = d;
    // The route is handed over directly, with the device as the engine's cache lists it, so its
    // only application is this one. The start begins as usual, finds nothing to tap when the queue
    // runs, and ends idle without being treated as a failure.
    EngineTestAccess::reconcileRoutePipelines(*w.engine, {{"Headphones", PipelineRoute{phones, {self}}}});
    const RoutePipeline* route = w.routeOn("Headphones");
    ASSERT_NE(route, nullptr);
    EXPECT_TRUE(route->isStarting);
    w.manual->runUntilIdle();
    EXPECT_FALSE(route->isStarting);
    EXPECT_EQ(route->aggID, noObject);
    EXPECT_FALSE(route->retryWorkItem);
    EXPECT_EQ(routeTaps(w), 0u);
    EXPECT_EQ(w.hw->ourAggregates().size(), 1u);
}

TEST(RouteStart, ARouteOfSilentApplicationsIsARecordWithoutObjectsUntilOnePlays) {
    RouteWorld w;
    w.switchOn();
    AppMixerRule rule = AppMixerRule::defaultRule(musicKey, musicKey);
    rule.outputDeviceUID = "Headphones";
    w.pushMixerState({{musicKey, rule}});
    // The music is silent and the other applications play, so the route's only application gives
    // it nothing to start for. The route still gets a record, which later lets the same pointer
    // show the start.
    withEachApp(*w.engine, [](AudioAppInfo& app) { app.isRunningOutput = app.appKey != musicKey; });
    w.manual->runUntilIdle();
    const RoutePipeline* route = w.routeOn("Headphones");
    ASSERT_NE(route, nullptr);
    EXPECT_FALSE(route->isStarting);
    EXPECT_EQ(route->aggID, noObject);
    EXPECT_EQ(routeTaps(w), 0u);

    withEachApp(*w.engine, [](AudioAppInfo& app) { app.isRunningOutput = true; });
    w.manual->runUntilIdle();
    EXPECT_NE(route->aggID, noObject) << "the first that plays starts it";
}

TEST(RouteStart, AReconcileWithTheKeysInFlightWaitsAndReconcilesOnceAfterTheOutcome) {
    RouteWorld w;
    w.switchOn();
    std::map<std::string, AppMixerRule> rules;
    for (const std::string& key : {musicKey, voiceKey}) {
        rules[key] = AppMixerRule::defaultRule(key, key);
        rules[key].outputDeviceUID = "Headphones";
    }
    w.pushMixerState(rules);
    ProcessTapEngine& e = *w.engine;
    EngineTestAccess::reconcileRoutePipelines(e, plannedRoutes(e));
    RoutePipeline* route = w.routeOn("Headphones");
    ASSERT_NE(route, nullptr);
    ASSERT_TRUE(route->isStarting);
    const std::uint64_t token = route->opToken;
    // The keys match those of the start in flight, so a second start would only repeat the work.
    // The request is remembered in needsReconcileAfterStart and the token stays as it is.
    EngineTestAccess::reconcileRoutePipelines(e, plannedRoutes(e));
    EXPECT_EQ(route->opToken, token) << "no second start";
    EXPECT_TRUE(route->needsReconcileAfterStart);

    // A process the music player starts meanwhile reaches the route only through that reconciliation.
    givenMusicHelperProcess(w);
    // The start in flight was planned with one music process. Running the queue finishes it, and
    // the remembered reconcile then brings the helper in, which takes the set from 1 to 2 and
    // clears the flag.
    w.manual->runUntilIdle();
    EXPECT_NE(route->aggID, noObject);
    EXPECT_FALSE(route->needsReconcileAfterStart);
    EXPECT_EQ(route->tapProcessSets[musicKey].size(), 2u) << "reconciled after the outcome";
    EXPECT_EQ(route->tapAppKeys, (std::vector<std::string>{musicKey, voiceKey}));
}

TEST(RouteStart, AnOutcomeForAnOlderStartOfTheSameRouteChangesNothing) {
    RouteWorld w;
    w.switchOn();
    ProcessTapEngine& e = *w.engine;
    w.rules[musicKey] = AppMixerRule::defaultRule(musicKey, musicKey);
    w.rules[musicKey].outputDeviceUID = "Headphones";
    w.pushMixerState(w.rules);
    EngineTestAccess::reconcileRoutePipelines(e, plannedRoutes(e));
    RoutePipeline* route = w.routeOn("Headphones");
    ASSERT_NE(route, nullptr);
    ASSERT_TRUE(route->isStarting);
    const std::size_t lines = w.log.size();

    for (RouteStartOutcome stale : {RouteStartOutcome{RouteStartOutcome::Failed{"stale", route->deviceInfo}},
                                    RouteStartOutcome{RouteStartOutcome::ExclusiveMode{4242, route->deviceInfo}}}) {
        // The outcome is well formed and names the right route; only its token, one below the
        // current one, marks it as old. Applied anyway, the failure would queue a retry and the
        // exclusive mode would store owner 4242, both against a start that is still running.
        EngineTestAccess::handleRouteStartOutcome(e, std::move(stale), *route, route->opToken - 1);
        EXPECT_TRUE(route->isStarting);
        EXPECT_FALSE(route->retryWorkItem);
        EXPECT_EQ(route->retryCount, 0);
        EXPECT_FALSE(route->hogModeOwnerPID);
        EXPECT_EQ(w.log.size(), lines);
    }
    w.manual->runUntilIdle();
    EXPECT_NE(route->aggID, noObject) << "the current start's outcome still lands";
}

TEST(RouteStart, NewKeysDuringAStartSupersedeItAndLeaveNothingOfTheFirst) {
    RouteWorld w;
    w.switchOn();
    ProcessTapEngine& e = *w.engine;
    AppMixerRule music = AppMixerRule::defaultRule(musicKey, musicKey);
    music.outputDeviceUID = "Headphones";
    w.pushMixerState({{musicKey, music}});
    EngineTestAccess::reconcileRoutePipelines(e, plannedRoutes(e));
    RoutePipeline* route = w.routeOn("Headphones");
    ASSERT_NE(route, nullptr);
    const std::uint64_t first = route->opToken;

    AppMixerRule voice = AppMixerRule::defaultRule(voiceKey, voiceKey);
    voice.outputDeviceUID = "Headphones";
    w.pushMixerState({{musicKey, music}, {voiceKey, voice}});
    EngineTestAccess::reconcileRoutePipelines(e, plannedRoutes(e));
    EXPECT_GT(route->opToken, first);
    // pendingTapAppKeys holds the keys of the start in flight, while tapAppKeys changes only when
    // a start succeeds. Later reconciles compare with the pending keys, or they would start the
    // same route again.
    EXPECT_EQ(route->pendingTapAppKeys, (std::vector<std::string>{musicKey, voiceKey}));
    w.manual->runUntilIdle();
    EXPECT_EQ(route->tapAppKeys, (std::vector<std::string>{musicKey, voiceKey}));
    // One tap for each of the two applications. Had the first start left its music tap behind,
    // there would be three.
    EXPECT_EQ(routeTaps(w), 2u) << "the cancelled start left no tap";
    EXPECT_EQ(w.hw->ourAggregates().size(), 2u);
    EXPECT_EQ(w.logCount("Route Tap started"), 1);
}

TEST(RouteStart, APrePassTearsDownARouteThatLostAnApplicationAndTheReconcileStartsItWithTheRest) {
    RouteWorld w;
    w.switchOn();
    ProcessTapEngine& e = *w.engine;
    std::map<std::string, AppMixerRule> rules;
    for (const std::string& key : {musicKey, voiceKey}) {
        rules[key] = AppMixerRule::defaultRule(key, key);
        rules[key].outputDeviceUID = "Headphones";
    }
    w.pushMixerState(rules);
    w.manual->runUntilIdle();
    RoutePipeline* route = w.routeOn("Headphones");
    ASSERT_NE(route, nullptr);
    ASSERT_EQ(route->tapAppKeys.size(), 2u);

    // The voice comes back to the main pipeline, whose hot update holds the route step back.
    rules.erase(voiceKey);
    // The queue is not run until the checks below are done, so they see the state right after the
    // pre-pass. The route must let go of the voice before the main pipeline takes it back, or both
    // would tap it for a while.
    w.pushMixerState(rules);
    ASSERT_TRUE(e.state().mainPipeline.isHotUpdating);
    EXPECT_EQ(route->aggID, noObject) << "torn down before the main pipeline is handled";
    EXPECT_FALSE(route->isStarting);
    // The teardown drops the route's hardware objects and keeps its record, so the reconcile that
    // follows restarts the same object with the music alone.
    EXPECT_EQ(w.routeOn("Headphones"), route) << "the record stays";
    w.manual->runUntilIdle();
    EXPECT_EQ(route->tapAppKeys, (std::vector<std::string>{musicKey}));
    EXPECT_EQ(routeTaps(w), 1u);
}

} // namespace
} // namespace tavrix::test
