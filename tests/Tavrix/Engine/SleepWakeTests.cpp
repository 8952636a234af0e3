/*
 * Takes the engine through sleep, wake and dark wake on a simulated machine with a hand-driven
 * clock. A sleep with processing on raises an epoch and tears the pipelines down; the wake arms
 * that epoch once, by probing the audio hardware from 0.05 s on and starting the main tap. While
 * the display is still asleep, arming waits for the display, for playing audio or for a fallback
 * with stages at 1.5 s and 5 s. Tests drain the work queue before they look, and step the clock
 * closely around each deadline.
 */
#include "PowerWorld.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/PowerAndSilentTapStates.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

TEST(SleepWake, SleepWithProcessingOffChangesNothing) {
    PowerWorld w;
    w.switchOff();
    w.log.clear();
    w.hw->sleep();
    w.manual->runUntilIdle();
    // The comparison is with a fresh state machine, so the epoch must not have been raised either.
    EXPECT_EQ(w.e.state().wakeStateMachine, WakeStateMachine{});
    EXPECT_TRUE(w.log.empty());
    EXPECT_TRUE(w.leaks().none());
}

TEST(SleepWake, SleepReleasesEveryPipelineAndKeepsTheVerdictAndTheSystemListeners) {
    PowerWorld w;
    w.addRoute("Headphones", {voiceKey});
    givenLiveAudioVerified(w);
    // Open first-window counters beside the verdict, which no tick holds at once.
    EngineTestAccess::silentTapDetector(w.e).consecutiveZeroCheckIntervals = 3;
    EngineTestAccess::silentTapDetector(w.e).continuousActiveStartUptime = 12.0;
    heldState(w.e).ignoredSilentHolderOIDs = {42};
    ASSERT_TRUE(w.e.state().activityAssertion.token) << "the running pipelines hold the activity";
    // Read before the sleep, because the teardown must raise it by exactly one.
    const std::uint64_t generation = w.e.state().generation;

    w.hw->sleep();
    w.manual->runUntilIdle();

    EXPECT_EQ(w.e.state().wakeStateMachine.sleepEpoch, 1u);
    EXPECT_EQ(w.e.state().wakeStateMachine.state, PowerState(PowerState::Sleeping{1}));
    EXPECT_EQ(w.logCount("Mac going to sleep (epoch=1) -> releasing taps, preserving TCC verification & releasing "
                         "App Nap assertion"),
              1);
    EXPECT_EQ(w.logCount("Display went to sleep"), 1);
    EXPECT_EQ(w.e.state().generation, generation + 1);
    EXPECT_EQ(w.e.state().mainPipeline.aggID, noObject);
    EXPECT_TRUE(w.e.state().routePipelines.empty());
    EXPECT_TRUE(w.leaks().noPipeline());
    EXPECT_TRUE(w.onlySystemListeners()) << "the output's listeners go, the system's stay";
    EXPECT_FALSE(w.e.state().activityAssertion.token);
    EXPECT_FALSE(w.e.state().idleTimer);
    EXPECT_TRUE(w.e.state().ignoredSilentHolderOIDs.empty());
    // The verdict and the launch verification outlive the sleep, while the window counters set
    // above are cleared, so silence from before the sleep cannot add to silence after it.
    EXPECT_EQ(w.e.state().silentTapDetector.state, SilentTapDetector::State::verifiedAudio);
    EXPECT_TRUE(w.e.state().silentTapDetector.hasVerifiedLiveAudioSinceLaunch);
    EXPECT_EQ(w.e.state().silentTapDetector.consecutiveZeroCheckIntervals, 0);
    EXPECT_FALSE(w.e.state().silentTapDetector.continuousActiveStartUptime);
}

