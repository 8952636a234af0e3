#pragma once
// What the response graph derives from the store at every change, and the inputs of each
// layer built from it. Qt-free so the table of rules is tested without a display. Main thread.

#include "TavrixUI/Graph/Model/DynamicEQOverlay.hpp"
#include "TavrixUI/Graph/Model/GraphCurves.hpp"
#include "TavrixShared/Model/FilterMath.hpp"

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

} // namespace tavrix
