/*
 * Renders the preview curve offscreen and looks for its accent colour in chosen columns. A preset
 * goes through grab(), which draws it with the dark palette, and curveRow() then finds the topmost
 * curve pixel of a column. Expected rows follow from the plot's scale of 28 dB over 98 pixels, or
 * 3.5 pixels for one dB.
 */
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Profiles/Model/ProfileFixtures.hpp"
#include "TavrixUI/Profiles/Model/ReferenceProfilePreviewCurve.hpp"
#include "TavrixUI/Profiles/ReferenceProfilePreviewCurveView.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrix;
using tavrix::test::GrabProbe;

namespace {

// Used both to draw the curve and to recognise it, so the two colours cannot drift apart.
const ThemePalette dark{ColorScheme::dark, AppThemeMode::dark, false};

EQPreset presetOf(double preamp, std::vector<EQBand> bands = {}) {
    EQPreset p;
    p.preamp = preamp;
    p.bands = std::move(bands);
    return p;
}

GrabProbe grab(const EQPreset& preset, int width = 400, int height = 126) {
    ReferenceProfilePreviewCurveView view;
    view.resize(width, height);
    view.setContent(preset, 48000, dark);
    return GrabProbe(view);
}

// The curve is the accent colour at full strength; grid lines and fill are far fainter.
bool isCurve(const QColor& c) {
    return GrabProbe::isNear(c, toQColor(dark.accentBlue()), 60);
}

// Scans downwards, so it returns the upper edge of the line and not its middle. The result is
// empty when the column has no curve pixel.
std::optional<int> curveRow(const GrabProbe& probe, int x) {
    for (int y = 0; y < probe.height(); ++y)
        if (isCurve(probe.pixel(x, y))) return y;
    return std::nullopt;
}

} // namespace

TEST(PreviewCurveView, AFlatPresetDrawsOnTheZeroRowAndAPreampOnItsOwnRow) {
    struct Case {
        double preamp;
        int row;
    };
    // y(d) = 10 + (14 - d) / 28 × 98 at 126 points high: 0 dB at 59, -6 dB at 80.
    for (const Case& c : {Case{0, 59}, Case{-6, 80}, Case{6, 38}}) {
        const GrabProbe probe = grab(presetOf(c.preamp));
        for (int x : {60, 200, 380}) {
            const auto row = curveRow(probe, x);
            ASSERT_TRUE(row) << c.preamp << " at x " << x;
            // The upper edge may lie up to two rows above the curve's own row: for 0 dB, rows 57
            // to 59 pass.
            EXPECT_NEAR(*row, c.row - 1, 1) << c.preamp << " at x " << x;
            EXPECT_TRUE(isCurve(probe.pixel(x, c.row))) << c.preamp << " at x " << x;
        }
    }
}

TEST(PreviewCurveView, ABoostPastTheRangeRunsAlongTheTopOfThePlot) {
    // A wide +20 dB band at 1 kHz: x = 28 + log(50) / log(1000) × 362 ≈ 233.
    const GrabProbe probe = grab(presetOf(0, {test::testBand(FilterType::peaking, 1000, 20, 0.3)}));
    for (int x : {225, 233, 241}) {
        const auto row = curveRow(probe, x);
        ASSERT_TRUE(row) << x;
        // Held at +14 dB the curve runs at y = 10. At an unlimited +20 dB it would be at 10 - 6 ×
        // 3.5 = -11, off the canvas.
        EXPECT_NEAR(*row, 9, 1) << x;
    }
    EXPECT_FALSE(isCurve(probe.pixel(233, 5)));
}

TEST(PreviewCurveView, ANarrowCanvasStillDrawsFromTheLeftMargin) {
    const GrabProbe probe = grab(presetOf(0), 30, 126);
    // Margins of 28 on the left and 10 on the right leave 30 - 38 = -8 pixels for the plot. The
    // curve must still begin at x 28, so 29 is painted and 26 is not.
    EXPECT_TRUE(isCurve(probe.pixel(29, 59)));
    EXPECT_FALSE(isCurve(probe.pixel(26, 59)));
}

TEST(PreviewCurveView, Screenshot) {
    ReferenceProfilePreviewCurveView view;
    view.resize(420, 126);
    // The first six filters of the published HD 600 correction.
    const auto pk = [](double freq, double gain, double q) {
        return test::testBand(FilterType::peaking, freq, gain, q);
    };
    const EQPreset preset =
        presetOf(-6.3, {test::testBand(FilterType::lowshelf, 105, 6.5, 0.7), pk(125, -2.7, 0.55),
                        pk(8445, 3.3, 1.61), pk(522, 0.7, 1.02), pk(1298, -1.2, 2.14),
                        test::testBand(FilterType::highshelf, 10000, -3.1, 0.7)});
    view.setContent(preset, 48000, dark);
    test::writeScreenshot("profile-preview-curve", view);
}
