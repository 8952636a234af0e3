/*
 * Checks the static curves of the response graph: sampling, band curves, composite, preamp line,
 * loudness preview, highlights and the crosshair readout. Most tests change one field of an
 * `EQCurveLayerInput`, build an `EQCurveDrawing` and read levels back from its points through the
 * axis. The last two cover incremental redrawing, where `soleChangedBand` finds a lone edit and a
 * build that is given the previous input and drawing must equal a fresh one.
 */
#include "TavrixUI/Graph/Model/GraphCurves.hpp"
#include "GraphBands.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrix;
using namespace tavrix::test;

namespace {

// The sample rate, preamp, selection and bypass flags keep their defaults, so a test sets just the
// fields it is about.
EQCurveLayerInput editorInput(std::vector<EQBand> bands) {
    EQCurveLayerInput in;
    in.bands = std::move(bands);
    in.geometry = {800, 330, 32, 12, 10, 22};
    in.scheme = ColorScheme::dark;
    return in;
}

/// The level drawn at the sample nearest to `freq`, read back through the axis.
double levelNear(const GraphPolyline& curve, const GraphGeometry& g, double freq) {
    // The search runs over screen x, so the sample found may lie slightly off the frequency asked
    // for; callers allow for this in their tolerances. The curve must not be empty.
    const double x = g.x(freq);
    const GraphPoint* best = &curve.front();
    for (const auto& p : curve)
        if (std::abs(p.x - x) < std::abs(best->x - x)) best = &p;
    return GraphAxis::level(best->y, g.padT, g.plotH());
}

} // namespace

TEST(GraphCurves, PlotsWiderThan1050PointsAreSampledAt512Steps) {
    // Up to 1050 points the curve has one step per three points, 1050 / 3 = 350. One point more
    // switches to the fixed 512.
    EXPECT_EQ(curveSteps(1050), 350);
    EXPECT_EQ(curveSteps(1051), 512);
    // A rate of 1000 Hz is raised to 8000 before the table is made, so the table reports the rate
    // it really uses.
    EXPECT_EQ(curveTable(400, 1000)->sampleRate, 8000);
    // 512 steps need 513 positions, since both ends of the plot are sampled.
    EXPECT_EQ(static_cast<int>(curveTable(1200, 48000)->fracs.size()), 513);
}

TEST(GraphCurves, ThePreampLineAppearsOnlyAbove015DecibelsAndFadesWhenTheEffectIsOff) {
    EQCurveLayerInput in = editorInput({});
    in.preamp = 0.1;
    EXPECT_FALSE(EQCurveDrawing::build(in).preampLine);
    // The sign does not matter for the threshold: -0.2 dB draws a line, as its size exceeds 0.15.
    in.preamp = -0.2;
    const auto line = EQCurveDrawing::build(in).preampLine;
    ASSERT_TRUE(line);
    EXPECT_NEAR(line->stroke.color.alpha, 0.36, 1e-12);
    EXPECT_EQ(line->stroke.dash, (std::vector<double>{4, 4}));
    in.eqEffectActive = false;
    EXPECT_NEAR(EQCurveDrawing::build(in).preampLine->stroke.color.alpha, 0.2, 1e-12);
}

TEST(GraphCurves, TheCompositeCarriesEveryActiveBandThePreampAndQuickEQ) {
    EQCurveLayerInput in = editorInput({graphBand(FilterType::peaking, 1000, 6), graphBand(FilterType::lowshelf, 100, -4)});
    in.preamp = -2;
    const EQCurveDrawing d = EQCurveDrawing::build(in);
    ASSERT_TRUE(d.composite);
    EXPECT_EQ(d.bandCurves.size(), 2u);
    // With a neutral Quick EQ the second curve would coincide with the composite, so it is left
    // out.
    EXPECT_FALSE(d.withoutQuickEQ);
    // The reference is calculated straight from the biquads at the exact frequencies, without
    // sampling or axis. The 0.25 dB tolerance covers the gap to the nearest drawn sample.
    const auto coeffs = precomputeActiveBiquadCoeffs(in.bands, 48000);
    for (double f : {60.0, 1000.0, 8000.0})
        EXPECT_NEAR(levelNear(d.composite->points, in.geometry, f),
                    EQCurveTrigLUT::responseDBAtFrequency(coeffs, -2, f, 48000), 0.25)
            << f;
    in.quickEQOffset.trebleDB = 6;
    const EQCurveDrawing withQuick = EQCurveDrawing::build(in);
    ASSERT_TRUE(withQuick.withoutQuickEQ);
    // Both curves are read at the same sample, so the bands and the -2 dB preamp cancel out and
    // what remains is the 6 dB of treble.
    EXPECT_NEAR(levelNear(withQuick.composite->points, in.geometry, 16000) -
                    levelNear(withQuick.withoutQuickEQ->points, in.geometry, 16000),
                6, 0.5);
}

