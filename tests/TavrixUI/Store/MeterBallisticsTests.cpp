/*
 * Checks how meter levels rise and fall between two ticks, for the popover's levels from 0 to 1
 * and for the editor's readings in decibels. The functions are static and get the previous frame,
 * the fresh values and the elapsed time or fall step as arguments, so no test waits on a clock and
 * each expected number can be worked out by hand. In both, a louder value is taken at once, while
 * a quieter one lets the old level sink by a limited amount. The popover tests pass the fall step
 * straight to next, and the editor tests pass seconds.
 */
#include "TavrixUI/Store/EditorMeterBallistics.hpp"
#include "TavrixUI/Store/PopoverMeterBallistics.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace tavrix;

TEST(PopoverMeterBallistics, TheFallGrowsWithTheTickIntervalWithinItsBounds) {
    struct Case {
        std::optional<double> sincePrevious;
        double step;
    };
    // The fall is 2.1 per second, so 0.1 s gives 0.21. Intervals are held between 0.004 s (0.0084)
    // and 0.25 s (0.525), which is why 1.0 and 0.25 agree. Without a previous tick the step is
    // 0.07, as for 1/30 s.
    for (const Case& c : {Case{std::nullopt, 0.07}, Case{0.1, 0.21}, Case{1.0, 0.525}, Case{0.001, 0.0084},
                          Case{0.25, 0.525}}) {
        EXPECT_NEAR(PopoverMeterBallistics::fallStep(c.sincePrevious), c.step, 1e-12)
            << (c.sincePrevious ? *c.sincePrevious : -1);
    }
}

TEST(PopoverMeterBallistics, LevelsRunFromMinus54DBToFullScale) {
    struct Case {
        double db;
        float level;
    };
    // The scale is linear in decibels, (db + 54) / 54, and cut at both ends: -27 gives 27 / 54 =
    // 0.5, while 6 stays at 1.
    for (const Case& c : {Case{-60, 0}, Case{-54, 0}, Case{-27, 0.5f}, Case{0, 1}, Case{6, 1}})
        EXPECT_NEAR(PopoverMeterBallistics::levelOfDB(c.db), c.level, 1e-6) << c.db;
    EXPECT_EQ(PopoverMeterBallistics::levelOfPeak(0.0001f), 0.0f) << "at the silence threshold";
    EXPECT_NEAR(PopoverMeterBallistics::levelOfPeak(1.0f), 1.0f, 1e-6);
    EXPECT_NEAR(PopoverMeterBallistics::levelOfPeak(0.1f), 34.0f / 54, 1e-5) << "-20 dBFS";
}

TEST(PopoverMeterBallistics, ALouderPeakRisesAtOnceAndAQuieterOneLetsTheLevelFall) {
    MixerMeterFrame current;
    current.masterPeakLeft = 0.5f;
    current.masterPeakRight = 0.1f;
    current.appPeaks = {{"rising", 0.2f}, {"falling", 0.9f}, {"gone", 0.3f}, {"fading", 0.05f}};
    const std::map<std::string, float> raw{{"rising", 1.0f}, {"falling", 0.1f}, {"new", 0.1f}};

    // The two master arguments are levels already, but the map holds linear peaks that still go
    // through the decibel scale: 0.1 is -20 dBFS and becomes 34 / 54. The last argument is the
    // fall step itself, not seconds, so "falling" goes from 0.9 to 0.8.
    const PopoverMeterLevels next = PopoverMeterBallistics::next(current, 0.2f, 0.6f, raw, 0.1);
    EXPECT_NEAR(next.masterLeft, 0.4f, 1e-6) << "falls by the step towards a lower target";
    EXPECT_NEAR(next.masterRight, 0.6f, 1e-6) << "rises at once";
    ASSERT_EQ(next.appLevels.size(), 4u) << "the one that falls to silence is dropped";
    EXPECT_NEAR(next.appLevels.at("rising"), 1.0f, 1e-6);
    EXPECT_NEAR(next.appLevels.at("falling"), 0.8f, 1e-6);
    EXPECT_NEAR(next.appLevels.at("new"), 34.0f / 54, 1e-5);
    EXPECT_NEAR(next.appLevels.at("gone"), 0.2f, 1e-6) << "no peak this tick: it only falls";
    EXPECT_FALSE(next.allZero);
}

TEST(PopoverMeterBallistics, AQuietPeakOnAQuietLevelIsDroppedAndTheOthersKeepTheirs) {
    MixerMeterFrame current;
    current.appPeaks = {{"com.example.quiet", 0.1f}, {"com.example.loud", 0.5f}, {"com.example.still", 0.4f}};
    // 0.1 falls by the step to 0; a peak of 0.0002 reads -74 dBFS, 0.
    const std::map<std::string, float> raw{{"com.example.quiet", 0.0002f}, {"com.example.loud", 0.1f}};
    const PopoverMeterLevels next = PopoverMeterBallistics::next(current, 0, 0, raw, 0.1);
    EXPECT_EQ(next.appLevels.size(), 2u);
    EXPECT_EQ(next.appLevels.count("com.example.quiet"), 0u);
    EXPECT_NEAR(next.appLevels.at("com.example.loud"), 34.0f / 54, 1e-5) << "-20 dBFS is above the fall to 0.4";
    EXPECT_NEAR(next.appLevels.at("com.example.still"), 0.3f, 1e-6);
    EXPECT_EQ(raw.size(), 2u) << "the caller's peaks are its own";
    EXPECT_FALSE(next.allZero);
}

