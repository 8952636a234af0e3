/*
 * Covers transitions that depend on what is already running or was heard a moment ago: re-arming
 * standby on a running aggregate, a permission probe after a suspicion, an exclusive owner taking
 * the output, and the ageing of application peaks. Each test brings a simulated engine to the
 * wanted state through hardware changes or pushed inputs, then drains the queue or moves the clock
 * before it looks at the result.
 */
#include "RouteWorld.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/PowerAndSilentTapStates.hpp"
#include "TestSupport/PushedEngineInputs.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

TEST(AutoStartReArm, AReArmedStandbyWhoseAggregateAlreadyRunsWakesAtOnce) {
    MainPipelineWorld w;
    ProcessTapEngine& e = *w.engine;
    w.switchOn();
    w.run(2.0);
    ASSERT_TRUE(e.state().mainPipeline.supportsAutoStartStandby);
    const AudioObjectID aggregate = e.state().mainPipeline.aggID;
    // Both players keep their output open with nothing in it, long enough for the re-arm to
    // restart the aggregate rather than call it not yet silent.
    for (std::int32_t pid : {musicPID, voicePID}) w.hw->setSignal(pid, Signal{});
    w.run(1.5);
    EngineTestAccess::armTapAutoStartStandby(e, "Desk Speakers");
    ASSERT_TRUE(e.mainIsAutoStartStandby());
    // Only queued work runs here: the standby finds its aggregate already running and wakes from
    // that alone. The same aggregate must carry on, with its wake listener gone and the idle timer
    // back.
    w.manual->runUntilIdle();

    EXPECT_EQ(w.logCount("Main Tap woke seamlessly via TapAutoStart on 'Desk Speakers'"), 1);
    EXPECT_FALSE(e.mainIsAutoStartStandby());
    EXPECT_NE(e.mainPhase(), MainPhase::rearmingAutoStart);
    EXPECT_FALSE(e.state().mainPipeline.autoStartWakeListener);
    EXPECT_TRUE(e.state().idleTimer);
    EXPECT_EQ(e.state().mainPipeline.aggID, aggregate);
}

TEST(PulseVerificationAfterSuspicion, APassOnTheFreshProbeRebuildsTheMainPipeline) {
    MainPipelineWorld w;
    ProcessTapEngine& e = *w.engine;
    givenSilentTapSuspected(w);
    const AudioObjectID suspected = e.state().mainPipeline.aggID;
    ASSERT_NE(suspected, noObject);
    // Counted beforehand because only the difference matters: the suspicion was reached on a
    // pipeline that had already started.
    const int starts = w.logCount("Main Tap started on");
    w.hw->setRecordingPermission(RecordingPermission::granted);

    std::vector<AudioPermissionProbeStatus> results;
    e.runPulseVerification(
        false, [](double) {},
        [&](AudioPermissionProbeStatus s, std::optional<std::int32_t>, bool, bool) { results.push_back(s); });
    w.manual->runUntilIdle();
    ASSERT_TRUE(e.state().activePulseMonitor) << "a suspicion never trusts the live pipeline";
    // The active monitor shows that a fresh probe is under way. 0.2 s of simulated time is enough
    // for it to pass, and the pass then replaces the main pipeline.
    w.run(0.2);
    w.manual->runUntilIdle();
    ASSERT_EQ(results, std::vector<AudioPermissionProbeStatus>{AudioPermissionProbeStatus::granted});
    EXPECT_EQ(w.logCount("Main Tap started on"), starts + 1) << "the pipeline built under suspicion is replaced";
    EXPECT_NE(e.state().mainPipeline.aggID, noObject);
    EXPECT_NE(e.state().mainPipeline.aggID, suspected);
    w.run(2.0);
    EXPECT_EQ(e.state().silentTapDetector.state, SilentTapDetector::State::verifiedAudio);
}

TEST(ExclusiveOwnerWithRoutes, TheIdleTimerStopsWithTheMainPipelineOnlyWhenNoRouteIsLive) {
    for (bool routed : {false, true}) {
        SCOPED_TRACE(routed ? "a route plays on the headphones" : "no route");
        RouteWorld w;
        ProcessTapEngine& e = *w.engine;
        w.switchOn();
        if (routed) w.route(voiceKey, "Headphones");
        ASSERT_EQ(w.routeOn("Headphones") != nullptr, routed);
        ASSERT_TRUE(e.state().idleTimer);

        // Another process takes the speakers exclusively, which ends the main pipeline. The idle
        // timer must outlive it while a route still needs its silence checks.
        w.hw->setHogMode("Speakers", 4242);
        w.manual->runUntilIdle();
        ASSERT_EQ(e.state().mainPipeline.hogModeOwnerPID, 4242);
        EXPECT_EQ(e.state().mainPipeline.aggID, noObject);
        EXPECT_NE(w.lastStateAs<EngineState::ExclusiveBypass>(), nullptr);
        EXPECT_EQ(bool(e.state().idleTimer), routed);
        if (routed) {
            EXPECT_NE(w.routeOn("Headphones")->aggID, noObject) << "the route plays on";
            // The voice application is quieted on both sides, in the hardware and in the pushed
            // application list, so the timer can find the route silent within 26 s.
            w.hw->setPlaying(voicePID, false);
            withEachApp(e, [](AudioAppInfo& a) { a.isRunningOutput = a.appKey != voiceKey; });
            w.run(26.0);
            EXPECT_EQ(w.logCount("s silence -> sleeping route tap on 'Headphones'"), 1)
                << "the timer still watches the route";
        }
    }
}

TEST(RecentPeakWindow, AnApplicationsLastPeakCountsForFifteenSeconds) {
    MainPipelineWorld w;
    ProcessTapEngine& e = *w.engine;
    w.switchOn();
    // The lowered volume gives Music a tap of its own, while the voice player stays in the shared
    // rest tap. A peak can be credited to Music only because its tap carries nothing else.
    AppMixerRule quieter = AppMixerRule::defaultRule(musicKey, "Music");
    quieter.volume = 0.5;
    w.pushMixerState({{musicKey, quieter}});
    withMixerInputs(e, [](MixerPushInputs& in) { in.isPopoverOpen = in.popoverVisible = true; });
    withMixerInputsUnchanged(e);
    w.manual->runUntilIdle();
    ASSERT_EQ(e.state().mainPipeline.tapAppKeys, (std::vector<std::string>{musicKey, "__system__"}));
    w.run(0.5);
    withMixerInputsUnchanged(e);
    const double peakedAt = w.manual->now();
    ASSERT_EQ(e.state().recentlyPeakingAppUptimes, (std::map<std::string, double>{{musicKey, peakedAt}}))
        << "the rest tap's peaks stamp nothing";

    // Playback stops first, or a new peak would refresh the stamp. The limit is inclusive: at
    // exactly 15.0 s the entry stays, at 15.25 s the next push drops it.
    w.hw->setPlaying(musicPID, false);
    w.manual->advanceTo(peakedAt + 15.0);
    withMixerInputsUnchanged(e);
    EXPECT_EQ(e.state().recentlyPeakingAppUptimes.count(musicKey), 1u) << "fifteen seconds old: kept";
    w.manual->advance(0.25);
    withMixerInputsUnchanged(e);
    EXPECT_EQ(e.state().recentlyPeakingAppUptimes.count(musicKey), 0u) << "older: dropped";
}

} // namespace
} // namespace tavrix::test
