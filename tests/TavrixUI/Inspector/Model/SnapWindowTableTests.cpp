/*
 * Pins the numbers behind scroll and arrow-key steps in tables: where a centred track snaps, and
 * how far gain, Q and threshold move. Nothing here needs a widget or a store, since the functions
 * take a start value and a delta and return the result. A changed factor or window edge therefore
 * shows up as one failing row.
 */
#include "../../Graph/Model/GraphBands.hpp"
#include "TavrixUI/Inspector/Model/DockBandActions.hpp"
#include "TavrixUI/Inspector/Model/DynamicEQActions.hpp"
#include "TavrixUI/Inspector/Model/StudioTrackGestures.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;
namespace A = DockBandActions;

// Each edge of both windows (from below [c−0.012, c+0.015], from above [c−0.015, c+0.012]) and
// the 0.003 a value must lie off the centre to come from a side.
TEST(SnapWindows, ThePrecisionTracksDetentWindowsHoldTheirEdgesOnBothSides) {
    struct Case {
        double from, delta;
        bool precise;
        double expected;
        bool haptic;
    };
    // The rows sit 0.0005 to either side of an edge. A wheel step is 0.032, so 0.4565 lands on
    // 0.4885 and snaps, while 0.4555 lands on 0.4875, just short of 0.488. A trackpad unit is
    // 0.0036: 0.4975 starts 0.0025 off the centre, too near to come from a side, and goes on to
    // 0.5011.
    const Case cases[] = {
        {0.4565, 1, false, 0.5, true},    {0.4555, 1, false, 0.4875, false}, {0.4825, 1, false, 0.5, true},
        {0.4835, 1, false, 0.5155, false}, {0.5175, -1, false, 0.5, true},   {0.5165, -1, false, 0.4845, false},
        {0.5435, -1, false, 0.5, true},   {0.5445, -1, false, 0.5125, false}, {0.4965, 1, true, 0.5, true},
        {0.4975, 1, true, 0.5011, false}, {0.5035, -1, true, 0.5, true},      {0.5025, -1, true, 0.4989, false},
    };
    for (const auto& c : cases) {
        StudioTrackInput t;
        t.normalizedValue = c.from;
        t.centerNormalized = 0.5;
        t.width = 200;
        const auto r = StudioTrackGestures::scrolled(t, c.delta, c.precise, false);
        ASSERT_TRUE(r.changed);
        EXPECT_NEAR(*r.changed, c.expected, 1e-9) << "from " << c.from;
        EXPECT_EQ(r.playHaptic, c.haptic) << "from " << c.from;
    }
}

TEST(SnapWindows, TrackpadAndFineScrollsOfGainQAndThresholdMoveByTheirOwnFactors) {
    struct GainCase {
        double from, delta;
        bool precise, fine;
        double expected;
        bool detent;
    };
    // Reaching zero from -0.3 counts as a detent; starting at zero and leaving it does not.
    const GainCase gains[] = {
        {0, 1, true, false, 0.1, false}, {0, 5, true, false, 0.4, false},  {0, 5, true, true, 0.1, false},
        {3, 4, false, true, 3.5, false}, {-0.3, 4, true, false, 0, true},
    };
    for (const auto& c : gains) {
        const auto g = A::scrolledGain(c.from, c.delta, c.precise, c.fine);
        EXPECT_DOUBLE_EQ(g.gain, c.expected) << c.from << " by " << c.delta;
        EXPECT_EQ(g.detent, c.detent) << c.from << " by " << c.delta;
    }

    struct Case {
        double from, delta;
        bool precise, fine;
        double expected;
    };
    // A wheel's delta counts by direction here: 1 and 4 both give 1.07, even with fine set.
    const Case qs[] = {
        {1, 1, false, false, 1.07}, {1, 4, true, false, 1.05}, {1, 4, true, true, 1.01}, {1, 4, false, true, 1.07},
    };
    for (const auto& c : qs) EXPECT_DOUBLE_EQ(A::scrolledQ(c.from, c.delta, c.precise, c.fine), c.expected) << c.delta;

    // Results are whole decibels, so a trackpad delta of 2 leaves -24 where it is and 4 moves it
    // to -23.
    const Case thresholds[] = {
        {-24, 4, true, false, -23}, {-24, 2, true, false, -24}, {-24, 10, true, true, -23},
        {-24, 2, false, true, -23}, {-1, 4, false, false, 0},   {-59, -4, true, false, -60},
    };
    for (const auto& c : thresholds) {
        EQBand band = graphBand(FilterType::peaking, 1000, 3);
        band.dynamicRangeDB = -6;
        band.dynamicThresholdDB = c.from;
        EXPECT_DOUBLE_EQ(DynamicEQActions::scrolledThreshold(band, c.delta, c.precise, c.fine), c.expected)
            << c.from << " by " << c.delta << (c.precise ? " precise" : "") << (c.fine ? " fine" : "");
    }
}

TEST(SnapWindows, TheGainsFineArrowStepIsATenthOfADecibel) {
    struct Case {
        double from;
        int step;
        bool fine;
        double expected;
    };
    // 23.95 plus 0.1 would be 24.05 and is held at 24; -24 cannot go lower.
    const Case cases[] = {
        {1, +1, true, 1.1}, {1, -1, true, 0.9}, {-0.3, +1, true, -0.2}, {23.95, +1, true, 24}, {-24, -1, true, -24},
        {1, -1, false, 0.5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(A::steppedGain(c.from, c.step, c.fine), c.expected) << c.from << " " << c.step;
}
