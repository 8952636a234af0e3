/*
 * Turns a preset and a canvas size into ready coordinates and colours for a painter. The plot size
 * is set first, because yOf, zeroY and plotRight read it; the grid, the response and its fill are
 * then placed with them.
 */
#include "TavrixUI/Profiles/Model/ReferenceProfilePreviewCurve.hpp"

#include "TavrixShared/Model/FilterMath.hpp"
#include "TavrixUI/Common/Model/EQCurveTrigLUT.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

constexpr double rightMargin = 10;
constexpr double bottomMargin = 18;
constexpr double minPlotSize = 10;
constexpr double minEvaluationRate = 8000;

} // namespace

// A rate of 0 or NaN fails the comparison and gives 8,000 as well.
double ReferenceProfilePreviewCurve::evaluationRate(double sampleRate) {
    return sampleRate > minEvaluationRate ? sampleRate : minEvaluationRate;
}

ReferenceProfilePreviewCurve ReferenceProfilePreviewCurve::compute(const EQPreset& preset, double sampleRate,
                                                                   const ThemePalette& palette, double width,
                                                                   double height) {
    ReferenceProfilePreviewCurve out;
    // A width of 300 leaves 300 - 28 - 10 = 262; below 48 the plot stays 10 wide and runs past the
    // canvas.
    out.plotWidth = std::max(width - plotLeft - rightMargin, minPlotSize);
    out.plotHeight = std::max(height - plotTop - bottomMargin, minPlotSize);

    const bool light = palette.isLightAppearance();
    for (double d : {-12.0, -6.0, 0.0, 6.0, 12.0}) {
        PreviewGridLine line;
        line.dB = d;
        line.y = out.yOf(d);
        line.label = (d > 0 ? "+" : "") + std::to_string(static_cast<int>(d));
        if (d == 0) {
            line.color = light ? PaletteColor::black(0.28) : PaletteColor::white(0.28);
            line.lineWidth = 1;
        } else {
            line.color = light ? PaletteColor::black(0.085) : PaletteColor::white(0.07);
            line.lineWidth = 0.7;
        }
        out.grid.push_back(std::move(line));
    }
    out.labelColor = light ? PaletteColor::black(0.6) : PaletteColor::white(0.56);

    const double rate = evaluationRate(sampleRate);
    const auto coeffs = precomputeActiveBiquadCoeffs(preset.bands, rate);
    const auto lut = EQCurveTrigLUT::shared(steps, rate);
    const std::vector<double> values = lut->responseDB(coeffs, preset.preamp);
    if (values.empty()) return out;

    out.curve.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        // With plotHeight 100, +20 dB lands on the top edge at 10, and -20 dB is raised to -14 and
        // lands at 110. A NaN fails the comparison and goes to the top too.
        const double y = v < rangeDB ? out.yOf(std::max(v, -rangeDB)) : plotTop;
        out.curve.push_back({plotLeft + lut->fracs[i] * out.plotWidth, y});
    }
    out.fill.reserve(out.curve.size() + 2);
    // Starts and ends on the 0 dB line, so closing the outline runs along that line.
    out.fill.push_back({out.curve.front().x, out.zeroY()});
    out.fill.insert(out.fill.end(), out.curve.begin(), out.curve.end());
    out.fill.push_back({out.plotRight(), out.zeroY()});
    return out;
}

} // namespace tavrix
