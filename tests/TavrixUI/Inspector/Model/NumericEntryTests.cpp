/*
 * Checks the editing of band values by typing and the actions on a band's dynamic range and
 * threshold, followed by the live gain figure. For a typed value, NumericEntry::begin marks the
 * field as open in the store and puts its text into the local state, and commit parses that text,
 * limits it and writes the band. EntryStore runs this sequence and records the commands sent, so
 * the tests can check the stored value, the undo mode and whether the entry was closed.
 */
#include "../../Graph/Model/GraphBands.hpp"

#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Common/Model/EQEditorLocalState.hpp"
#include "TavrixUI/Inspector/Model/DynamicEQActions.hpp"
#include "TavrixUI/Inspector/Model/NumericEntry.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace tavrix;
using namespace tavrix::test;

namespace {

// Keeps a loaded store, the editor's local state and the sent commands together. The sender is
// installed after loading, so sent starts empty. It captures this, so the object must not be
// moved.
struct EntryStore {
    explicit EntryStore(std::vector<EQBand> bands) {
        EQPreset p = EQPreset::flat();
        p.bands = std::move(bands);
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = p; });
        store.setMessageSender([this](const UIToCoreMessage& m) {
            if (const auto* c = std::get_if<UIToCoreMessage::Command>(&m.value)) sent.push_back(c->command);
        });
    }
    const EQBand& at(size_t i) const { return store.preset().bands[i]; }
    // Acts as a user who opens a field, replaces its text and confirms. The order matters: begin
    // fills in the band's current value and would overwrite a text set before it.
    void type(const EQBand& band, NumericFieldKind field, std::string text) {
        NumericEntry::begin(store, local, band, field);
        local.numericEditText.set(std::move(text));
        NumericEntry::commit(store, local, BandEditTarget{band.id, field});
    }
    EQStore store;
    EQEditorLocalState local;
    std::vector<UICommand> sent;
};

} // namespace

TEST(NumericEntry, OnlyAWholeFiniteNumberIsRead) {
    // A comma counts as the decimal separator. Hexadecimal input is read too: -0x1p1 is -1 * 2^1 =
    // -2.
    const std::pair<const char*, double> readable[] = {
        {"1,5", 1.5}, {"1.5e1", 15}, {"2.5e3", 2500}, {"0x10", 16}, {"-40", -40}, {"+3", 3}, {".5", 0.5}, {"-0x1p1", -2}};
    for (auto [text, value] : readable) {
        const auto v = NumericEntry::parse(text);
        ASSERT_TRUE(v) << text;
        EXPECT_DOUBLE_EQ(*v, value) << text;
    }
    // The whole text has to be the number, so units and surrounding spaces make it unreadable. In
    // 1,000.5 the comma would be a second decimal separator, and 1e400 exceeds the range of a
    // double.
    for (const char* text : {"", "3 dB", "1k", "1000 Hz", " 5", "5 ", "1,000.5", "inf", "nan", "-", "+-3", "0x", "1e400"})
        EXPECT_FALSE(NumericEntry::parse(text)) << "'" << text << "'";
}

TEST(NumericEntry, TypedBandValuesAreClampedUnroundedAndOneDiscreteStep) {
    struct Case {
        NumericFieldKind field;
        const char* text;
        double expected;
    };
    // Typed values are limited to the range of the field but not rounded to the grid of its track:
    // 123.4 Hz and 0.04 dB are stored as typed, whereas a drag would round them.
    const Case cases[] = {
        {NumericFieldKind::freq, "30000", 20000}, {NumericFieldKind::freq, "5", 20},
        {NumericFieldKind::freq, "123.4", 123.4}, {NumericFieldKind::gain, "-40", -24},
        {NumericFieldKind::gain, "0.04", 0.04},   {NumericFieldKind::q, "0.05", 0.1},
        {NumericFieldKind::q, "1,5", 1.5},
    };
    for (const auto& c : cases) {
        EntryStore f({peak(1000, 3), peak(4000, 0)});
        f.type(f.at(0), c.field, c.text);
        const EQBand& b = f.at(0);
        // Any field other than freq and gain is read as Q here, so a case for a dynamic field
        // would need its own branch.
        const double got = c.field == NumericFieldKind::freq ? b.freq : c.field == NumericFieldKind::gain ? b.gain : b.q;
        EXPECT_DOUBLE_EQ(got, c.expected) << c.text;
        // One command in Discrete mode makes the typed value an undo step of its own.
        ASSERT_EQ(f.sent.size(), 1u);
        EXPECT_TRUE(std::get<UICommand::ApplyPreset>(f.sent[0].value).undo.is<UndoCommitMode::Discrete>());
        EXPECT_EQ(f.store.activeNumericEdit(), std::nullopt);
    }
}

