/*
 * Exercises DockBandActions in two ways: its track, scroll and step functions are called on plain
 * numbers, and its edits are run against a real EQStore. For the edits, DockStore loads the bands
 * and records the commands that the store sends, so a test can compare the stored band, the undo
 * mode and the haptic count after the same call. The values that a band chip displays are checked
 * as well.
 */
#include "../../Graph/Model/GraphBands.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Inspector/Model/DockBandActions.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;
namespace A = DockBandActions;

namespace {

// Holds a store loaded with the given bands, and the commands it has sent since. The list must not
// be empty, because the constructor selects the first band. The sender is installed last, so
// loading and selecting leave nothing in sent. It captures this, so the object has to stay where
// it was constructed.
struct DockStore {
    explicit DockStore(std::vector<EQBand> bands) {
        EQPreset p = EQPreset::flat();
        p.bands = std::move(bands);
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = p; });
        store.selectBand(store.preset().bands.front().id);
        store.setMessageSender([this](const UIToCoreMessage& m) {
            if (const auto* c = std::get_if<UIToCoreMessage::Command>(&m.value)) sent.push_back(c->command);
        });
    }
    // Looks the band up in the current preset at each call, so calling it again after an edit
    // shows the new value.
    const EQBand& at(size_t i) const { return store.preset().bands[i]; }
    // Collects the undo modes of the ApplyPreset commands in sending order. Other commands are
    // skipped, so the begin and commit of a drag do not appear here.
    std::vector<UndoCommitMode> applyModes() const {
        std::vector<UndoCommitMode> out;
        for (const auto& c : sent)
            if (const auto* a = std::get_if<UICommand::ApplyPreset>(&c.value)) out.push_back(a->undo);
        return out;
    }
    // Adds one for each command whose variant holds C; the bool from holds_alternative counts as 0
    // or 1.
    template <class C> size_t count() const {
        size_t n = 0;
        for (const auto& c : sent) n += std::holds_alternative<C>(c.value);
        return n;
    }
    EQStore store;
    std::vector<UICommand> sent;
};

} // namespace

TEST(DockBandActions, TheFrequencyTrackMapsLogarithmicallyOntoTheGrid) {
    // The track covers three decades from 20 Hz to 20 kHz, and its result is then rounded to the
    // grid. The middle is 20 * 10^1.5 = 632.5 Hz, which becomes 630; 0.25 gives 112.5 and becomes
    // 110; 0.2 gives 79.6 and becomes 80, as the grid is finer below 100 Hz.
    const std::pair<double, double> positions[] = {{0, 20}, {0.2, 80}, {0.25, 110}, {0.5, 630}, {1, 20000}};
    for (auto [n, hz] : positions) EXPECT_DOUBLE_EQ(A::frequencyFromNormalized(n), hz) << n;
    // The inverse mapping: log10(1000 / 20) / 3 = 0.5663.
    EXPECT_NEAR(A::frequencyNormalized(1000), 0.5663, 1e-4);
    EXPECT_DOUBLE_EQ(A::frequencyNormalized(12), 0) << "below 20 Hz shows at the start";
    // Below 100 Hz the grid is 1 Hz, from there on 5 Hz. A value halfway between two grid lines
    // goes up, so 102.5 becomes 105 while 102.4 falls back to 100.
    const std::pair<double, double> rounding[] = {{99.4, 99}, {99.6, 100}, {102.4, 100}, {103, 105}, {102.5, 105}};
    for (auto [in, out] : rounding) EXPECT_DOUBLE_EQ(A::roundHz(in), out) << in;
    EXPECT_DOUBLE_EQ(A::scrolledFrequency(1000, 1, false, false), 1030);
    EXPECT_DOUBLE_EQ(A::scrolledFrequency(1000, 1, true, false), 1005);
    // The lower end of the range holds: a step down from 20 Hz stays there.
    EXPECT_DOUBLE_EQ(A::steppedFrequency(20, -1, false), 20);
}