TEST(SleepWake, AWakeWithTheDisplayAwakeIsReadyAtTheFirstProbeAndPlaysAgain) {
    PowerWorld w;
    // With false the screens stay on, so the wake goes straight to probing instead of waiting for
    // the display.
    w.hw->sleep(false);
    w.manual->runUntilIdle();
    w.log.clear();
    w.hw->wake();
    w.manual->runUntilIdle();
    EXPECT_EQ(w.logCount("Mac woke (systemDidWake, epoch=1) -> probing CoreAudio HAL readiness"), 1);
    EXPECT_EQ(w.e.state().wakeStateMachine.state, PowerState(PowerState::WakeProbing{1}));
    // The first probe is due 0.05 s after the wake: 0.049 s is just before it, 0.051 s just after.
    w.manual->advance(0.049);
    EXPECT_EQ(w.logCount("Main Tap started"), 0);
    w.manual->advance(0.002);
    EXPECT_EQ(w.logCount("CoreAudio HAL ready after wake (attempt 1, sr=48000Hz) -> arming engine"), 1);
    EXPECT_EQ(w.logCount("Main Tap started"), 1);
    EXPECT_TRUE(w.e.state().wakeStateMachine.state.is<PowerState::Awake>());
    EXPECT_EQ(w.logCount("Display woke"), 0) << "the display's wake finds the epoch armed";
    EXPECT_TRUE(w.processesAudio());

    // A second system wake for an epoch already armed is dropped. The log was not cleared, so a
    // probing count of 1 still stands for the first wake alone.
    w.workspace->didWake();
    w.manual->runUntilIdle();
    EXPECT_EQ(w.logCount("Duplicate didWakeNotification ignored (epoch=1 already armed)"), 1);
    EXPECT_EQ(w.logCount("probing CoreAudio HAL readiness"), 1);
}

TEST(SleepWake, AfterTheScreensSleptTheWakeWaitsForTheDisplayAndItsWakeArms) {
    PowerWorld w;
    w.hw->sleep();
    w.manual->runUntilIdle();
    w.log.clear();
    w.hw->wake();
    w.manual->runUntilIdle();
    EXPECT_EQ(w.logCount("Mac woke into DarkWake / display asleep (epoch=1) -> deferring HAL arming with bounded "
                         "headless/EDID fallback"),
              1);
    EXPECT_EQ(w.logCount("Display woke (screensDidWake, epoch=1) -> probing CoreAudio HAL readiness"), 1);
    EXPECT_FALSE(w.e.state().darkWakeFallbackWorkItem) << "the probe replaces the fallback";
    w.manual->advance(0.051);
    EXPECT_EQ(w.logCount("CoreAudio HAL ready after wake (attempt 1, sr=48000Hz)"), 1);
    // Six more seconds pass both fallback stages, 1.5 s and 5 s, so a fallback left behind would
    // show up here.
    w.manual->advance(6);
    EXPECT_EQ(w.logCount("DarkWake fallback triggered"), 0);
    EXPECT_EQ(w.logCount("Main Tap started"), 1);
    EXPECT_TRUE(w.processesAudio());
}

TEST(SleepWake, EachFaultRetriesWithItsReasonUntilTheSixthProbe) {
    struct Case {
        WakeFault fault;
        const char* reason;
    };
    const Case cases[] = {
        {WakeFault::noDefaultOutput, "no default output"},
        {WakeFault::deviceNotAlive, "default output not alive"},
        {WakeFault::invalidSampleRate, "invalid sample rate"},
        {WakeFault::missingUID, "missing device UID"},
        {WakeFault::zeroChannels, "0 output channels"},
    };
    for (const Case& c : cases) {
        // With five failing probes the sixth finds the device ready; with six the probes run out.
        // Either way the main tap starts once and the machine ends awake, as exhausted probes fall
        // back to the standard start.
        for (int failing : {5, 6}) {
            SCOPED_TRACE(std::string(c.reason) + ", failing probes " + std::to_string(failing));
            PowerWorld w;
            w.hw->sleep(false);
            w.manual->runUntilIdle();
            w.log.clear();
            w.hw->wake(false, c.fault, failing);
            w.manual->runUntilIdle();
            // The sixth probe is due 3.35 s after the wake, so five have run at 3.349 s and all
            // six at 3.351 s.
            w.manual->advance(3.349);
            EXPECT_EQ(w.logCount("Main Tap started"), 0) << "six probes take 3.35 s";
            w.manual->advance(0.002);
            // A retry line names the attempt to come, so the first says 2/6 and five lines cover
            // six probes.
            for (int retry = 2; retry <= 6; ++retry)
                EXPECT_EQ(w.logCount("CoreAudio HAL not ready yet (" + std::string(c.reason) + ") -> retry " +
                                     std::to_string(retry) + "/6"),
                          1);
            if (failing == 5) EXPECT_EQ(w.logCount("CoreAudio HAL ready after wake (attempt 6, sr=48000Hz)"), 1);
            else
                EXPECT_EQ(w.logCount("CoreAudio HAL wake probe exhausted (" + std::string(c.reason) +
                                     ") -> falling back to standard start"),
                          1);
            EXPECT_EQ(w.logCount("Main Tap started"), 1);
            EXPECT_TRUE(w.e.state().wakeStateMachine.state.is<PowerState::Awake>());
        }
    }
}

