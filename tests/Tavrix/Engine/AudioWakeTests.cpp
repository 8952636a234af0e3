/*
 * Wakes the engine from its standard standby on simulated hardware, where a listener on the output
 * device takes the place of the released main tap. Every test builds an AsleepWorld, which lets
 * silence run until the aggregate is gone and then clears the log. A wake comes either through the
 * hardware or by calling the handler directly, and the results are read from the log, the
 * aggregate ID and the main phase. The tests drain or advance the manual queue themselves, so the
 * order of those calls decides what has already happened at a check.
 */
#include "MainPipelineWorld.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/PushedEngineInputs.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

/// The main tap released after the silence, the running-somewhere listener armed, then
/// `standby` seconds of standby.
struct AsleepWorld : MainPipelineWorld {
    // A standby of 0 leaves the world right at the release, still inside the grace; the default
    // second puts it past the grace.
    explicit AsleepWorld(double standby = 1.0) {
        switchOn();
        // The standard standby, not the automatic-start one.
        heldState(e).mainPipeline.supportsAutoStartStandby = false;
        for (std::int32_t pid : {musicPID, voicePID}) hw->setPlaying(pid, false);
        run(30.0);
        // Steps of 0.05 s end the loop soon after the release, which the grace tests depend on.
        // The 200 steps cap the wait at 10 s, so a release that never comes fails the check below
        // instead of hanging.
        for (int i = 0; i < 200 && e.state().mainPipeline.aggID != noObject; ++i) run(0.05);
        EXPECT_EQ(e.state().mainPipeline.aggID, noObject);
        EXPECT_TRUE(e.state().runningListenerToken);
        run(standby);
        log.clear();
    }
    /// A player starts now, within the grace after the release.
    void playRightAfterTheRelease() {
        // Guards the fixture itself: a start after the grace would take the ordinary wake path. A
        // failed ASSERT here returns from this helper only, not from the calling test.
        ASSERT_LT(dispatch::uptime() - e.state().mainPipeline.destroyedAtUptime, 0.35);
        hw->setPlaying(musicPID, true);
        manual->runUntilIdle();
    }
    // Backdates the notification, so wake(0.0123) is reported as a blip of 12.3 ms.
    void wake(double secondsAgo) { EngineTestAccess::handleAudioWake(e, dispatch::uptime() - secondsAgo); }
    ProcessTapEngine& e = *engine;
};

TEST(AudioWake, ANewPlayerWakesTheEngineAndItsToneIsProcessedAgain) {
    AsleepWorld w;
    w.hw->setPlaying(musicPID, true);
    w.manual->runUntilIdle();
    EXPECT_EQ(w.logCount("Audio woke up (process) -> reconciling pipelines"), 1);
    EXPECT_FALSE(w.e.state().runningListener);
    EXPECT_EQ(w.logCount("Main Tap started"), 1);
    ASSERT_NE(w.e.state().mainPipeline.aggID, noObject);
    w.run(0.5);
    // Silence counted through the whole half second would be near 24000 frames at 48 kHz; 4096
    // frames is about 85 ms.
    EXPECT_LT(w.e.state().dsp->sharedWords().atomicSilentFrames.load(), 4096u)
        << "the player's tone reaches the render";
}

TEST(AudioWake, RightAfterTheTeardownOnlyAGraceCheckIsScheduled) {
    AsleepWorld w(0);
    w.playRightAfterTheRelease();
    EXPECT_EQ(w.logCount("Audio woke up"), 0);
    EXPECT_TRUE(w.e.state().postTeardownGraceWorkItem);
    EXPECT_EQ(w.e.state().mainPipeline.aggID, noObject);
    EXPECT_NE(w.e.mainPhase(), MainPhase::starting);
}

