#pragma once
// Point builders of the graph's curve layers: polylines in view coordinates (y downwards) with
// the colours, widths and dashes each layer strokes them with. One point per grid point of the
// shared response table, 512 steps on plots wider than 1,050 points and 350 otherwise.
// Main thread (the table cache may be used from any thread).

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Common/Model/EQCurveTrigLUT.hpp"
#include "TavrixUI/Graph/Model/GraphAxis.hpp"
#include "TavrixUI/Store/EQStoreCompanions.hpp"
#include "TavrixShared/Model/EQBand.hpp"
#include "TavrixShared/Model/ToneTrim.hpp"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tavrix {

using GraphPolyline = std::vector<GraphPoint>;

/// Steps of the table a curve is sampled on for a plot this wide.
int curveSteps(double plotW);
/// The shared table for the plot width at max(rate, 8,000) Hz.
std::shared_ptr<const EQCurveTrigLUT> curveTable(double plotW, double sampleRate);
/// Sample j at (padL + frac_j × plotW, y of level_j).
GraphPolyline curvePoints(const EQCurveTrigLUT& lut, std::span<const double> levelsDB, const GraphGeometry& g);

struct StrokeStyle {
    PaletteColor color;
    double width = 1;
    /// Dash lengths in points (on, off), empty for solid.
    std::vector<double> dash;
    bool round = false;
    bool operator==(const StrokeStyle&) const = default;
};

/// A curve with an optional fill down to the 0 dB line.
struct FilledCurve {
    GraphPolyline points;
    std::optional<PaletteColor> fill;
    StrokeStyle stroke;
};

struct EQCurveLayerInput {
    std::vector<EQBand> bands;
    std::optional<UUID> selectedBandID;
    double preamp = 0;
    QuickEQOffset quickEQOffset;
    double sampleRate = 48000;
    bool eqEffectActive = true;
    bool isBypassed = false;
    std::optional<UUID> soloBandID;
    double loudnessAmount = 0;
    GraphGeometry geometry;
    ColorScheme scheme = ColorScheme::dark;
    AppThemeMode themeMode = AppThemeMode::system;
    bool reduceTransparency = false;

    ThemePalette palette() const { return {scheme, themeMode, reduceTransparency}; }
    bool operator==(const EQCurveLayerInput&) const = default;
};

/// Everything the curve layer draws, in drawing order.
struct EQCurveDrawing {
    struct PreampLine {
        double y = 0;
        StrokeStyle stroke;
    };
    struct CompositeFill {
        GraphPolyline points;
        PaletteColor top, bottom;
        double gradientTop = 0, gradientBottom = 0;
    };

    std::optional<PreampLine> preampLine;
    std::vector<FilledCurve> bandCurves;
    /// The position in the input's bands of each band curve.
    std::vector<size_t> bandCurveIndex;
    std::optional<FilledCurve> withoutQuickEQ;
    std::optional<CompositeFill> compositeFill;
    std::optional<FilledCurve> composite;
    std::optional<FilledCurve> loudnessPreview;

    static EQCurveDrawing build(const EQCurveLayerInput& input);
    /// The same drawing, keeping the curve of every band that `previous` drew from an equal band
    /// at the same position with the same look, so a drag computes only the dragged band.
    static EQCurveDrawing build(const EQCurveLayerInput& input, const EQCurveLayerInput& previousInput,
                                const EQCurveDrawing& previous);
};

/// The one band whose change is all that differs between two inputs: same bands by id and
/// order, every other field equal. None when nothing or more than that changed.
std::optional<size_t> soleChangedBand(const EQCurveLayerInput& before, const EQCurveLayerInput& after);

/// The highlighted curves of selected, hovered, dragged and soloed bands.
std::vector<FilledCurve> selectedBandHighlights(std::span<const EQBand> bands, std::optional<UUID> selectedBandID,
                                                std::optional<UUID> hoveredBandID,
                                                std::optional<UUID> draggingBandID,
                                                std::optional<UUID> soloBandID, double sampleRate,
                                                const GraphGeometry& g);

/// The hover readout: crosshair x, dot y, pill text and pill centre; none outside the plot.
struct CrosshairReadout {
    double x = 0;
    double dotY = 0;
    double levelDB = 0;
    std::string text;
    GraphPoint pillCenter;

    /// Measured on the plot without its 10-point floor.
    static std::optional<CrosshairReadout> compute(std::optional<GraphPoint> point, std::optional<double> freq,
                                                   const GraphGeometry& g, std::span<const BiquadCoeffs> activeCoeffs,
                                                   std::optional<BiquadCoeffs> soloCoeffs, double preamp,
                                                   double sampleRate);
};

} // namespace tavrix
