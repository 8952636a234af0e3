/*
 * Checks the small filter glyphs that `FilterShapePath::glyphPath` fits into a rectangle given as
 * x, y, width and height. Levels are fractions of the height measured down from the top, so the
 * expected coordinates follow from the rectangle's origin and size.
 */
#include "TavrixUI/Graph/Model/FilterShapePath.hpp"

#include <gtest/gtest.h>

using namespace tavrix;

TEST(FilterShapePath, APeakingGlyphInTheInsetOfA20By12ViewRisesFromTheReferenceLevel) {
    // The rectangle is the 20 by 12 view with one point taken off each side. The reference level
    // lies at 1 + 0.54 × 10 = 6.4, the peak at 1 + 0.14 × 10 = 2.4, and the peak's x at the
    // middle, 1 + 18 / 2 = 10.
    const FilterShapePath p = FilterShapePath::glyphPath(FilterType::peaking, 1, 1, 18, 10);
    EXPECT_NEAR(p.start.x, 1, 1e-12);
    EXPECT_NEAR(p.start.y, 6.4, 1e-12);
    ASSERT_EQ(p.segments.size(), 4u);
    EXPECT_TRUE(p.segments[1].cubic);
    EXPECT_NEAR(p.segments[1].to.x, 10, 1e-12);
    EXPECT_NEAR(p.segments[1].to.y, 2.4, 1e-12);
    EXPECT_FALSE(p.segments[3].cubic);
    EXPECT_NEAR(p.segments[3].to.x, 19, 1e-12);
    EXPECT_NEAR(p.segments[3].to.y, 6.4, 1e-12);
}

TEST(FilterShapePath, PassGlyphsRunToTheBottomLevelWithoutReturning) {
    // The bottom level is 9.8 here. The control point's 0.9 applies to that whole coordinate,
    // giving 8.82; scaling just the 8.8 offset would give 8.92 and fail.
    const double yBottom = 1 + 0.88 * 10;
    const FilterShapePath hp = FilterShapePath::glyphPath(FilterType::highpass, 1, 1, 18, 10);
    EXPECT_NEAR(hp.start.y, yBottom, 1e-12);
    // The control point scales the absolute bottom level.
    EXPECT_NEAR(hp.segments[0].c1.y, 0.9 * yBottom, 1e-12);
    const FilterShapePath lp = FilterShapePath::glyphPath(FilterType::lowpass, 1, 1, 18, 10);
    EXPECT_NEAR(lp.segments.back().to.y, yBottom, 1e-12);
    // The bandpass glyph keeps 2% of the width free at either end, which on a width of 100 puts
    // its ends at 2 and 98.
    const FilterShapePath bp = FilterShapePath::glyphPath(FilterType::bandpass, 0, 0, 100, 10);
    EXPECT_NEAR(bp.start.x, 2, 1e-12);
    EXPECT_NEAR(bp.segments.back().to.x, 98, 1e-12);
}

TEST(FilterShapePath, EveryTypeSpansTheRectangleInsideItsLevels) {
    for (FilterType t : {FilterType::lowshelf, FilterType::peaking, FilterType::highshelf, FilterType::highpass,
                         FilterType::lowpass, FilterType::notch, FilterType::bandpass, FilterType::allpass}) {
        // An origin away from zero and unequal sides expose a glyph that forgets the offset or
        // mixes up width and height. End points must lie between y = 25.6 and 55.2; control points
        // are not checked, as they may lie outside.
        const FilterShapePath p = FilterShapePath::glyphPath(t, 10, 20, 50, 40);
        ASSERT_FALSE(p.segments.empty());
        double minX = p.start.x, maxX = p.start.x;
        for (const auto& s : p.segments) {
            minX = std::min(minX, s.to.x);
            maxX = std::max(maxX, s.to.x);
            EXPECT_GE(s.to.y, 20 + 0.14 * 40 - 1e-9);
            EXPECT_LE(s.to.y, 20 + 0.88 * 40 + 1e-9);
        }
        // Glyphs may stop up to 4% short of the sides, so they must reach x = 12 or less and 58 or
        // more.
        EXPECT_LE(minX, 10 + 0.04 * 50 + 1e-9);
        EXPECT_GE(maxX, 10 + 0.96 * 50 - 1e-9);
    }
}
