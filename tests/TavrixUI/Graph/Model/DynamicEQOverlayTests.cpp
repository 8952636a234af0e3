/*
 * Checks the dynamic-EQ overlay: whether it shows at all, and the curves, colours, gauge and live
 * composite that `DynamicEQOverlayDrawing::build` derives from an input and a list of per-band
 * deltas. Tests make bands with `dynamicBand`, wrap them with `overlay`, build a drawing and
 * compare its screen positions. Deltas pair with bands by position, so their order matters. Screen
 * y grows downwards, so a cut lies at a larger y than the static curve.
 */
#include "TavrixUI/Graph/Model/DynamicEQOverlay.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrix;

namespace {

// The gain defaults to 0 dB, so the static curve is flat and any distance from it comes from the
// range. Type and enabled state keep the `EQBand` defaults, which the tests rely on for a visible
// gain band.
EQBand dynamicBand(double range, double gain = 0) {
    EQBand b;
    b.id = UUID::random();
    b.freq = 1000;
    b.gain = gain;
    b.dynamicRangeDB = range;
    return b;
}

// The geometry is width, height, then left, right, top and bottom padding, leaving a plot of 756
// by 298 points. With 52 dB over that height, 1 dB is about 5.7 points.
DynamicEQOverlayInput overlay(std::vector<EQBand> bands) {
    DynamicEQOverlayInput in;
    in.bands = std::move(bands);
    in.geometry = {800, 330, 32, 12, 10, 22};
    in.scheme = ColorScheme::dark;
    return in;
}

// Returns the y of the sample nearest to `x`, without interpolating. The curve must not be empty,
// since `front()` is dereferenced at once; on a tie the earlier sample wins.
double yAtNode(const GraphPolyline& curve, double x) {
    const GraphPoint* best = &curve.front();
    for (const auto& p : curve)
        if (std::abs(p.x - x) < std::abs(best->x - x)) best = &p;
    return best->y;
}

} // namespace

TEST(DynamicEQOverlay, VisibleDynamicsNeedAnEnabledGainBandWithARangeAndNoSolo) {
    EXPECT_TRUE(overlay({dynamicBand(-6)}).hasVisibleDynamics());
    // A range of 0.03 dB counts as no dynamics, so a range that is set but tiny does not bring up
    // the overlay.
    EXPECT_FALSE(overlay({dynamicBand(0.03)}).hasVisibleDynamics());
    EQBand hp = dynamicBand(-6);
    hp.type = FilterType::highpass;
    EXPECT_FALSE(overlay({hp}).hasVisibleDynamics());
    EQBand off = dynamicBand(-6);
    off.enabled = false;
    EXPECT_FALSE(overlay({off}).hasVisibleDynamics());
    DynamicEQOverlayInput solo = overlay({dynamicBand(-6)});
    // The soloed id belongs to no band in the input, and the overlay still hides: having a solo id
    // is enough, without a lookup.
    solo.soloBandID = UUID::random();
    EXPECT_FALSE(solo.hasVisibleDynamics());
    EXPECT_TRUE(DynamicEQOverlayDrawing::build(solo, {}).bands.empty());
}

TEST(DynamicEQOverlay, ACutIsCyanBelowTheStaticCurveAndABoostOrangeAbove) {
    const DynamicEQOverlayInput cut = overlay({dynamicBand(-6)});
    const auto d = DynamicEQOverlayDrawing::build(cut, {});
    ASSERT_EQ(d.bands.size(), 1u);
    EXPECT_EQ(d.bands[0].accent, cut.palette().accentCyan());
    // A 6 dB cut from a flat curve moves the node down by 6 × 298 / 52, about 34.4 points, so a
    // margin of 30 leaves room for sampling.
    EXPECT_GT(yAtNode(d.bands[0].envelope, d.bands[0].xn), yAtNode(d.bands[0].staticCurve, d.bands[0].xn) + 30);
    // `ye` is the level at full range: 0 dB gain plus the -6 dB range, at about y = 193.4.
    EXPECT_NEAR(d.bands[0].ye, cut.geometry.y(-6), 1e-9);
    const auto boost = DynamicEQOverlayDrawing::build(overlay({dynamicBand(6)}), {});
    EXPECT_EQ(boost.bands[0].accent, cut.palette().accentOrange());
    EXPECT_LT(yAtNode(boost.bands[0].envelope, boost.bands[0].xn), yAtNode(boost.bands[0].staticCurve, boost.bands[0].xn) - 30);
}

TEST(DynamicEQOverlay, OnlyADeltaAbove004DecibelsDrawsTheLiveCurveGaugeAndComposite) {
    const DynamicEQOverlayInput in = overlay({dynamicBand(-6)});
    const float quiet[] = {0.04f};
    const auto still = DynamicEQOverlayDrawing::build(in, quiet);
    EXPECT_FALSE(still.bands[0].live);
    EXPECT_FALSE(still.liveComposite);
    // The negative delta shows that its magnitude is what counts: -0.05 is live although it is
    // below 0.04 as a signed number.
    const float moving[] = {-0.05f};
    const auto live = DynamicEQOverlayDrawing::build(in, moving);
    EXPECT_TRUE(live.bands[0].live);
    EXPECT_TRUE(live.liveComposite);
    EXPECT_FALSE(live.bands[0].boost);
}

// The gauge divides the delta's size by the range's size, but by no less than 0.5 dB, and then
// keeps the result between 0.05 and 1. So 3 / 6 gives 0.5, 0.3 / 0.5 gives 0.6, 9 / 6 is cut to 1,
// and 0.1 / 12 is raised to 0.05.
TEST(DynamicEQOverlay, TheGaugeIsTheDeltaAsAFractionOfTheRange) {
    struct Case {
        double range;
        float delta;
        double gauge;
    };
    for (const Case& c : {Case{-6, -3, 0.5}, Case{0.3, 0.3f, 0.6}, Case{-6, -9, 1}, Case{12, 0.1f, 0.05}}) {
        const float deltas[] = {c.delta};
        const auto d = DynamicEQOverlayDrawing::build(overlay({dynamicBand(c.range)}), deltas);
        EXPECT_NEAR(d.bands[0].gauge, c.gauge, 1e-6) << c.range << " " << c.delta;
    }
}

TEST(DynamicEQOverlay, BypassAndShortDeltaListsReadAsStill) {
    std::vector<EQBand> bands = {dynamicBand(0), dynamicBand(-6)};
    bands[0].dynamicRangeDB.reset();
    bands[0].gain = 3;
    DynamicEQOverlayInput in = overlay(bands);
    // The single delta belongs to the first band, which has no range and so ignores it. The
    // dynamic second band has no entry, which reads as no movement.
    const float one[] = {5};
    EXPECT_FALSE(DynamicEQOverlayDrawing::build(in, one).liveComposite);
    const float both[] = {5, -2};
    in.eqEffectActive = false;
    EXPECT_FALSE(DynamicEQOverlayDrawing::build(in, both).liveComposite);
    in.eqEffectActive = true;
    // The 5 dB delta of the static band must stay out of the sum: 3 - 2 gives the expected 1 dB,
    // while counting it would give 6.
    const auto d = DynamicEQOverlayDrawing::build(in, both);
    ASSERT_TRUE(d.liveComposite);
    // The live composite holds the static +3 dB band and the dynamic one at -2 dB.
    EXPECT_NEAR(GraphAxis::level(yAtNode(*d.liveComposite, in.geometry.x(1000)), in.geometry.padT, in.geometry.plotH()),
                1, 0.2);
}