TEST(NumericEntry, AnUnreadableTextClosesTheEntryAndWritesNothing) {
    EntryStore f({peak(1000, 3)});
    const EQPreset before = f.store.preset();
    f.type(f.at(0), NumericFieldKind::gain, "3 dB");
    EXPECT_EQ(f.store.preset(), before);
    EXPECT_TRUE(f.sent.empty());
    EXPECT_EQ(f.store.activeNumericEdit(), std::nullopt);
    EXPECT_EQ(f.local.numericEditText(), "3 dB") << "the text stays until the next opening";
}

TEST(NumericEntry, ABandRemovedMeanwhileStillPublishesOnce) {
    EntryStore f({peak(1000, 3)});
    // This band is never put into the store, so its id matches nothing at commit, as if it had
    // been removed while the entry was open. The preset is then sent unchanged.
    const EQBand gone = peak(200, 1);
    NumericEntry::begin(f.store, f.local, gone, NumericFieldKind::freq);
    f.local.numericEditText.set("300");
    NumericEntry::commit(f.store, f.local, BandEditTarget{gone.id, NumericFieldKind::freq});
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_EQ(std::get<UICommand::ApplyPreset>(f.sent[0].value).preset, f.store.preset());
}

TEST(NumericEntry, OpeningAnotherFieldReplacesTheOpenEntryWithItsOwnText) {
    // These values show that the opening text is rounded for display: whole Hz, hundredths for Q
    // and tenths for gain, so -2.26 opens as -2.3.
    EQBand a = peak(1234.4, 3, 0.707), b = peak(500, -2.26);
    EntryStore f({a, b});
    NumericEntry::begin(f.store, f.local, f.at(0), NumericFieldKind::freq);
    EXPECT_EQ(f.local.numericEditText(), "1234");
    NumericEntry::begin(f.store, f.local, f.at(0), NumericFieldKind::q);
    EXPECT_EQ(f.local.numericEditText(), "0.71");
    EXPECT_EQ(f.store.activeNumericEdit(), (BandEditTarget{a.id, NumericFieldKind::q}));
    NumericEntry::begin(f.store, f.local, f.at(1), NumericFieldKind::gain);
    EXPECT_EQ(f.local.numericEditText(), "-2.3");
    EXPECT_TRUE(f.sent.empty()) << "a replaced entry commits nothing";
    // Only the target that matches both the band and the field closes the entry. A field that was
    // replaced can thus be dismissed late without closing its successor.
    NumericEntry::dismiss(f.store, BandEditTarget{a.id, NumericFieldKind::q});
    EXPECT_TRUE(f.store.activeNumericEdit()) << "dismissing another target leaves the open one";
    NumericEntry::dismiss(f.store, BandEditTarget{b.id, NumericFieldKind::gain});
    EXPECT_FALSE(f.store.activeNumericEdit());
}

