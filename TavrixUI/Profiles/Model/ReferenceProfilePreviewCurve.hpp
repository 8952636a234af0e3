#pragma once
// The geometry of the profile library's small response picture: a ±14 dB plot inset 28 pt left,
// 10 pt right and top and 18 pt bottom (y grows downwards), five labelled grid lines, and the
// preset's response with its preamp at 145 points from 20 Hz to 20 kHz, clamped to the plot and
// filled to the 0 dB line. Equal inputs give the same picture. Main thread (the shared
// frequency table may be built on first use).

#include "TavrixShared/Model/EQPreset.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <string>
#include <vector>

namespace tavrix {

struct PreviewPoint {
    double x = 0;
    double y = 0;
    bool operator==(const PreviewPoint&) const = default;
};

struct PreviewGridLine {
    double dB = 0;
    double y = 0;
    /// "+12", "+6", "0", "-6", "-12".
    std::string label;
    PaletteColor color;
    double lineWidth = 0.7;
};

struct ReferenceProfilePreviewCurve {
    static constexpr double plotLeft = 28;
    static constexpr double plotTop = 10;
    static constexpr double rangeDB = 14;
    static constexpr int steps = 144;
    /// Where a grid label's trailing edge ends: 5 pt left of the plot.
    static constexpr double labelTrailingX = 23;

    double plotWidth = 10;
    double plotHeight = 10;
    std::vector<PreviewGridLine> grid;
    /// The response, one point per grid frequency; empty without grid points.
    std::vector<PreviewPoint> curve;
    /// The area between the curve and the 0 dB line, closed by the painter.
    std::vector<PreviewPoint> fill;
    PaletteColor labelColor;

    double plotRight() const { return plotLeft + plotWidth; }
    double zeroY() const { return plotTop + plotHeight / 2; }
    /// The height of a level: +14 dB at the top of the plot, -14 dB at its bottom.
    double yOf(double dB) const { return plotTop + (rangeDB - dB) / (2 * rangeDB) * plotHeight; }

    /// The picture for a canvas of `width` × `height` points.
    static ReferenceProfilePreviewCurve compute(const EQPreset& preset, double sampleRate,
                                                const ThemePalette& palette, double width, double height);
    /// The rate the filters are evaluated at: the given one above 8,000 Hz, else 8,000.
    static double evaluationRate(double sampleRate);
};

} // namespace tavrix
