/*
 * Samples filter responses on a shared frequency table and turns them into styled polylines. Both
 * build overloads lead to one routine, which can copy unchanged band curves from an earlier
 * drawing before it computes the composite, the quick-EQ comparison and the loudness preview.
 * Highlights for selected, hovered, dragged or soloed bands are built separately, so pointer
 * movement need not rebuild the main drawing. The crosshair evaluates the response at a single
 * frequency instead of using the table.
 */
#include "TavrixUI/Graph/Model/GraphCurves.hpp"

#include "TavrixShared/Model/EQDSPConstants.hpp"
#include "TavrixShared/Model/FrequencyText.hpp"

#include <algorithm>
#include <cmath>
#include <charconv>

namespace tavrix {

int curveSteps(double plotW) { return plotW > 1050 ? 512 : 350; }

std::shared_ptr<const EQCurveTrigLUT> curveTable(double plotW, double sampleRate) {
    return EQCurveTrigLUT::shared(curveSteps(plotW), std::max(sampleRate, 8000.0));
}

GraphPolyline curvePoints(const EQCurveTrigLUT& lut, std::span<const double> levelsDB, const GraphGeometry& g) {
    const double plotW = g.plotW();
    GraphPolyline out;
    out.reserve(levelsDB.size());
    // Stops at the shorter of the two sequences, so too few levels give a shorter curve instead of
    // a read past the end.
    for (size_t j = 0; j < levelsDB.size() && j < lut.fracs.size(); ++j)
        out.push_back({g.padL + lut.fracs[j] * plotW, g.y(levelsDB[j])});
    return out;
}

namespace {

EQBand shelf(FilterType type, double freq, double q, double gain, std::string name) {
    EQBand b;
    b.id = UUID::random();
    b.name = std::move(name);
    b.type = type;
    b.freq = freq;
    b.q = q;
    b.gain = gain;
    return b;
}

/// "%+.1f dB" in the C locale whatever the process locale is.
std::string signedDecibels(double db) {
    char buf[48];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, db, std::chars_format::fixed, 1);
    std::string text(buf, ec == std::errc() ? end : buf);
    // The sign bit decides, not a comparison with zero: -0.04 is already printed as "-0.0" and
    // must not gain a plus, while 0 becomes "+0.0 dB".
    if (!std::signbit(db) || text.empty()) text.insert(0, "+");
    return text + " dB";
}

/// Whether a band's curve drawn for `a` looks the same for `b`, apart from the band itself.
bool sameBandLook(const EQCurveLayerInput& a, const EQCurveLayerInput& b) {
    // Lists what band curves depend on besides the band and its selection. Preamp, quick EQ,
    // loudness and bypass are absent because they affect other layers. A solo on either side rules
    // out reuse, since a soloed drawing holds no band curves. Anything new that changes a band
    // curve's look must be added here.
    return a.geometry == b.geometry && a.sampleRate == b.sampleRate && a.eqEffectActive == b.eqEffectActive &&
           a.palette().isLightAppearance() == b.palette().isLightAppearance() && !a.soloBandID && !b.soloBandID;
}

// Both pointers are null for a fresh build. Otherwise they must stay valid throughout the call,
// because kept curves are referenced in place until they are copied.
EQCurveDrawing buildDrawing(const EQCurveLayerInput& in, const EQCurveLayerInput* previousInput,
                            const EQCurveDrawing* previous) {
    EQCurveDrawing d;
    const ThemePalette palette = in.palette();
    const bool light = palette.isLightAppearance();
    const GraphGeometry& g = in.geometry;

    if (std::abs(in.preamp) > 0.15) {
        const double opacity = in.eqEffectActive ? (light ? 0.52 : 0.36) : 0.2;
        d.preampLine = EQCurveDrawing::PreampLine{g.y(in.preamp), {palette.accentOrange().opacity(opacity), 0.9, {4, 4}}};
    }
    // Solo ends the drawing here, with at most the preamp line set; the soloed band's own curve
    // comes from selectedBandHighlights.
    if (in.soloBandID) return d;

    const auto lut = curveTable(g.plotW(), in.sampleRate);
    const double rate = lut->sampleRate;
    std::vector<double> single;
    // Band i's curve in the previous drawing, when it may be kept.
    std::vector<const FilledCurve*> kept(in.bands.size(), nullptr);
    if (previous && previousInput && sameBandLook(*previousInput, in))
        for (size_t k = 0; k < previous->bandCurves.size() && k < previous->bandCurveIndex.size(); ++k) {
            // Curve positions and band positions differ once a band is skipped: with bands 0 and 2
            // drawn, the index is {0, 2} and curve 1 belongs to band 2.
            const size_t i = previous->bandCurveIndex[k];
            // The band count may have changed between the inputs, so the position is checked
            // against both lists.
            if (i >= in.bands.size() || i >= previousInput->bands.size()) continue;
            const EQBand& band = in.bands[i];
            const bool selected = in.selectedBandID == band.id;
            const bool wasSelected = previousInput->selectedBandID == band.id;
            // Selection changes the opacity and width, so the newly selected band and the one that
            // lost selection are both recomputed.
            if (previousInput->bands[i] == band && selected == wasSelected) kept[i] = &previous->bandCurves[k];
        }
    for (size_t i = 0; i < in.bands.size(); ++i) {
        const EQBand& band = in.bands[i];
        if (!band.enabled || !isBandActive(band)) continue;
        // Pushed together with the curve on both paths below; the next incremental build relies on
        // the two vectors matching.
        d.bandCurveIndex.push_back(i);
        if (kept[i]) {
            d.bandCurves.push_back(*kept[i]);
            continue;
        }
        lut->bandResponseDB(computeBiquadCoeffs(band, rate), single);
        const bool selected = in.selectedBandID == band.id;
        // These faint values stay when the effect is off, whatever the selection; a selected band
        // then still gets its wider stroke.
        double fill = 0.04, stroke = 0.14;
        if (in.eqEffectActive) {
            fill = selected ? (light ? 0.18 : 0.2) : (light ? 0.085 : 0.095);
            stroke = selected ? 0.62 : 0.28;
        }
        const PaletteColor color = bandColor(i);
        d.bandCurves.push_back({curvePoints(*lut, single, g), color.opacity(fill),
                                {color.opacity(stroke), selected ? 1.2 : 0.8, {}}});
    }

    std::vector<BiquadCoeffs> coeffs = precomputeActiveBiquadCoeffs(in.bands, rate);
    // Remembers where the bands' sections end before quick EQ is appended, so the comparison curve
    // can use just that prefix.
    const size_t bandSections = coeffs.size();
    const std::vector<EQBand> quick = in.quickEQOffset.activeBands();
    if (!quick.empty()) {
        const auto q = precomputeActiveBiquadCoeffs(quick, rate);
        coeffs.insert(coeffs.end(), q.begin(), q.end());
    }
    const std::vector<double> total = lut->responseDB(coeffs, in.preamp);

    std::optional<std::vector<double>> preview;
    if (in.eqEffectActive && in.loudnessAmount > 0.01) {
        const double a = std::min(in.loudnessAmount, 1.0);
        const EQDSPConstants::LoudnessBoost boost = EQDSPConstants::loudnessBoostDB(a);
        const std::vector<EQBand> shelves = {shelf(FilterType::lowshelf, 78, 0.68, boost.bassDB, "L"),
                                             shelf(FilterType::highshelf, 10500, 0.7, boost.airDB, "H")};
        // The headroom goes in as the preamp of this separate response, so the shelves' boost and
        // its level reduction are both included.
        std::vector<double> levels = lut->responseDB(precomputeActiveBiquadCoeffs(shelves, rate),
                                                     EQDSPConstants::loudnessHeadroomDB(boost.bassDB));
        // Sections in series multiply their magnitudes, so their dB levels add. This gives the
        // full cascade without evaluating the bands again.
        for (size_t j = 0; j < levels.size(); ++j) levels[j] += total[j];
        preview = std::move(levels);
    }

    if (!quick.empty()) {
        const std::vector<double> without =
            lut->responseDB(std::span<const BiquadCoeffs>(coeffs.data(), bandSections), in.preamp);
        d.withoutQuickEQ = FilledCurve{curvePoints(*lut, without, g), std::nullopt,
                                       {palette.ink(0.4, 0.32).opacity(0.65), 1.15, {3, 3}}};
    }

    const GraphPolyline totalPoints = curvePoints(*lut, total, g);
    // The gradient runs from the plot's top to the 0 dB line, independent of how high the curve
    // reaches.
    EQCurveDrawing::CompositeFill fill{totalPoints, {}, {}, g.padT, g.zeroY()};
    if (in.eqEffectActive) {
        fill.top = palette.curveFill(0.2, 0.25).opacity(0.7);
        fill.bottom = palette.curveFill(0.02, 0.03);
    } else {
        fill.top = PaletteColor{0.5, 0.5, 0.5, 0.06};
        fill.bottom = PaletteColor{0.5, 0.5, 0.5, 0.01};
    }
    d.compositeFill = std::move(fill);
    StrokeStyle stroke = in.eqEffectActive ? StrokeStyle{palette.curveStroke(0.95), 2.25, {}, true}
                                           : StrokeStyle{palette.ink(0.4, 0.32), 1.65, {}, true};
    // Bypass changes just the dash, so it combines with either stroke chosen above.
    if (in.isBypassed) stroke.dash = {6, 4};
    d.composite = FilledCurve{totalPoints, std::nullopt, stroke};

    if (preview)
        d.loudnessPreview =
            FilledCurve{curvePoints(*lut, *preview, g), std::nullopt, {palette.overlayCurveStroke(), 1.4, {4, 3}}};
    return d;
}

} // namespace

