/*
 * Derives what the response graph draws from the store and turns pointer input into store edits.
 * `of` resolves the rate, filters, solo and visibility flags once. `curveInput` and `dynamicInput`
 * then combine those results with bands, preamp and selection read afresh from the store, so the
 * derived value has to be rebuilt after a store change or the two halves disagree. `levelAt`
 * evaluates the filters prepared by `of`, and the hover code receives its level function as a
 * parameter, which keeps it independent of this struct.
 */
#include "TavrixUI/Graph/Model/ResponseGraphModel.hpp"

#include "TavrixUI/Common/Model/EQCurveTrigLUT.hpp"
#include "TavrixUI/Graph/Model/GraphAxis.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

ResponseGraphDerived ResponseGraphDerived::of(const EQStore& store, ColorScheme scheme, bool reduceTransparency) {
    ResponseGraphDerived d;
    d.palette = ThemePalette{scheme, store.themeMode(), reduceTransparency};
    const double rate = store.currentSampleRate();
    // NaN needs its own test: std::max(NaN, 8000.0) compares false and would return the NaN. A
    // rate of 0 becomes 8000, and 44100 stays as it is.
    d.graphSampleRate = std::isnan(rate) ? 8000.0 : std::max(rate, 8000.0);
    d.hasSampleRate = std::isfinite(rate) && rate > 0;

    const EQPreset& preset = store.preset();
    std::vector<EQBand> curveBands = preset.bands;
    const std::vector<EQBand> quick = store.quickEQOffset().activeBands();
    // The Quick EQ bands are appended to a copy, so the preset keeps its own list, and the solo
    // search below looks through the preset's bands alone.
    curveBands.insert(curveBands.end(), quick.begin(), quick.end());
    d.activeCoeffs = precomputeActiveBiquadCoeffs(curveBands, d.graphSampleRate);

    if (const auto& solo = store.soloBandID()) {
        const auto it = std::find_if(preset.bands.begin(), preset.bands.end(),
                                     [&](const EQBand& b) { return b.id == *solo; });
        // A solo id that matches no preset band leaves both solo fields empty, and `levelAt` then
        // falls back to the composite curve.
        if (it != preset.bands.end()) {
            d.soloBand = *it;
            d.soloCoeffs = computeSoloAuditionCoeffs(*it, d.graphSampleRate);
        }
    }
    const bool on = store.isOn();
    const bool bypassed = store.isBypassed() || store.isMomentaryBypassed();
    // The two flags are never true together: switched off gives false and false, on and bypassed
    // gives false and true, on without bypass gives true and false.
    d.eqEffectActive = on && !bypassed;
    d.bypassShown = on && bypassed;
    d.spectrumGate = on && store.engineState().isProcessingOrMonitoringAudio();
    d.spectrumShown = d.spectrumGate && store.spectrumEnabled();

    DynamicEQOverlayInput dynamics;
    dynamics.bands = preset.bands;
    dynamics.soloBandID = store.soloBandID();
    d.showsDynamicOverlay = dynamics.hasVisibleDynamics();
    return d;
}

EQCurveLayerInput ResponseGraphDerived::curveInput(const EQStore& store, const GraphGeometry& geometry) const {
    EQCurveLayerInput in;
    in.bands = store.preset().bands;
    in.selectedBandID = store.selectedBandID();
    in.preamp = store.preset().preamp;
    in.quickEQOffset = store.quickEQOffset();
    in.sampleRate = graphSampleRate;
    in.eqEffectActive = eqEffectActive;
    in.isBypassed = bypassShown;
    in.soloBandID = store.soloBandID();
    in.loudnessAmount = store.loudnessPreview();
    in.geometry = geometry;
    in.scheme = palette.scheme;
    in.themeMode = palette.themeMode;
    in.reduceTransparency = palette.reduceTransparency;
    return in;
}

