/*
 * Checks what the response graph derives from the store and what pointer gestures do to it.
 * `givenCoreChange` puts core state into an `EQStore`; `ResponseGraphDerived::of` then turns it
 * into rates, switches, filter coefficients and the curve layer's input. The `GraphPointerActions`
 * tests go the other way: a scroll, double click or hover changes the store, and a message sender
 * records the commands that leave it.
 */
#include "GraphBands.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Graph/Model/GraphAxis.hpp"
#include "TavrixUI/Graph/Model/ResponseGraphModel.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrix;
using namespace tavrix::test;

namespace {

// Starts from the flat preset so that the remaining fields are valid, then replaces the bands and
// the preamp.
EQPreset presetOf(std::vector<EQBand> bands, double preamp = 0) {
    EQPreset p = EQPreset::flat();
    p.bands = std::move(bands);
    p.preamp = preamp;
    return p;
}

} // namespace

TEST(ResponseGraphModel, TheDrawingRateIsAtLeastEightKilohertzAndNotANumberCountsAsEight) {
    EQStore store;
    // The floor protects the filter calculations from a rate that is too low, and NaN must not
    // slip past it.
    for (auto [rate, expected] : {std::pair{96000.0, 96000.0}, std::pair{4000.0, 8000.0},
                                  std::pair{std::numeric_limits<double>::quiet_NaN(), 8000.0}}) {
        givenCoreChange(store, [&](CoreStateSnapshot& core) { core.currentSampleRate = rate; });
        EXPECT_EQ(ResponseGraphDerived::of(store, ColorScheme::dark, false).graphSampleRate, expected) << rate;
    }
}

TEST(ResponseGraphModel, CurvesWaitForARateFromASnapshot) {
    EQStore store;
    // A rate counts as given when it is finite and above zero. 4000 Hz therefore counts, although
    // the curves are then drawn at the 8000 Hz floor.
    for (auto [rate, given] : {std::pair{0.0, false}, std::pair{-1.0, false},
                               std::pair{std::numeric_limits<double>::quiet_NaN(), false},
                               std::pair{std::numeric_limits<double>::infinity(), false}, std::pair{4000.0, true},
                               std::pair{44100.0, true}}) {
        givenCoreChange(store, [&](CoreStateSnapshot& core) { core.currentSampleRate = rate; });
        EXPECT_EQ(ResponseGraphDerived::of(store, ColorScheme::dark, false).hasSampleRate, given) << rate;
    }
}

// The effect needs the EQ on and neither kind of bypass. The badge needs it on with either bypass,
// so a bypassed EQ that is off shows none. The spectrum gate needs it on with an engine that is
// active or suspected of a silent tap, and ignores bypass.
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
        givenCoreChange(store, [&](CoreStateSnapshot& core) {
            core.isOn = c.on;
            core.isBypassed = c.bypassed;
        });
        givenCoreChange(store, [&](CoreStateSnapshot& core) {
            core.isMomentaryBypassed = c.momentary;
            core.engineState = c.engine;
        });
        const auto d = ResponseGraphDerived::of(store, ColorScheme::dark, false);
        EXPECT_EQ(d.eqEffectActive, c.effect);
        EXPECT_EQ(d.bypassShown, c.badge);
        EXPECT_EQ(d.spectrumGate, c.gate);
        EXPECT_EQ(d.spectrumShown, c.gate);
        // The user's spectrum switch comes on top of the gate: with it off, nothing is shown
        // whatever the gate says.
        givenCoreChange(store, [](CoreStateSnapshot& s) { s.spectrumEnabled = false; });
        EXPECT_FALSE(ResponseGraphDerived::of(store, ColorScheme::dark, false).spectrumShown);
    }
}

