#include "TavrixUI/Graph/Model/ResponseGraphModel.hpp"

#include "TavrixUI/Graph/Model/EQCurveTrigLUT.hpp"
#include "TavrixUI/Shell/Model/EQStore.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

ResponseGraphDerived ResponseGraphDerived::of(const EQStore& store, ColorScheme scheme, bool reduceTransparency) {
    ResponseGraphDerived d;
    d.palette = ThemePalette{scheme, store.themeMode(), reduceTransparency};
    const double rate = store.currentSampleRate();
    d.graphSampleRate = std::isnan(rate) ? 8000.0 : std::max(rate, 8000.0);

    const EQPreset& preset = store.preset();
    std::vector<EQBand> curveBands = preset.bands;
    const std::vector<EQBand> quick = store.quickEQOffset().activeBands();
    curveBands.insert(curveBands.end(), quick.begin(), quick.end());
    d.activeCoeffs = precomputeActiveBiquadCoeffs(curveBands, d.graphSampleRate);

    if (const auto& solo = store.soloBandID()) {
        const auto it = std::find_if(preset.bands.begin(), preset.bands.end(),
                                     [&](const EQBand& b) { return b.id == *solo; });
        if (it != preset.bands.end()) {
            d.soloBand = *it;
            d.soloCoeffs = computeSoloAuditionCoeffs(*it, d.graphSampleRate);
        }
    }
    const bool on = store.isOn();
    const bool bypassed = store.isBypassed() || store.isMomentaryBypassed();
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
        return EQCurveTrigLUT::responseDBAtFrequency(one, 0, frequency, graphSampleRate);
    }
    return EQCurveTrigLUT::responseDBAtFrequency(activeCoeffs, preamp, frequency, graphSampleRate);
}

} // namespace tavrix
