/*
 * Turns a preset into the points and colours of a miniature curve. compute() joins the preset and
 * Quick EQ bands into one cascade, evaluates it on the shared frequency table and maps the levels
 * to canvas points. fillOutline() then closes that line against the zero level.
 */
#include "TavrixUI/Common/Model/EQSparkline.hpp"

#include "TavrixShared/Model/FilterMath.hpp"
#include "TavrixUI/Common/Model/EQCurveTrigLUT.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

std::vector<SparklinePoint> EQSparklineCurve::fillOutline() const {
    std::vector<SparklinePoint> out;
    if (points.empty()) return out;
    out.reserve(points.size() + 2);
    out.push_back({points.front().x, zeroY});
    out.insert(out.end(), points.begin(), points.end());
    out.push_back({plotRight, zeroY});
    return out;
}

EQSparklineCurve EQSparklineCurve::compute(const EQSparklineInput& input, double width, double height) {
    EQSparklineCurve c;
    // Written as negated comparisons so that a NaN width or height is refused too.
    if (!(width > 8) || !(height > 6)) return c;
    c.drawn = true;
    const double w = width - 2 * insetX;
    const double h = height - 2 * insetY;
    c.zeroY = 0.5 * h + insetY;
    c.plotLeft = insetX;
    c.plotRight = w + insetX;

    const double fs = std::isnan(input.sampleRate) ? 8000.0 : std::max(input.sampleRate, 8000.0);
    std::vector<EQBand> bands = input.bands;
    const std::vector<EQBand> quick = input.quickEQOffset.activeBands();
    bands.insert(bands.end(), quick.begin(), quick.end());
    const auto coeffs = precomputeActiveBiquadCoeffs(bands, fs);
    const auto lut = EQCurveTrigLUT::shared(gridSteps, fs);
    const auto levels = lut->responseDB(coeffs, input.preamp);

    c.points.reserve(levels.size());
    for (size_t i = 0; i < levels.size(); ++i) {
        const double level = std::clamp(levels[i], -rangeDB, rangeDB);
        // At height 33 the plot is 28 high: +14 dB lands at y = 2.5, +7 dB at 9.5 and 0 dB at
        // 16.5, which equals zeroY. Levels beyond the range run flat along the edge.
        c.points.push_back({lut->fracs[i] * w + insetX, (rangeDB - level) / (2 * rangeDB) * h + insetY});
    }
    return c;
}

EQSparklineStyle EQSparklineStyle::of(const EQSparklineInput& input) {
    const ThemePalette palette = input.palette();
    if (input.isActive) return {palette.accentBlue(), 0.28, 0.96};
    return {palette.faintInk(), 0.08, 0.55};
}

} // namespace tavrix