TEST(GraphCurves, SoloingABandLeavesOnlyThePreampLine) {
    EQCurveLayerInput in = editorInput({graphBand(FilterType::peaking, 1000, 6)});
    in.preamp = -3;
    // The loudness amount is set to full so that a missing preview can be put down to the solo and
    // not to an amount of zero.
    in.loudnessAmount = 1;
    in.soloBandID = in.bands[0].id;
    const EQCurveDrawing d = EQCurveDrawing::build(in);
    EXPECT_TRUE(d.preampLine);
    EXPECT_TRUE(d.bandCurves.empty());
    EXPECT_FALSE(d.composite);
    EXPECT_FALSE(d.compositeFill);
    EXPECT_FALSE(d.loudnessPreview);
}

TEST(GraphCurves, BandCurvesSkipDisabledAndInactiveBandsAndColourByPosition) {
    std::vector<EQBand> bands;
    for (int i = 0; i < 9; ++i) bands.push_back(graphBand(FilterType::peaking, 100.0 * (i + 1), 3));
    bands[3].enabled = false;
    // A gain of 0.0005 dB counts as inactive. Together with the disabled band, that leaves seven
    // of the nine.
    bands[4].gain = 0.0005;
    EQCurveLayerInput in = editorInput(bands);
    in.selectedBandID = bands[8].id;
    const EQCurveDrawing d = EQCurveDrawing::build(in);
    ASSERT_EQ(d.bandCurves.size(), 7u);
    // The last curve is the seventh drawn, yet it takes its colour from index 8 in the band list,
    // which wraps round to colour 0. Colours therefore stay with their bands when others are
    // switched off.
    EXPECT_EQ(d.bandCurves.back().stroke.color, bandColor(0).opacity(0.62));
    EXPECT_DOUBLE_EQ(d.bandCurves.back().stroke.width, 1.2);
    EXPECT_DOUBLE_EQ(d.bandCurves.front().stroke.width, 0.8);
}

TEST(GraphCurves, BypassDashesTheCompositeInInkAndFadesTheFills) {
    // The effect being off and the bypass flag are separate inputs. The effect alone leaves the
    // composite solid, as the end of the test shows; the bypass flag adds the dashes.
    EQCurveLayerInput in = editorInput({graphBand(FilterType::peaking, 1000, 6)});
    in.eqEffectActive = false;
    in.isBypassed = true;
    const EQCurveDrawing d = EQCurveDrawing::build(in);
    EXPECT_EQ(d.composite->stroke.dash, (std::vector<double>{6, 4}));
    EXPECT_EQ(d.composite->stroke.color, in.palette().ink(0.4, 0.32));
    EXPECT_NEAR(d.bandCurves[0].fill->alpha, 0.04 * bandColor(0).alpha, 1e-12);
    in.isBypassed = false;
    EXPECT_TRUE(EQCurveDrawing::build(in).composite->stroke.dash.empty());
}

TEST(GraphCurves, TheLoudnessPreviewSaturatesAtFullAmount) {
    EQCurveLayerInput in = editorInput({});
    in.loudnessAmount = 0.01;
    EXPECT_FALSE(EQCurveDrawing::build(in).loudnessPreview);
    // Amounts above 1 are treated as 1, so the points for 1.5 must be identical to those for 1,
    // not just close.
    in.loudnessAmount = 1.5;
    const auto over = EQCurveDrawing::build(in).loudnessPreview;
    in.loudnessAmount = 1;
    const auto full = EQCurveDrawing::build(in).loudnessPreview;
    ASSERT_TRUE(over && full);
    EXPECT_EQ(over->points, full->points);
    // At 1 kHz both shelves are near 0 dB, so the headroom offset shows: -0.75 × 5.5.
    EXPECT_NEAR(levelNear(full->points, in.geometry, 1000), -4.125, 0.3);
}

