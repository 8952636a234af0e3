/*
 * Checks what the editor derives from its state: status colour, audibility, banners, selected
 * band, delete alert and quick EQ chip. Store state goes in through givenCoreChange, as a change
 * from the core, and is read back through the store or a free function. StoreFixture records
 * outgoing messages, which the delete test counts. The delete alert needs open() before confirm(),
 * since open() fixes the preset the user is asked about.
 */
#include "../../Graph/Model/GraphBands.hpp"
#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Common/Model/EQEditorLocalState.hpp"
#include "TavrixUI/Editor/Model/DeletePresetConfirmation.hpp"
#include "TavrixUI/Editor/Model/EQEditorDerived.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "TestSupport/TestPaths.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace tavrix;
using namespace tavrix::test;

namespace {

// Points the bundle at the UI resources and fixes English, so texts can be compared literally. The
// sender is installed last and captures this, so the fixture must stay at its address.
struct StoreFixture {
    StoreFixture() {
        Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
        L10n::clearBundleCache();
        givenCoreChange(store, [](CoreStateSnapshot& s) { s.language = AppLanguage::en; });
        store.setMessageSender([this](const UIToCoreMessage& m) { sent.push_back(m); });
    }
    // Counts over the whole life of the fixture, so a later check has to include the earlier
    // deletes. Messages that are not commands are skipped.
    size_t deletes() const {
        size_t n = 0;
        for (const auto& m : sent)
            if (const auto* c = std::get_if<UIToCoreMessage::Command>(&m.value))
                n += std::holds_alternative<UICommand::DeleteActiveCustomPreset>(c->command.value);
        return n;
    }
    EQStore store;
    std::vector<UIToCoreMessage> sent;
};

} // namespace

TEST(EQEditorDerived, TheEngineStatusColourAndAudibilityFollowTheStateAndSwitches) {
    const ThemePalette palette{ColorScheme::dark, AppThemeMode::graphite, false};
    struct Case {
        EngineState state;
        PaletteColor colour;
    };
    // Error and Off are compared with fixed colours; the other states take theirs from the
    // palette.
    const PaletteColor red{1.0, 0.231, 0.188, 1}, grey{0.557, 0.557, 0.576, 1};
    const Case cases[] = {
        {EngineState::Active{"Speakers", 48000, 0}, palette.accentGreen()},
        {EngineState::Standby{"Speakers"}, palette.accentBlue().opacity(0.8)},
        {EngineState::ExclusiveBypass{"USB"}, palette.accentBlue()},
        {EngineState::SurroundBypass{"HDMI", 6}, palette.accentBlue()},
        {EngineState::Error{"boom"}, red},
        {EngineState::Off{}, grey},
        {EngineState::Sleeping{"Speakers"}, palette.accentOrange()},
        {EngineState::CallBypass{"Headset"}, palette.accentOrange()},
        {EngineState::PermissionSuspectedSilentTap{"Speakers"}, palette.accentOrange()},
    };
    for (const auto& c : cases) EXPECT_EQ(engineStatusColor(c.state, palette), c.colour);

    // Audible needs the first flag set and neither of the other two.
    EXPECT_TRUE(isEQAudiblyActive(true, false, false));
    EXPECT_FALSE(isEQAudiblyActive(false, false, false));
    EXPECT_FALSE(isEQAudiblyActive(true, true, false));
    EXPECT_FALSE(isEQAudiblyActive(true, false, true));
}

TEST(EQEditorDerived, TheLoudnessPreviewScalesTheTwoBoostsByTheClampedAmount) {
    // The full amount gives boosts of 5.5 and 2.4 dB, so half of it gives 2.75 and 1.2. The amount
    // is held to 0 to 1, and NaN counts as 0 instead of spreading into the preview.
    EXPECT_EQ(loudnessBoostPreviewDB(0.5), (LoudnessBoostPreview{2.75, 1.2}));
    EXPECT_EQ(loudnessBoostPreviewDB(-0.3), (LoudnessBoostPreview{0, 0}));
    EXPECT_EQ(loudnessBoostPreviewDB(3), (LoudnessBoostPreview{5.5, 2.4}));
    EXPECT_EQ(loudnessBoostPreviewDB(std::nan("")), (LoudnessBoostPreview{0, 0}));
}

