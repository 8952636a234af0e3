/*
 * Checks when the engine builds and when it releases its main pipeline: a software master volume
 * below unity needs one, a return to unity does not, and excluded players neither hold one nor
 * wake one. The tests push inputs into a MainPipelineWorld and move its time by hand. A
 * mainPipeline.aggID other than noObject stands for a built pipeline, and levels are read from the
 * tones captured at the speakers, relative to the played amplitude of 0.25.
 */
#include "MainPipelineWorld.hpp"
#include "ToneMeasure.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/PushedEngineInputs.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tavrix::test {
namespace {

TEST(MainPipelineNeed, AttenuatingTheSoftwareMasterWhileTheEqualizerIsBypassedStartsTheMainPipeline) {
    MainPipelineWorld w;
    w.switchOn();
    withMixerEnabled(*w.engine, false);
    withEQBypass(*w.engine, true);
    withMixerInputsUnchanged(*w.engine);
    w.manual->runUntilIdle();
    ASSERT_EQ(w.engine->state().mainPipeline.aggID, noObject) << "nothing to do with the equalizer bypassed";

    w.engine->setSoftwareMasterGain({.muted = false, .attenuating = true, .gain = 0.5});
    w.manual->advance(0.5); // a start this soon after the release waits out its grace
    ASSERT_NE(w.engine->state().mainPipeline.aggID, noObject) << "the volume must act";
    w.hw->clearCaptures();
    w.run(0.55);
    // Half of 0.25 is 0.125, about -6.02 dB; the first 0.2 s of the run stay out of the
    // measurement.
    const double played = toneAmplitude(w.hw->capture("Speakers"), 440, 0.2, 0.3);
    EXPECT_NEAR(20 * std::log10(played / 0.25), 20 * std::log10(0.5), 0.2) << "the player at half the gain";

    w.engine->setSoftwareMasterGain({.muted = false, .attenuating = false, .gain = 1.0});
    w.manual->runUntilIdle();
    EXPECT_EQ(w.engine->state().mainPipeline.aggID, noObject) << "unity again: released";
}

TEST(MainPipelineNeed, OnlyExcludedApplicationsPlayingLeaveTheEngineIdle) {
    MainPipelineWorld w;
    w.switchOn();
    // Overwritten once the pipeline has been requested, so the silence meets one without
    // auto-start standby.
    heldState(*w.engine).mainPipeline.supportsAutoStartStandby = false;
    withExcludedApps(*w.engine, {musicKey, voiceKey});
    withMixerInputsUnchanged(*w.engine);
    w.manual->runUntilIdle();
    ASSERT_NE(w.engine->state().mainPipeline.aggID, noObject);
    // Long enough for the silence delay to expire, while the excluded players go on playing.
    w.run(38.0);
    EXPECT_EQ(w.logCount("s silence -> sleeping main tap on 'Desk Speakers'"), 1)
        << "players the main tap does not capture hold nothing";
    EXPECT_EQ(w.engine->state().mainPipeline.aggID, noObject);
    EXPECT_FALSE(w.engine->state().idleTimer);
    w.run(2.0);
    EXPECT_EQ(w.engine->state().mainPipeline.aggID, noObject) << "and they wake nothing";
}

TEST(MainPipelineNeed, AnApplicationJustBelowFullVolumePlaysAtItsLevel) {
    for (double volume : {0.95, 0.97, 0.99}) {
        SCOPED_TRACE(volume);
        MainPipelineWorld w;
        w.switchOn(EQPreset::flat());
        AppMixerRule rule = AppMixerRule::defaultRule(musicKey, "Music");
        rule.volume = volume;
        w.pushMixerState({{musicKey, rule}});
        withMixerInputsUnchanged(*w.engine);
        w.manual->runUntilIdle();
        w.hw->clearCaptures();
        w.run(0.55);
        const auto c = w.hw->capture("Speakers");
        const double expected = 20 * std::log10(rule.effectiveLinearGain());
        // The level has to differ from full volume by more than the 0.03 dB tolerance below, or a
        // player left at unity would pass too.
        EXPECT_LT(expected, -0.05);
        EXPECT_NEAR(20 * std::log10(toneAmplitude(c, 440, 0.3, 0.2) / 0.25), expected, 0.03);
        EXPECT_NEAR(20 * std::log10(toneAmplitude(c, 220, 0.3, 0.2) / 0.25), 0.0, 0.03) << "the other at full";
    }
}

} // namespace
} // namespace tavrix::test