TEST(GraphCurves, TheHighlightEmphasisesSelectedHoveredDraggedAndSoloedBands) {
    std::vector<EQBand> bands = {graphBand(FilterType::peaking, 200, 6), graphBand(FilterType::peaking, 2000, 0.0005),
                                 graphBand(FilterType::peaking, 5000, 6), graphBand(FilterType::peaking, 9000, 6)};
    bands[2].enabled = false;
    const GraphGeometry g{800, 330, 32, 12, 10, 22};
    const auto curves =
        selectedBandHighlights(bands, bands[1].id, bands[0].id, bands[2].id, std::nullopt, 48000, g);
    // Three ids are passed but two curves come back, because the disabled band gets none. Band 0
    // comes first although its id is passed second.
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_NEAR(levelNear(curves[0].points, g, 200), 6, 0.2);
    // The band with 0.0005 dB has no ordinary curve, but when emphasised it still gets a flat one
    // on the zero line, so the user sees which band is meant.
    for (const auto& p : curves[1].points) EXPECT_NEAR(p.y, g.zeroY(), 1e-9);
    const auto solo = selectedBandHighlights(bands, std::nullopt, std::nullopt, std::nullopt, bands[3].id, 48000, g);
    ASSERT_EQ(solo.size(), 1u);
    EXPECT_EQ(solo[0].stroke.dash, (std::vector<double>{5, 3}));
    EXPECT_NEAR(solo[0].stroke.color.alpha, 0.92 * bandColor(3).alpha, 1e-12);
}

TEST(GraphCurves, TheCrosshairReadoutSitsOnThePublishedFrequencyAndKeepsThePillInside) {
    const GraphGeometry g{800, 330, 32, 12, 10, 22};
    EQBand b = graphBand(FilterType::peaking, 1000, 6);
    const std::vector<BiquadCoeffs> coeffs = {computeBiquadCoeffs(b, 48000)};
    EXPECT_FALSE(CrosshairReadout::compute(std::nullopt, 1000.0, g, coeffs, std::nullopt, 0, 48000));
    // x = 20 lies left of the plot, which starts at 32, so there is no readout even though the
    // pointer has a position.
    EXPECT_FALSE(CrosshairReadout::compute(GraphPoint{20, 100}, std::nullopt, g, coeffs, std::nullopt, 0, 48000));

    const auto r = CrosshairReadout::compute(GraphPoint{400, 100}, 1000.0, g, coeffs, std::nullopt, -1, 48000);
    ASSERT_TRUE(r);
    // The published frequency wins over the pointer's x: 1 kHz lies at about x = 460, not at 400.
    EXPECT_NEAR(r->x, g.x(1000), 1e-9);
    // The band's 6 dB and the -1 dB preamp add up to 5.
    EXPECT_NEAR(r->levelDB, 5, 1e-6);
    // The escaped bytes are the UTF-8 form of a bullet, with a space on either side, between the
    // two parts of the text.
    EXPECT_NE(r->text.find(" \xE2\x80\xA2 "), std::string::npos);
    EXPECT_EQ(r->text.substr(r->text.size() - 7), "+5.0 dB");

    // With no published frequency the pointer's x is used. 788 is the plot's right edge, so the
    // pill's centre is held 72 points inside it, at 716.
    const auto right = CrosshairReadout::compute(GraphPoint{788, 10}, std::nullopt, g, coeffs, std::nullopt, 0, 48000);
    ASSERT_TRUE(right);
    EXPECT_DOUBLE_EQ(right->pillCenter.x, 788 - 72);
    EXPECT_DOUBLE_EQ(right->pillCenter.y, std::max(right->dotY - 18, 24.0));

    // 24 dB plus a preamp of 4 goes past the 26 dB top of the axis. A pill 18 points above the dot
    // would leave the view, so its centre stops at y = 24.
    const std::vector<BiquadCoeffs> loud = {computeBiquadCoeffs(graphBand(FilterType::peaking, 1000, 24, 0.3), 48000)};
    const auto top = CrosshairReadout::compute(GraphPoint{400, 10}, 1000.0, g, loud, std::nullopt, 4, 48000);
    EXPECT_DOUBLE_EQ(top->pillCenter.y, 24);
    // With a solo filter the preamp of -10 dB is ignored: the readout is the filter's own 6 dB,
    // not -4.
    const auto solo = CrosshairReadout::compute(GraphPoint{400, 100}, 1000.0, g, coeffs, coeffs[0], -10, 48000);
    EXPECT_NEAR(solo->levelDB, 6, 1e-6);
}