TEST(ResponseGraphModel, TheCompositeCarriesQuickEQAndTheLevelFollowsTheSoloFilterAlone) {
    EQStore store;
    // The shelf at 100 Hz adds little at 1 kHz, where the level is read, so the expected value
    // there is about the preamp plus the -6 dB of the other band.
    const EQBand low = graphBand(FilterType::lowshelf, 100, 6, 0.7);
    const EQBand mid = peak(1000, -6);
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.preset = presetOf({low, mid}, -2);
        s.quickEQOffset = QuickEQOffset{3, 0, 0};
    });
    auto d = ResponseGraphDerived::of(store, ColorScheme::dark, false);
    // Quick EQ contributes its own filters after the preset's two. Their number is taken from the
    // store, so the test does not fix how many an offset produces.
    EXPECT_EQ(d.activeCoeffs.size(), 2 + store.quickEQOffset().activeBands().size());
    EXPECT_FALSE(d.soloCoeffs);
    // Without solo: the cascade of both bands and Quick EQ, with the preamp.
    EXPECT_NEAR(d.levelAt(1000, -2), -2 - 6, 0.6);

    // Solo replaces the whole cascade with one audition filter. The level at its centre is then 0
    // dB although -2 is passed as preamp, so the preamp is left out as well.
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.soloBandID = mid.id; });
    d = ResponseGraphDerived::of(store, ColorScheme::dark, false);
    ASSERT_TRUE(d.soloBand);
    EXPECT_EQ(d.soloBand->id, mid.id);
    // The audition filter is heard at unity gain around its centre, whatever the band's gain.
    EXPECT_NEAR(d.levelAt(1000, -2), 0, 0.01);

    // An id that matches no band gives no solo band, rather than a failure.
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.soloBandID = UUID::random(); });
    EXPECT_FALSE(ResponseGraphDerived::of(store, ColorScheme::dark, false).soloBand);
}

TEST(ResponseGraphModel, TheDynamicOverlayShowsOnlyForAnActiveDynamicGainBandWithNothingSoloed) {
    EQStore store;
    // The gain is 0 dB, so the -6 dB range alone has to make the overlay appear.
    const EQBand dynamic = graphBand(FilterType::peaking, 1000, 0, 1, -6.0);
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = presetOf({peak(200, 3)}); });
    EXPECT_FALSE(ResponseGraphDerived::of(store, ColorScheme::dark, false).showsDynamicOverlay);
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = presetOf({peak(200, 3), dynamic}); });
    EXPECT_TRUE(ResponseGraphDerived::of(store, ColorScheme::dark, false).showsDynamicOverlay);
    // The soloed band is the dynamic one itself, and the overlay still goes away.
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.soloBandID = dynamic.id; });
    EXPECT_FALSE(ResponseGraphDerived::of(store, ColorScheme::dark, false).showsDynamicOverlay);
}

TEST(ResponseGraphModel, TheCurveLayerGetsThePresetsOwnBandsAndTheGraphsRate) {
    EQStore store;
    const EQBand b = peak(1000, 6);
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.preset = presetOf({b}, 1.5);
        s.currentSampleRate = 44100;
        s.isBypassed = true;
        s.themeMode = AppThemeMode::graphite;
    });
    // The scheme and the reduced transparency come from the caller, while the theme mode comes
    // from the store. Light is used with graphite so that a mix-up of the two sources would show.
    const auto d = ResponseGraphDerived::of(store, ColorScheme::light, true);
    const GraphGeometry g{800, 330, 32, 12, 10, 22};
    const EQCurveLayerInput in = d.curveInput(store, g);
    // No Quick EQ bands are mixed in here: the layer receives the preset's bands with their ids,
    // so selection and colours can refer to them.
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

namespace {

// Picks the commands of one type out of the recorded messages, in the order sent. Other command
// types are skipped, but a message that is not a command makes `std::get` throw and fails the
// test.
template <class C> std::vector<C> commandsOf(const std::vector<UIToCoreMessage>& sent) {
    std::vector<C> out;
    for (const auto& m : sent)
        if (const auto* c = std::get_if<C>(&std::get<UIToCoreMessage::Command>(m.value).command.value)) out.push_back(*c);
    return out;
}

// Left edge, top edge, width and height of the plot in the 800 by 330 view, so the right edge is
// at 788 and the bottom at 308.
const PlotFrame plot800{32, 10, 756, 298};

} // namespace

