/*
 * Tests the logic behind the strip's bass, quick EQ, preset, scene and loudness controls. Core
 * state is put into the store, a control is pressed through the model or the store, and the result
 * is read from the derived look, the store's own value and the commands in sent. Several checks
 * rely on the store changing at once, before any answer from the core, and later steps of a test
 * build on the state that earlier ones left.
 */
#include "MixerRowFixture.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixUI/Mixer/Model/MixerSoundMagicStripModel.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

using namespace tavrix;
using namespace tavrix::test;
namespace S = tavrix::MixerSoundMagicStripModel;

namespace {

const ThemePalette graphite{ColorScheme::dark, AppThemeMode::graphite, false};

struct Strip : MixerStoreFixture {
    // Copies the current preset and changes one field, so the rest of the preset stays as it was.
    void setAmount(double amount) {
        EQPreset p = store.preset();
        p.bassMagicAmount = amount;
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = p; });
    }
    // Searches from the newest command backwards, because a press can send other commands as well.
    // Null if no bass command was sent.
    const UICommand::SetBassMagic* lastBassMagic() {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (auto b = std::get_if<UICommand::SetBassMagic>(&it->command.value)) return b;
        return nullptr;
    }
};

} // namespace

TEST_F(Strip, BassMagicPressesStartFromTheirOwnAmount) {
    // 0.004 is set but too small to be heard, so a press counts as switching on and takes the
    // amount passed in, not the stored one.
    setAmount(0.004);
    EXPECT_FALSE(S::isBassMagicAudible(store));
    S::toggleBassMagic(store, 0.45);
    ASSERT_NE(lastBassMagic(), nullptr);
    EXPECT_DOUBLE_EQ(lastBassMagic()->amount, 0.45);
    EXPECT_TRUE(lastBassMagic()->undo.is<UndoCommitMode::Discrete>());
    setAmount(0.004);
    S::toggleBassMagic(store, 0.35);
    EXPECT_DOUBLE_EQ(lastBassMagic()->amount, 0.35);

    setAmount(0.6);
    givenCoreChange(store, [](CoreStateSnapshot& core) { core.isBypassed = true; });
    // Under a bypass the press doesn't switch the effect off, though 0.6 is audible: it lifts the
    // bypass and sends the stored 0.6 in place of the 0.45 passed in.
    S::toggleBassMagic(store, 0.45);
    EXPECT_FALSE(store.isBypassed());
    EXPECT_DOUBLE_EQ(lastBassMagic()->amount, 0.6);

    setAmount(0.456);
    EXPECT_EQ(S::bassPercent(store), 46);
    EXPECT_EQ(S::bassMagicValue(store, graphite).text, "46%");
    // Audible and no longer bypassed, so the same press now switches off by sending 0. The stored
    // 0.456 need not equal the button's 0.45 for that.
    S::toggleBassMagic(store, 0.45);
    EXPECT_DOUBLE_EQ(lastBassMagic()->amount, 0);
}

TEST_F(Strip, QuickEQReportsLandOnTheStoresGrid) {
    struct Case {
        double report;
        bool sends;
        double stored;
    };
    // The grid has steps of 0.5 and ends at 12 either way: 0.2 rounds to 0, which is already
    // stored, so nothing is sent; 0.3 becomes 0.5, 12.3 becomes 12 and -15 becomes -12.
    // Not-a-number is dropped without touching the store.
    for (const Case c : {Case{0.2, false, 0}, {0.3, true, 0.5}, {12.3, true, 12}, {-15, true, -12},
                         {std::numeric_limits<double>::quiet_NaN(), false, 0}}) {
        // Zeroed for each case, since a command depends on whether the rounded value differs from
        // the stored one.
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.quickEQOffset = QuickEQOffset::zero(); });
        sent.clear();
        store.setQuickEQGain(QuickEQZone::mid, c.report, "quickeq_mid");
        EXPECT_EQ(!sent.empty(), c.sends) << c.report;
        EXPECT_DOUBLE_EQ(store.quickEQOffset().midDB, c.stored) << c.report;
    }
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.quickEQOffset = QuickEQOffset::zero(); });
    const auto zones = S::quickEQZones(store, graphite);
    EXPECT_EQ(zones[1].valueText, "+0.0 dB");
    EXPECT_EQ(zones[1].valueInk, graphite.mutedInk());
    EXPECT_EQ(zones[2].coalescingKey, "quickeq_treble");
}