TEST(SleepWake, ALateProbeResultOfAnEarlierEpochOrGenerationIsDropped) {
    PowerWorld w;
    for (int i = 0; i < 2; ++i) w.cycle();
    w.hw->sleep(false);
    w.manual->runUntilIdle();
    w.hw->wake();
    w.manual->runUntilIdle();
    ASSERT_EQ(w.e.state().wakeStateMachine.state, PowerState(PowerState::WakeProbing{3}));
    // Kept so that a result of epoch 3 can be delivered after the next sleep and wake have
    // replaced its probes.
    const std::uint64_t epoch3Generation = w.e.state().wakeProbeGeneration;
    w.hw->sleep(false);
    w.manual->runUntilIdle();
    w.hw->wake();
    w.manual->runUntilIdle();
    ASSERT_EQ(w.e.state().wakeStateMachine.state, PowerState(PowerState::WakeProbing{4}));
    w.log.clear();

    const ProcessTapEngine::HALReadiness ready{true, w.hw->deviceID("Speakers"), "ready", 48000};
    // The first result comes from epoch 3 with the generation of its time; the second names the
    // current epoch but a generation one behind. Both report a ready device, so accepting either
    // would start the tap before epoch 4's own probe.
    EngineTestAccess::handleWakeProbeResult(w.e, "Mac woke (systemDidWake, epoch=3)", 3, epoch3Generation,
                                            ready);
    EngineTestAccess::handleWakeProbeResult(w.e, "Mac woke (systemDidWake, epoch=4)", 4,
                                            w.e.state().wakeProbeGeneration - 1, ready);
    w.manual->runUntilIdle();
    EXPECT_TRUE(w.log.empty());
    EXPECT_EQ(w.e.state().wakeStateMachine.state, PowerState(PowerState::WakeProbing{4}));
    EXPECT_EQ(w.e.state().mainPipeline.aggID, noObject);

    w.manual->advance(0.051);
    EXPECT_EQ(w.logCount("CoreAudio HAL ready after wake (attempt 1, sr=48000Hz)"), 1) << "epoch 4's own probe";
    EXPECT_NE(w.e.state().mainPipeline.aggID, noObject);
}

TEST(SleepWake, ARebuildThatReplacesAWakesProbesEndsTheWake) {
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "audio-service restart" : "a listener's rebuild");
        PowerWorld w;
        w.hw->sleep(false);
        w.manual->runUntilIdle();
        w.hw->wake(false, WakeFault::deviceNotAlive, 1);
        // The failing first probe runs at 0.05 s; at 0.1 s the second is scheduled and still
        // waiting.
        w.manual->advance(0.1);
        ASSERT_EQ(w.logCount("CoreAudio HAL not ready yet (default output not alive) -> retry 2/6"), 1);
        if (restart) w.hw->restartAudioService({});
        else w.e.evaluateOutputDevice();
        w.manual->advance(1);
        // The pipeline was started by something other than the wake, which must also end the
        // probing state. Otherwise the machine would stay in WakeProbing with no probe left to
        // take it out.
        EXPECT_TRUE(w.e.state().wakeStateMachine.state.is<PowerState::Awake>())
            << w.e.state().wakeStateMachine.state.description();
        EXPECT_NE(w.e.state().mainPipeline.aggID, noObject);
        EXPECT_EQ(w.logCount("CoreAudio HAL ready after wake"), 0) << "the wake's own probes were replaced";
    }
}

/// Both players quiet, then a dark wake.
struct DarkWakeWorld : PowerWorld {
    explicit DarkWakeWorld(bool headless = false) {
        // The players go quiet before the sleep, because playing audio would arm the wake earlier
        // than the second stage.
        for (std::int32_t pid : {musicPID, voicePID}) hw->setPlaying(pid, false);
        hw->sleep();
        manual->runUntilIdle();
        if (headless) workspace->setMainDisplayID(0);
        log.clear();
        hw->wake(true);
        manual->runUntilIdle();
        // EXPECT rather than ASSERT, since a fatal assertion returns from its function and cannot
        // be used in a constructor.
        EXPECT_EQ(logCount("Mac woke into DarkWake / display asleep (epoch=1)"), 1);
        EXPECT_EQ(e.state().wakeStateMachine.state, PowerState(PowerState::DarkWakeDeferred{1}));
    }
};

