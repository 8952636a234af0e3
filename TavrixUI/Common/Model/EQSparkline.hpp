#pragma once
// The geometry of the miniature response curve: the preset's bands, its preamp and the Quick EQ
// bands on a logarithmic axis from 20 Hz to 20 kHz, ±14 dB high, in a canvas inset by 3 points
// left and right and 2.5 points top and bottom (y grows downwards). Equal inputs give the same
// picture. Main thread (the shared frequency table may be built on first use).

#include "TavrixShared/Model/EQBand.hpp"
#include "TavrixShared/Model/ToneTrim.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <vector>

namespace tavrix {

struct EQSparklineInput {
    std::vector<EQBand> bands;
    double preamp = 0;
    QuickEQOffset quickEQOffset;
    double sampleRate = 48000;
    bool isActive = true;
    AppThemeMode themeMode = AppThemeMode::system;
    ColorScheme scheme = ColorScheme::light;
    bool reduceTransparency = false;

    bool operator==(const EQSparklineInput&) const = default;

    ThemePalette palette() const { return {scheme, themeMode, reduceTransparency}; }
};

struct SparklinePoint {
    double x = 0;
    double y = 0;
    bool operator==(const SparklinePoint&) const = default;
};

struct EQSparklineCurve {
    static constexpr int gridSteps = 36;
    static constexpr double rangeDB = 14;
    static constexpr double insetX = 3;
    static constexpr double insetY = 2.5;

    /// False for a canvas not wider than 8 or not higher than 6: nothing is drawn.
    bool drawn = false;
    double zeroY = 0;
    double plotLeft = 0;
    double plotRight = 0;
    /// The 37 points of the line, left to right.
    std::vector<SparklinePoint> points;

    /// The closed fill outline: down from the zero line under the first point, along the
    /// curve, back to the zero line at the right edge.
    std::vector<SparklinePoint> fillOutline() const;

    static EQSparklineCurve compute(const EQSparklineInput& input, double width, double height);
};

/// The curve's colour set: the accent while processing is on, the faint ink otherwise.
struct EQSparklineStyle {
    PaletteColor color;
    double fillOpacity = 0;
    double lineOpacity = 0;

    static EQSparklineStyle of(const EQSparklineInput& input);
};

} // namespace tavrix