TEST(AudioWake, ABlipExcludedPlayersSilentHoldersAndOldArmingsDoNotWake) {
    {
        AsleepWorld w;
        // No player was started, so the handler finds the stream already stopped.
        w.wake(0.0123);
        EXPECT_EQ(w.log, std::vector<std::string>{
                             "Audio wakeup blip ignored (stream already stopped after 12.3 ms) -> staying in idle standby"});
        EXPECT_TRUE(w.e.state().runningListener) << "the standby stays armed";
    }
    {
        AsleepWorld w;
        withExcludedApps(w.e, {musicKey});
        w.hw->setPlaying(musicPID, true);
        w.manual->runUntilIdle();
        EXPECT_TRUE(w.log.empty()) << "only an excluded player";
        EXPECT_EQ(w.e.state().mainPipeline.aggID, noObject);
    }
    {
        AsleepWorld w;
        const AudioObjectID music = w.hw->processObjectID(musicPID);
        const AudioObjectID voice = w.hw->processObjectID(voicePID);
        // Both players are known holders but only one plays again, so the same wake must keep the
        // music entry and drop the voice entry.
        heldState(w.e).ignoredSilentHolderOIDs = {music, voice};
        w.hw->setSignal(musicPID, Signal{});
        w.hw->setPlaying(musicPID, true);
        w.manual->runUntilIdle();
        EXPECT_TRUE(w.log.empty()) << "only a known silent holder";
        EXPECT_EQ(w.e.state().ignoredSilentHolderOIDs, std::set<AudioObjectID>{music})
            << "the stopped holder is forgotten";
        EXPECT_EQ(w.e.state().mainPipeline.aggID, noObject);
    }
    {
        AsleepWorld w;
        w.hw->setPlaying(musicPID, true);
        // A random UUID cannot match the current arming. The queue is not drained before this
        // call, because the pending hardware notification would then wake the engine under the
        // valid arming.
        EngineTestAccess::handleAudioWake(w.e, dispatch::uptime(), UUID::random());
        EXPECT_TRUE(w.log.empty()) << "an earlier arming";
        EXPECT_NE(w.e.mainPhase(), MainPhase::starting);
    }
}

TEST(AudioWake, ADeviceKeptRunningWithoutAnyProcessWakesAsDevice) {
    AsleepWorld w;
    // An I/O procedure straight on the speakers runs the device with no process playing.
    IOProcID proc = 0;
    ASSERT_EQ(w.hw->createIOProcID(w.e.state().mainPipeline.targetDeviceID, pipelineIOProc, nullptr, proc),
              0);
    ASSERT_EQ(w.hw->startDevice(w.e.state().mainPipeline.targetDeviceID, proc), 0);
    w.manual->runUntilIdle();
    EXPECT_EQ(w.logCount("Audio woke up (device) -> reconciling pipelines"), 1);
    EXPECT_FALSE(w.e.state().runningListener);
    (void)w.hw->stopDevice(w.e.state().mainPipeline.targetDeviceID, proc);
    (void)w.hw->destroyIOProcID(w.e.state().mainPipeline.targetDeviceID, proc);
}

TEST(AudioWake, TheGraceCheckReconcilesOnceTheTeardownLiesBehind) {
    AsleepWorld w(0);
    w.playRightAfterTheRelease();
    ASSERT_TRUE(w.e.state().postTeardownGraceWorkItem);
    // Only the grace check may start the pipeline: the output keeps running, so its listener
    // hears nothing more.
    w.manual->advance(0.39);
    EXPECT_EQ(w.e.state().mainPipeline.aggID, noObject) << "not before the grace ends";
    EXPECT_NE(w.e.mainPhase(), MainPhase::starting);
    // The two advances, 0.39 s and 0.02 s, bracket the end of the grace: nothing has started at
    // 0.39 s, and the check has run by 0.41 s.
    w.manual->advance(0.02);
    w.manual->runUntilIdle();
    EXPECT_NE(w.e.state().mainPipeline.aggID, noObject) << "the player still plays";
}

} // namespace
} // namespace tavrix::test
