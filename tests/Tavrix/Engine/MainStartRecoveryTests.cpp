/*
 * Exercises how the engine recovers when the main pipeline cannot start. The tests drive a
 * simulated machine with a manual clock and read the outcome from log lines, published states and
 * the engine's own state. A device error is retried on a growing delay, while an output held
 * exclusively is waited for without retries.
 */
#include "MainPipelineWorld.hpp"
#include "PipelineMachine.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

TEST(MainStartRecovery, SwitchingOnAgainAfterAFailureStreakRetriesAsAFirstFailure) {
    MainPipelineWorld w;
    w.hw->injectFailure(failureOf(HardwareCall::startDevice, std::nullopt));
    w.switchOn();
    // The first three delays add up to 2.25 s. The extra 0.01 s carries the clock past the third
    // retry, whose failure plans retry 4/5.
    w.manual->advance(0.35 + 0.7 + 1.2 + 0.01);
    ASSERT_EQ(w.logCount("Device start error (" + std::to_string(status::unspecified) + ") -> retry 4/5 in 2.00s"), 1);

    w.switchOff();
    w.switchOn();
    EXPECT_EQ(w.logCount("-> retry 1/5 in 0.35s"), 2) << "the streak starts over";
    EXPECT_EQ(w.logCount("-> retry 5/5"), 0);
    w.hw->clearFailures();
    // The failure is gone, so the pending first retry at 0.35 s is enough to bring the pipeline
    // up.
    w.manual->advance(0.36);
    EXPECT_NE(w.engine->state().mainPipeline.aggID, noObject);
}

TEST(MainStartRecovery, AStartRefusedByAnExclusiveOwnerWaitsForItAndResumesWhenItLetsGo) {
    MainPipelineWorld w;
    withApps(*w.engine, w.players());
    w.engine->setEnabled(true, {});
    ASSERT_EQ(w.engine->mainPhase(), MainPhase::starting) << "the output was free when the start was planned";
    // Only the start and the reconciliation notice the owner.
    EngineTestAccess::removeOutputDeviceListeners(*w.engine);
    w.hw->setHogMode("Speakers", 4242);
    // The start planned by setEnabled runs here, after the owner took the device.
    w.manual->runUntilIdle();

    EXPECT_EQ(w.logCount("Output 'Desk Speakers' acquired in Exclusive/Hog Mode (PID 4242) -> clean standby"), 1);
    EXPECT_EQ(w.engine->state().mainPipeline.hogModeOwnerPID, 4242);
    ASSERT_NE(w.lastStateAs<EngineState::ExclusiveBypass>(), nullptr);
    EXPECT_EQ(w.lastStateAs<EngineState::ExclusiveBypass>()->deviceName, "Desk Speakers");
    EXPECT_TRUE(w.leaks().noPipeline());
    withMixerInputsUnchanged(*w.engine);
    w.manual->advance(1.0);
    EXPECT_EQ(w.engine->state().mainPipeline.aggID, noObject) << "no start while the owner holds the output";

    w.hw->setHogMode("Speakers", -1);
    w.manual->runUntilIdle();
    withMixerInputsUnchanged(*w.engine);
    EXPECT_EQ(w.logCount("Exclusive/Hog mode released on main output -> resuming"), 1);
    w.manual->advance(0.3);
    EXPECT_EQ(w.engine->state().mainPipeline.hogModeOwnerPID, std::nullopt);
    EXPECT_NE(w.engine->state().mainPipeline.aggID, noObject) << "resumed once the owner let go";
    EXPECT_NE(w.lastStateAs<EngineState::Active>(), nullptr);
}

} // namespace
} // namespace tavrix::test