// The result is the index of the changed band, or nothing when more than that one band differs. A
// replacement with the same frequency and gain has a new id, so it counts as a different band and
// not as an edit.
TEST(SoleChangedBand, OnlyAChangeToOneBandAloneIsOneBandsChange) {
    const EQCurveLayerInput base = editorInput({peak(100, 3), peak(1000, -2), peak(8000, 4)});
    struct Case {
        const char* what;
        std::function<void(EQCurveLayerInput&)> change;
        std::optional<size_t> expected;
    };
    const std::vector<Case> cases = {
        {"nothing", [](EQCurveLayerInput&) {}, std::nullopt},
        {"one band's gain", [](EQCurveLayerInput& in) { in.bands[1].gain = 5; }, 1},
        {"one band's frequency and Q", [](EQCurveLayerInput& in) { in.bands[2].freq = 6000; in.bands[2].q = 2; }, 2},
        {"two bands", [](EQCurveLayerInput& in) { in.bands[0].gain = 1; in.bands[2].gain = 1; }, std::nullopt},
        {"a band and the preamp", [](EQCurveLayerInput& in) { in.bands[0].gain = 1; in.preamp = -3; }, std::nullopt},
        {"a band and the selection", [](EQCurveLayerInput& in) { in.bands[0].gain = 1; in.selectedBandID = in.bands[1].id; },
         std::nullopt},
        {"another band in its place", [](EQCurveLayerInput& in) { in.bands[1] = peak(1000, -2); }, std::nullopt},
        {"one band more", [](EQCurveLayerInput& in) { in.bands.push_back(peak(50, 1)); }, std::nullopt},
    };
    for (const Case& c : cases) {
        // The copy keeps the band ids of `base`, so bands are recognised as the same ones and just
        // the case's change differs.
        EQCurveLayerInput after = base;
        c.change(after);
        EXPECT_EQ(soleChangedBand(base, after), c.expected) << c.what;
    }
}

TEST(EQCurveDrawing, KeepingTheUnchangedBandsCurvesDrawsWhatAFreshBuildDraws) {
    // The fourth band has 0 dB and so no curve at first. The last change gives it 2 dB, which
    // makes the list of curves longer than the one being reused.
    EQCurveLayerInput before = editorInput({peak(100, 3), peak(1000, -2), peak(8000, 4), peak(3000, 0)});
    before.selectedBandID = before.bands[0].id;
    const EQCurveDrawing first = EQCurveDrawing::build(before);
    for (const auto& change : std::vector<std::function<void(EQCurveLayerInput&)>>{
             [](EQCurveLayerInput& in) { in.bands[1].gain = 6; },
             [](EQCurveLayerInput& in) { in.selectedBandID = in.bands[2].id; },
             [](EQCurveLayerInput& in) { in.scheme = ColorScheme::light; },
             [](EQCurveLayerInput& in) { in.geometry.width = 700; },
             [](EQCurveLayerInput& in) { in.bands[3].gain = 2; }}) {
        EQCurveLayerInput after = before;
        change(after);
        // The previous input and the previous drawing must belong together, since the input tells
        // which of the drawing's curves still hold. A colour change, a new selection or a new
        // width must not let stale strokes, fills or points through.
        const EQCurveDrawing kept = EQCurveDrawing::build(after, before, first);
        const EQCurveDrawing fresh = EQCurveDrawing::build(after);
        // This stops the test on a mismatch, because the loop below indexes both lists by the same
        // `k`.
        ASSERT_EQ(kept.bandCurves.size(), fresh.bandCurves.size());
        EXPECT_EQ(kept.bandCurveIndex, fresh.bandCurveIndex);
        for (size_t k = 0; k < fresh.bandCurves.size(); ++k) {
            EXPECT_EQ(kept.bandCurves[k].points, fresh.bandCurves[k].points) << k;
            EXPECT_EQ(kept.bandCurves[k].fill, fresh.bandCurves[k].fill) << k;
            EXPECT_EQ(kept.bandCurves[k].stroke, fresh.bandCurves[k].stroke) << k;
        }
    }
}