TEST_F(Strip, ResetAllOnlyWhileAnOffsetShows) {
    // Offsets of 0.04 and -0.03 are too small to count, so the reset has nothing to do and sends
    // nothing.
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.quickEQOffset = QuickEQOffset{0.04, -0.03, 0}; });
    EXPECT_FALSE(S::isQuickEQNonZero(store));
    store.resetAllQuickEQ();
    EXPECT_TRUE(sent.empty());
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.quickEQOffset = QuickEQOffset{0, -0.5, 3}; });
    store.resetAllQuickEQ();
    EXPECT_EQ(store.quickEQOffset(), QuickEQOffset::zero());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sentAs<UICommand::ResetAllQuickEQ>(0), nullptr);
    EXPECT_TRUE(wasMarked(0));
    sent.clear();
    // The reset of all zones has already put the bass at zero, so resetting it alone sends
    // nothing.
    store.resetQuickEQGain(QuickEQZone::bass);
    EXPECT_TRUE(sent.empty());
}

TEST_F(Strip, TheUndoBracketIsUnmarked) {
    S::bracketUndoTransaction(store, true);
    S::bracketUndoTransaction(store, false);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sentAs<UICommand::BeginUndoTransaction>(0), nullptr);
    EXPECT_NE(sentAs<UICommand::CommitUndoTransaction>(1), nullptr);
    // The brackets must not become the store's pending local edit, unlike the reset in the test
    // above.
    EXPECT_NE(store.clientSeqState().pendingLocalEditSeq(), sent[1].clientSeq);
}

TEST_F(Strip, FormsFollowTheEQState) {
    givenCoreChange(store, [](CoreStateSnapshot& s) {
        s.isQuickEQExpanded = true;
        s.isOn = false;
    });
    EXPECT_FALSE(S::showsQuickEQPanel(store));
    EXPECT_FALSE(S::isBypassedForm(store));
    givenCoreChange(store, [](CoreStateSnapshot& core) { core.isOn = true; });
    // The panel was marked expanded from the start and shows only now that the engine is on; the
    // bypass below hides it again.
    EXPECT_TRUE(S::showsQuickEQPanel(store));
    givenCoreChange(store, [](CoreStateSnapshot& core) { core.isBypassed = true; });
    EXPECT_TRUE(S::isBypassedForm(store));
    EXPECT_FALSE(S::showsQuickEQPanel(store));
    EXPECT_DOUBLE_EQ(S::dividerOpacity(ThemePalette{ColorScheme::light, AppThemeMode::light, false}), 0.45);
    EXPECT_DOUBLE_EQ(S::dividerOpacity(graphite), 0.25);
    const bool before = store.isQuickEQExpanded();
    // The stored flag flips even while the bypass keeps the panel hidden, and the change counts as
    // a local edit.
    store.toggleQuickEQExpanded();
    EXPECT_EQ(store.isQuickEQExpanded(), !before);
    EXPECT_TRUE(wasMarked(sent.size() - 1));
}

TEST_F(Strip, APresetIDOfNoPresetChecksNothingAndTheMenuEndsWithAutoProfiles) {
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.activePresetID = "no-such-preset"; });
    const auto items = store.presetMenuItems(true);
    // Stops before the last item, which gets its own check below. Adding to i avoids subtracting
    // from an unsigned size.
    for (size_t i = 0; i + 1 < items.size(); ++i)
        if (auto a = std::get_if<PillMenuItem::Action>(&items[i].value)) {
            EXPECT_FALSE(a->checked) << a->title;
        }
    const auto* last = std::get_if<PillMenuItem::Action>(&items.back().value);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->title, L10n::tr(L10nKey::autoProfilesItem, AppLanguage::en));
    EXPECT_FALSE(store.activePresetDisplayName().empty());
}

