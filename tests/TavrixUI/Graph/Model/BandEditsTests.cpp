/*
 * Checks the band edits that come from the keyboard, accessibility actions, double clicks and the
 * context menu. The tests load bands into an EQStore through a core snapshot, run an edit, then
 * read the band back from the store and, where undo matters, the messages the store sent. The undo
 * mode in a message tells whether the edit stands alone or merges with its neighbours. Menu
 * entries are looked up by index, so the tests also pin the order of the menu.
 */
#include "GraphBands.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixUI/Graph/Model/BandEdits.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

// The sender lambda keeps a pointer to this object, so a BandStore must stay where it was built; a
// copy or move would leave the store writing into the old object's list.
struct BandStore {
    explicit BandStore(std::vector<EQBand> bands) {
        EQPreset p = EQPreset::flat();
        p.bands = std::move(bands);
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = p; });
        // Starts with nothing selected, so a test that later finds a band selected knows the edit
        // did it.
        store.selectBand(std::nullopt);
        // Installed last, so sent holds nothing from the setup above and tests can count messages
        // from zero.
        store.setMessageSender([this](const UIToCoreMessage& m) { sent.push_back(m); });
    }
    const EQBand& band(size_t i = 0) const { return store.preset().bands[i]; }
    // Picks out the whole-preset edits in the order they were sent. Other commands are skipped,
    // but a message that is not a Command makes std::get throw and fails the test.
    std::vector<UICommand::ApplyPreset> applied() const {
        std::vector<UICommand::ApplyPreset> out;
        for (const auto& m : sent)
            if (const auto* a = std::get_if<UICommand::ApplyPreset>(&std::get<UIToCoreMessage::Command>(m.value).command.value))
                out.push_back(*a);
        return out;
    }
    EQStore store;
    std::vector<UIToCoreMessage> sent;
};

// Throws if the index is past the end or the entry is not an action, so a change in the menu's
// order fails loudly. The reference points into items and lives only as long as that list.
const PillMenuItem::Action& actionAt(const std::vector<PillMenuItem>& items, size_t i) {
    return std::get<PillMenuItem::Action>(items.at(i).value);
}

std::vector<PillMenuItem> menuOf(BandStore& s, HapticPlayer& haptics, size_t i = 0) {
    return BandEdits::contextMenu(s.store, s.band(i).id, haptics, [] { return 5.0; },
                                  [](FilterType) { return std::nullopt; });
}

} // namespace

// Each row gives a band, a key and the values expected after one press. Gain stops at ±24 dB,
// frequency at 20 and 20000 Hz, and q at 0.1. On a low pass, which has no gain, the up key moves q
// instead: 0.71 becomes 0.80, or 0.73 with the fine step.
TEST(BandEdits, ArrowKeysNudgeWithTheirStepsRoundingAndLimits) {
    struct Case {
        EQBand band;
        NudgeKey key;
        bool fine;
        double freq, gain, q;
    };
    const Case cases[] = {
        {peak(1000, 23.8), NudgeKey::up, false, 1000, 24.0, 1},
        {peak(1000, 24.0), NudgeKey::up, false, 1000, 24.0, 1},
        {peak(1000, 0), NudgeKey::up, true, 1000, 0.1, 1},
        {peak(1000, -23.9), NudgeKey::down, false, 1000, -24, 1},
        {graphBand(FilterType::lowpass, 1000, 0, 0.71), NudgeKey::up, false, 1000, 0, 0.80},
        {graphBand(FilterType::lowpass, 1000, 0, 0.71), NudgeKey::up, true, 1000, 0, 0.73},
        {graphBand(FilterType::lowpass, 1000, 0, 0.11), NudgeKey::down, false, 1000, 0, 0.1},
        {peak(97, 0), NudgeKey::right, false, 105, 0, 1},
        {peak(20, 0), NudgeKey::left, false, 20, 0, 1},
        {peak(100, 0), NudgeKey::left, true, 99, 0, 1},
        {peak(19000, 0), NudgeKey::right, false, 20000, 0, 1},
    };
    for (const Case& c : cases) {
        // A new store for every row, so neither the limits nor the selection carry over from the
        // row before.
        BandStore s({c.band});
        BandEdits::nudge(s.store, c.band.id, BandEdits::keyNudge(c.key, c.fine, c.band.type));
        EXPECT_NEAR(s.band().freq, c.freq, 1e-9) << c.band.freq << " " << int(c.key) << c.fine;
        EXPECT_NEAR(s.band().gain, c.gain, 1e-9) << c.band.gain << " " << int(c.key) << c.fine;
        EXPECT_NEAR(s.band().q, c.q, 1e-9) << c.band.q << " " << int(c.key) << c.fine;
        EXPECT_EQ(s.store.selectedBandID(), c.band.id);
    }
}

