/*
 * Turns the bands and their live gain changes into overlay curves. A single pass over the bands
 * builds the overlays and also collects one filter section per contributing band, dynamic or not,
 * into a cascade. When at least one band moves, the quick-EQ sections join that cascade and the
 * preamp-adjusted sum becomes the live composite. A soloed band, or no visible dynamics, gives an
 * empty drawing.
 */
#include "TavrixUI/Graph/Model/DynamicEQOverlay.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

bool isDynamicBand(const EQBand& b) { return usesGain(b.type) && b.isDynamicActive(); }

// The copy's gain stops at ±24 dB, so a band at +20 dB with a range of +8 dB gets its envelope and
// range marker at +24, not +28.
EQBand withGain(const EQBand& b, double gain) {
    EQBand copy = b;
    copy.gain = std::clamp(gain, -24.0, 24.0);
    return copy;
}

} // namespace

bool DynamicEQOverlayInput::hasVisibleDynamics() const {
    if (soloBandID) return false;
    return std::any_of(bands.begin(), bands.end(), [](const EQBand& b) { return b.enabled && isDynamicBand(b); });
}

DynamicEQOverlayDrawing DynamicEQOverlayDrawing::build(const DynamicEQOverlayInput& in,
                                                       std::span<const float> deltasDB) {
    DynamicEQOverlayDrawing d;
    if (!in.hasVisibleDynamics()) return d;
    const ThemePalette palette = in.palette();
    const GraphGeometry& g = in.geometry;
    const auto lut = curveTable(g.plotW(), in.sampleRate);
    // Coefficients use the table's rate, not the input's, because curveTable raises rates below
    // 8,000 Hz and both must agree.
    const double rate = lut->sampleRate;
    std::vector<double> envelope, still, live;
    std::vector<BiquadCoeffs> cascade;
    cascade.reserve(in.bands.size() + 3);
    bool moving = false;

    for (size_t i = 0; i < in.bands.size(); ++i) {
        const EQBand& band = in.bands[i];
        if (!band.enabled) continue;
        if (!isDynamicBand(band)) {
            if (isBandActive(band)) cascade.push_back(computeBiquadCoeffs(band, rate));
            continue;
        }
        // A missing delta counts as no movement: the vector may be shorter than the band list.
        const double delta = in.eqEffectActive && i < deltasDB.size() ? static_cast<double>(deltasDB[i]) : 0;
        const double range = band.effectiveDynamicRangeDB();
        DynamicBandOverlay o;
        o.index = i;
        o.accent = range < 0 ? palette.accentCyan() : palette.accentOrange();
        const EQBand envelopeBand = withGain(band, band.gain + range);
        lut->bandResponseDB(computeBiquadCoeffs(envelopeBand, rate), envelope);
        const BiquadCoeffs own = computeBiquadCoeffs(band, rate);
        lut->bandResponseDB(own, still);
        o.envelope = curvePoints(*lut, envelope, g);
        o.staticCurve = curvePoints(*lut, still, g);
        o.xn = g.x(band.freq);
        o.yn = g.y(band.gain);
        o.ye = g.y(envelopeBand.gain);
        // A resting band adds its static section and leaves `live` unset with the gauge at 0.
        if (std::abs(delta) <= 0.04) {
            if (isBandActive(band)) cascade.push_back(own);
        } else {
            const BiquadCoeffs liveCoeffs = computeBiquadCoeffs(withGain(band, band.gain + delta), rate);
            cascade.push_back(liveCoeffs);
            lut->bandResponseDB(liveCoeffs, live);
            o.live = curvePoints(*lut, live, g);
            // A range of -6 dB with a delta of -3 dB gives 0.5. Ranges under 0.5 dB use twice the
            // delta, which avoids dividing by almost zero and meets the other formula exactly at
            // 0.5.
            double frac = std::abs(range) >= 0.5 ? std::abs(delta) / std::abs(range) : std::abs(delta) * 2;
            o.gauge = frac >= 1 ? 1 : std::max(frac, 0.05);
            o.boost = delta > 0;
            moving = true;
        }
        d.bands.push_back(std::move(o));
    }

    if (moving) {
        const std::vector<EQBand> quick = in.quickEQOffset.activeBands();
        if (!quick.empty()) {
            const auto q = precomputeActiveBiquadCoeffs(quick, rate);
            cascade.insert(cascade.end(), q.begin(), q.end());
        }
        d.liveComposite = curvePoints(*lut, lut->responseDB(cascade, in.preamp), g);
    }
    return d;
}

} // namespace tavrix