TEST(DockBandActions, ArrowStepsNeverStallOnTheGrid) {
    struct Case {
        double from;
        int step;
        bool fine;
        double expected;
    };
    // A small step could round back to where it started, so a step moves by at least one grid
    // line: 200 goes to 205 and 40 to 41. Going down from 100 uses the 1 Hz grid and gives 99,
    // whereas 104 lies off the grid and stops at 100. The last case is clamped to 20 kHz.
    const Case cases[] = {
        {97, +1, false, 105}, {40, +1, true, 41},   {200, +1, true, 205}, {104, -1, true, 100},
        {250, -1, true, 245}, {150, -1, true, 145}, {99, +1, true, 100},  {100, -1, true, 99},
        {1000, +1, false, 1060}, {19990, +1, false, 20000},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(A::steppedFrequency(c.from, c.step, c.fine), c.expected) << c.from << " " << c.step;
    // Q has a grid of 0.01, and a fine step moves by at least that much in both directions. At the
    // lower limit of 0.1 it stays put.
    EXPECT_DOUBLE_EQ(A::steppedQ(0.15, +1, true), 0.16);
    EXPECT_DOUBLE_EQ(A::steppedQ(0.15, -1, true), 0.14);
    EXPECT_DOUBLE_EQ(A::steppedQ(1.0, +1, false), 1.12);
    EXPECT_DOUBLE_EQ(A::steppedQ(0.1, -1, true), 0.1);
    // An arrow step adds 0.5 dB and has no detent, so it crosses zero from -0.3 to 0.2. A scroll
    // of one unit from the same gain stops at 0.
    EXPECT_DOUBLE_EQ(A::steppedGain(-0.3, +1, false), 0.2);
    EXPECT_DOUBLE_EQ(A::steppedGain(24, +1, false), 24);
}

TEST(DockBandActions, TheGainTrackSnapsNearZeroAndTheScrollDetentCatchesOvershoots) {
    // The track is 48 dB wide with 0 dB in the middle. Position 0.501 is 0.048 dB and reads as 0,
    // while 0.502 is 0.096 dB and reads as 0.1.
    const std::pair<double, double> positions[] = {{0.5, 0}, {0.501, 0}, {0.502, 0.1}, {0.75, 12}, {0, -24}};
    for (auto [n, db] : positions) EXPECT_DOUBLE_EQ(A::gainFromNormalized(n), db) << n;
    // A notch has no gain, so the track sits at its centre even though the band carries 6 dB.
    EXPECT_DOUBLE_EQ(A::gainNormalized(graphBand(FilterType::notch, 1000, 6)), 0.5);

    struct Case {
        double from, delta;
        bool fine;
        double expected;
        bool detent;
    };
    // A coarse unit is 0.5 dB and a fine one 0.125 dB. From -0.6 the target is -0.1, which snaps
    // to 0 with the detent; from -0.2 the target is 0.3, which lies outside the window and stays.
    // The fine scroll from -0.225 reaches -0.1 and is not caught.
    const Case cases[] = {
        {-0.3, 1, false, 0, true},       {-0.6, 1, false, 0, true},   {-0.225, 1, true, -0.1, false},
        {-0.2, 1, false, 0.3, false},    {0.3, -1, false, 0, true},   {0.6, -1, false, 0, true},
        {24, 1, false, 24, false},       {2, 1, false, 2.5, false},
    };
    for (const auto& c : cases) {
        const auto g = A::scrolledGain(c.from, c.delta, false, c.fine);
        EXPECT_DOUBLE_EQ(g.gain, c.expected) << c.from;
        EXPECT_EQ(g.detent, c.detent) << c.from;
    }
}

TEST(DockBandActions, TheQTrackSpansTwoAndAThirdDecadesAndHugeScrollsAreCapped) {
    // The track runs logarithmically from 0.1 to 20, a ratio of 200, so its middle is 0.1 *
    // sqrt(200) = 1.414, rounded to 1.41. A Q above 20 is drawn at the end.
    EXPECT_DOUBLE_EQ(A::qFromNormalized(0.5), 1.41);
    EXPECT_DOUBLE_EQ(A::qNormalized(20), 1);
    EXPECT_DOUBLE_EQ(A::qNormalized(50), 1);
    // A delta of 100 has the same effect as one of 8, so a single burst of scrolling cannot throw
    // the value across the track.
    EXPECT_DOUBLE_EQ(A::scrolledQ(1, 100, false, false), A::scrolledQ(1, 8, false, false));
    EXPECT_DOUBLE_EQ(A::scrolledQ(1, 8, false, false), 1.75);
    // The divisor is log10(200), the length of the track in decades. One decade above 0.1 is 1, so
    // this is the position of a default Q of 1.
    EXPECT_NEAR(A::qDefaultNormalized(FilterType::peaking), 1 / 2.3010299956639813, 1e-12);
}

TEST(DockBandActions, ScrollsOfOneValueShareTheBandsKeyAndDragsAreOneTransaction) {
    DockStore f({graphBand(FilterType::peaking, 1000, 0), graphBand(FilterType::peaking, 2000, 0)});
    const UUID a = f.at(0).id, b = f.at(1).id;
    HapticPlayer haptics;
    A::scroll(f.store, a, DockQuantity::frequency, 1, false, false, haptics, 1);
    A::scroll(f.store, a, DockQuantity::frequency, 1, false, false, haptics, 2);
    A::scroll(f.store, b, DockQuantity::frequency, 1, false, false, haptics, 3);
    // The key joins the quantity and the band id. Both scrolls of the first band can therefore
    // fold into one undo step, while the scroll of the second band keeps its own.
    const auto modes = f.applyModes();
    ASSERT_EQ(modes.size(), 3u);
    EXPECT_EQ(modes[0], UndoCommitMode(UndoCommitMode::Coalesced{"dock_freq_" + a.string()}));
    EXPECT_EQ(modes[1], UndoCommitMode(UndoCommitMode::Coalesced{"dock_freq_" + a.string()}));
    EXPECT_EQ(modes[2], UndoCommitMode(UndoCommitMode::Coalesced{"dock_freq_" + b.string()}));
    EXPECT_DOUBLE_EQ(f.at(0).freq, 1060) << "each scroll starts from the stored value";

    // Drops the scroll commands so that the counts below cover the drag alone.
    f.sent.clear();
    // The bracket opens an undo transaction with true and commits it with false. The changes in
    // between carry the mode None, since the transaction already stands for the whole drag; the
    // begin has to be sent before them and the commit after them.
    A::dragBracket(f.store, true);
    A::changeNormalized(f.store, a, DockQuantity::gain, 0.75);
    A::changeNormalized(f.store, a, DockQuantity::gain, 0.25);
    A::dragBracket(f.store, false);
    EXPECT_EQ(f.count<UICommand::BeginUndoTransaction>(), 1u);
    EXPECT_EQ(f.count<UICommand::CommitUndoTransaction>(), 1u);
    for (const auto& m : f.applyModes()) EXPECT_TRUE(m.is<UndoCommitMode::None>());
    EXPECT_TRUE(std::holds_alternative<UICommand::BeginUndoTransaction>(f.sent.front().value));
    EXPECT_TRUE(std::holds_alternative<UICommand::CommitUndoTransaction>(f.sent.back().value));
    EXPECT_DOUBLE_EQ(f.at(0).gain, -12);
}

TEST(DockBandActions, AGainScrollLandingOnZeroPlaysTheDetentOnce) {
    DockStore f({graphBand(FilterType::peaking, 1000, -0.3)});
    HapticPlayer haptics;
    A::scroll(f.store, f.at(0).id, DockQuantity::gain, 1, false, false, haptics, 10);
    EXPECT_DOUBLE_EQ(f.at(0).gain, 0);
    EXPECT_EQ(haptics.alignmentCount(), 1u);
    // This scroll starts at zero, so it does not arrive there from either side, and the count
    // stays at one.
    A::scroll(f.store, f.at(0).id, DockQuantity::gain, 0.1, false, true, haptics, 20);
    EXPECT_EQ(haptics.alignmentCount(), 1u);
}

TEST(DockBandActions, TypeChangesClearGainAndDynamicsOnlyForTypesWithoutGain) {
    EQBand peak = graphBand(FilterType::peaking, 1000, 6);
    peak.dynamicRangeDB = -4;
    peak.dynamicThresholdDB = -30;
    DockStore f({peak, graphBand(FilterType::peaking, 3000, 1)});
    const UUID id = f.at(0).id;
    A::selectFilterType(f.store, id, FilterType::lowshelf);
    EXPECT_DOUBLE_EQ(f.at(0).gain, 6);
    EXPECT_EQ(f.at(0).dynamicRangeDB, -4);
    // A lowshelf still uses gain, so the change above kept the gain and the dynamics. A notch does
    // not, so its gain goes to 0 and both dynamic values are removed, while the frequency stays.
    A::selectFilterType(f.store, id, FilterType::notch);
    EXPECT_EQ(f.at(0).type, FilterType::notch);
    EXPECT_DOUBLE_EQ(f.at(0).gain, 0);
    EXPECT_FALSE(f.at(0).dynamicRangeDB);
    EXPECT_FALSE(f.at(0).dynamicThresholdDB);
    EXPECT_DOUBLE_EQ(f.at(0).freq, 1000);
    const auto modes = f.applyModes();
    ASSERT_EQ(modes.size(), 2u);
    for (const auto& m : modes) EXPECT_TRUE(m.is<UndoCommitMode::Discrete>());
    A::selectFilterType(f.store, id, FilterType::notch);
    EXPECT_EQ(f.applyModes().size(), 2u) << "the current type sends nothing";
    A::reset(f.store, id, DockQuantity::q);
    // The default Q depends on the filter type: 4 for the notch, against 1 for a peaking band.
    EXPECT_DOUBLE_EQ(f.at(0).q, 4.0);
    A::reset(f.store, id, DockQuantity::frequency);
    EXPECT_DOUBLE_EQ(f.at(0).freq, 1000);
}

TEST(DockBandActions, AnActionOnABandThatWentStillCommitsTheUnchangedPreset) {
    DockStore f({graphBand(FilterType::peaking, 1000, 2)});
    const EQPreset before = f.store.preset();
    // Neither random id matches a band, yet each call still sends the preset as it is. A sent
    // command is therefore no proof that something changed.
    A::toggleBandEnabled(f.store, UUID::random());
    A::step(f.store, UUID::random(), DockQuantity::gain, 1, false);
    ASSERT_EQ(f.count<UICommand::ApplyPreset>(), 2u);
    EXPECT_EQ(std::get<UICommand::ApplyPreset>(f.sent[0].value).preset, before);
    EXPECT_EQ(f.store.preset(), before);
}

TEST(BandChipValues, TheChipShowsGainTextSelectionAndSoloFromTheStore) {
    struct Case {
        FilterType type;
        double gain;
        std::optional<std::string> text;
    };
    // A gain of 0.05 dB is too small to be shown, while -0.1 dB is. The highpass gives no text
    // despite its 6 dB, because the type has no gain.
    const Case cases[] = {{FilterType::peaking, 0.05, std::nullopt},
                          {FilterType::peaking, -0.1, "-0.1"},
                          {FilterType::peaking, 3, "+3.0"},
                          {FilterType::highpass, 6, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(chipGainText(graphBand(c.type, 1000, c.gain)), c.text) << c.gain;

    const EQBand first = graphBand(FilterType::peaking, 100, 0), second = graphBand(FilterType::peaking, 1000, 0);
    // The index matters only while no id is selected. Once an id is set, it alone decides, even if
    // it matches no band.
    EXPECT_TRUE(bandChipValues(first, 0, std::nullopt, std::nullopt).selected) << "nothing selected: the first";
    EXPECT_FALSE(bandChipValues(second, 1, std::nullopt, std::nullopt).selected);
    EXPECT_FALSE(bandChipValues(first, 0, UUID::random(), std::nullopt).selected) << "a stale id: none";
    EXPECT_TRUE(bandChipValues(second, 1, second.id, second.id).soloed);
    EXPECT_EQ(bandChipValues(second, 1, second.id, std::nullopt).frequencyText, "1 kHz");
    EQBand dynamicOff = graphBand(FilterType::peaking, 1000, 3);
    dynamicOff.dynamicRangeDB = -6;
    dynamicOff.enabled = false;
    // A stored range does not make the chip dynamic while the band is disabled.
    EXPECT_FALSE(bandChipValues(dynamicOff, 0, std::nullopt, std::nullopt).dynamic);
    // Colours repeat, so bands eight places apart can share one.
    EXPECT_EQ(bandColor(8), bandColor(0));
}

// Scrolled values sit on the tenth-decibel grid: from either side the step that reaches
// ±0.2 dB lands on 0 with a tick, the one that stops at ±0.3 dB does not, and only a gain more
// than 0.05 dB off zero comes from a side. Fine scrolls pass through.
TEST(DockBandActions, TheGainScrollSnapsOntoZeroFromAboveAndBelow) {
    struct Case {
        double from, delta;
        bool precise, fine;
        double expected;
        bool tick;
    };
    // One coarse unit takes -0.7 to -0.2, which snaps, and -0.8 to -0.3, which does not. From
    // -0.05 the result is also 0, but by rounding alone and so without a tick. In the fine cases
    // four units of 0.125 dB add up to 0.5, and the resulting ±0.2 dB is left as it is.
    const Case cases[] = {
        {-0.7, 1, false, false, 0, true},    {-0.8, 1, false, false, -0.3, false}, {-0.3, 1, false, false, 0, true},
        {-0.2, 1, false, false, 0.3, false}, {0.7, -1, false, false, 0, true},     {0.8, -1, false, false, 0.3, false},
        {0.3, -1, false, false, 0, true},    {0.2, -1, false, false, -0.3, false}, {-0.06, 1, true, false, 0, true},
        {-0.05, 1, true, false, 0, false},   {0.06, -1, true, false, 0, true},     {0.05, -1, true, false, 0, false},
        {-0.7, 4, false, true, -0.2, false}, {0.7, -4, false, true, 0.2, false},
    };
    for (const Case& c : cases) {
        // A new store and player for each case keep the starting gain exact and the tick count at
        // 0 or 1.
        DockStore f({graphBand(FilterType::peaking, 1000, c.from)});
        HapticPlayer haptics;
        A::scroll(f.store, f.at(0).id, DockQuantity::gain, c.delta, c.precise, c.fine, haptics, 1);
        EXPECT_DOUBLE_EQ(f.at(0).gain, c.expected) << c.from << " by " << c.delta;
        EXPECT_EQ(haptics.alignmentCount(), c.tick ? 1u : 0u) << c.from << " by " << c.delta;
    }
}

// A scroll that overshoots zero lands on it while the overshoot keeps inside the far side's
// window once rounded to the tenth: from above a target of -0.24 or -0.22 dB snaps as one of
// -0.2...+0.2 does, and only a target that rounds to -0.3 dB stays past zero; below, the mirror.
TEST(DockBandActions, AGainScrollThatOvershootsZeroWithinTheFarSidesWindowLandsOnIt) {
    struct Case {
        double from, delta;
        bool precise;
        double expected;
        bool tick;
    };
    // The window is tested on the rounded target. From 0.27 the target is -0.23, which rounds to
    // -0.2 and snaps; from 0.25 it is -0.25, which rounds away from zero to -0.3 and stays there
    // without a tick. The negative starts mirror this.
    const Case cases[] = {
        {0.27, -1, false, 0, true},     {0.26, -1, false, 0, true},    {0.1, -4, true, 0, true},
        {0.25, -1, false, -0.3, false}, {0.6, -1, false, 0, true},     {0.5, -1, false, 0, true},
        {0.4, -1, false, 0, true},      {0.12, -2, true, 0, true},     {-0.27, 1, false, 0, true},
        {-0.1, 4, true, 0, true},       {-0.25, 1, false, 0.3, false}, {-0.4, 1, false, 0, true},
    };
    for (const Case& c : cases) {
        DockStore f({graphBand(FilterType::peaking, 1000, c.from)});
        HapticPlayer haptics;
        A::scroll(f.store, f.at(0).id, DockQuantity::gain, c.delta, c.precise, false, haptics, 1);
        EXPECT_DOUBLE_EQ(f.at(0).gain, c.expected) << c.from << " by " << c.delta;
        EXPECT_EQ(haptics.alignmentCount(), c.tick ? 1u : 0u) << c.from << " by " << c.delta;
    }
}