EQCurveDrawing EQCurveDrawing::build(const EQCurveLayerInput& in) { return buildDrawing(in, nullptr, nullptr); }

EQCurveDrawing EQCurveDrawing::build(const EQCurveLayerInput& in, const EQCurveLayerInput& previousInput,
                                     const EQCurveDrawing& previous) {
    return buildDrawing(in, &previousInput, &previous);
}

std::optional<size_t> soleChangedBand(const EQCurveLayerInput& before, const EQCurveLayerInput& after) {
    if (before.bands.size() != after.bands.size()) return std::nullopt;
    std::optional<size_t> changed;
    for (size_t i = 0; i < after.bands.size(); ++i) {
        if (before.bands[i] == after.bands[i]) continue;
        // A second differing band, or a different id at the same position, means more than an edit
        // of one band, such as a reorder.
        if (changed || before.bands[i].id != after.bands[i].id) return std::nullopt;
        changed = i;
    }
    if (!changed) return std::nullopt;
    // Puts the old band back into a copy of the new input. If the copy then equals the old input,
    // nothing else changed, and fields added to the input later are compared too.
    EQCurveLayerInput rest = after;
    rest.bands[*changed] = before.bands[*changed];
    if (!(rest == before)) return std::nullopt;
    return changed;
}

std::vector<FilledCurve> selectedBandHighlights(std::span<const EQBand> bands, std::optional<UUID> selectedBandID,
                                                std::optional<UUID> hoveredBandID,
                                                std::optional<UUID> draggingBandID,
                                                std::optional<UUID> soloBandID, double sampleRate,
                                                const GraphGeometry& g) {
    std::vector<FilledCurve> out;
    std::shared_ptr<const EQCurveTrigLUT> lut;
    std::vector<double> levels;
    for (size_t i = 0; i < bands.size(); ++i) {
        const EQBand& band = bands[i];
        const bool soloed = soloBandID == band.id;
        const bool emphasised =
            selectedBandID == band.id || hoveredBandID == band.id || draggingBandID == band.id || soloed;
        // A disabled band gets no highlight, even when it is soloed.
        if (!emphasised || !band.enabled) continue;
        // The table is fetched at the first band that needs it, so a call without highlights costs
        // no lookup.
        if (!lut) lut = curveTable(g.plotW(), sampleRate);
        const double rate = lut->sampleRate;
        // Solo takes precedence and shows the audition filter. An enabled band that currently has
        // no effect gets a flat 0 dB line, so selecting it still shows something.
        if (soloed)
            lut->bandResponseDB(computeSoloAuditionCoeffs(band, rate), levels);
        else if (isBandActive(band))
            lut->bandResponseDB(computeBiquadCoeffs(band, rate), levels);
        else
            levels.assign(static_cast<size_t>(lut->count), 0);
        // The colour follows the position in the full band list, as in the main drawing, so
        // skipped bands don't shift it.
        const PaletteColor color = bandColor(i);
        out.push_back({curvePoints(*lut, levels, g), color.opacity(soloed ? 0.14 : 0.08),
                       {color.opacity(soloed ? 0.92 : 0.55), 1.35, soloed ? std::vector<double>{5, 3}
                                                                          : std::vector<double>{}}});
    }
    return out;
}

