/*
 * Checks how the engine answers a main start that fails: it defers until the display wakes,
 * retries up to five times with growing delays, or reports an error at once or after the last
 * retry. Failures are injected into the simulated hardware or handed straight to the failure
 * handler, and manual dispatch lets the tests look between the request for a start and its result.
 * The outcome is read from log lines, the retry count, the pending rebuild and the reported
 * states.
 */
#include "MainPipelineWorld.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/PowerAndSilentTapStates.hpp"
#include "TestSupport/PushedEngineInputs.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

/// Switched on, then the built pipeline parked, so a failure meets an engine without one.
void switchOnAndPark(MainPipelineWorld& w) {
    w.switchOn();
    EngineTestAccess::sleepMainTap(*w.engine);
    w.manual->runUntilIdle();
    // Drops what the successful start logged and reported, so later counts of "Main Tap started"
    // and the last state concern only the failure under test.
    w.log.clear();
    w.states.clear();
}

TEST(MainStartFailure, AHALTimeoutWhileOnlyTheDisplaySleepsIsDeferredAndRetriedWhenTheDisplayWakes) {
    MainPipelineWorld w;
    switchOnAndPark(w);
    auto& e = *w.engine;
    // Moves past the grace that follows the release of the parked pipeline, so the later
    // reconciliation can start at once.
    w.manual->advance(1.0);
    w.hw->displaySleep();
    w.manual->runUntilIdle();
    // The players still play, so the next reconciliation starts the main pipeline; its device
    // start times out.
    w.hw->injectFailure(failureOf(HardwareCall::startDevice, std::nullopt, 1, status::notRunning));
    withMixerInputsUnchanged(e);
    // The start is requested but its work still waits in the manual queue, which leaves room to
    // clear the states before the failure arrives.
    ASSERT_EQ(e.mainPhase(), MainPhase::starting);
    w.states.clear();
    w.manual->runUntilIdle();
    EXPECT_EQ(w.logCount("HAL timeout (1937010544) while display/system asleep -> deferring arming until wake"), 1);
    // A deferral does not use up one of the five retries.
    EXPECT_EQ(e.state().transientRetryCount, 0);
    EXPECT_TRUE(e.state().wakeStateMachine.state.is<PowerState::Awake>()) << "the wake state is not changed";
    EXPECT_TRUE(w.states.empty());
    EXPECT_FALSE(e.state().activityAssertion.token);
    w.manual->advance(5);
    EXPECT_EQ(w.logCount("Main Tap started"), 0) << "no retry while the display sleeps";

    w.hw->displayWake();
    w.manual->runUntilIdle();
    // 0.19 s and then 0.02 s bracket a delay of 0.2 s after the wake: nothing yet at 0.19 s,
    // started by 0.21 s. The injected failure applied to one call only, so this start succeeds.
    w.manual->advance(0.19);
    EXPECT_EQ(w.logCount("Main Tap started"), 0);
    w.manual->advance(0.02);
    EXPECT_EQ(w.logCount("Main Tap started"), 1);
    // A second sleep and wake must find no deferral left over, or the pipeline would be started
    // again.
    w.hw->displaySleep();
    w.manual->runUntilIdle();
    w.hw->displayWake();
    w.manual->runUntilIdle();
    w.manual->advance(1);
    EXPECT_EQ(w.logCount("Main Tap started"), 1) << "one deferral, one retry";
}