TEST(GraphPointerActions, AScrollStepScalesQByTheFactorOfItsPrecisionAndFineness) {
    struct Case {
        double delta;
        bool precise, fine;
        double factor;
    };
    // Q is multiplied by e to the power of delta times a rate: 0.075 for a coarse wheel, 0.025
    // when fine, 0.014 for a precise device and 0.004 when both. A delta of 50 counts as 8, since
    // 8 × 0.075 = 0.6, so a fast flick cannot throw Q across its range.
    const Case cases[] = {
        {1, false, false, std::exp(0.075)}, {1, false, true, std::exp(0.025)}, {1, true, false, std::exp(0.014)},
        {1, true, true, std::exp(0.004)},   {50, false, false, std::exp(0.6)}, {-50, false, false, std::exp(-0.6)},
        {-1, false, false, std::exp(-0.075)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(GraphPointerActions::scrolledQ(2.0, c.delta, c.precise, c.fine), 2.0 * c.factor, 0.0005)
            << c.delta << " " << c.precise << c.fine;
    // exp(0.075) is about 1.07788, which is stored as 1.078. The tolerance of 0.0005 above allows
    // for the same rounding.
    EXPECT_EQ(GraphPointerActions::scrolledQ(1.0, 1, false, false), 1.078);
}

TEST(GraphPointerActions, QStaysWithinItsRangeWithAtMostThreeDecimals) {
    // 19.5 × exp(0.6) would be about 35.5 and 0.11 × exp(-0.6) about 0.06, so both stop at the
    // limits of 20 and 0.1.
    EXPECT_EQ(GraphPointerActions::scrolledQ(19.5, 8, false, false), 20.0);
    EXPECT_EQ(GraphPointerActions::scrolledQ(0.11, -8, false, false), 0.1);
    // The start value has four decimals, and the result is fed back in, so rounding has to hold
    // over a run of mixed steps and not just for one.
    double q = 0.7071;
    for (int i = 0; i < 40; ++i) {
        q = GraphPointerActions::scrolledQ(q, i % 3 == 0 ? -2.5 : 1.3, i % 2 == 0, i % 5 == 0);
        EXPECT_GE(q, 0.1);
        EXPECT_LE(q, 20.0);
        EXPECT_NEAR(q * 1000, std::round(q * 1000), 1e-6) << q;
    }
}

TEST(GraphPointerActions, ScrollAdjustsTheHoveredBandElseTheSelectedOneAsOneCoalescedStep) {
    EQStore store;
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.preset = presetOf({peak(100, 3, 1.0), peak(1000, -3, 1.0)});
    });
    const UUID first = store.preset().bands[0].id, second = store.preset().bands[1].id;
    std::vector<UIToCoreMessage> sent;
    // The sender is set after the preset is in place, so the recorded messages begin with the
    // gestures.
    store.setMessageSender([&](const UIToCoreMessage& m) { sent.push_back(m); });

    store.selectBand(first);
    // One band is selected and another hovered, which tells the two apart: the scroll must change
    // the hovered one and leave the selected one at 1.0.
    store.bandInteraction().hoveredBandID.set(second);
    GraphPointerActions::adjustQ(store, 1, false, false);
    EXPECT_EQ(store.preset().bands[1].q, 1.078);
    EXPECT_EQ(store.preset().bands[0].q, 1.0);

    store.bandInteraction().hoveredBandID.set(std::nullopt);
    GraphPointerActions::adjustQ(store, -1, false, false);
    EXPECT_EQ(store.preset().bands[0].q, 0.928);
    const auto applied = commandsOf<UICommand::ApplyPreset>(sent);
    ASSERT_EQ(applied.size(), 2u);
    // The undo key contains the band's id, so successive scroll steps on one band can merge into
    // one undo step while steps on different bands stay apart.
    EXPECT_EQ(applied[0].undo, UndoCommitMode(UndoCommitMode::Coalesced{"band_q_" + second.string()}));
    EXPECT_EQ(applied[1].undo, UndoCommitMode(UndoCommitMode::Coalesced{"band_q_" + first.string()}));

    // Neither hovered nor selected, or an id that left the preset: nothing changes.
    store.selectBand(std::nullopt);
    GraphPointerActions::adjustQ(store, 1, false, false);
    // Selecting an id that is not in the preset must neither crash nor send a preset, so the count
    // of commands stays at two.
    store.selectBand(UUID::fromLiteral("00000000-0000-0000-0000-0000000000AB"));
    GraphPointerActions::adjustQ(store, 1, false, false);
    EXPECT_EQ(commandsOf<UICommand::ApplyPreset>(sent).size(), 2u);
}