std::optional<CrosshairReadout> CrosshairReadout::compute(std::optional<GraphPoint> point, std::optional<double> freq,
                                                          const GraphGeometry& g,
                                                          std::span<const BiquadCoeffs> activeCoeffs,
                                                          std::optional<BiquadCoeffs> soloCoeffs, double preamp,
                                                          double sampleRate) {
    if (!point) return std::nullopt;
    // In a view smaller than its paddings these sizes are negative, and the bounds test below then
    // rejects every point.
    const double plotW = g.width - g.padL - g.padR;
    const double plotH = g.height - g.padT - g.padB;
    // The edges count as inside. The negated form also rejects not-a-number coordinates, which
    // fail every comparison.
    if (!(point->x >= g.padL && point->x <= g.padL + plotW && point->y >= g.padT && point->y <= g.padT + plotH))
        return std::nullopt;
    // A supplied frequency wins over the pointer, and the crosshair's x is then derived from it,
    // so the line may stand away from the pointer.
    const double f = freq ? *freq : GraphAxis::frequency(point->x, g.padL, plotW);
    CrosshairReadout r;
    r.x = GraphAxis::x(f, g.padL, plotW);
    // A soloed filter is read with a preamp of 0, whereas the full cascade includes the preamp.
    r.levelDB = soloCoeffs ? EQCurveTrigLUT::responseDBAtFrequency(std::span(&*soloCoeffs, 1), 0, f, sampleRate)
                           : EQCurveTrigLUT::responseDBAtFrequency(activeCoeffs, preamp, f, sampleRate);
    // The dot stops at ±26 dB while the text keeps the actual level.
    r.dotY = GraphAxis::y(r.levelDB, g.padT, plotH);
    r.text = formatFrequency(f) + " \xE2\x80\xA2 " + musicalNoteName(f) + " \xE2\x80\xA2 " + signedDecibels(r.levelDB);
    // Keeps the centre 72 points from either side: with padL 32 and plotW 400 it stays within
    // 104...360. The right limit is applied last and wins in plots narrower than 144. Vertically
    // it sits 18 above the dot, but at least 14 below the plot's top.
    r.pillCenter = {std::min(g.padL + plotW - 72, std::max(r.x + 8, g.padL + 72)),
                    std::max(r.dotY - 18, g.padT + 14)};
    return r;
}

} // namespace tavrix
