/*
 * Checks the preview curve's geometry: plot size, grid, the curve's points, the filled area and
 * the sample rate used for evaluation. The curve is computed as plain data from a preset, rate,
 * palette and size, so nothing is drawn. Most expectations use a 400 by 126 view, whose plot runs
 * from x 28 to 390 and from y 10 to 108.
 */
#include "ProfileFixtures.hpp"
#include "TavrixShared/Model/FilterMath.hpp"
#include "TavrixUI/Profiles/Model/ReferenceProfilePreviewCurve.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrix;
using Curve = ReferenceProfilePreviewCurve;

namespace {

const ThemePalette dark{ColorScheme::dark, AppThemeMode::system, false};
const ThemePalette light{ColorScheme::light, AppThemeMode::system, false};

EQBand peak(double freq, double gain, bool enabled = true) {
    return test::testBand(FilterType::peaking, freq, gain, 1, enabled);
}

EQPreset presetOf(double preamp, std::vector<EQBand> bands = {}) {
    EQPreset p;
    p.preamp = preamp;
    p.bands = std::move(bands);
    return p;
}

// Heights alone, for comparing curves whose x positions are the same.
std::vector<double> ys(const Curve& c) {
    std::vector<double> out;
    for (const auto& pt : c.curve)
        out.push_back(pt.y);
    return out;
}

} // namespace

TEST(PreviewCurveGeometry, ThePlotKeepsItsMarginsAndNeverShrinksBelowTenPoints) {
    struct Case {
        double width, height, plotWidth, plotHeight;
    };
    // Margins take 38 from the width and 28 from the height: 400 by 126 leaves 362 by 98. A width
    // of 30 would go negative and is held at 10; 48 by 38 lands exactly on the minimum.
    for (const Case& c :
         {Case{400, 126, 362, 98}, Case{30, 126, 10, 98}, Case{0, 0, 10, 10}, Case{48, 38, 10, 10}}) {
        const Curve curve = Curve::compute(presetOf(0), 48000, dark, c.width, c.height);
        EXPECT_DOUBLE_EQ(curve.plotWidth, c.plotWidth) << c.width;
        EXPECT_DOUBLE_EQ(curve.plotHeight, c.plotHeight) << c.height;
        ASSERT_EQ(curve.curve.size(), 145u);
        EXPECT_DOUBLE_EQ(curve.curve.front().x, 28);
        EXPECT_DOUBLE_EQ(curve.curve.back().x, 28 + c.plotWidth);
    }
    const Curve c = Curve::compute(presetOf(0), 48000, dark, 400, 126);
    // The 98 points of height span 28 dB, or 3.5 points per dB, so zero lies at 10 + 14 * 3.5 =
    // 59.
    EXPECT_DOUBLE_EQ(c.yOf(14), 10);
    EXPECT_DOUBLE_EQ(c.yOf(-14), 108);
    EXPECT_DOUBLE_EQ(c.zeroY(), 59);
}

TEST(PreviewCurveGeometry, GridLinesAndLabelsFollowTheAppearance) {
    for (const auto& [palette, zero, other, label] :
         {std::tuple{dark, PaletteColor::white(0.28), PaletteColor::white(0.07), PaletteColor::white(0.56)},
          std::tuple{light, PaletteColor::black(0.28), PaletteColor::black(0.085),
                     PaletteColor::black(0.6)}}) {
        const Curve c = Curve::compute(presetOf(0), 48000, palette, 400, 126);
        ASSERT_EQ(c.grid.size(), 5u);
        const std::vector<std::string> labels = {"-12", "-6", "0", "+6", "+12"};
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(c.grid[i].label, labels[i]);
            EXPECT_DOUBLE_EQ(c.grid[i].y, c.yOf(c.grid[i].dB));
            // The zero line is told apart by a stronger colour and a width of 1 instead of 0.7.
            EXPECT_EQ(c.grid[i].color, c.grid[i].dB == 0 ? zero : other) << labels[i];
            EXPECT_DOUBLE_EQ(c.grid[i].lineWidth, c.grid[i].dB == 0 ? 1 : 0.7);
        }
        EXPECT_EQ(c.labelColor, label);
    }
}

