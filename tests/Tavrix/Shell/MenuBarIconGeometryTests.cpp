/*
 * Pins the menu bar icon geometry to exact numbers at device scales 1, 2 and, for some rules, 3.
 * Coordinates are in points with y growing upwards, and snapped ones are multiples of 1/scale, so
 * one shape can come out slightly different at each scale. The tests call the geometry functions
 * directly and share no state, so their order does not matter. Snapped results at scales 1 and 2
 * are compared with exact equality, since whole numbers, halves and quarters fit a double exactly.
 */
#include "Tavrix/Shell/MenuBarIconGeometry.hpp"

#include <gtest/gtest.h>

#include <array>
#include <unordered_set>

namespace tavrix::MenuBarIconRenderer {
namespace {

using Kind = MixerVariant::Kind;

// A bar is stored by its bottom edge and height, so the top that follows the curve has to be added
// up here.
std::array<double, 3> barTops(Kind kind, int scale) {
    const auto g = barGeometry(kind, scale);
    std::array<double, 3> tops{};
    for (std::size_t i = 0; i < 3; ++i) tops[i] = g.bars[i].y + g.bars[i].height;
    return tops;
}

TEST(MenuBarIconGeometry, BarTopsFollowTheCurveSnappedToTheDeviceGrid) {
    struct Case {
        Kind kind;
        int scale;
        std::array<double, 3> tops;
    };
    // One curve height can snap to different tops: a value from 11.5 to just under 11.75 gives 12
    // on whole points but 11.5 on half points, as the third normal bar shows.
    const Case cases[] = {{Kind::normal, 1, {11, 6, 12}},
                          {Kind::normal, 2, {11, 6, 11.5}},
                          {Kind::eqActive, 1, {12, 6, 13}},
                          {Kind::eqActive, 2, {12, 6.5, 12.5}}};
    for (const auto& c : cases) EXPECT_EQ(barTops(c.kind, c.scale), c.tops) << "scale " << c.scale;
}

TEST(MenuBarIconGeometry, BarsAndTracksStartAtTheSnappedBottom) {
    // The bottom depends on the scale and not on the kind, so bars and tracks stay level when the
    // icon changes its variant.
    for (auto [scale, bottom] : {std::pair{1, 3.0}, std::pair{2, 2.5}}) {
        for (Kind kind : {Kind::normal, Kind::eqActive, Kind::masterMuted}) {
            const auto g = barGeometry(kind, scale);
            for (std::size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(g.bars[i].y, bottom);
                EXPECT_EQ(g.tracks[i].y, bottom);
                EXPECT_EQ(g.tracks[i].y + g.tracks[i].height, 16.0 - (scale == 2 ? 0.5 : 0));
            }
        }
    }
}

TEST(MenuBarIconGeometry, WidthsAndPositionsAreWholeDevicePixels) {
    const auto g1 = barGeometry(Kind::normal, 1);
    EXPECT_EQ(g1.bars[0].width, 2.0);  // 1.5 points round away from zero to 2 pixels
    EXPECT_EQ(g1.bars[0].x, 3.0);
    EXPECT_EQ(g1.tracks[0].x, 4.0);
    EXPECT_EQ(g1.tracks[0].width, 1.0);
    EXPECT_EQ(g1.bars[0].radius, 1.0);
    const auto g2 = barGeometry(Kind::masterMuted, 2);
    EXPECT_EQ(g2.bars[1].width, 2.0);
    EXPECT_EQ(g2.bars[1].x, 8.0);
    EXPECT_EQ(g2.barAlpha, 0.78);
    EXPECT_EQ(tw(0.2, 3), 1.0 / 3);  // never thinner than one device pixel
}

TEST(MenuBarIconGeometry, ABarWhoseTopIsAtOrBelowItsBottomIsADot) {
    // The muted bars reach the curve itself; the middle dip is the lowest top of all.
    for (int scale : {1, 2, 3}) {
        for (Kind kind : {Kind::normal, Kind::eqActive, Kind::masterMuted}) {
            for (const auto& bar : barGeometry(kind, scale).bars) EXPECT_GE(bar.height, bar.width);
        }
    }
    // A fader segment that would be empty keeps its width as height too.
    const auto faders = faderGeometry(1);
    for (const auto& f : faders) {
        // An absent segment must stop the test here, because the next lines dereference both.
        ASSERT_TRUE(f.upper && f.lower);
        EXPECT_GE(f.upper->height, f.upper->width);
        EXPECT_GE(f.lower->height, f.lower->width);
    }
}

TEST(MenuBarIconGeometry, PureMixerDrawsAllSixFaderSegmentsAtEveryScale) {
    for (int scale : {1, 2, 3}) {
        const auto faders = faderGeometry(scale);
        int segments = 0;
        for (const auto& f : faders) segments += (f.upper ? 1 : 0) + (f.lower ? 1 : 0);
        EXPECT_EQ(segments, 6) << "scale " << scale;
    }
    // The knob spans y 6 to 8, so the lower segment ending at 5 and the upper one starting at 9
    // each leave a gap of one point.
    const auto f = faderGeometry(1)[1];
    EXPECT_EQ(f.knob, (IconRect{7, 6, 4, 2, 1}));  // knob at 6.5 rounds to 7, less 1
    EXPECT_EQ(f.lower->y + f.lower->height, 5.0);
    EXPECT_EQ(f.upper->y, 9.0);
}

TEST(MenuBarIconGeometry, MicrophoneStemAndFootLieOnDevicePixels) {
    const auto m1 = microphoneStrokes(1);
    EXPECT_EQ(m1.stemTop.x, 9.5);
    EXPECT_EQ(m1.stemBottom.x, 9.5);
    EXPECT_EQ(m1.footLeft.y, 5.5);
    EXPECT_EQ(m1.footRight.y, 5.5);
    // Only the coordinate across a stroke is snapped: the stem's x moves from 9.5 to 9.0, while
    // its ends keep 6.85 and 5.1, which are not multiples of half a point.
    const auto m2 = microphoneStrokes(2);
    EXPECT_EQ(m2.stemTop.x, 9.0);
    EXPECT_EQ(m2.footLeft.y, 5.0);
    EXPECT_EQ(m2.stemTop.y, 6.85);
    EXPECT_EQ(m2.stemBottom.y, 5.1);
}

TEST(MenuBarIconGeometry, EqualizerBaselineIsHalfAPointAtEveryScale) {
    // In device pixels the baseline is at 8.5, 17 and 25.5, thus on a pixel centre at scales 1 and
    // 3 and on a pixel edge at scale 2.
    for (int scale : {1, 2, 3}) EXPECT_EQ(eqBaseline(scale), 8.5) << "scale " << scale;
}

TEST(MenuBarIconGeometry, PixelAlignmentCentresOddLinesAndEdgesEvenOnes) {
    // A line an odd number of pixels wide is sharp when centred on a pixel, an even one when
    // centred on an edge. In the third case 4.2 points are 8.4 pixels; the nearest centre, 8.5,
    // gives 4.25 points.
    EXPECT_EQ(pixelAlignedCoordinate(4.2, 1, 1), 4.5);
    EXPECT_EQ(pixelAlignedCoordinate(4.7, 2, 1), 5.0);
    EXPECT_EQ(pixelAlignedCoordinate(4.2, 0.1, 2), 4.25);  // a hairline still covers one pixel
    EXPECT_EQ(snap(-2.5, 1), -3.0);
}

TEST(MenuBarIconGeometry, CurveRunsFromOneAndAHalfToSixteenAndAHalfIn48Segments) {
    // A point's y is the first argument plus the second times curveShape(x): 8.6 + 4.6 * 0.180395
    // is about 9.429816. The x step of 15 / 48 = 0.3125 is exact in binary, so the last x can be
    // compared exactly.
    const auto points = curvePoints(8.6, 4.6);
    ASSERT_EQ(points.size(), 49u);
    EXPECT_EQ(points.front().x, 1.5);
    EXPECT_EQ(points.back().x, 16.5);
    EXPECT_DOUBLE_EQ(points.front().y, 9.429815973824859);
    EXPECT_DOUBLE_EQ(curvePoints(8.6, 5.1).front().y, 9.520013362284082);
    EXPECT_DOUBLE_EQ(curvePoints(3, 5.2).front().y, 3 + 0.9380528399759283);
    EXPECT_DOUBLE_EQ(curveShape(1.5), 0.18039477691844774);
}

TEST(MenuBarIconGeometry, DeviceScaleRoundsHalvesUpAndIsAtLeastOne) {
    EXPECT_EQ(deviceScale(0.2), 1);
    // A negative factor counts by its magnitude, so -2.0 gives 2 and not the minimum of 1.
    EXPECT_EQ(deviceScale(-2.0), 2);
    EXPECT_EQ(deviceScale(2.5), 3);
    EXPECT_EQ(deviceScale(1.49), 1);
}

TEST(MenuBarIconGeometry, OnlyTheMicrophoneGlyphIsColouredAndItsTwoFormsDiffer) {
    EXPECT_FALSE(MixerVariant::micLocked(true).isTemplate());
    EXPECT_FALSE(MixerVariant::micLocked(false).isTemplate());
    for (auto v : {MixerVariant::normal(), MixerVariant::eqActive(), MixerVariant::pureMixer(),
                   MixerVariant::masterMuted(), MixerVariant::focusBubble()})
        EXPECT_TRUE(v.isTemplate());
    EXPECT_NE(MixerVariant::micLocked(true), MixerVariant::micLocked(false));
    // Equality disregards the flag on the normal kind; otherwise two variants with the same look
    // would count as different.
    EXPECT_EQ((MixerVariant{Kind::normal, true}), MixerVariant::normal());
    std::unordered_set<MixerVariant, MixerVariantHash> all{
        MixerVariant::micLocked(true), MixerVariant::micLocked(false), MixerVariant::normal(),
        MixerVariant::eqActive(),      MixerVariant::pureMixer(),       MixerVariant::masterMuted(),
        MixerVariant::focusBubble()};
    EXPECT_EQ(all.size(), 7u);
}

} // namespace
} // namespace tavrix::MenuBarIconRenderer