TEST(SleepWake, ADarkWakeWithNothingPlayingArmsAtTheFallbacksSecondStage) {
    DarkWakeWorld w;
    // 4.99 s lies well past the first stage at 1.5 s, which arms a headless machine or one with
    // playing audio. With neither, the wait goes on to the second stage at 5 s.
    w.manual->advance(4.99);
    EXPECT_EQ(w.e.state().wakeStateMachine.state, PowerState(PowerState::DarkWakeDeferred{1}));
    w.manual->advance(0.02);
    EXPECT_EQ(w.logCount("DarkWake fallback triggered (epoch=1, headless=false, displayAwake=false, audioActive=false)"),
              1);
    EXPECT_EQ(w.logCount("Wake fallback (darkWakeFallback, epoch=1) -> probing CoreAudio HAL readiness"), 1);
    // The epoch counts as armed when probing begins, not when the tap starts, so a wake notice
    // that arrives during the probes already finds it armed.
    EXPECT_EQ(w.e.state().wakeStateMachine.lastArmedSleepEpoch, 1u);
    w.manual->advance(0.06);
    EXPECT_EQ(w.logCount("CoreAudio HAL ready after wake (attempt 1"), 1);
    EXPECT_TRUE(w.e.state().wakeStateMachine.state.is<PowerState::Awake>());
}

TEST(SleepWake, AHeadlessDarkWakeArmsAtTheFirstStage) {
    DarkWakeWorld w(true);
    w.manual->advance(1.49);
    EXPECT_EQ(w.logCount("DarkWake fallback triggered"), 0);
    w.manual->advance(0.02);
    EXPECT_EQ(w.logCount("DarkWake fallback triggered (epoch=1, headless=true, displayAwake=false, audioActive=false)"),
              1);
}

TEST(SleepWake, DuringADarkWakeTheDisplaysWakeOrPlayingAudioArmsTheProbe) {
    {
        DarkWakeWorld w;
        w.manual->advance(0.5);
        w.hw->displayWake();
        w.manual->runUntilIdle();
        EXPECT_EQ(w.logCount("Display woke (screensDidWake, epoch=1) -> probing CoreAudio HAL readiness"), 1);
        EXPECT_FALSE(w.e.state().darkWakeFallbackWorkItem);
        w.manual->advance(6);
        EXPECT_EQ(w.logCount("DarkWake fallback triggered"), 0);
        EXPECT_EQ(w.logCount("CoreAudio HAL ready after wake (attempt 1"), 1);
    }
    {
        DarkWakeWorld w;
        // Pushing unchanged mixer inputs makes the engine look at the players again, and it arms
        // without the clock moving.
        w.hw->setPlaying(musicPID, true);
        withMixerInputsUnchanged(w.e);
        w.manual->runUntilIdle();
        EXPECT_EQ(w.logCount("Active audio detected during darkWakeDeferred (epoch=1) -> arming wake (darkWakeFallback)"),
                  1);
        EXPECT_EQ(w.logCount("Audio-triggered DarkWake exit (darkWakeFallback) -> probing CoreAudio HAL readiness"), 1);
        w.manual->advance(0.051);
        EXPECT_EQ(w.logCount("Main Tap started"), 1);
    }
    {
        DarkWakeWorld w;
        // Nothing is pushed here, so the playing audio is picked up by the fallback's first stage
        // at 1.5 s.
        w.hw->setPlaying(musicPID, true);
        w.manual->advance(1.51);
        EXPECT_EQ(w.logCount("DarkWake fallback triggered (epoch=1, headless=false, displayAwake=false, audioActive=true)"),
                  1);
    }
}

TEST(SleepWake, AStartDeferredWhileOnlyTheDisplaySleptIsRebuiltWhenTheDisplayWakes) {
    PowerWorld w;
    w.hw->displaySleep();
    w.manual->runUntilIdle();
    // Only the display sleeps and the system stays awake. A start refused in this state is put off
    // until the display wakes.
    w.hw->injectFailure({HardwareCall::startDevice, status::notRunning, std::nullopt, "", -1});
    w.e.evaluateOutputDevice();
    w.manual->advance(1);
    EXPECT_EQ(w.logCount("HAL timeout (1937010544) while display/system asleep -> deferring arming until wake"), 1);
    EXPECT_EQ(w.e.state().mainPipeline.aggID, noObject);
    // The refusal is lifted before the display wakes, so that the deferred start can succeed.
    w.hw->clearFailures();
    w.log.clear();

    w.hw->displayWake();
    w.manual->runUntilIdle();
    // The rebuild comes 0.2 s after the display's wake: nothing at 0.19 s, one start by 0.21 s.
    w.manual->advance(0.19);
    EXPECT_EQ(w.logCount("Main Tap started"), 0);
    w.manual->advance(0.02);
    EXPECT_EQ(w.logCount("Main Tap started"), 1);
    EXPECT_EQ(w.e.state().transientRetryCount, 0);
    EXPECT_TRUE(w.processesAudio());
}

} // namespace
} // namespace tavrix::test