TEST(EQEditorDerived, VuraVarizIsAudibleOnlyWithAnAmountAndAnAudibleEqualizer) {
    StoreFixture f;
    EQPreset p = EQPreset::flat();
    p.bassMagicAmount = 0.4;
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
    EXPECT_TRUE(isBassMagicAudible(f.store));
    givenCoreChange(f.store, [](CoreStateSnapshot& core) { core.isMomentaryBypassed = true; });
    EXPECT_FALSE(isBassMagicAudible(f.store));
    givenCoreChange(f.store, [](CoreStateSnapshot& core) { core.isMomentaryBypassed = false; });
    // 0.005 is above zero but still counts as no amount.
    p.bassMagicAmount = 0.005;
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
    EXPECT_FALSE(isBassMagicAudible(f.store));
}

TEST(EQEditorDerived, OnlyTheMatchingEngineBypassBannerIsPresent) {
    StoreFixture f;
    givenCoreChange(f.store, [](CoreStateSnapshot& core) {
        core.engineState = EngineState::ExclusiveBypass{"USB Interface"};
    });
    auto s = editorSections(f.store);
    ASSERT_TRUE(s.engineBypass);
    // The exclusive banner has no channel count and leaves it at 0; the surround banner below
    // carries the 6 from the engine state.
    EXPECT_EQ(*s.engineBypass, (EngineBypassBanner{EngineBypassBanner::Kind::exclusive, "USB Interface", 0}));
    givenCoreChange(f.store, [](CoreStateSnapshot& core) {
        core.engineState = EngineState::SurroundBypass{"HDMI", 6};
    });
    EXPECT_EQ(*editorSections(f.store).engineBypass, (EngineBypassBanner{EngineBypassBanner::Kind::surround, "HDMI", 6}));
    givenCoreChange(f.store, [](CoreStateSnapshot& core) {
        core.engineState = EngineState::Active{"Speakers", 48000, 0};
    });
    s = editorSections(f.store);
    EXPECT_FALSE(s.engineBypass);
    EXPECT_FALSE(s.deletedPresetBanner);
    EXPECT_FALSE(s.importStatus);
    // The deletion text arrives in the core's snapshot, while the import status is set on the
    // store itself.
    givenCoreChange(f.store, [](CoreStateSnapshot& s) { s.deletedPresetUndoBanner = "Deleted “Mine”"; });
    f.store.showImportStatus("Bad file", true);
    s = editorSections(f.store);
    EXPECT_EQ(s.deletedPresetBanner, "Deleted “Mine”");
    EXPECT_EQ(s.importStatus, "Bad file");
    EXPECT_TRUE(s.importStatusIsError);
}

TEST(EQEditorDerived, TheInspectorShowsTheSelectedBandOrElseTheFirst) {
    StoreFixture f;
    EQPreset p = EQPreset::flat();
    // With no bands there is no index to fall back to, so the result is empty and not 0; a caller
    // must check it before indexing.
    p.bands = {};
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
    EXPECT_EQ(f.store.selectedBandIndex(), std::nullopt) << "no bands";
    p.bands = {peak(100, 0), peak(1000, 0), peak(5000, 0)};
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.preset = p; });
    f.store.selectBand(std::nullopt);
    EXPECT_EQ(f.store.selectedBandIndex(), 0u) << "nothing selected";
    // Selection goes by id, not by position; an id that matches no band falls back to index 0, as
    // does no selection.
    f.store.selectBand(p.bands[2].id);
    EXPECT_EQ(f.store.selectedBandIndex(), 2u);
    f.store.selectBand(UUID::random());
    EXPECT_EQ(f.store.selectedBandIndex(), 0u) << "a stale id";
}

