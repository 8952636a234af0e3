#include "TavrixUI/Graph/Model/SpectrumShape.hpp"

#include <gtest/gtest.h>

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
    EXPECT_FALSE(shape({0.5f, 0.5f}, 52, 200));
    EXPECT_FALSE(shape({0.5f, 0.5f}, 800, 40));
    std::vector<float> one(96, 0);
    one[40] = 0.002f;
    EXPECT_TRUE(shape(one));
}

TEST(SpectrumShape, BinsSpreadAcrossThePlotAndFullLevelReaches88PercentOfItsHeight) {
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