TEST(GraphPointerActions, ADoubleClickAddsABandUnderThePointWithinSixOfThePlot) {
    struct Case {
        GraphPoint point;
        bool added;
        double freq, gain;
    };
    const double midY = plot800.padT + plot800.plotH / 2;
    // A click may miss the plot by up to 6 points, the limit included, and is then moved to the
    // edge: 5 points left of it gives 20 Hz. The axis reaches ±26 dB, but a band's gain stops at
    // ±24, so a click on the top edge gives 24. At x = 400 the frequency is about 577 Hz.
    const Case cases[] = {
        {{400, plot800.padT}, true, GraphAxis::frequency(400, 32, 756), 24},
        {{400, midY}, true, GraphAxis::frequency(400, 32, 756), 0},
        {{plot800.padL - 5, midY}, true, 20, 0},
        {{plot800.padL + plot800.plotW + 6, plot800.padT + plot800.plotH + 6}, true, 20000, -24},
        {{plot800.padL - 6.5, midY}, false, 0, 0},
        {{400, plot800.padT - 7}, false, 0, 0},
    };
    for (const Case& c : cases) {
        // A new store per case keeps a band added in one from affecting the next.
        EQStore store;
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = presetOf({peak(1000, 0)}); });
        std::vector<UIToCoreMessage> sent;
        store.setMessageSender([&](const UIToCoreMessage& m) { sent.push_back(m); });
        EXPECT_EQ(GraphPointerActions::addBandAt(store, c.point, plot800), c.added) << c.point.x << "," << c.point.y;
        const auto adds = commandsOf<UICommand::AddBand>(sent);
        ASSERT_EQ(adds.size(), c.added ? 1u : 0u);
        // Refused clicks send no command, so `adds[0]` would read past the end.
        if (!c.added) continue;
        EXPECT_NEAR(adds[0].freq, c.freq, 1e-6);
        EXPECT_NEAR(adds[0].gain, c.gain, 1e-9);
    }
}

TEST(GraphPointerActions, TheCrosshairFollowsTheCurveInsideThePlotAndFreezesDuringADrag) {
    EQStore store;
    // The curve is replaced by a simple function of frequency, so the expected level is known:
    // log10(20), about 1.3. The crosshair must show this value and not the level under the
    // pointer's y.
    const auto level = [](double f) { return std::log10(f); };
    const double midY = plot800.padT + 100;
    GraphPointerActions::updateHoverCrosshair(store, GraphPoint{plot800.padL, midY}, plot800, level);
    EXPECT_NEAR(*store.crosshairState().freq(), 20, 1e-6);
    EXPECT_NEAR(*store.crosshairState().db(), std::log10(20.0), 1e-9);
    // The right edge still counts as inside. The pointer's own position is kept as well, which is
    // why y = 160 comes back although the level does not depend on it.
    GraphPointerActions::updateHoverCrosshair(store, GraphPoint{plot800.padL + plot800.plotW, midY + 50}, plot800, level);
    EXPECT_NEAR(*store.crosshairState().freq(), 20000, 1e-6);
    EXPECT_EQ(store.crosshairState().point(), (GraphPoint{plot800.padL + plot800.plotW, midY + 50}));

    // During a drag the update returns without touching the crosshair, even when the pointer has
    // left the graph. The id need not belong to a band.
    store.bandInteraction().draggingBandID.set(UUID::fromLiteral("00000000-0000-0000-0000-0000000000AB"));
    GraphPointerActions::updateHoverCrosshair(store, std::nullopt, plot800, level);
    EXPECT_TRUE(store.crosshairState().freq().has_value()) << "a drag keeps the crosshair";
    store.bandInteraction().draggingBandID.set(std::nullopt);

    // One point past the right edge clears the crosshair. Unlike a double click, hovering has no
    // margin around the plot.
    GraphPointerActions::updateHoverCrosshair(store, GraphPoint{plot800.padL + plot800.plotW + 1, midY}, plot800, level);
    EXPECT_FALSE(store.crosshairState().freq().has_value());
    // The crosshair is set again first, so that the next call has something to clear when the
    // pointer leaves.
    GraphPointerActions::updateHoverCrosshair(store, GraphPoint{400, midY}, plot800, level);
    GraphPointerActions::updateHoverCrosshair(store, std::nullopt, plot800, level);
    EXPECT_FALSE(store.crosshairState().point().has_value());
}
