/*
 * Feeds a silent-tap detector hand-made counters and clock times, one evaluation after another,
 * and checks the verdict and the bookkeeping it leaves behind. Counters are running totals and the
 * time is an argument, so the calls of a test go forward in time while the detector measures from
 * the baselines it keeps. Before audio has been heard, one audible application is enough evidence
 * for a suspicion; afterwards it takes two. Non-zero audio, from the main tap or from a route,
 * brings the verdict back to verified.
 */
#include "Tavrix/Engine/SilentTapDetector.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tavrix {
namespace {

using State = SilentTapDetector::State;

const std::string player = "com.example.player";
const std::string voice = "com.example.voice";
const std::string browser = "com.google.chrome.helper";
const std::string systemGroup = "__system__";

/// A detector fed the way the idle tick feeds it: a live main tap with the given audible
/// holders, the render's counters as arguments.
struct Feed {
    SilentTapDetector d;
    std::set<std::string> holders{player};
    bool mainLive = true;
    std::uint64_t routeNonZero = 0;

    // exactZero and nonZero are running totals, not amounts per tick, and their sum goes in as the
    // callback count. For tick(107, 740, 10) the sample is 750 callbacks, 10 of them non-zero and
    // 740 exact zeros.
    State tick(double now, std::uint64_t exactZero, std::uint64_t nonZero = 0, float peak = 0) {
        return d.evaluate(mainLive, {exactZero + nonZero, nonZero, exactZero, peak}, routeNonZero, !holders.empty(),
                          holders, now);
    }
    /// Live audio seen once, so the mid-session rules apply.
    void verify(double now) {
        ASSERT_EQ(tick(now, 0, 10), State::verifiedAudio);
        ASSERT_TRUE(d.hasVerifiedLiveAudioSinceLaunch);
    }
};

TEST(SilentTapDetector, ExactZerosFromOneAudiblePlayerRaiseTheSuspicionAtSixSecondsAndTwoHundredFortyCycles) {
    struct Case {
        const char* name;
        bool awaiting;
        double elapsed;
        std::uint64_t zeros;
        float peak;
        bool suspected;
    };
    // The rows probe the limits: 6 s with 240 exact-zero cycles, or 4 s with 160 while awaiting
    // the check after the privacy settings. Both parts must be met, and a peak as small as 0.0001
    // rules the suspicion out even after 30 s and 2000 cycles.
    for (const Case& c : {Case{"6 s and 240 cycles", false, 6.0, 240, 0, true},
                          Case{"just under 6 s", false, 5.99, 1000, 0, false},
                          Case{"239 cycles", false, 30.0, 239, 0, false},
                          Case{"a peak of 0.0001", false, 30.0, 2000, 0.0001f, false},
                          Case{"awaiting: 4 s and 160 cycles", true, 4.0, 160, 0, true},
                          Case{"awaiting: just under 4 s", true, 3.99, 160, 0, false},
                          Case{"awaiting: 159 cycles", true, 4.0, 159, 0, false}}) {
        SCOPED_TRACE(c.name);
        Feed f;
        f.d.awaitingPostPrivacySettingsVerification = c.awaiting;
        EXPECT_EQ(f.tick(100, 0), State::monitoring);
        EXPECT_EQ(f.d.continuousActiveStartUptime, 100.0);
        // The middle tick shows that the limits apply to the whole window: in the first row 120
        // cycles at 103 s are not enough, 240 at 106 s are.
        EXPECT_EQ(f.tick(100 + c.elapsed / 2, c.zeros / 2, 0, c.peak), State::monitoring);
        EXPECT_EQ(f.d.consecutiveZeroCheckIntervals, 2u);
        EXPECT_EQ(f.tick(100 + c.elapsed, c.zeros, 0, c.peak) == State::permissionSuspectedSilentTap, c.suspected);
        if (c.suspected) {
            EXPECT_FALSE(f.d.awaitingPostPrivacySettingsVerification) << "the verdict ends the shortened check";
            EXPECT_EQ(f.tick(200, 100000), State::permissionSuspectedSilentTap) << "a suspicion stands";
        }
    }
}

TEST(SilentTapDetector, NoEvidenceNoLiveTapOrNoAudibleHolderNeverAccumulates) {
    {
        Feed f;
        f.holders = {browser, systemGroup};
        // Forty steps of 1.5 s make 60 s and 2800 zero cycles, far past both limits, yet neither
        // holder counts as evidence. The baseline moves up with the counter, so these zeros are
        // not held against an application that becomes audible later.
        for (int i = 0; i <= 40; ++i) EXPECT_EQ(f.tick(100 + 1.5 * i, 70u * i), State::monitoring);
        EXPECT_FALSE(f.d.continuousActiveStartUptime) << "the window restarts on every tick";
        EXPECT_EQ(f.d.preVerifiedBaselineExactZero, 2800u);
    }
    {
        Feed f;
        f.tick(100, 0);
        // The window opened at 100 must be dropped by either loss: first the tap goes, then, with
        // the tap back, the last holder.
        f.mainLive = false;
        EXPECT_EQ(f.tick(110, 1000), State::monitoring);
        EXPECT_FALSE(f.d.continuousActiveStartUptime);
        f.mainLive = true;
        f.holders.clear();
        EXPECT_EQ(f.tick(120, 2000), State::monitoring);
        EXPECT_FALSE(f.d.continuousActiveStartUptime);
    }
}

TEST(SilentTapDetector, OnceVerifiedASuspicionNeedsTwoEvidenceApplications) {
    {
        Feed f;
        f.verify(90);
        // The same 60 s and 2800 zeros as in the test above, now with a real player. One
        // application is not enough once audio was verified, so the window does not even open.
        for (int i = 0; i <= 40; ++i) EXPECT_EQ(f.tick(100 + 1.5 * i, 70u * i, 10), State::verifiedAudio);
        EXPECT_FALSE(f.d.midSessionZeroStartUptime);
    }
    {
        Feed f;
        f.verify(90);
        f.holders = {player, voice};
        // The window opens at 100 with 500 as its baseline, so the earlier zeros do not count: 739
        // gives 239 cycles and 740 gives 240, with the 6 s already over.
        EXPECT_EQ(f.tick(100, 500, 10), State::verifiedAudio);
        EXPECT_EQ(f.d.midSessionZeroStartUptime, 100.0);
        EXPECT_EQ(f.tick(106, 739, 10), State::verifiedAudio) << "239 cycles since the window opened";
        EXPECT_EQ(f.tick(107, 740, 10), State::permissionSuspectedSilentTap);
        EXPECT_FALSE(f.d.sessionVerifiedNonZeroSignal);
        EXPECT_EQ(f.tick(108.5, 810, 10), State::permissionSuspectedSilentTap)
            << "the old non-zero count is no new audio";
        EXPECT_EQ(f.tick(110, 880, 11), State::verifiedAudio) << "one new non-zero cycle";
    }
    {
        Feed f;
        f.verify(90);
        f.holders = {player, voice};
        f.tick(100, 500, 10);
        // 500 more zeros in 7 s would pass both limits; the three non-zero route cycles alone hold
        // the suspicion back and close the window.
        f.routeNonZero = 3;
        EXPECT_EQ(f.tick(107, 1000, 10), State::verifiedAudio) << "a route heard audio";
        EXPECT_FALSE(f.d.midSessionZeroStartUptime);
    }
}

TEST(SilentTapDetector, OneNonZeroRouteCycleEndsTheSuspicion) {
    Feed f;
    f.tick(100, 0);
    ASSERT_EQ(f.tick(106, 300), State::permissionSuspectedSilentTap);
    f.routeNonZero = 1;
    EXPECT_EQ(f.tick(107.5, 370), State::verifiedAudio);
    EXPECT_TRUE(f.d.hasVerifiedLiveAudioSinceLaunch);
    EXPECT_TRUE(f.d.sessionVerifiedNonZeroSignal);
    EXPECT_EQ(f.d.lastObservedRouteNonZeroCallbacks, 1u);
}

TEST(SilentTapDetector, CountersRestartingLowerResetTheBaselinesWithoutCountingAsAudio) {
    Feed f;
    f.verify(90);
    f.tick(91, 0, 500);
    f.holders = {player, voice};
    f.tick(100, 5000, 500);
    ASSERT_EQ(f.d.midSessionBaselineExactZero, 5000u);
    // The route total stays at 0 while its remembered values are set to 40, so in the next tick
    // the route counter looks restarted too.
    f.routeNonZero = 0;
    f.d.lastObservedRouteNonZeroCallbacks = 40;
    f.d.midSessionBaselineRouteNonZero = 40;
    // A rebuilt pipeline counts from zero again.
    EXPECT_EQ(f.tick(101.5, 20, 0), State::verifiedAudio);
    EXPECT_EQ(f.d.lastObservedNonZeroCallbacks, 0u);
    EXPECT_EQ(f.d.lastObservedRouteNonZeroCallbacks, 0u);
    EXPECT_EQ(f.d.midSessionBaselineExactZero, 20u) << "the window reopened on the new counters";
    EXPECT_EQ(f.d.midSessionZeroStartUptime, 101.5);
    // 260 minus the new baseline of 20 is 240 cycles, and 107.5 minus 101.5 is 6 s, so both limits
    // are met exactly.
    EXPECT_EQ(f.tick(107.5, 260, 0), State::permissionSuspectedSilentTap) << "no audio was counted";

    Feed first;
    first.tick(100, 1000);
    // Before verification the baseline falls back to 0, not to the new count of 50 as the
    // mid-session baseline would.
    first.d.preVerifiedBaselineExactZero = 900;
    EXPECT_EQ(first.tick(101.5, 50), State::monitoring);
    EXPECT_EQ(first.d.preVerifiedBaselineExactZero, 0u);
    EXPECT_FALSE(first.d.hasVerifiedLiveAudioSinceLaunch);
}

TEST(SilentTapDetector, AfterTheDismissalNothingIsSuspectedUntilAudioIsHeardAgain) {
    Feed f;
    f.d.isHeuristicDismissedForSession = true;
    for (int i = 0; i <= 20; ++i) EXPECT_EQ(f.tick(100 + 1.5 * i, 70u * i), State::monitoring);
    EXPECT_FALSE(f.d.continuousActiveStartUptime);
    // One non-zero cycle lifts the dismissal. The last two ticks then open a window at 150 with
    // baseline 2000 and reach 240 cycles at 156.
    EXPECT_EQ(f.tick(140, 2000, 1), State::verifiedAudio);
    EXPECT_FALSE(f.d.isHeuristicDismissedForSession);
    f.holders = {player, voice};
    f.tick(150, 2000, 1);
    EXPECT_EQ(f.tick(156, 2240, 1), State::permissionSuspectedSilentTap) << "the heuristic is back";
}

TEST(SilentTapDetector, ClearingTheEvidenceKeepsOnlyTheVerdictAndTheLaunchVerification) {
    for (const bool awaiting : {false, true}) {
        SCOPED_TRACE(awaiting);
        SilentTapDetector d;
        d.state = State::permissionSuspectedSilentTap;
        d.hasVerifiedLiveAudioSinceLaunch = true;
        d.sessionVerifiedNonZeroSignal = true;
        // Set to the opposite of the argument, so that clearEvidence is seen to write the value in
        // both directions. The other evidence fields get values unlike those of a fresh detector,
        // so that one left uncleared can show in the comparison.
        d.awaitingPostPrivacySettingsVerification = !awaiting;
        d.isHeuristicDismissedForSession = true;
        d.continuousActiveStartUptime = 1;
        d.consecutiveZeroCheckIntervals = 2;
        d.lastZeroCheckUptime = 3;
        d.preVerifiedBaselineExactZero = 4;
        d.lastObservedNonZeroCallbacks = 5;
        d.lastObservedRouteNonZeroCallbacks = 6;
        d.midSessionZeroStartUptime = 7;
        d.midSessionBaselineExactZero = 8;
        d.midSessionBaselineNonZero = 9;
        d.midSessionBaselineRouteNonZero = 10;
        d.clearEvidence(awaiting);
        SilentTapDetector expected;
        expected.state = State::permissionSuspectedSilentTap;
        expected.hasVerifiedLiveAudioSinceLaunch = true;
        expected.awaitingPostPrivacySettingsVerification = awaiting;
        EXPECT_EQ(d, expected);
    }
}

TEST(SilentTapDetector, EvidenceLeavesOutTheSystemGroupAndTheSilentStreamFamilies) {
    EXPECT_TRUE(isSilentTapEvidenceKey(player));
    EXPECT_FALSE(isSilentTapEvidenceKey(systemGroup));
    EXPECT_FALSE(isSilentTapEvidenceKey(browser));
    // Matching ignores case and surrounding blanks, and a family ends at a dot: the helper belongs
    // to Chrome, while chromeish merely begins with the same letters.
    EXPECT_FALSE(isSilentTapEvidenceKey(" Com.Google.Chrome "));
    EXPECT_TRUE(isSilentTapEvidenceKey("com.google.chromeish"));
}

} // namespace
} // namespace tavrix
