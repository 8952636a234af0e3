/*
 * Checks the mapping between frequency or level and screen position, in both directions.
 * `GraphGeometry` takes its paddings off the view to get the plot, then places 20 Hz to 20 kHz
 * logarithmically across it and +26 to -26 dB linearly down it. Values outside those ranges land
 * on the plot's edges.
 */
#include "TavrixUI/Graph/Model/GraphAxis.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrix;

namespace {

GraphGeometry editor() { return {800, 330, 32, 12, 10, 22}; }

} // namespace

TEST(GraphAxis, FrequenciesMapLogarithmicallyAndClampAtThePlotEdges) {
    const GraphGeometry g = editor();
    const double plotW = g.plotW();
    EXPECT_DOUBLE_EQ(plotW, 756);
    struct Case {
        double freq, x;
    };
    // The axis spans three decades. 200 Hz is one decade above 20 Hz, so it sits a third of the
    // way along, at 32 + 252 = 284; the geometric mean of the ends, about 632 Hz, sits in the
    // middle.
    for (const Case& c : {Case{10, 32}, Case{20, 32}, Case{25000, 32 + plotW}, Case{20000, 32 + plotW},
                          Case{std::sqrt(20.0 * 20000), 32 + plotW / 2}, Case{200, 32 + plotW / 3}})
        EXPECT_NEAR(g.x(c.freq), c.x, 1e-9) << c.freq;
}

TEST(GraphAxis, LevelsMapLinearlyAndClampAtPlusMinus26) {
    const GraphGeometry g = editor();
    EXPECT_DOUBLE_EQ(g.plotH(), 298);
    EXPECT_DOUBLE_EQ(g.y(30), 10);
    EXPECT_DOUBLE_EQ(g.y(26), 10);
    EXPECT_DOUBLE_EQ(g.y(-30), 10 + 298);
    EXPECT_DOUBLE_EQ(g.y(0), 10 + 149);
    EXPECT_DOUBLE_EQ(g.zeroY(), 159);
}

TEST(GraphAxis, TheInverseMappingsClampAndUndoTheForwardOnesInsideThePlot) {
    const GraphGeometry g = editor();
    EXPECT_NEAR(GraphAxis::frequency(g.padL - 40, g.padL, g.plotW()), 20, 1e-9);
    EXPECT_NEAR(GraphAxis::frequency(g.padL + g.plotW() + 40, g.padL, g.plotW()), 20000, 1e-6);
    // The plot runs from y = 10 to y = 308, so 0 lies above it and 400 below, and both clamp.
    EXPECT_DOUBLE_EQ(GraphAxis::level(0, g.padT, g.plotH()), 26);
    EXPECT_DOUBLE_EQ(GraphAxis::level(400, g.padT, g.plotH()), -26);
    // The tolerance scales with the frequency, because the exponential turns a small error in
    // position into a relative error in hertz.
    for (double f : {31.5, 440.0, 1000.0, 12345.0})
        EXPECT_NEAR(GraphAxis::frequency(g.x(f), g.padL, g.plotW()), f, f * 1e-12);
    for (double db : {-25.0, -6.5, 0.0, 13.25})
        EXPECT_NEAR(GraphAxis::level(g.y(db), g.padT, g.plotH()), db, 1e-12);
}

TEST(GraphAxis, AViewSmallerThanItsPaddingsGetsATenPointPlot) {
    const GraphGeometry g{40, 30, 32, 12, 10, 22};
    // 40 - 32 - 12 leaves -4 points, which the floor raises to 10. Without it the mappings would
    // run backwards or divide by zero.
    EXPECT_DOUBLE_EQ(g.plotW(), 10);
    EXPECT_DOUBLE_EQ(g.plotH(), 10);
    EXPECT_DOUBLE_EQ(g.x(20000), 42);
    // NaN fails ordinary comparisons, so the floor must be written such that an unordered result
    // also falls back to 10.
    EXPECT_DOUBLE_EQ(GraphAxis::plotSize(std::numeric_limits<double>::quiet_NaN(), 0, 0), 10);
}

TEST(GraphAxis, ATinyUnflooredPlotReadsTheUndividedOffset) {
    // A plot under one point wide would blow the offset up; it is used as it is.
    EXPECT_NEAR(GraphAxis::frequency(10.5, 10, 0.5), std::pow(10.0, GraphAxis::logMinFrequency + 0.5 * 3), 1e-6);
    // The offset of 0.25 is taken as the fraction itself, giving 13 dB. Dividing by the 0.5 point
    // height would give 0 dB.
    EXPECT_DOUBLE_EQ(GraphAxis::level(10.25, 10, 0.5), 26 - 52 * 0.25);
}