DynamicEQOverlayInput ResponseGraphDerived::dynamicInput(const EQStore& store, const GraphGeometry& geometry) const {
    DynamicEQOverlayInput in;
    in.bands = store.preset().bands;
    in.preamp = store.preset().preamp;
    in.quickEQOffset = store.quickEQOffset();
    in.sampleRate = graphSampleRate;
    in.eqEffectActive = eqEffectActive;
    in.soloBandID = store.soloBandID();
    in.geometry = geometry;
    in.scheme = palette.scheme;
    in.themeMode = palette.themeMode;
    in.reduceTransparency = palette.reduceTransparency;
    return in;
}

double ResponseGraphDerived::levelAt(double frequency, double preamp) const {
    if (soloCoeffs) {
        const BiquadCoeffs one[] = {*soloCoeffs};
        // The zero stands in the preamp's place, so the `preamp` argument has no effect while a
        // solo filter is present.
        return EQCurveTrigLUT::responseDBAtFrequency(one, 0, frequency, graphSampleRate);
    }
    return EQCurveTrigLUT::responseDBAtFrequency(activeCoeffs, preamp, frequency, graphSampleRate);
}

namespace GraphPointerActions {

double scrolledQ(double q, double delta, bool isPrecise, bool isFine) {
    // From Q 1, a coarse step of 1 gives e^0.075 = 1.0779, stored as 1.078; a step of -1 gives
    // 0.928. The clamp on delta limits one coarse event to a factor of e^0.6, about 1.82.
    const double k = isPrecise ? (isFine ? 0.004 : 0.014) : (isFine ? 0.025 : 0.075);
    const double d = std::clamp(delta, -8.0, 8.0);
    // std::round rounds halves away from zero.
    const double rounded = std::round(q * std::exp(d * k) * 1000) / 1000;
    return std::clamp(rounded, 0.1, 20.0);
}

void adjustQ(EQStore& store, double delta, bool isPrecise, bool isFine) {
    const std::optional<UUID> target = store.bandInteraction().hoveredBandID()
                                           ? store.bandInteraction().hoveredBandID()
                                           : store.selectedBandID();
    if (!target) return;
    const std::vector<EQBand>& bands = store.preset().bands;
    // A hovered id without a matching band ends the call here; it does not fall back to the
    // selected band, and `editBand` is not reached.
    if (std::none_of(bands.begin(), bands.end(), [&](const EQBand& b) { return b.id == *target; })) return;
    store.editBand(
        *target, [&](EQBand& b) { b.q = scrolledQ(b.q, delta, isPrecise, isFine); },
        UndoCommitMode::Coalesced{"band_q_" + target->string()});
}

bool addBandAt(EQStore& store, GraphPoint point, const PlotFrame& plot) {
    constexpr double slack = 6;
    // With padL at 32, a point at x = 26 is still accepted and one at 25 is refused.
    if (point.x < plot.padL - slack || point.x > plot.padL + plot.plotW + slack || point.y < plot.padT - slack ||
        point.y > plot.padT + plot.plotH + slack)
        return false;
    const double freq = GraphAxis::frequency(point.x, plot.padL, plot.plotW);
    const double gain = std::clamp(GraphAxis::level(point.y, plot.padT, plot.plotH), -24.0, 24.0);
    store.addBand(freq, gain);
    return true;
}

void updateHoverCrosshair(EQStore& store, std::optional<GraphPoint> point, const PlotFrame& plot,
                          const std::function<double(double)>& levelAt) {
    // Tested before the clear below, so a pointer that leaves the plot in the middle of a drag
    // does not wipe the crosshair.
    if (store.bandInteraction().draggingBandID()) return;
    if (!point || !plot.contains(*point)) {
        store.crosshairState().clear();
        return;
    }
    const double freq = GraphAxis::frequency(point->x, plot.padL, plot.plotW);
    store.crosshairState().update(freq, levelAt(freq), *point);
}

} // namespace GraphPointerActions

} // namespace tavrix
