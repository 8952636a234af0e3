#pragma once
// What the response graph derives from the store at every change, and the inputs of each
// layer built from it. Qt-free so the table of rules is tested without a display. Main thread.

#include "TavrixUI/Graph/Model/DynamicEQOverlay.hpp"
#include "TavrixUI/Graph/Model/GraphCurves.hpp"
#include "TavrixUI/Graph/Model/BandHandleDrag.hpp"
#include "TavrixShared/Model/FilterMath.hpp"

#include <functional>

namespace tavrix {

class EQStore;

struct GraphPaddings {
    double padL = 32, padR = 12, padT = 10, padB = 22;
    bool operator==(const GraphPaddings&) const = default;
};

struct ResponseGraphDerived {
    ThemePalette palette;
    /// At least 8,000 Hz; a rate that is not a number gives 8,000.
    double graphSampleRate = 48000;
    /// A snapshot has given the device's rate: until then (0, or not a number) the curves would
    /// be drawn at the 8 kHz floor, wrong above 4 kHz, so none are drawn.
    bool hasSampleRate = true;
    /// The preset's bands and the Quick EQ bands, as drawn by the composite.
    std::vector<BiquadCoeffs> activeCoeffs;
    std::optional<EQBand> soloBand;
    std::optional<BiquadCoeffs> soloCoeffs;
    bool eqEffectActive = true;
    bool bypassShown = false;
    bool spectrumGate = false;
    bool spectrumShown = false;
    bool showsDynamicOverlay = false;

    static ResponseGraphDerived of(const EQStore& store, ColorScheme scheme, bool reduceTransparency);

    EQCurveLayerInput curveInput(const EQStore& store, const GraphGeometry& geometry) const;
    DynamicEQOverlayInput dynamicInput(const EQStore& store, const GraphGeometry& geometry) const;
    /// The displayed curve's level: the solo audition filter alone, else the active curve with
    /// the preset's preamp.
    double levelAt(double frequency, double preamp) const;
};

/// The graph's own pointer behaviour, apart from the band handles.
namespace GraphPointerActions {
/// Q after one scroll step: delta clamped to ±8, e^(delta·k) with k by precision and fineness,
/// then three decimals within [0.1, 20].
double scrolledQ(double q, double delta, bool isPrecise, bool isFine);
/// Scroll over the graph: the hovered band, else the selected one, gets `scrolledQ`, folded into
/// one undo step per band while the steps follow each other.
void adjustQ(EQStore& store, double delta, bool isPrecise, bool isFine);
/// Double click: a band under the point when it lies within 6 of the plot, gain within ±24 dB.
/// False when the point is too far out.
bool addBandAt(EQStore& store, GraphPoint point, const PlotFrame& plot);
/// The crosshair follows the displayed curve at the pointer's frequency; none or a point
/// outside the plot clears it; during a handle drag it keeps its state.
void updateHoverCrosshair(EQStore& store, std::optional<GraphPoint> point, const PlotFrame& plot,
                          const std::function<double(double)>& levelAt);
} // namespace GraphPointerActions

} // namespace tavrix
