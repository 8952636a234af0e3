/*
 * Checks the geometry and colours of the small EQ curve. An input with bands, preamp, quick EQ
 * offsets and sample rate is computed into 37 points on a canvas, from which the closed outline of
 * the fill is made; the style is derived separately from the same input. Expected positions are
 * worked out from the canvas size, with y growing downwards and 28 dB spanning the plot height.
 */
#include "TavrixUI/Common/Model/EQSparkline.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrix;

namespace {

EQBand peak(double freq, double gain, double q = 1) {
    EQBand b;
    b.freq = freq;
    b.gain = gain;
    b.q = q;
    return b;
}

constexpr double W = 68, H = 22;
constexpr double plotH = H - 5;

} // namespace

TEST(EQSparkline, WithoutEffectiveBandsTheLineLiesAtThePreampLevel) {
    EQBand disabled = peak(1000, 9);
    disabled.enabled = false;
    // A disabled band and a band with no gain must count the same as having no bands.
    const std::vector<std::vector<EQBand>> bandSets = {{}, {disabled, peak(500, 0)}};
    for (const auto& bands : bandSets) {
        for (double preamp : {0.0, -3.0}) {
            EQSparklineInput in;
            in.bands = bands;
            in.preamp = preamp;
            const auto c = EQSparklineCurve::compute(in, W, H);
            ASSERT_TRUE(c.drawn);
            ASSERT_EQ(c.points.size(), 37u);
            EXPECT_DOUBLE_EQ(c.zeroY, 0.5 * plotH + 2.5);
            // A preamp of -3 dB moves the line down by 3 / 28 * 17 = 1.82, from 11 to about 12.82.
            for (const auto& p : c.points) EXPECT_NEAR(p.y, c.zeroY - preamp / 28 * plotH, 1e-9) << preamp;
            EXPECT_DOUBLE_EQ(c.points.front().x, 3);
            EXPECT_DOUBLE_EQ(c.points.back().x, W - 3);
        }
    }
}

TEST(EQSparkline, LevelsBeyondFourteenDecibelsAreClippedToTheEdges) {
    EQSparklineInput in;
    in.bands = {peak(1000, 20, 0.5)};
    auto c = EQSparklineCurve::compute(in, W, H);
    size_t atTop = 0;
    for (const auto& p : c.points) {
        EXPECT_GE(p.y, 2.5);
        // Exact equality is meant: a clipped point lands on the edge itself, and each one adds 1
        // to the count.
        atTop += p.y == 2.5;
    }
    EXPECT_GE(atTop, 3u);
    in.bands = {peak(1000, -20, 0.5)};
    c = EQSparklineCurve::compute(in, W, H);
    // Point 18 is the middle one, at 20 * 1000^0.5 = 632 Hz, where this wide cut still reaches
    // below -14 dB.
    EXPECT_DOUBLE_EQ(c.points[18].y, plotH + 2.5);
}

TEST(EQSparkline, UnusableRatesComputeAt8kHzWherePointsFrom3920HzShowThePreampOnly) {
    EQSparklineInput in;
    in.bands = {peak(3000, 12, 0.3)};
    in.preamp = -2;
    for (double rate : {0.0, 4000.0, std::nan("")}) {
        in.sampleRate = rate;
        const auto c = EQSparklineCurve::compute(in, W, H);
        const double preampY = c.zeroY + 2.0 / 28 * plotH;
        for (size_t i = 0; i < c.points.size(); ++i) {
            // The same spacing as the curve's points. Point 27 lies at 3557 Hz and point 28 at
            // 4309 Hz, so the flat part starts at point 28.
            const double freq = 20 * std::pow(1000.0, static_cast<double>(i) / 36);
            if (freq >= 3920) {
                EXPECT_NEAR(c.points[i].y, preampY, 1e-9) << rate << " at " << freq;
            }
        }
        // The band itself shows below that limit.
        EXPECT_LT(c.points[26].y, preampY - 1) << rate;
    }
}

TEST(EQSparkline, QuickEQOffsetsAboveTheThresholdAddBandsEvenWithoutPresetBands) {
    EQSparklineInput in;
    in.quickEQOffset.bassDB = 0.04;
    // An offset of 0.04 dB is too small to count, so the line stays at the zero level, y = 11.
    for (const auto& p : EQSparklineCurve::compute(in, W, H).points) EXPECT_NEAR(p.y, 11, 1e-9);
    in.quickEQOffset.bassDB = 6;
    EXPECT_LT(EQSparklineCurve::compute(in, W, H).points.front().y, 9);
}

TEST(EQSparkline, ACanvasOfAtMost8By6DrawsNoCurve) {
    EQSparklineInput in;
    // The limits themselves are excluded: a width of 8 or a height of 6 is enough to refuse,
    // whatever the other side measures.
    EXPECT_FALSE(EQSparklineCurve::compute(in, 8, 22).drawn);
    EXPECT_FALSE(EQSparklineCurve::compute(in, 68, 6).drawn);
    EXPECT_TRUE(EQSparklineCurve::compute(in, 9, 7).drawn);
}

TEST(EQSparkline, TheFillOutlineRunsFromTheZeroLineAlongTheCurveBackToTheZeroLine) {
    EQSparklineInput in;
    in.bands = {peak(200, 6)};
    const auto c = EQSparklineCurve::compute(in, W, H);
    const auto outline = c.fillOutline();
    // The 37 curve points plus one point on the zero line at each end, so the fill closes along 0
    // dB and not along the canvas edge.
    ASSERT_EQ(outline.size(), 39u);
    EXPECT_EQ(outline.front(), (SparklinePoint{3, c.zeroY}));
    EXPECT_EQ(outline[1], c.points.front());
    EXPECT_EQ(outline.back(), (SparklinePoint{W - 3, c.zeroY}));
}

TEST(EQSparkline, ActiveProcessingDrawsInTheAccentAndInactiveInTheFaintInk) {
    EQSparklineInput in;
    in.scheme = ColorScheme::dark;
    auto style = EQSparklineStyle::of(in);
    EXPECT_EQ(style.color, in.palette().accentBlue());
    EXPECT_EQ(style.fillOpacity, 0.28);
    EXPECT_EQ(style.lineOpacity, 0.96);
    in.isActive = false;
    style = EQSparklineStyle::of(in);
    EXPECT_EQ(style.color, in.palette().faintInk());
    EXPECT_EQ(style.fillOpacity, 0.08);
    EXPECT_EQ(style.lineOpacity, 0.55);
}