TEST(DeletePresetConfirmation, OnlyAConfirmForThePresetTheAlertNamedSendsTheDelete) {
    StoreFixture f;
    givenCoreChange(f.store, [](CoreStateSnapshot& s) { s.activePresetID = "user_1234"; });
    EQEditorLocalState local;
    DeletePresetConfirmation alert;

    // open() remembers the id that was active at that moment, and confirm() later compares it with
    // the store's active id.
    alert.open(f.store.activePresetID());
    local.showDeletePresetConfirm.set(true);
    DeletePresetConfirmation::cancel(alert, local);
    EXPECT_EQ(f.deletes(), 0u);
    EXPECT_FALSE(local.showDeletePresetConfirm());

    alert.open(f.store.activePresetID());
    local.showDeletePresetConfirm.set(true);
    DeletePresetConfirmation::confirm(alert, f.store, local);
    EXPECT_EQ(f.deletes(), 1u);
    EXPECT_FALSE(local.showDeletePresetConfirm());
    EXPECT_FALSE(alert.isOpen());

    // An automatic profile switched the preset while the alert was open.
    alert.open(f.store.activePresetID());
    local.showDeletePresetConfirm.set(true);
    // The alert was opened for another id than user_9999, so the confirm below closes it without
    // sending, and the running count stays at 1.
    givenCoreChange(f.store, [](CoreStateSnapshot& s) { s.activePresetID = "user_9999"; });
    DeletePresetConfirmation::confirm(alert, f.store, local);
    EXPECT_EQ(f.deletes(), 1u) << "nothing sent for a preset the user never confirmed";
    EXPECT_FALSE(local.showDeletePresetConfirm());

    DeletePresetConfirmation closed;
    EXPECT_FALSE(closed.confirm("user_9999")) << "a confirm without an open alert sends nothing";
}

TEST(DeletePresetConfirmation, TheTitleNamesTheActivePresetOrTheDefaultName) {
    StoreFixture f;
    std::vector<NamedPreset> presets = f.store.presets();
    NamedPreset mine;
    mine.id = "user_abcd";
    mine.name = "Late Desk";
    presets.push_back(mine);
    givenCoreChange(f.store, [&](CoreStateSnapshot& s) {
        s.presets = presets;
        s.activePresetID = "user_abcd";
    });
    const auto texts = deletePresetAlertTexts(f.store);
    EXPECT_NE(texts.title.find("Late Desk"), std::string::npos) << texts.title;
    // Catches a lookup that returns the key itself in place of the translated text.
    EXPECT_NE(texts.title, "deletePresetConfirmTitle");
    EXPECT_EQ(texts.cancel, "Cancel");
    // No preset has this id, so the title has no name of its own to show.
    givenCoreChange(f.store, [](CoreStateSnapshot& s) { s.activePresetID = "gone"; });
    EXPECT_NE(deletePresetAlertTexts(f.store).title.find("Flat"), std::string::npos) << "the default preset name";
}

TEST(EQEditorDerived, TheQuickEQChipShowsSignedWholeOffsets) {
    // An offset of 0.05 in size still hides the chip, while 0.06 shows it.
    EXPECT_FALSE(isQuickEQChipShown(QuickEQOffset{0.04, -0.05, 0}));
    EXPECT_TRUE(isQuickEQChipShown(QuickEQOffset{0.06, 0, 0}));
    // The text rounds to whole numbers separately from the chip's threshold, so a chip shown for
    // 0.06 reads +0, zero with a plus sign.
    EXPECT_EQ(quickEQOffsetsText(QuickEQOffset{0.06, 0, 0}), "+0/+0/+0");
    EXPECT_EQ(quickEQOffsetsText(QuickEQOffset{3, 0, -2.4}), "+3/+0/-2");
}