TEST_F(Strip, ScenePillNamesTheStoredModeAndItsLook) {
    struct Case {
        std::optional<CrossfeedMode> mode;
        bool automatic, headphones;
        bool active, paused;
        const char* symbol;
        L10nKey modeText, tooltip;
    };
    // No stored mode reads as off. Automatic pauses a stored mode only while no headphones are in
    // use, so gentle is active in the third case and paused in the fourth. Off has nothing to
    // pause and keeps its plain look in the fifth.
    const Case cases[] = {
        {std::nullopt, false, false, false, false, "ear", L10nKey::crossfeedOff, L10nKey::crossfeedTooltip},
        {CrossfeedMode::studio, false, false, true, false, "ear", L10nKey::crossfeedStudio, L10nKey::crossfeedTooltip},
        {CrossfeedMode::gentle, true, true, true, false, "ear", L10nKey::crossfeedGentle, L10nKey::crossfeedTooltip},
        {CrossfeedMode::gentle, true, false, false, true, "speaker.wave.2", L10nKey::crossfeedAutoPausedLabel,
         L10nKey::crossfeedAutoPausedLabel},
        {CrossfeedMode::off, true, false, false, false, "ear", L10nKey::crossfeedOff, L10nKey::crossfeedTooltip},
    };
    const AppLanguage lang = store.language();
    for (const Case& c : cases) {
        EQPreset p = store.preset();
        p.crossfeed = c.mode;
        givenCoreChange(store, [&](CoreStateSnapshot& s) {
            s.preset = p;
            s.autoHeadphoneCrossfeed = c.automatic;
        });
        givenCoreChange(store,
                        [&](CoreStateSnapshot& core) { core.currentDeviceIsHeadphones = c.headphones; });
        const S::ScenePill pill = S::scenePill(store, graphite);
        // Puts the pill's text into failure messages, which would otherwise not tell which case of
        // the loop failed.
        SCOPED_TRACE(pill.text);
        EXPECT_EQ(pill.active, c.active);
        EXPECT_EQ(pill.paused, c.paused);
        EXPECT_EQ(pill.symbol, c.symbol);
        EXPECT_EQ(pill.text, formatLocalized(L10nKey::statusMenuCrossfeedFormat, lang, L10n::tr(c.modeText, lang)));
        EXPECT_EQ(pill.tooltip, L10n::tr(c.tooltip, lang));
        const PaletteColor ink = c.active ? graphite.accentBlue() : c.paused ? graphite.accentOrange() : graphite.mutedInk();
        EXPECT_EQ(pill.symbolInk, ink);
        const PaletteColor fill =
            c.active ? graphite.accentBlue().opacity(0.16) : c.paused ? graphite.warningFill() : graphite.controlFill();
        EXPECT_EQ(pill.background, fill);
    }
    // French puts a no-break space before the colon.
    L10n::setResourcesDirectoryOverride(std::filesystem::path(testpaths::sourceDir) / "Resources");
    givenCoreChange(store, [](CoreStateSnapshot& s) {
        s.language = AppLanguage::fr;
        s.currentDeviceIsHeadphones = true;
        s.preset.crossfeed = CrossfeedMode::off;
    });
    EXPECT_EQ(S::scenePill(store, graphite).text, "Crossfeed\u00A0: Aucun");
    L10n::setResourcesDirectoryOverride(std::nullopt);
    givenCoreChange(store, [](CoreStateSnapshot& s) {
        s.language = AppLanguage::en;
        s.currentDeviceIsHeadphones = false;
    });

    // Paused still checks the stored mode in the menu, and picking a mode reaches the store at once.
    std::vector<PillMenuItem> items = crossfeedMenuItems(store);
    // The fixed positions below depend on this size, so the test stops here if it differs.
    ASSERT_EQ(items.size(), 6u);
    // The preset holds off since the French step, so the entry at index 1 is the checked one; the
    // entry at index 3 chooses studio.
    EXPECT_TRUE(std::get<PillMenuItem::Action>(items[1].value).checked);
    std::get<PillMenuItem::Action>(items[3].value).handler();
    EXPECT_EQ(store.presetCrossfeedMode(), CrossfeedMode::studio);
}

TEST_F(Strip, LoudnessToggleDotOnlyWhileBoosting) {
    const AppLanguage lang = store.language();
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.loudnessEnabled = false; });
    S::LoudnessToggle off = S::loudnessToggle(store, graphite);
    EXPECT_FALSE(off.enabled);
    EXPECT_EQ(off.ink, graphite.mutedInk());
    EXPECT_EQ(off.tooltip, L10n::tr(L10nKey::loudnessTooltipOff, lang));

    givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.isOn = true;
        core.isBypassed = false;
    });
    store.toggleLoudness();
    // At full volume loudness is enabled but has nothing to boost, so the ink is violet and the
    // boosting flag stays false.
    givenCoreChange(store, [&](CoreStateSnapshot& core) { core.masterVolume = 1.0f; });
    S::LoudnessToggle loud = S::loudnessToggle(store, graphite);
    EXPECT_TRUE(loud.enabled);
    EXPECT_FALSE(loud.boosting);
    EXPECT_EQ(loud.ink, graphite.accentViolet());
    EXPECT_EQ(loud.tooltip, L10n::tr(L10nKey::loudnessTooltipStandby, lang));

    givenCoreChange(store, [&](CoreStateSnapshot& core) { core.masterVolume = 0.15f; });
    EXPECT_TRUE(S::loudnessToggle(store, graphite).boosting);
    // The tooltip is the same standby text as at full volume; only the boosting flag tells the two
    // apart.
    EXPECT_EQ(S::loudnessToggle(store, graphite).tooltip, L10n::tr(L10nKey::loudnessTooltipStandby, lang));
    // The volume is still 0.15 and loudness still enabled, so the bypass alone ends the boosting.
    givenCoreChange(store, [](CoreStateSnapshot& core) { core.isBypassed = true; });
    EXPECT_FALSE(S::loudnessToggle(store, graphite).boosting);
}