// The key is built from the band's id, so repeated presses on one band can merge into one undo
// step while a press on another band starts its own.
TEST(BandEdits, NudgesOfOneBandShareACoalescingKeyAndAGoneBandIsLeftAlone) {
    BandStore s({peak(100, 0), peak(1000, 0)});
    BandEdits::nudge(s.store, s.band(0).id, {0.5, {}, {}});
    BandEdits::nudge(s.store, s.band(0).id, {0.5, {}, {}});
    BandEdits::nudge(s.store, s.band(1).id, {0.5, {}, {}});
    const auto applied = s.applied();
    ASSERT_EQ(applied.size(), 3u);
    EXPECT_EQ(applied[0].undo, UndoCommitMode(UndoCommitMode::Coalesced{"band_kbd_" + s.band(0).id.string()}));
    EXPECT_EQ(applied[1].undo, applied[0].undo);
    EXPECT_EQ(applied[2].undo, UndoCommitMode(UndoCommitMode::Coalesced{"band_kbd_" + s.band(1).id.string()}));
    // Two nudges of 0.5 add up to 1.0. Both values are exact in binary, so plain equality holds.
    EXPECT_EQ(s.band(0).gain, 1.0);

    // An unknown id must send nothing: the count stays at the three edits made above.
    BandEdits::nudge(s.store, UUID::random(), {0.5, {}, {}});
    EXPECT_EQ(s.applied().size(), 3u);
}

TEST(BandEdits, TheAccessibilityIncrementRaisesANotchsFrequencyAndAShelfsGain) {
    BandStore s({graphBand(FilterType::notch, 1000, 0), graphBand(FilterType::highshelf, 8000, 2)});
    BandEdits::nudge(s.store, s.band(0).id, BandEdits::accessibilityNudge(true, s.band(0).type));
    BandEdits::nudge(s.store, s.band(1).id, BandEdits::accessibilityNudge(true, s.band(1).type));
    EXPECT_EQ(s.band(0).freq, 1060);
    EXPECT_EQ(s.band(1).gain, 2.5);
    EXPECT_EQ(s.band(1).freq, 8000);
    // Steps are relative and rounded, so down does not exactly reverse up: 1000 goes to 1060, then
    // to 995.
    BandEdits::nudge(s.store, s.band(0).id, BandEdits::accessibilityNudge(false, s.band(0).type));
    EXPECT_EQ(s.band(0).freq, 995);
}

TEST(BandEdits, ADoubleClickFlattensAGainBandWithATickAndTogglesAnyOther) {
    BandStore s({peak(1000, -6), graphBand(FilterType::highpass, 80, 0)});
    EQPreset p = s.store.preset();
    p.bands[1].enabled = false;
    // Disables the high pass through a core change rather than an edit, so it adds no entry to the
    // two counted at the end.
    givenCoreChange(s.store, [&](CoreStateSnapshot& s) { s.preset = p; });
    HapticPlayer haptics;
    BandEdits::resetOrToggle(s.store, s.band(0).id, haptics, 10);
    BandEdits::resetOrToggle(s.store, s.band(1).id, haptics, 20);
    EXPECT_EQ(s.band(0).gain, 0);
    // Only the step from -6 dB to flat ticks; toggling the high pass leaves the count at one.
    EXPECT_EQ(haptics.alignmentCount(), 1u);
    EXPECT_TRUE(s.band(1).enabled);
    for (const auto& a : s.applied()) EXPECT_EQ(a.undo, UndoCommitMode(UndoCommitMode::Discrete{}));
    EXPECT_EQ(s.applied().size(), 2u);
}

// A high pass gets six entries and a peak eight, because only a gain band has the dynamics and
// flatten entries. The same index therefore means different things: 5 is delete for the high pass
// but flatten for the peak.
TEST(BandEdits, TheContextMenuOffersTheBandsActionsByItsType) {
    HapticPlayer haptics;
    BandStore hp({graphBand(FilterType::highpass, 80, 0)});
    const auto items = menuOf(hp, haptics);
    ASSERT_EQ(items.size(), 6u) << "header, types, solo, enable, separator, delete";
    EXPECT_TRUE(std::holds_alternative<PillMenuItem::Header>(items[0].value));
    const auto& types = std::get<PillMenuItem::Submenu>(items[1].value).items;
    ASSERT_EQ(types.size(), 8u);
    EXPECT_TRUE(std::get<PillMenuItem::Action>(types[3].value).checked) << "high pass is checked";
    EXPECT_TRUE(std::holds_alternative<PillMenuItem::Separator>(items[4].value));
    EXPECT_TRUE(actionAt(items, 5).destructive);
    EXPECT_FALSE(actionAt(items, 5).enabled) << "the only band cannot be deleted";

    // Flatten is offered only when there is gain to remove. A gain of 0.02 dB already counts as
    // flat and 0.03 does not.
    for (auto [gain, enabled] : {std::pair{0.02, false}, std::pair{0.03, true}}) {
        // The second band is what lets the delete entry at index 7 be enabled.
        BandStore s({peak(1000, gain), peak(2000, 0)});
        const auto peakItems = menuOf(s, haptics);
        ASSERT_EQ(peakItems.size(), 8u);
        EXPECT_EQ(actionAt(peakItems, 5).enabled, enabled) << gain;
        EXPECT_TRUE(actionAt(peakItems, 7).enabled);
    }
    BandStore gone({peak(1000, 0)});
    EXPECT_TRUE(BandEdits::contextMenu(gone.store, UUID::random(), haptics, [] { return 0.0; },
                                       [](FilterType) { return std::nullopt; })
                    .empty());
}

