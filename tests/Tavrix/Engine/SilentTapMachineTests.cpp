/*
 * Runs the whole engine on simulated hardware whose recording permission is silently denied, and
 * follows the warning from its log line through the report callback to the published engine state.
 * Once the permission is granted, a rebuilt pipeline lets real audio through and the warning is
 * withdrawn.
 */
#include "MainPipelineWorld.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

TEST(SilentTapOnTheMachine, ASilentlyDeniedPermissionIsSuspectedAndClearedByLiveAudioAfterARebuild) {
    MainPipelineWorld w;
    w.hw->setRecordingPermission(RecordingPermission::silentlyDenied);
    w.switchOn();
    ProcessTapEngine& e = *w.engine;
    ASSERT_NE(e.state().mainPipeline.aggID, noObject);
    w.run(4.0);
    EXPECT_EQ(w.logCount("Silent-Tap TCC permission suspected"), 0) << "not before 6 s";
    // The soft standby from 6 s on slows the ticks to one per 5 s.
    w.run(8.0);
    EXPECT_EQ(w.logCount("Warn: Silent-Tap TCC permission suspected (callbacks="), 1);
    EXPECT_EQ(w.logCount(", nonZero=0, peak=0.0 while " + musicKey + ", " + voiceKey +
                         " active; surfacing non-intrusive banner)"),
              1);
    // Exactly one report of true: later silent ticks must not repeat it, and the clearing below
    // adds a single false.
    EXPECT_EQ(w.silentTapReports, std::vector<bool>{true});
    EXPECT_EQ(e.state().silentTapDetector.state, SilentTapDetector::State::permissionSuspectedSilentTap);
    ASSERT_TRUE(w.lastStateAs<EngineState::PermissionSuspectedSilentTap>());
    EXPECT_EQ(w.lastStateAs<EngineState::PermissionSuspectedSilentTap>()->deviceName, "Desk Speakers");
    w.run(10.0);
    EXPECT_EQ(w.logCount("Silent-Tap TCC permission suspected"), 1) << "reported once";

    w.hw->setRecordingPermission(RecordingPermission::granted);
    // Evaluating the output again rebuilds the pipeline, so the new tap starts under the granted
    // permission.
    e.evaluateOutputDevice();
    w.manual->runUntilIdle();
    w.run(2.0);
    EXPECT_EQ(w.logCount("Info: Silent-Tap warning cleared \u2014 live non-zero audio signal confirmed"), 1);
    EXPECT_EQ(w.silentTapReports, (std::vector<bool>{true, false}));
    EXPECT_EQ(e.state().silentTapDetector.state, SilentTapDetector::State::verifiedAudio);
    EXPECT_TRUE(w.lastStateAs<EngineState::Active>());
}

} // namespace
} // namespace tavrix::test
