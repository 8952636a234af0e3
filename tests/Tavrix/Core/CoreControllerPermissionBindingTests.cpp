/*
 * Sends the permission probe and the chime verification from the controller to the real engine,
 * with the controller's permission checks left as they are, and reads the results back from the
 * controller's state and its diagnostics report. Each test relaunches with onboarding completed
 * before it starts the controller. The answer to a probe arrives only when the manually driven
 * queue runs, so the tests look at the state on both sides of that turn.
 */
#include "ControllerWorld.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

using ProbeStatus = AudioPermissionProbeStatus;

TEST(CoreControllerPermissionBinding, TheProbeReachesTheEngineAndItsAnswerTheController) {
    ControllerWorld w;
    w.relaunchWithMixer([](MixerConfig& m) { m.onboardingCompleted = true; });
    auto& c = *w.controller;
    c.start(false, false);
    w.manual->runUntilIdle();

    w.hw->setRecordingPermission(RecordingPermission::denied);
    w.command(UICommand::ProbeSystemAudioPermission{false});
    // Read before the queue runs: the command alone has set the status to checking, and the
    // engine's answer is still pending.
    EXPECT_EQ(c.state().audioPermissionProbeStatus, ProbeStatus::checking);
    w.manual->runUntilIdle();
    EXPECT_EQ(c.state().audioPermissionProbeStatus, ProbeStatus::needsAttention);
    EXPECT_EQ(c.state().audioPermissionLastErrorCode, std::optional<std::int32_t>(-66748));
    EXPECT_TRUE(c.state().isHardTCCPermissionDenied);

    // The same controller is kept, so this second probe also shows that a grant takes back the
    // hard denial recorded above.
    w.hw->setRecordingPermission(RecordingPermission::granted);
    w.command(UICommand::ProbeSystemAudioPermission{false});
    w.manual->runUntilIdle();
    EXPECT_EQ(c.state().audioPermissionProbeStatus, ProbeStatus::granted);
    EXPECT_FALSE(c.state().isHardTCCPermissionDenied);
}

TEST(CoreControllerPermissionBinding, TheVerificationAndTheDiagnosticsComeFromTheEngine) {
    ControllerWorld w;
    w.relaunchWithMixer([](MixerConfig& m) { m.onboardingCompleted = true; });
    auto& c = *w.controller;
    std::vector<std::uint64_t> chimes;
    c.setOnPlayVerificationChime([&](std::uint64_t id) { chimes.push_back(id); });
    c.start(false, false);
    w.run(0.3);
    ASSERT_TRUE(w.engine->diagnosticsSummary().isMainPipelineRunning);

    w.command(UICommand::PlayPermissionVerificationChime{});
    w.run(0.2);
    EXPECT_EQ(chimes.size(), 1u);
    EXPECT_EQ(c.state().audioPermissionProbeStatus, ProbeStatus::granted)
        << "the players are heard by the live main tap";

    const auto report = c.makeDiagnosticsReport(false, false).report;
    EXPECT_TRUE(report.engine.isMainPipelineRunning);
    EXPECT_EQ(report.engine.activeMainTapCount, w.engine->diagnosticsSummary().activeMainTapCount);
    EXPECT_GT(report.engine.nonZeroInputCallbacks, 0u);
}

} // namespace
} // namespace tavrix::test
