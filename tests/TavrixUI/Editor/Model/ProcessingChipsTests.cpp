/*
 * Runs the state functions behind the crossfeed, loudness and limiter chips against a real
 * EQStore, with no widgets involved. A test pushes core snapshots into the store through
 * givenCoreChange and reads the pill, menu or chip state derived from it. The tests of presses
 * then run a menu handler or a toggle and look at both the changed store and the commands it sent.
 * The fixture shares the store and the captured commands, and fixes the language to English so
 * that texts can be compared literally.
 */
#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Editor/Model/ProcessingChips.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tavrix;
using tavrix::test::givenCoreChange;

namespace {

struct ChipsFixture : ::testing::Test {
    // The bundle path is set before the cache is cleared, so texts cached by an earlier test under
    // another path are not reused. The sender is installed after the language change, which leaves
    // the command list for what the tests themselves cause.
    ChipsFixture() {
        Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
        L10n::clearBundleCache();
        givenCoreChange(store, [](CoreStateSnapshot& s) { s.language = AppLanguage::en; });
        store.setMessageSender([this](const UIToCoreMessage& m) {
            if (const auto* c = std::get_if<UIToCoreMessage::Command>(&m.value)) sent.push_back(*c);
        });
    }
    // Changes one field in a copy of the current preset, so the other preset values survive. An
    // empty optional stands for a preset that stores no mode, which is a different input from an
    // explicit off.
    void setPresetCrossfeed(std::optional<CrossfeedMode> mode) {
        EQPreset p = store.preset();
        p.crossfeed = mode;
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = p; });
    }
    /// The command was sent as a local edit: it is the one the store protects.
    bool isMarked(const UIToCoreMessage::Command& c) const {
        // A single pending number is compared, so two commands with different numbers cannot both
        // count as marked. Ask right after the edit in question, before another one is made.
        return store.clientSeqState().pendingLocalEditSeq() == c.clientSeq;
    }
    // Both at() and std::get throw, so a wrong index or a header or separator in that place fails
    // the test instead of reading something else. The reference points into the vector: a
    // temporary menu may be used only within the same full expression, as in
    // action(crossfeedMenuItems(store), 1).handler().
    const PillMenuItem::Action& action(const std::vector<PillMenuItem>& items, size_t i) {
        return std::get<PillMenuItem::Action>(items.at(i).value);
    }
    EQStore store;
    std::vector<UIToCoreMessage::Command> sent;
};

using Look = CrossfeedPillState::Look;

} // namespace

TEST_F(ChipsFixture, TheCrossfeedPillFollowsThePresetModeTheAutomaticSwitchAndTheOutput) {
    struct Case {
        std::optional<CrossfeedMode> mode;
        bool automatic, headphones;
        Look look;
        std::string icon;
        L10nKey text, tooltip;
    };
    // The first two rows differ only in the output: gentle with the automatic switch on is paused
    // without headphones and active with them. With the switch off, studio is active even on
    // speakers. Off and a missing mode both give the plain look, so there is nothing to pause.
    const Case cases[] = {
        {CrossfeedMode::gentle, true, false, Look::autoPaused, "speaker.wave.2", L10nKey::crossfeedAutoPausedLabel,
         L10nKey::crossfeedAutoPausedTooltip},
        {CrossfeedMode::gentle, true, true, Look::active, "ear", L10nKey::crossfeedGentle, L10nKey::crossfeedTooltip},
        {CrossfeedMode::studio, false, false, Look::active, "ear", L10nKey::crossfeedStudio, L10nKey::crossfeedTooltip},
        {CrossfeedMode::off, true, false, Look::plain, "ear", L10nKey::scenePrefix, L10nKey::crossfeedTooltip},
        {CrossfeedMode::off, false, true, Look::plain, "ear", L10nKey::scenePrefix, L10nKey::crossfeedTooltip},
        {std::nullopt, true, true, Look::plain, "ear", L10nKey::scenePrefix, L10nKey::crossfeedTooltip},
    };
    // The store is shared by all rows, so each pass sets all three inputs; one left out would
    // carry over from the row before.
    for (const Case& c : cases) {
        setPresetCrossfeed(c.mode);
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.autoHeadphoneCrossfeed = c.automatic; });
        test::givenCoreChange(
            store, [&](CoreStateSnapshot& core) { core.currentDeviceIsHeadphones = c.headphones; });
        const CrossfeedPillState s = crossfeedPillState(store);
        // The row number is the distance from the start of the array. This works because the loop
        // variable is a reference; with a copy the subtraction would be meaningless.
        const int row = int(&c - cases);
        EXPECT_EQ(s.look, c.look) << row;
        EXPECT_EQ(s.icon, c.icon) << row;
        EXPECT_EQ(s.textKey, c.text) << row;
        EXPECT_EQ(s.tooltipKey, c.tooltip) << row;
    }
}