TEST(PopoverMeterBallistics, EverythingAtTheKeptLevelIsSilence) {
    MixerMeterFrame current;
    current.masterPeakLeft = 0.05f;
    current.masterPeakRight = 0.0f;
    current.appPeaks = {{"a", 0.104f}};
    // The app level falls from 0.104 to about 0.004. That is above zero but too low to keep, so
    // the entry is dropped and does not hold allZero at false.
    const PopoverMeterLevels next = PopoverMeterBallistics::next(current, 0, 0, {}, 0.1);
    EXPECT_TRUE(next.allZero);
    EXPECT_TRUE(next.appLevels.empty());
    EXPECT_EQ(next.masterLeft, 0.0f);
}

TEST(PopoverMeterBallistics, TheMasterIsRepublishedOnlyWhenItMovesFarEnough) {
    struct Case {
        float level, previous, published;
    };
    // A move of 0.005 returns the previous value unchanged, and one of about 0.01 publishes the
    // new one. A level as low as 0.005 is published as 0 however far it moved, so the meter can
    // come to rest at zero.
    for (const Case& c : {Case{0.005f, 0.3f, 0}, Case{0.5f, 0.495f, 0.495f}, Case{0.5f, 0.49f, 0.5f},
                          Case{0.2f, 0.3f, 0.2f}})
        EXPECT_EQ(PopoverMeterBallistics::publishedMasterLevel(c.level, c.previous), c.published) << c.level;
}

TEST(EditorMeterBallistics, TheTickCoversTheTimeSinceThePreviousElseTheFrameElseTheWindowsCadence) {
    struct Case {
        std::optional<double> sincePrevious, frameInterval;
        bool key;
        double dt;
    };
    // The time since the previous tick wins even when a frame interval is given, as 0.1 does over
    // 0.5. Measured times are held between 0.004 and 0.25 s. With neither, a key window counts
    // 1/60 s and another window 1/12 s.
    for (const Case& c : {Case{0.1, 0.5, true, 0.1}, Case{1.0, std::nullopt, true, 0.25},
                          Case{0.001, std::nullopt, false, 0.004}, Case{std::nullopt, 0.02, false, 0.02},
                          Case{std::nullopt, 0.001, true, 0.004}, Case{std::nullopt, std::nullopt, true, 1.0 / 60},
                          Case{std::nullopt, std::nullopt, false, 1.0 / 12}})
        EXPECT_DOUBLE_EQ(EditorMeterBallistics::tickInterval(c.sincePrevious, c.frameInterval, c.key), c.dt) << c.dt;
}

TEST(EditorMeterBallistics, PeaksRiseAtOnceAndFall36DBASecondToTheFloor) {
    LiveTelemetryFrame previous;
    previous.peakDB = -10;
    previous.peakLeftDB = -59;
    previous.peakRightDB = -30;
    previous.bassMagicActivity = 0.5;
    EditorMeterReading fresh;
    fresh.monoDB = -30;
    fresh.leftDB = -60;
    fresh.rightDB = -6;
    fresh.bassMagicActivity = 0.1f;
    // At 36 dB a second, 0.25 s allows a fall of 9 dB: -10 sinks to -19 although the fresh reading
    // is -30, and -59 would reach -68 but stops at -60.
    const EditorMeterLevels next = EditorMeterBallistics::next(previous, fresh, true, 0.25);
    EXPECT_DOUBLE_EQ(next.monoDB, -19);
    EXPECT_DOUBLE_EQ(next.leftDB, -60) << "held at the floor";
    EXPECT_DOUBLE_EQ(next.rightDB, -6);
    EXPECT_DOUBLE_EQ(next.bassMagicActivity, 0) << "0.5 falls by 0.6; a quieter fresh value does not hold it";
    EXPECT_DOUBLE_EQ(next.gainReductionDB, 0) << "a least gain of 1";

    fresh.bassMagicActivity = 3;
    EXPECT_DOUBLE_EQ(EditorMeterBallistics::next(previous, fresh, true, 0.25).bassMagicActivity, 1) << "at most 1";
    fresh.bassMagicActivity = 0;
    // The activity falls by 2.4 per second, so 0.1 s takes 0.24 off 0.5.
    EXPECT_NEAR(EditorMeterBallistics::next(previous, fresh, true, 0.1).bassMagicActivity, 0.26, 1e-12);
}

TEST(EditorMeterBallistics, TheGainReductionIsTheLimitersLeastGainOnlyWhileTheLimiterIsOn) {
    struct Case {
        float minGain;
        bool limiterOn;
        double reductionDB;
    };
    // The reduction is 20 · log10 of the gain, so 0.5 gives -6.0206 dB. A gain of 0.01 reads as
    // 0.05 would, -26.0206 dB and not -40. At 0.9995 the true value is about -0.004 dB, outside
    // the tolerance, so the expected 0 shows that tiny reductions are suppressed.
    for (const Case& c : {Case{0.5f, true, -6.0206}, Case{0.01f, true, -26.0206}, Case{0.9995f, true, 0},
                          Case{0.5f, false, 0}}) {
        EditorMeterReading fresh;
        fresh.minGain = c.minGain;
        EXPECT_NEAR(EditorMeterBallistics::next(LiveTelemetryFrame{}, fresh, c.limiterOn, 0.1).gainReductionDB,
                    c.reductionDB, 1e-4)
            << c.minGain << (c.limiterOn ? " on" : " off");
    }
}
