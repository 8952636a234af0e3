/*
 * Checks when a spectrum outline is built, where its points fall, and that an outline rebuilt into
 * kept storage equals a new one. The helper starts from empty scratch points on each call, so its
 * results serve as the reference for the reuse test. Heights count upwards from the bottom edge.
 */
#include "TavrixUI/Graph/Model/SpectrumShape.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tavrix;

namespace {

std::optional<SpectrumShape> shape(const std::vector<float>& bins, double w = 800, double h = 330) {
    std::vector<GraphPoint> scratch;
    return SpectrumShape::build(bins, w, h, 32, 12, 10, 22, scratch);
}

} // namespace

TEST(SpectrumShape, QuietBinsFewBinsAndTinyPlotsDrawNothing) {
    EXPECT_FALSE(shape(std::vector<float>(96, 0.0015f)));
    EXPECT_FALSE(shape({0.5f}));
    // After the paddings both plots are 8 units in their short direction: 52 - 32 - 12 and 40 - 10
    // - 22.
    EXPECT_FALSE(shape({0.5f, 0.5f}, 52, 200));
    EXPECT_FALSE(shape({0.5f, 0.5f}, 800, 40));
    std::vector<float> one(96, 0);
    one[40] = 0.002f;
    EXPECT_TRUE(shape(one));
}

TEST(SpectrumShape, BinsSpreadAcrossThePlotAndFullLevelReaches88PercentOfItsHeight) {
    // Levels are clamped to 0..1, so the ends land at 22 and at 22 + 0.88 * 298 = 284.24.
    const auto s = shape({-1.0f, 0.5f, 2.0f});
    ASSERT_TRUE(s);
    const double W = 756, P = 298;
    EXPECT_DOUBLE_EQ(s->start.x, 32);
    EXPECT_DOUBLE_EQ(s->start.y, 22);
    EXPECT_DOUBLE_EQ(s->last.x, 32 + W);
    EXPECT_DOUBLE_EQ(s->last.y, 22 + 0.88 * P);
    ASSERT_EQ(s->curves.size(), 2u);
    // Curves end at the midpoints, controlled by the earlier point.
    EXPECT_DOUBLE_EQ(s->curves[1].control.x, 32 + W / 2);
    EXPECT_DOUBLE_EQ(s->curves[1].to.y, 22 + (0.5 + 1.0) / 2 * 0.88 * P);
    EXPECT_DOUBLE_EQ(s->baseRight.x, 32 + W);
}

TEST(SpectrumShape, AShapeRebuiltInPlaceThroughChangingFramesEqualsAFreshBuildOfEach) {
    struct Frame {
        std::vector<float> bins;
        double width, height;
    };
    std::vector<float> loud(96), quiet(96, 0.001f), few = {0.2f, 0.9f, 0.4f};
    for (size_t i = 0; i < loud.size(); ++i) loud[i] = float(0.5 + 0.45 * std::sin(0.3 * double(i)));
    std::vector<float> louder = loud;
    for (float& v : louder) v = std::min(v * 1.7f, 1.2f);
    // A long frame, a shorter one, a frame that draws nothing, a plot too small, then longer again.
    const std::vector<Frame> frames = {{loud, 800, 330}, {few, 800, 330},   {quiet, 800, 330}, {louder, 640, 300},
                                       {loud, 40, 330},  {louder, 1200, 500}, {few, 800, 330}};
    // The shape and its points carry over between frames, so anything left by a longer frame would
    // show in the next comparison. When nothing is built, the flag alone is compared, not what the
    // kept shape holds.
    SpectrumShape kept;
    std::vector<GraphPoint> keptPoints;
    for (size_t f = 0; f < frames.size(); ++f) {
        const Frame& frame = frames[f];
        const bool built =
            SpectrumShape::build(frame.bins, frame.width, frame.height, 32, 12, 10, 22, keptPoints, kept);
        const auto fresh = shape(frame.bins, frame.width, frame.height);
        ASSERT_EQ(built, fresh.has_value()) << "frame " << f;
        if (fresh) {
            EXPECT_EQ(kept, *fresh) << "frame " << f;
        }
    }
}