TEST_F(ChipsFixture, TheCrossfeedMenuChecksThePresetModeEvenWhilePaused) {
    setPresetCrossfeed(CrossfeedMode::gentle);
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.autoHeadphoneCrossfeed = true; });
    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.currentDeviceIsHeadphones = false; });
    auto items = crossfeedMenuItems(store);
    // The order is header, three modes starting with Off, separator, automatic switch. The
    // handlers in the next test are picked by these same indices, so a new menu item means
    // changing both tests.
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(std::get<PillMenuItem::Header>(items[0].value).title, "Crossfeed");
    // The check mark follows the stored mode, not what is heard: Gentle stays checked although
    // these inputs give the paused look.
    EXPECT_FALSE(action(items, 1).checked);
    EXPECT_TRUE(action(items, 2).checked);
    EXPECT_EQ(action(items, 2).title, "Gentle");
    EXPECT_FALSE(action(items, 3).checked);
    EXPECT_TRUE(std::holds_alternative<PillMenuItem::Separator>(items[4].value));
    EXPECT_EQ(action(items, 5).icon, "headphones");
    EXPECT_TRUE(action(items, 5).checked);

    // A preset without a mode checks "Off" whatever the automatic switch says.
    setPresetCrossfeed(std::nullopt);
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.autoHeadphoneCrossfeed = false; });
    items = crossfeedMenuItems(store);
    EXPECT_TRUE(action(items, 1).checked);
    EXPECT_FALSE(action(items, 5).checked);
}

TEST_F(ChipsFixture, ChoosingAModeStoresItAndSendsAMarkedEditWhileTheAutomaticItemFlipsUnmarked) {
    setPresetCrossfeed(CrossfeedMode::gentle);
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.autoHeadphoneCrossfeed = true; });
    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.currentDeviceIsHeadphones = false; });
    // Off while paused: the pill returns to the plain look.
    action(crossfeedMenuItems(store), 1).handler();
    EXPECT_EQ(store.preset().crossfeed, CrossfeedMode::off);
    EXPECT_EQ(crossfeedPillState(store).look, Look::plain);
    // ASSERT ends the test here if nothing was sent; with EXPECT the index below would read past
    // the end.
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<UICommand::SetCrossfeed>(sent[0].command.value));
    EXPECT_EQ(std::get<UICommand::SetCrossfeed>(sent[0].command.value).value, CrossfeedMode::off);
    EXPECT_TRUE(isMarked(sent[0]));

    // The menu is built afresh, so this handler belongs to the state after the first press. The
    // switch was on, hence one press turns it off.
    action(crossfeedMenuItems(store), 5).handler();
    EXPECT_FALSE(store.autoHeadphoneCrossfeed());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<UICommand::ToggleAutoHeadphoneCrossfeed>(sent[1].command.value));
    EXPECT_FALSE(isMarked(sent[1]));
}

TEST_F(ChipsFixture, TheLoudnessTooltipAndDotFollowThePreview) {
    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.isOn = true; });
    struct Case {
        bool enabled, eqOn, muted;
        float volume;
        bool boosting;
        std::string tooltip;
    };
    // Volume 0.325 gives a moderate boost. The third and fourth rows share full volume and differ
    // in mute alone: muted counts as quiet and gets the larger boost, unmuted falls back to
    // standby. The first row shows that a low volume does not boost while the EQ is off, and the
    // last that disabled loudness wins over both mute and low volume.
    const Case cases[] = {
        {true, false, false, 0.1f, false, L10n::tr(L10nKey::loudnessTooltipStandby, AppLanguage::en)},
        {true, true, false, 0.325f, true, "Loudness compensation: bass +2.8 dB, treble +1.2 dB at this volume"},
        {true, true, true, 1.0f, true, "Loudness compensation: bass +5.5 dB, treble +2.4 dB at this volume"},
        {true, true, false, 1.0f, false, L10n::tr(L10nKey::loudnessTooltipStandby, AppLanguage::en)},
        {false, true, true, 0.1f, false, L10n::tr(L10nKey::loudnessTooltipOff, AppLanguage::en)},
    };
    for (const Case& c : cases) {
        givenCoreChange(store, [&](CoreStateSnapshot& s) {
            s.loudnessEnabled = c.enabled;
            s.isOn = c.eqOn;
        });
        test::givenCoreChange(store, [&](CoreStateSnapshot& core) { core.masterMuted = c.muted; });
        test::givenCoreChange(store, [&](CoreStateSnapshot& core) { core.masterVolume = c.volume; });
        const LoudnessChipState s = loudnessChipState(store);
        const int row = int(&c - cases);
        EXPECT_EQ(s.enabled, c.enabled) << row;
        EXPECT_EQ(s.boosting, c.boosting) << row;
        EXPECT_EQ(s.tooltip, c.tooltip) << row;
    }
}

TEST_F(ChipsFixture, TheLoudnessToggleFlipsAtOnceAndSendsUnmarked) {
    // One toggle on the untouched store must enable loudness before any core change arrives.
    store.toggleLoudness();
    EXPECT_TRUE(loudnessChipState(store).enabled);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<UICommand::ToggleLoudness>(sent[0].command.value));
    EXPECT_FALSE(isMarked(sent[0]));
}

TEST_F(ChipsFixture, TheLimiterCountsAMissingValueAsOnAndStoresEachPress) {
    EQPreset p = store.preset();
    // The empty value reads as on, so the first press must store false; treating empty as off
    // would store true instead.
    p.limiterEnabled.reset();
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = p; });
    EXPECT_TRUE(isLimiterOn(store));
    toggleLimiter(store);
    // An empty optional does not equal false, so this also proves that a value was stored.
    EXPECT_EQ(store.preset().limiterEnabled, false);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<UICommand::SetLimiterEnabled>(sent[0].command.value).value, false);
    EXPECT_TRUE(isMarked(sent[0]));
    toggleLimiter(store);
    EXPECT_EQ(store.preset().limiterEnabled, std::optional<bool>(true));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(std::get<UICommand::SetLimiterEnabled>(sent[1].command.value).value, true);
}