TEST(MainStartFailure, OrdinaryFailuresRetryWithTheirDelayThenReportTheMessage) {
    struct Case {
        const char* name;
        std::optional<std::int32_t> status;
        bool isTapFailure;
        bool outputDead;
        int retriesBefore;
        const char* line;
        const char* error;
    };
    // Each case sets how many retries are already spent: with 2 the next is 3/5 after 1.20 s, with
    // 5 none is left and the error is reported. A null `line` therefore means that an error is
    // expected, and a null `error` that a retry is. Without a status, both texts omit the number
    // in parentheses.
    const Case cases[] = {
        {"HAL timeout, display awake", status::notRunning, false, false, 0,
         "Device start error (1937010544) -> retry 1/5 in 0.35s", nullptr},
        {"unspecified tap error, output dead", status::unspecified, true, true, 0,
         "Device start error (2003329396) -> retry 1/5 in 0.35s", nullptr},
        {"third retry", std::nullopt, false, false, 2, "Device start error -> retry 3/5 in 1.20s", nullptr},
        {"fifth retry", std::nullopt, false, false, 4, "Device start error -> retry 5/5 in 3.00s", nullptr},
        {"sixth failure", -50, false, false, 5, nullptr, "Device start error (-50)"},
        {"sixth failure without status", std::nullopt, false, false, 5, nullptr, "Device start error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainPipelineWorld w;
        switchOnAndPark(w);
        auto& e = *w.engine;
        if (c.outputDead) w.hw->killDevice("Speakers");
        // Set directly, so a late retry can be tested without living through the earlier ones.
        heldState(e).transientRetryCount = c.retriesBefore;
        EngineTestAccess::handleMainStartFailure(e, "Device start error", c.status, c.isTapFailure);
        EXPECT_TRUE(w.hardDenials.empty());
        if (c.line) {
            EXPECT_EQ(w.logCount(c.line), 1);
            EXPECT_EQ(e.state().transientRetryCount, c.retriesBefore + 1);
            EXPECT_TRUE(w.states.empty());
            // The pending rebuild is the scheduled retry; after the final error there must be
            // none.
            EXPECT_TRUE(e.state().rebuildWorkItem);
        } else {
            ASSERT_NE(w.lastStateAs<EngineState::Error>(), nullptr);
            EXPECT_EQ(w.lastStateAs<EngineState::Error>()->message, c.error);
            EXPECT_FALSE(e.state().rebuildWorkItem);
            EXPECT_FALSE(e.state().activityAssertion.token);
        }
    }
}

TEST(MainStartFailure, ARefusedPermissionFailsFastAfterWithdrawingAReportedSuspicion) {
    MainPipelineWorld w;
    givenSilentTapSuspected(w);
    switchOnAndPark(w);
    auto& e = *w.engine;
    // The three callbacks replace the world's own recorders and write to one list, because
    // separate lists could not show the order: the suspicion is withdrawn first, then the denial
    // is reported, then the error state.
    std::vector<std::string> events;
    e.setOnSilentTapStatusChanged([&](bool s) { events.push_back(s ? "suspected" : "withdrawn"); });
    e.setOnStateChange([&](const EngineState& s) {
        if (const auto* err = std::get_if<EngineState::Error>(&s.value)) events.push_back(err->message);
    });
    e.setOnHardTCCPermissionError(
        [&](std::optional<std::int32_t> s) { events.push_back(std::to_string(s.value_or(0))); });

    // The permission is refused outright now; the players still play, so the next
    // reconciliation starts the main pipeline, whose tap is refused.
    w.manual->advance(1.0);
    w.hw->setRecordingPermission(RecordingPermission::denied);
    withMixerInputsUnchanged(e);
    ASSERT_EQ(e.mainPhase(), MainPhase::starting);
    w.manual->runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{
                          "withdrawn", "-66748",
                          "Audio capture permission required (-66748): Privacy & Security -> System Audio Recording Only"}));
    EXPECT_EQ(w.logCount("Audio capture permission denied (-66748) -> failing fast without retry"), 1);
    EXPECT_TRUE(e.state().hadTCCErrorOrSuspectedBeforeDisable);
    EXPECT_EQ(e.state().silentTapDetector.state, SilentTapDetector::State::monitoring);
    EXPECT_FALSE(e.state().rebuildWorkItem);
    EXPECT_EQ(e.state().transientRetryCount, 0);
}