TEST(PreviewCurveGeometry, TheCurveCarriesThePreampAndStaysInsideThePlot) {
    const Curve flat = Curve::compute(presetOf(0), 48000, dark, 400, 126);
    for (double y : ys(flat))
        EXPECT_DOUBLE_EQ(y, flat.zeroY());
    const Curve cut = Curve::compute(presetOf(-6), 48000, dark, 400, 126);
    for (double y : ys(cut))
        EXPECT_DOUBLE_EQ(y, cut.yOf(-6));
    // The 145 curve points plus one corner on the zero line at either end, which close the area.
    ASSERT_EQ(cut.fill.size(), 147u);
    EXPECT_EQ(cut.fill.front(), (PreviewPoint{28, cut.zeroY()}));
    EXPECT_EQ(cut.fill.back(), (PreviewPoint{390, cut.zeroY()}));

    const Curve boost = Curve::compute(presetOf(0, {peak(1000, 20)}), 48000, dark, 400, 126);
    const Curve dip = Curve::compute(presetOf(0, {peak(1000, -20)}), 48000, dark, 400, 126);
    const auto top = ys(boost), bottom = ys(dip);
    // Peaks of 20 dB exceed the 14 dB range and are held at the plot's edges, y 10 and y 108.
    EXPECT_DOUBLE_EQ(*std::min_element(top.begin(), top.end()), 10);
    EXPECT_DOUBLE_EQ(*std::max_element(bottom.begin(), bottom.end()), 108);
    EXPECT_DOUBLE_EQ(Curve::compute(presetOf(30), 48000, dark, 400, 126).curve[70].y, 10);
    // A preamp that is not a number still gives a drawable point, at the top edge.
    EXPECT_DOUBLE_EQ(Curve::compute(presetOf(NAN), 48000, dark, 400, 126).curve[70].y, 10);

    // Bands that do not count leave the curve as it is.
    EXPECT_EQ(ys(Curve::compute(presetOf(-6, {peak(1000, 9, false), peak(200, 0)}), 48000, dark, 400, 126)),
              ys(cut));
}

TEST(PreviewCurveGeometry, LowRatesAreEvaluatedAtEightKilohertzAndAboveTheirLimitShowThePreamp) {
    const EQPreset preset = presetOf(-3, {peak(3000, 6)});
    EXPECT_DOUBLE_EQ(Curve::evaluationRate(0), 8000);
    EXPECT_DOUBLE_EQ(Curve::evaluationRate(NAN), 8000);
    EXPECT_DOUBLE_EQ(Curve::evaluationRate(-1), 8000);
    EXPECT_DOUBLE_EQ(Curve::evaluationRate(44100), 44100);
    const Curve at8k = Curve::compute(preset, 8000, dark, 400, 126);
    // A rate of 0 must give the same curve as 8000, not just the same reported rate.
    EXPECT_EQ(ys(Curve::compute(preset, 0, dark, 400, 126)), ys(at8k));
    for (size_t i = 0; i < at8k.curve.size(); ++i) {
        // Points are spaced evenly in pitch from 20 Hz to 20 kHz over 144 steps.
        const double freq = 20 * std::pow(1000.0, double(i) / 144);
        // At 8000 the limit is 3920 Hz, first passed at point 111. From there on the 3 kHz peak
        // adds nothing and the preamp of -3 dB remains.
        if (freq >= 0.49 * 8000) {
            EXPECT_DOUBLE_EQ(at8k.curve[i].y, at8k.yOf(-3)) << freq;
        }
    }
    const Curve at48k = Curve::compute(preset, 48000, dark, 400, 126);
    // Point 120 lies near 6325 Hz, above the limit at 8000 but far below it at 48000, so here the
    // peak still lifts the curve.
    EXPECT_NE(at48k.curve[120].y, at48k.yOf(-3));
}
