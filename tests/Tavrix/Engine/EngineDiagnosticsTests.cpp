/*
 * Checks the diagnostics snapshot against engine state that is mostly written by hand, without
 * building real pipelines. The tests set pipeline fields, shared processor words, telemetry or
 * mixer inputs and then compare the numbers and texts that diagnosticsSummary derives from them.
 * Taking a snapshot must not change what it reads. Pipelines given an invented aggregate ID are
 * torn down before their test ends.
 */
#include "EngineWorld.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/PushedEngineInputs.hpp"
#include "TestSupport/DSPProcessorTestAccess.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/PowerAndSilentTapStates.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace tavrix::test {
namespace {

TEST(EngineDiagnostics, AnAutoStartStandbyReportsNothingRunningButCountsTheLiveRoutes) {
    EngineWorld w;
    auto& e = *w.engine;
    // An invented ID; the summary needs just something other than noObject to see a pipeline.
    heldState(e).mainPipeline.aggID = 40;
    EngineTestAccess::setMainPhase(e, MainPhase::autoStartStandby);
    heldState(e).mainPipeline.tapIDs = {1, 2};
    heldState(e).mainPipeline.driftTapCount = 1;
    heldState(e).mainPipeline.tapMode = "perApp";
    heldState(e).mainPipeline.inputFormatSummary = "f32/interleaved/2ch@48000Hz";
    // This latency and the callback count below are leftovers of earlier rendering, nonzero on
    // purpose: the parked pipeline must report 0 for both.
    tavrix::test::writableSharedWords(*e.state().dsp).atomicLookaheadLatencyBits.store(
        std::bit_cast<std::uint64_t>(1.5));
    tavrix::test::writableSharedWords(*e.state().dsp).atomicNonZeroInputCallbacks.store(9);
    auto route = w.addRoute("Headphones", {"com.example.voice"});
    route->tapIDs = {7, 8};
    route->driftTapCount = 2;
    // Has a tap but no aggregate, so neither the route nor its tap may be counted.
    w.addRoute("Idle", {"com.example.idle"}, noObject)->tapIDs = {9};

    const EngineDiagnosticsSnapshot s = e.diagnosticsSummary();
    EXPECT_FALSE(s.isMainPipelineRunning);
    EXPECT_EQ(s.mainTapMode, "autoStartStandby");
    EXPECT_EQ(s.rtWorkgroupSummary, "Standby (TapAutoStart armed, 0 active RT threads)");
    EXPECT_EQ(s.inputFormatSummary, "\u2014");
    EXPECT_EQ(s.outputFormatSummary, "\u2014");
    EXPECT_EQ(s.lookaheadLatencyMs, 0);
    EXPECT_EQ(s.totalLatencyMs, 0);
    EXPECT_EQ(s.outPeakDB, -60);
    EXPECT_EQ(s.nonZeroInputCallbacks, 0u);
    EXPECT_EQ(s.activeMainTapCount, 0);
    EXPECT_EQ(s.activeRouteCount, 1);
    EXPECT_EQ(s.activeRouteTapCount, 2);
    // The two main taps are left out while parked, which leaves the Headphones route's 2. Drift
    // compensation follows the same rule: the route's 2 count and the main pipeline's 1 does not.
    EXPECT_EQ(s.totalActiveTaps, 2);
    EXPECT_EQ(s.driftCompensatedTaps, 2);

    EngineTestAccess::teardownMainPipeline(e);
    EngineTestAccess::setMainPhase(e, MainPhase::starting);
    EXPECT_EQ(e.diagnosticsSummary().mainTapMode, "starting");
    EngineTestAccess::setMainPhase(e, MainPhase::settled);
    // With no aggregate the phase alone picks the text: starting while a start is under way,
    // standby once settled.
    EXPECT_EQ(e.diagnosticsSummary().mainTapMode, "standby");
    EXPECT_EQ(e.diagnosticsSummary().rtWorkgroupSummary, "Standby (0 active RT threads)");
    EngineTestAccess::teardownAllPipelines(e);
}

TEST(EngineDiagnostics, ARunningMainPipelineReportsItsLatencyAndMetersWithoutResettingThem) {
    EngineWorld w;
    auto& e = *w.engine;
    heldState(e).mainPipeline.aggID = 40;
    heldState(e).mainPipeline.tapIDs = {1, 2, 3};
    heldState(e).mainPipeline.driftTapCount = 1;
    heldState(e).mainPipeline.rtWorkgroupJoined = true;
    heldState(e).mainPipeline.actualBufferFrames = 480;
    // A rate of 0 would make the latency division below meaningless; the summary reports and uses
    // 8000 instead.
    heldState(e).mainPipeline.sampleRate = 0;
    tavrix::test::writableSharedWords(*e.state().dsp).atomicLookaheadLatencyBits.store(
        std::bit_cast<std::uint64_t>(1.5));
    // Unequal channel peaks show which one is reported: the larger, 0.5, or about -6.02 dB.
    w.telemetry->raiseOutputPeaks(0.5f, 0.25f);
    w.telemetry->lowerMinGain(0.5f);

    const EngineDiagnosticsSnapshot s = e.diagnosticsSummary();
    EXPECT_TRUE(s.isMainPipelineRunning);
    EXPECT_EQ(s.sampleRate, 8000);
    // 480 frames at 8000 Hz last 60 ms, and the 1.5 ms of lookahead make it 61.5 ms.
    EXPECT_DOUBLE_EQ(s.totalLatencyMs, 480.0 / 8000 * 1000 + 1.5);
    EXPECT_EQ(s.activeMainTapCount, 3);
    EXPECT_EQ(s.driftCompensatedTaps, 1);
    EXPECT_EQ(s.rtWorkgroupSummary, "Active (HAL IO os_workgroup_t, inline C-IOProc)");
    EXPECT_NEAR(s.outPeakDB, 20 * std::log10(0.5), 1e-6);
    EXPECT_NEAR(s.limiterGRdB, 20 * std::log10(0.5), 1e-6);
    // A second snapshot equals the first, so reading the meters leaves peaks and minimum gain in
    // place for other readers.
    EXPECT_EQ(e.diagnosticsSummary(), s) << "nothing was reset";
    EngineTestAccess::teardownMainPipeline(e);
}

TEST(EngineDiagnostics, MeterEdgesMapToTheirDecibels) {
    struct Case {
        float peak, minGain;
        double outPeakDB, limiterGRdB;
    };
    // The peak has a floor of -60 dB: 0.0001 would be -80 dB and 0.0002 about -74 dB, while 0.01
    // passes as -40 dB. The limiter gain is bounded at both ends: 0.999 counts as no reduction,
    // 0.998 still shows about -0.017 dB, and 0.01 is raised to 0.05, about -26 dB.
    const Case cases[] = {
        {0.0001f, 0.999f, -60, 0},
        {0.01f, 0.01f, 20 * std::log10(double(0.01f)), 20 * std::log10(0.05)},
        {0.0002f, 0.998f, -60, 20 * std::log10(double(0.998f))},
        {1e-9f, 0.5f, -60, 20 * std::log10(0.5)},
    };
    for (const Case& c : cases) {
        EngineWorld w;
        // Without an aggregate the meters would read as idle, and the peak would be -60 whatever
        // was raised.
        heldState(*w.engine).mainPipeline.aggID = 40;
        w.telemetry->resetAll(48000);
        w.telemetry->raiseOutputPeaks(c.peak, c.peak);
        w.telemetry->lowerMinGain(c.minGain);
        const auto s = w.engine->diagnosticsSummary();
        EXPECT_NEAR(s.outPeakDB, c.outPeakDB, 1e-4) << c.peak;
        EXPECT_NEAR(s.limiterGRdB, c.limiterGRdB, 1e-4) << c.minGain;
        EngineTestAccess::teardownMainPipeline(*w.engine);
    }
}

TEST(EngineDiagnostics, TheFocusSummaryNamesTheFocusDepthAndFilter) {
    struct Case {
        const char* name;
        bool mixer;
        std::optional<std::string> solo, focus;
        bool ducking, warm;
        double depth;
        const char* expected;
    };
    // The rows also fix the precedence: a disabled mixer or a solo gives Off even during ducking,
    // a manual focus is named by its listed display name or else by its raw key, and the armed
    // texts leave out the depth because nothing is being lowered.
    const Case cases[] = {
        {"mixer off", false, std::nullopt, std::nullopt, true, true, 12, "Off"},
        {"solo, even while ducking", true, "com.example.player", std::nullopt, true, true, 12, "Off"},
        {"focus on an unlisted key", true, std::nullopt, "com.example.gone", false, false, 12,
         "Manual Focus: com.example.gone (-12 dB (Linear))"},
        {"focus on a listed one", true, std::nullopt, "com.example.player", false, true, 18,
         "Manual Focus: Player (-18 dB + 800 Hz Warm LPF)"},
        {"ducking", true, std::nullopt, std::nullopt, true, true, 12, "Auto-Ducking Call Active (-12 dB + 800 Hz Warm LPF)"},
        {"armed warm", true, std::nullopt, std::nullopt, false, true, 12, "Armed (Warm 800 Hz LPF)"},
        {"armed linear", true, std::nullopt, std::nullopt, false, false, 12, "Armed (Linear)"},
    };
    for (const Case& c : cases) {
        EngineWorld w;
        auto& e = *w.engine;
        AudioAppInfo player;
        player.appKey = "com.example.player";
        player.displayName = "Player";
        // The mixer fields are set in one push, so the summary never sees a mixture of two cases.
        withMixerInputs(e, [&](MixerPushInputs& in) {
            in.audioApps = {player};
            in.mixerEnabled = c.mixer;
            in.soloAppKey = c.solo;
            in.focusAppKey = c.focus;
            in.isAutoDuckingActive = c.ducking;
            in.warmDuckingEnabled = c.warm;
            in.duckingDepthDB = c.depth;
        });
        EXPECT_EQ(e.diagnosticsSummary().focusBubbleSummary, c.expected) << c.name;
    }
}

TEST(EngineDiagnostics, TheSurroundSummaryFollowsBypassStackingAndChannels) {
    struct Case {
        bool bypassed, stacked;
        int channels;
        SurroundAudioPolicy policy;
        std::pair<int, int> preferred;
        const char* expected;
    };
    // Bypass is named first; a stacked output or a plain stereo one shows just the policy.
    // Otherwise the zero-based pair is printed one-based and taken off the channel count: {2, 3}
    // of 8 channels gives ch 3–4 and 6 remaining.
    const Case cases[] = {
        {true, false, 6, SurroundAudioPolicy::autoBypass, {0, 1}, "Auto-Bypassed (6ch Surround/Spatial intact)"},
        {false, false, 2, SurroundAudioPolicy::autoBypass, {0, 1}, "Auto-Bypass (>2ch)"},
        {false, true, 6, SurroundAudioPolicy::stereoEQPassThrough, {0, 1}, "Stereo EQ + Passthrough (>2ch)"},
        {false, false, 6, SurroundAudioPolicy::autoBypass, {0, 1},
         "Stereo EQ (ch 1\u20132) + Passthrough remaining 4ch"},
        {false, false, 8, SurroundAudioPolicy::autoBypass, {2, 3},
         "Stereo EQ (ch 3\u20134) + Passthrough remaining 6ch"},
    };
    // One engine serves all the cases, so each pass of the loop has to set all five inputs or it
    // would inherit values from the case before.
    EngineWorld w;
    auto& e = *w.engine;
    EXPECT_EQ(e.diagnosticsSummary().preferredStereoChannels, "1\u20132") << "the initial pair";
    EXPECT_EQ(e.diagnosticsSummary().powerStateSummary, "awake");
    for (const Case& c : cases) {
        heldState(e).mainPipeline.isSurroundBypassed = c.bypassed;
        heldState(e).mainPipeline.isStackedMultiOutput = c.stacked;
        heldState(e).mainPipeline.surroundChannelCount = c.channels;
        e.setSurroundPolicy(c.policy);
        heldState(e).mainPipeline.preferredStereoChannels = c.preferred;
        EXPECT_EQ(e.diagnosticsSummary().surroundPolicySummary, c.expected);
    }
    // The epoch passed here has to reappear in the text, next to the separate flag for the awaited
    // full wake.
    givenDeferredDarkWake(w, 3);
    const auto s = e.diagnosticsSummary();
    EXPECT_EQ(s.powerStateSummary, "darkWakeDeferred(epoch=3)");
    EXPECT_TRUE(s.isAwaitingFullWake);
}

} // namespace
} // namespace tavrix::test