TEST(BandEdits, MenuActionsEditTheBandAsOneUndoStepEach) {
    HapticPlayer haptics;
    EQBand dynamicPeak = graphBand(FilterType::peaking, 1000, 4, 1, -6.0);
    dynamicPeak.dynamicThresholdDB = -30;
    BandStore s({dynamicPeak, peak(2000, 0)});
    // Setting a type without gain drops the gain and the dynamics.
    std::get<PillMenuItem::Action>(std::get<PillMenuItem::Submenu>(menuOf(s, haptics)[1].value).items[4].value).handler();
    EXPECT_EQ(s.band().type, FilterType::lowpass);
    EXPECT_EQ(s.band().gain, 0);
    EXPECT_EQ(s.band().dynamicRangeDB, std::nullopt);
    EXPECT_EQ(s.band().dynamicThresholdDB, std::nullopt);

    // A second store starts with an empty message list, but haptics is shared with the part above.
    // The total of one tick below thus also shows that the type change, which dropped 4 dB, did
    // not tick.
    BandStore r({peak(1000, 4), peak(2000, 0)});
    // The menu is a temporary that lives until the end of the statement, long enough for its
    // handler to run. Building it anew for each action also gives it the band's current state.
    actionAt(menuOf(r, haptics), 5).handler();
    EXPECT_EQ(r.band().gain, 0);
    EXPECT_EQ(haptics.alignmentCount(), 1u);
    actionAt(menuOf(r, haptics), 4).handler();
    EXPECT_FALSE(r.band().enabled);
    // Counted before solo is used, so the two edits are the flatten and the disable.
    EXPECT_EQ(r.applied().size(), 2u);
    for (const auto& a : r.applied()) EXPECT_EQ(a.undo, UndoCommitMode(UndoCommitMode::Discrete{}));
    actionAt(menuOf(r, haptics), 3).handler();
    EXPECT_EQ(r.store.soloBandID(), r.band().id);
}

// The menu's dynamics item on a gain band: switching it on gives a gentle 4 dB cut from the
// threshold the band kept (−24 dB when it has none), one undo step; switching it off clears both.
TEST(BandEdits, TheMenusDynamicsItemStartsAtAFourDecibelCutAndTheBandsOwnThreshold) {
    // An empty range means dynamics are off, which is why checked is true exactly in the rows that
    // have a range, whatever the threshold is.
    struct Case {
        FilterType type;
        std::optional<double> range, threshold;
        bool checked;
        std::optional<double> rangeAfter, thresholdAfter;
    };
    const Case cases[] = {
        {FilterType::peaking, std::nullopt, std::nullopt, false, -4.0, -24.0},
        {FilterType::lowshelf, std::nullopt, -30.0, false, -4.0, -30.0},
        {FilterType::highshelf, std::nullopt, -12.0, false, -4.0, -12.0},
        {FilterType::peaking, 6.0, -30.0, true, std::nullopt, std::nullopt},
        {FilterType::lowshelf, -9.0, std::nullopt, true, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        HapticPlayer haptics;
        EQBand band = graphBand(c.type, 1000, 4, 1, c.range);
        band.dynamicThresholdDB = c.threshold;
        BandStore s({band, peak(2000, 0)});
        const auto items = menuOf(s, haptics);
        // Index 2 holds the dynamics entry on gain bands only, so every row uses a peak or a
        // shelf.
        const auto& item = actionAt(items, 2);
        EXPECT_EQ(item.checked, c.checked) << int(c.type);
        item.handler();
        EXPECT_EQ(s.band().dynamicRangeDB, c.rangeAfter) << int(c.type);
        EXPECT_EQ(s.band().dynamicThresholdDB, c.thresholdAfter) << int(c.type);
        ASSERT_EQ(s.sent.size(), 1u);
        // This edit travels as its own command, not as a whole preset, so applied() would not find
        // it. It carries the resulting values, with both left empty when dynamics go off.
        const auto& sent = std::get<UICommand::SetBandDynamic>(std::get<UIToCoreMessage::Command>(s.sent[0].value).command.value);
        EXPECT_EQ(sent.rangeDB, c.rangeAfter) << int(c.type);
        EXPECT_EQ(sent.thresholdDB, c.thresholdAfter) << int(c.type);
        EXPECT_EQ(sent.undo, UndoCommitMode(UndoCommitMode::Discrete{}));
    }
}