TEST(DynamicEQActions, TheSwitchTurnsOnWithMinusFourKeepingAStoredThresholdAndOffClearingBoth) {
    // A threshold without a range counts as switched off, so the first toggle of this band turns
    // the dynamics on.
    EQBand withThreshold = peak(1000, 3);
    withThreshold.dynamicThresholdDB = -30;
    EntryStore f({peak(1000, 3), withThreshold, graphBand(FilterType::highpass, 80, 0)});
    DynamicEQActions::toggle(f.store, f.at(0));
    EXPECT_EQ(f.at(0).dynamicRangeDB, -4);
    // With no threshold stored, switching on fills in -24. The second band keeps its own -30.
    EXPECT_EQ(f.at(0).dynamicThresholdDB, -24);
    DynamicEQActions::toggle(f.store, f.at(1));
    EXPECT_EQ(f.at(1).dynamicThresholdDB, -30);
    DynamicEQActions::toggle(f.store, f.at(1));
    EXPECT_FALSE(f.at(1).dynamicRangeDB);
    EXPECT_FALSE(f.at(1).dynamicThresholdDB);
    const size_t sent = f.sent.size();
    DynamicEQActions::toggle(f.store, f.at(2));
    EXPECT_EQ(f.sent.size(), sent) << "a highpass band has no dynamic EQ";
    // std::get throws for any other command, so this loop also proves that each toggle was sent as
    // SetBandDynamic.
    for (const auto& c : f.sent)
        EXPECT_TRUE(std::get<UICommand::SetBandDynamic>(c.value).undo.is<UndoCommitMode::Discrete>());
}

TEST(DynamicEQActions, TheTracksMapTheirPositionsAndKeepTheThresholdUntilAReset) {
    // The centre of the range track means no range at all, not a range of 0. Position 0.501 is
    // 0.048 dB and still counts as the centre, while 0.502 rounds to 0.1.
    EXPECT_FALSE(DynamicEQActions::rangeFromNormalized(0.5));
    EXPECT_FALSE(DynamicEQActions::rangeFromNormalized(0.501));
    EXPECT_EQ(DynamicEQActions::rangeFromNormalized(0.502), 0.1);
    EXPECT_DOUBLE_EQ(DynamicEQActions::thresholdFromNormalized(0), -60);
    // The threshold track spans 60 dB: -60 + 0.6 * 60 = -24.
    EXPECT_DOUBLE_EQ(DynamicEQActions::thresholdFromNormalized(0.6), -24);
    EXPECT_DOUBLE_EQ(DynamicEQActions::thresholdFromNormalized(1), 0);

    EQBand dyn = peak(1000, 3);
    dyn.dynamicRangeDB = -6;
    dyn.dynamicThresholdDB = -30;
    EntryStore f({dyn});
    DynamicEQActions::changeNormalized(f.store, f.at(0), DynamicTrack::range, 0.502);
    EXPECT_EQ(f.at(0).dynamicRangeDB, 0.1);
    EXPECT_TRUE(f.at(0).isDynamicActive());
    DynamicEQActions::changeNormalized(f.store, f.at(0), DynamicTrack::range, 0.5);
    EXPECT_FALSE(f.at(0).dynamicRangeDB);
    // The reference points into sent, so nothing more may be sent through f while it is in use; a
    // growing vector could move its elements.
    const auto& off = std::get<UICommand::SetBandDynamic>(f.sent.back().value);
    EXPECT_EQ(off.thresholdDB, -30) << "the centre sends the stored threshold along";
    // A change of position carries no undo step of its own, as with the gain track, where the
    // drag's transaction provides it.
    EXPECT_TRUE(off.undo.is<UndoCommitMode::None>());

    EQBand t = peak(1000, 3);
    t.dynamicRangeDB = -6;
    // With no threshold stored, the scroll starts from -24. One unit is 1.5 dB, giving -22.5 and
    // -25.5, and halves round away from zero to whole decibels, so the results are -23 and -26.
    EXPECT_DOUBLE_EQ(DynamicEQActions::scrolledThreshold(t, 1, false, false), -23);
    EXPECT_DOUBLE_EQ(DynamicEQActions::scrolledThreshold(t, -1, false, false), -26);
    t.dynamicRangeDB = -0.3;
    EXPECT_EQ(DynamicEQActions::scrolledRange(t, 1, false, false), 0.2) << "no detent on the range";
    t.dynamicRangeDB = -0.1;
    // A precise, fine unit is too small to reach the next tenth, so the rounded range does not
    // move.
    EXPECT_EQ(DynamicEQActions::scrolledRange(t, 1, true, true), -0.1);

    EntryStore g({dyn});
    // Unlike the centre position, a reset also removes the threshold.
    DynamicEQActions::reset(g.store, g.at(0), DynamicTrack::range);
    EXPECT_FALSE(g.at(0).dynamicRangeDB);
    EXPECT_FALSE(g.at(0).dynamicThresholdDB);
    // The local dyn is passed because it still has its range of -6; the stored band has just lost
    // it.
    DynamicEQActions::scroll(g.store, dyn, DynamicTrack::range, 1, false, false);
    EXPECT_EQ(std::get<UICommand::SetBandDynamic>(g.sent.back().value).undo,
              UndoCommitMode(UndoCommitMode::Coalesced{"dock_dynr_" + dyn.id.string()}));
}

