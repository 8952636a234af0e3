#include "GraphBands.hpp"
#include "TavrixUI/Graph/Model/ResponseGraphModel.hpp"
#include "TavrixUI/Shell/Model/EQStore.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrix;
using namespace tavrix::test;

namespace {

EQPreset presetOf(std::vector<EQBand> bands, double preamp = 0) {
    EQPreset p = EQPreset::flat();
    p.bands = std::move(bands);
    p.preamp = preamp;
    return p;
}

} // namespace

TEST(ResponseGraphModel, TheDrawingRateIsAtLeastEightKilohertzAndNotANumberCountsAsEight) {
    EQStore store;
    for (auto [rate, expected] : {std::pair{96000.0, 96000.0}, std::pair{4000.0, 8000.0},
                                  std::pair{std::numeric_limits<double>::quiet_NaN(), 8000.0}}) {
        store.currentSampleRate.set(rate);
        EXPECT_EQ(ResponseGraphDerived::of(store, ColorScheme::dark, false).graphSampleRate, expected) << rate;
    }
}

TEST(ResponseGraphModel, TheSwitchesDecideTheEffectTheBadgeAndTheSpectrumGate) {
    struct Case {
        bool on, bypassed, momentary;
        EngineState engine;
        bool effect, badge, gate;
    };
    const Case cases[] = {
        {true, false, false, EngineState::Active{"Speakers", 48000, 0}, true, false, true},
        {true, true, false, EngineState::Active{"Speakers", 48000, 0}, false, true, true},
        {true, false, true, EngineState::PermissionSuspectedSilentTap{"Speakers"}, false, true, true},
        {true, false, false, EngineState::Standby{"Speakers"}, true, false, false},
        {false, true, false, EngineState::Active{"Speakers", 48000, 0}, false, false, false},
    };
    for (const Case& c : cases) {
        EQStore store;
        store.isOn.set(c.on);
        store.isBypassed.set(c.bypassed);
        store.isMomentaryBypassed.set(c.momentary);
        store.engineState.set(c.engine);
        const auto d = ResponseGraphDerived::of(store, ColorScheme::dark, false);
        EXPECT_EQ(d.eqEffectActive, c.effect);
        EXPECT_EQ(d.bypassShown, c.badge);
        EXPECT_EQ(d.spectrumGate, c.gate);
        EXPECT_EQ(d.spectrumShown, c.gate);
        store.spectrumEnabled.set(false);
        EXPECT_FALSE(ResponseGraphDerived::of(store, ColorScheme::dark, false).spectrumShown);
    }
}

TEST(ResponseGraphModel, TheCompositeCarriesQuickEQAndTheLevelFollowsTheSoloFilterAlone) {
    EQStore store;
    const EQBand low = graphBand(FilterType::lowshelf, 100, 6, 0.7);
    const EQBand mid = peak(1000, -6);
    store.preset.set(presetOf({low, mid}, -2));
    store.quickEQOffset.set(QuickEQOffset{3, 0, 0});
    auto d = ResponseGraphDerived::of(store, ColorScheme::dark, false);
    EXPECT_EQ(d.activeCoeffs.size(), 2 + store.quickEQOffset().activeBands().size());
    EXPECT_FALSE(d.soloCoeffs);
    // Without solo: the cascade of both bands and Quick EQ, with the preamp.
    EXPECT_NEAR(d.levelAt(1000, -2), -2 - 6, 0.6);

    store.soloBandID.set(mid.id);
    d = ResponseGraphDerived::of(store, ColorScheme::dark, false);
    ASSERT_TRUE(d.soloBand);
    EXPECT_EQ(d.soloBand->id, mid.id);
    // The audition filter is heard at unity gain around its centre, whatever the band's gain.
    EXPECT_NEAR(d.levelAt(1000, -2), 0, 0.01);

    store.soloBandID.set(UUID::random());
    EXPECT_FALSE(ResponseGraphDerived::of(store, ColorScheme::dark, false).soloBand);
}

TEST(ResponseGraphModel, TheDynamicOverlayShowsOnlyForAnActiveDynamicGainBandWithNothingSoloed) {
    EQStore store;
    const EQBand dynamic = graphBand(FilterType::peaking, 1000, 0, 1, -6.0);
    store.preset.set(presetOf({peak(200, 3)}));
    EXPECT_FALSE(ResponseGraphDerived::of(store, ColorScheme::dark, false).showsDynamicOverlay);
    store.preset.set(presetOf({peak(200, 3), dynamic}));
    EXPECT_TRUE(ResponseGraphDerived::of(store, ColorScheme::dark, false).showsDynamicOverlay);
    store.soloBandID.set(dynamic.id);
    EXPECT_FALSE(ResponseGraphDerived::of(store, ColorScheme::dark, false).showsDynamicOverlay);
}

TEST(ResponseGraphModel, TheCurveLayerGetsThePresetsOwnBandsAndTheGraphsRate) {
    EQStore store;
    const EQBand b = peak(1000, 6);
    store.preset.set(presetOf({b}, 1.5));
    store.currentSampleRate.set(44100);
    store.isBypassed.set(true);
    store.themeMode.set(AppThemeMode::graphite);
    const auto d = ResponseGraphDerived::of(store, ColorScheme::light, true);
    const GraphGeometry g{800, 330, 32, 12, 10, 22};
    const EQCurveLayerInput in = d.curveInput(store, g);
    EXPECT_EQ(in.bands, std::vector<EQBand>{b});
    EXPECT_EQ(in.preamp, 1.5);
    EXPECT_EQ(in.sampleRate, 44100);
    EXPECT_FALSE(in.eqEffectActive);
    EXPECT_TRUE(in.isBypassed);
    EXPECT_EQ(in.scheme, ColorScheme::light);
    EXPECT_EQ(in.themeMode, AppThemeMode::graphite);
    EXPECT_TRUE(in.reduceTransparency);
    EXPECT_EQ(in.geometry, g);
}