TEST(MainStartFailure, AnUnspecifiedTapErrorOnALiveOutputIsRetriedThenReportedAsAPermissionProblem) {
    MainPipelineWorld w;
    // Given without a count, the failure stays in force, so the retries meet it as well.
    w.hw->injectFailure(failureOf(HardwareCall::createProcessTap, std::nullopt));
    w.switchOn();
    EXPECT_EQ(w.logCount("Process tap error (2003329396) -> retry 1/5 in 0.35s"), 1);
    EXPECT_TRUE(w.hardDenials.empty());
    // Covers the delays of all five retries. Only when the last has failed is the unspecified
    // status reported as a permission problem, and exactly once.
    w.manual->advance(10);
    EXPECT_EQ(w.logCount("Process tap error (2003329396) -> retry 5/5"), 1) << "each retry's tap fails too";
    EXPECT_EQ(w.hardDenials, (std::vector<std::optional<std::int32_t>>{status::unspecified}));
    ASSERT_NE(w.lastStateAs<EngineState::Error>(), nullptr);
    EXPECT_EQ(w.lastStateAs<EngineState::Error>()->message,
              "Audio capture permission required (Privacy & Security -> System Audio Recording Only)");
}

TEST(MainStartFailure, EveryFailurePointOfAStartLeavesNothingOfItAndIsRetried) {
    struct Case {
        const char* name;
        InjectedFailure failure;
        std::string prefix;
        const char* line;
    };
    // The cases follow the order of a start, so each later one has more to undo: a failed device
    // start already has a tap, an aggregate and an IOProc. The audit case is limited by UID prefix
    // to the engine's own aggregate, since a failure for every device would also hit reads of the
    // output's stream configuration.
    const Case cases[] = {
        {"tap", failureOf(HardwareCall::createProcessTap, std::nullopt), "", "Process tap error ("},
        {"aggregate", failureOf(HardwareCall::createAggregateDevice, std::nullopt), "", "Aggregate error ("},
        {"audit", failureOf(HardwareCall::getPropertyData, selector::streamConfiguration), "com.tavrix.agg",
         "Invalid aggregate output format -> retry 1/5"},
        {"procedure", failureOf(HardwareCall::createIOProcID, std::nullopt), "", "IOProc error ("},
        {"start", failureOf(HardwareCall::startDevice, std::nullopt), "", "Device start error ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainPipelineWorld w;
        if (c.prefix.empty()) w.hw->injectFailure(c.failure);
        else w.hw->injectFailureForUIDPrefix(c.prefix, c.failure);
        w.switchOn();
        EXPECT_EQ(w.logCount(c.line), 1);
        EXPECT_EQ(w.logCount("-> retry 1/5 in 0.35s"), 1);
        EXPECT_EQ(w.leaks().taps, 0u);
        EXPECT_EQ(w.leaks().aggregates, 0u);
        EXPECT_EQ(w.leaks().ioProcs, 0u);
        EXPECT_EQ(w.engine->state().mainPipeline.aggID, noObject);
        EXPECT_NE(w.engine->mainPhase(), MainPhase::starting);
        // Cleared before time moves on, or the retry would fail as well; 0.36 s is just past its
        // 0.35 s delay.
        w.hw->clearFailures();
        w.manual->advance(0.36);
        EXPECT_EQ(w.logCount("Main Tap started"), 1) << "the retry builds it";
    }
}

TEST(MainStartFailure, AStartCancelledBySwitchingOffLeavesNothing) {
    MainPipelineWorld w;
    withApps(*w.engine, w.players());
    MainEqualizerSettings equalizer;
    equalizer.preset = EQPreset::flat();
    // Called directly because switchOn would run the queue until idle and finish the start; here
    // it is still pending when switchOff disables the engine and only then runs the queue.
    w.engine->setEnabled(true, equalizer);
    EXPECT_EQ(w.engine->mainPhase(), MainPhase::starting);
    w.switchOff();
    EXPECT_TRUE(w.leaks().none());
    EXPECT_EQ(w.logCount("Main Tap started"), 0);
}

} // namespace
} // namespace tavrix::test