TEST(DynamicEQActions, TypedRangeAndThresholdGoThroughTheDynamicWrite) {
    EQBand dyn = peak(1000, 3);
    dyn.dynamicRangeDB = -3;
    EntryStore f({dyn});
    f.type(f.at(0), NumericFieldKind::dynamicRange, "-6,5");
    EXPECT_EQ(f.at(0).dynamicRangeDB, -6.5);
    f.type(f.at(0), NumericFieldKind::dynamicThreshold, "-70");
    EXPECT_EQ(f.at(0).dynamicThresholdDB, -60);
    // Range values are rounded to tenths, so 0.04 becomes zero and removes the range. A typed gain
    // of 0.04 is kept.
    f.type(f.at(0), NumericFieldKind::dynamicRange, "0.04");
    EXPECT_FALSE(f.at(0).dynamicRangeDB);
}

TEST(LiveGainPill, TheFigureShowsInTenthsAsACutABoostOrIdle) {
    using S = LiveGainPill::State;
    struct Case {
        std::vector<float> deltas;
        long index;
        S state;
        const char* text;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The figure stays idle up to 0.08 dB and counts as a boost just above it. An empty list, an
    // index of -1, NaN and infinity are idle as well. Tenths round halves away from zero, so -0.25
    // shows as -0.3.
    const Case cases[] = {
        {{0.08f}, 0, S::idle, "0.0 dB"},   {{0.081f}, 0, S::boost, "+0.1 dB"}, {{-0.25f}, 0, S::cut, "-0.3 dB"},
        {{-12.35f}, 0, S::cut, "-12.4 dB"}, {{}, 0, S::idle, "0.0 dB"},        {{-3.0f}, -1, S::idle, "0.0 dB"},
        {{nan}, 0, S::idle, "0.0 dB"},      {{-inf}, 0, S::idle, "0.0 dB"},   {{0, 1.2f}, 1, S::boost, "+1.2 dB"},
        {{3e38f}, 0, S::boost, nullptr},
    };
    for (const auto& c : cases) {
        const LiveGainPill pill = liveGainPill(c.deltas, c.index);
        EXPECT_EQ(pill.state, c.state);
        // A null text marks the case where only the state is compared; 3e38 would print as a very
        // long number.
        if (c.text) {
            EXPECT_EQ(pill.text, c.text);
        }
    }
}

TEST(DynamicEQActions, ArrowStepsOnTheDynamicTracksFoldIntoTheTracksUndoStep) {
    EQBand dyn = peak(1000, 3);
    dyn.dynamicRangeDB = -6;
    EntryStore f({dyn});
    DynamicEQActions::step(f.store, f.at(0), DynamicTrack::range, +1, false);
    // On the 48 dB track -6 sits at 18 / 48 = 0.375. The step leads to 0.41, which is -4.32 dB and
    // rounds to -4.3.
    EXPECT_EQ(f.at(0).dynamicRangeDB, -4.3) << "0.375 + 0.035 on the range track";
    // Arrow steps use the same key as scrolls of this track, so both can fold into one undo step.
    // The threshold has a key of its own.
    EXPECT_EQ(std::get<UICommand::SetBandDynamic>(f.sent.back().value).undo,
              UndoCommitMode(UndoCommitMode::Coalesced{"dock_dynr_" + dyn.id.string()}));
    DynamicEQActions::step(f.store, f.at(0), DynamicTrack::threshold, -1, true);
    // The band came without a threshold, so the fine step down counts from -24.
    EXPECT_EQ(f.at(0).dynamicThresholdDB, -25);
    EXPECT_EQ(std::get<UICommand::SetBandDynamic>(f.sent.back().value).undo,
              UndoCommitMode(UndoCommitMode::Coalesced{"dock_dynt_" + dyn.id.string()}));
}
