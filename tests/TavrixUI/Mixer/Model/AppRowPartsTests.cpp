#include "MixerRowFixture.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixUI/Mixer/Model/AppRowLook.hpp"
#include "TavrixUI/Mixer/Model/AppRowParts.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "TavrixUI/Common/UIBundleScope.hpp"
#include "UITestSupport/TranslatedPresetNames.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

const ThemePalette dark{ColorScheme::dark, AppThemeMode::dark, false};

struct RowParts : MixerStoreFixture {
    std::string tr(L10nKey key) { return L10n::tr(key, AppLanguage::en); }
    const PillMenuItem::Action* actionAt(const std::vector<PillMenuItem>& items, size_t i) {
        return std::get_if<PillMenuItem::Action>(&items.at(i).value);
    }
};

} // namespace

TEST_F(RowParts, OneToneTrayIsOpenAtATimeAndNothingIsSent) {
    store.toggleAppToneTray("com.example.a");
    store.toggleAppToneTray("com.example.b");
    EXPECT_EQ(store.expandedToneAppKey(), "com.example.b");
    store.toggleAppToneTray("com.example.b");
    EXPECT_EQ(store.expandedToneAppKey(), std::nullopt);
    EXPECT_EQ(layoutChanges, 3);
    EXPECT_TRUE(sent.empty());
}

TEST_F(RowParts, FocusAndSoloExcludeEachOtherAndAreSentAsLocalEdits) {
    const auto a = testApp("com.example.a");
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.soloAppKey = a.appKey; });
    layoutChanges = 0;
    store.toggleAppFocus(a);
    EXPECT_EQ(store.focusAppKey(), a.appKey);
    EXPECT_EQ(store.soloAppKey(), std::nullopt);
    ASSERT_NE(sentAs<UICommand::ToggleAppFocus>(0), nullptr);
    EXPECT_TRUE(wasMarked(0));
    store.toggleAppSolo(a);
    EXPECT_EQ(store.soloAppKey(), a.appKey);
    EXPECT_EQ(store.focusAppKey(), std::nullopt);
    ASSERT_NE(sentAs<UICommand::ToggleAppSolo>(1), nullptr);
    EXPECT_TRUE(wasMarked(1));
    store.toggleAppSolo(a);
    EXPECT_EQ(store.soloAppKey(), std::nullopt);
    EXPECT_EQ(layoutChanges, 3);
}

TEST_F(RowParts, InDirectModeThereAreNoHoverButtonsAndFocusAndSoloIgnoreTheApp) {
    const auto a = testApp("com.example.a");
    AppMixerRule r = ruleFor(a);
    r.isExcludedFromProcessing = true;
    storeRule(r);
    const AppRowValues v = appRowValues(store, a);
    EXPECT_FALSE(toneHoverButton(store, a, "a", v, {true, false}, dark).exists);
    EXPECT_FALSE(focusHoverButton(store, "a", v, {true, false}, dark).exists);
    EXPECT_FALSE(soloHoverButton(store, "a", v, {true, false}, dark).exists);
    store.toggleAppFocus(a);
    store.toggleAppSolo(a);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(store.focusAppKey(), std::nullopt);
}

TEST_F(RowParts, HoverButtonsAreFaintUntilHoveredFocusedOrOn) {
    const auto a = testApp("com.example.a");
    const AppRowValues v = appRowValues(store, a);
    const HoverButtonLook idle = toneHoverButton(store, a, "a", v, {}, dark);
    EXPECT_DOUBLE_EQ(idle.opacity, 0.5);
    EXPECT_EQ(idle.symbol, "dial.low");
    EXPECT_EQ(idle.fill, PaletteColor::clear());
    const HoverButtonLook hovered = soloHoverButton(store, "a", v, {true, false}, dark);
    EXPECT_DOUBLE_EQ(hovered.opacity, 1.0);
    EXPECT_EQ(hovered.fill, dark.raisedFill());
    const HoverButtonLook keyed = focusHoverButton(store, "a", v, {false, true}, dark);
    EXPECT_DOUBLE_EQ(keyed.opacity, 1.0);
    EXPECT_EQ(keyed.outline, dark.accentBlue().opacity(0.75));
    EXPECT_DOUBLE_EQ(keyed.outlineWidth, 1.5);

    AppMixerRule r = ruleFor(a);
    r.toneTrim = AppToneTrim::preset(AppToneMode::warm);
    storeRule(r);
    const HoverButtonLook warm = toneHoverButton(store, a, "a", appRowValues(store, a), {}, dark);
    EXPECT_EQ(warm.symbol, "slider.horizontal.3");
    EXPECT_EQ(warm.text, tr(L10nKey::appToneWarm));
    EXPECT_DOUBLE_EQ(warm.opacity, 1.0);
}

TEST_F(RowParts, RoutePillFollowsDirectModeRouteAndHover) {
    const auto a = testApp("com.example.a");
    givenCoreChange(store, [&](CoreStateSnapshot& core) {
        core.outputDevices = {testDevice("spk", "Speakers"), testDevice("hp", "Headphones", true)};
    });
    auto look = [&](bool hovered) { return routePill(store, a, "a", appRowValues(store, a), hovered, dark); };

    const RoutePillLook plain = look(false);
    EXPECT_TRUE(plain.exists);
    EXPECT_EQ(plain.symbol, "ellipsis.circle");
    EXPECT_DOUBLE_EQ(plain.opacity, 0.34);
    EXPECT_FALSE(plain.showsChevron);
    EXPECT_TRUE(look(true).showsChevron);

    AppMixerRule r = ruleFor(a);
    r.outputDeviceUID = "hp";
    storeRule(r);
    const RoutePillLook live = look(false);
    EXPECT_TRUE(live.isLiveRoute);
    EXPECT_EQ(live.symbol, "headphones");
    EXPECT_EQ(live.text, "Headphones");
    EXPECT_EQ(live.textInk, dark.accentBlue());
    const auto liveItems = routeMenuItems(store, a, "a", appRowValues(store, a), live.isRouteOffline);
    size_t markedRoutes = 0;
    for (const auto& item : liveItems)
        if (auto act = std::get_if<PillMenuItem::Action>(&item.value); act && act->checked) {
            EXPECT_EQ(act->title, "Headphones");
            ++markedRoutes;
        }
    EXPECT_EQ(markedRoutes, 1u);

    r.outputDeviceUID = "usb";
    storeRule(r);
    const RoutePillLook offline = look(false);
    EXPECT_TRUE(offline.isRouteOffline);
    EXPECT_EQ(offline.symbol, "exclamationmark.triangle.fill");
    EXPECT_EQ(offline.symbolInk, dark.warningInk());
    EXPECT_FALSE(offline.showsChevron);
    EXPECT_DOUBLE_EQ(offline.opacity, 1.0);
    const auto offlineItems = routeMenuItems(store, a, "a", appRowValues(store, a), true);
    bool sawNotice = false;
    for (const auto& item : offlineItems)
        if (auto h = std::get_if<PillMenuItem::Header>(&item.value)) sawNotice |= h->title == tr(L10nKey::routeOfflineNotice);
    EXPECT_TRUE(sawNotice);
}

TEST_F(RowParts, ADirectModeRowShowsThePillAloneWithItsItemMarked) {
    const auto a = testApp("com.example.a");
    givenCoreChange(store,
                    [&](CoreStateSnapshot& core) { core.outputDevices = {testDevice("spk", "Speakers")}; });
    AppMixerRule r = ruleFor(a);
    r.isExcludedFromProcessing = true;
    r.outputDeviceUID = "spk";
    storeRule(r);
    const AppRowValues v = appRowValues(store, a);
    const RoutePillLook pill = routePill(store, a, "a", v, false, dark);
    EXPECT_DOUBLE_EQ(pill.opacity, 1.0);
    EXPECT_EQ(pill.symbol, "bolt.horizontal.circle.fill");
    EXPECT_EQ(pill.text, tr(L10nKey::directModeShort));
    const auto items = routeMenuItems(store, a, "a", v, pill.isRouteOffline);
    ASSERT_TRUE(std::holds_alternative<PillMenuItem::Header>(items[0].value));
    EXPECT_EQ(actionAt(items, 1)->title, tr(L10nKey::pinAppMenuItem));
    EXPECT_TRUE(actionAt(items, 2)->checked);
    for (size_t i = 3; i < items.size(); ++i)
        if (auto act = actionAt(items, i)) {
            EXPECT_FALSE(act->checked) << act->title;
        }
    // One device: the menu ends with a separator and the note.
    EXPECT_TRUE(std::holds_alternative<PillMenuItem::Separator>(items[items.size() - 2].value));
    EXPECT_EQ(std::get<PillMenuItem::Header>(items.back().value).title, tr(L10nKey::noExtraOutputDevices));
}

TEST_F(RowParts, NoPillWithoutDevicesOrForTheSystemGroup) {
    const auto a = testApp("com.example.a");
    EXPECT_FALSE(routePill(store, a, "a", appRowValues(store, a), false, dark).exists);
    givenCoreChange(store,
                    [&](CoreStateSnapshot& core) { core.outputDevices = {testDevice("spk", "Speakers")}; });
    const auto system = systemGroupApp();
    EXPECT_FALSE(routePill(store, system, "s", appRowValues(store, system), false, dark).exists);
}

TEST_F(RowParts, ASceneRuleNamingAMissingPresetMarksNoSceneItem) {
    const auto a = testApp("com.example.a");
    givenCoreChange(store,
                    [&](CoreStateSnapshot& core) { core.outputDevices = {testDevice("spk", "Speakers")}; });
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.appSceneRules = {{a.appKey, "gone"}}; });
    const auto items = routeMenuItems(store, a, "a", appRowValues(store, a), false);
    for (const auto& item : items)
        if (auto sub = std::get_if<PillMenuItem::Submenu>(&item.value))
            for (const auto& s : sub->items)
                if (auto act = std::get_if<PillMenuItem::Action>(&s.value)) {
                    EXPECT_FALSE(act->checked) << act->title;
                }
}

TEST_F(RowParts, ZoneReportsLandOnTheHalfDecibelGrid) {
    const auto a = testApp("com.example.a");
    struct Case {
        double report, stored;
    };
    for (const Case c : {Case{0.2, 0}, {0.25, 0.5}, {3.2, 3.0}, {3.3, 3.5}, {-0.3, -0.5}}) {
        store.setAppToneZoneGain(a, QuickEQZone::mid, c.report);
        EXPECT_DOUBLE_EQ(store.appToneTrim(a).midDB, c.stored) << c.report;
    }
}

TEST_F(RowParts, TheTrayShowsChipsValuesAndReset) {
    const ToneTrayLook voice = toneTray(AppToneTrim::preset(AppToneMode::voiceClarity), AppLanguage::en, dark);
    EXPECT_EQ(voice.zones[0].valueText, "-4.0");
    EXPECT_EQ(voice.zones[1].valueText, "+4.5");
    EXPECT_EQ(voice.zones[2].valueText, "+2.0");
    EXPECT_TRUE(voice.showsReset);
    EXPECT_TRUE(voice.chips[1].isSelected);
    EXPECT_EQ(voice.chips[1].fill, dark.accentViolet());

    const ToneTrayLook near = toneTray({-7.4, 1.1, 0.1}, AppLanguage::en, dark);
    EXPECT_TRUE(near.chips[2].isSelected);
    const ToneTrayLook bass = toneTray({2, 0, 0}, AppLanguage::en, dark);
    for (const ToneChip& c : bass.chips) EXPECT_FALSE(c.isSelected);
    const ToneTrayLook flat = toneTray(AppToneTrim::flat(), AppLanguage::en, dark);
    EXPECT_FALSE(flat.showsReset);
    EXPECT_TRUE(flat.chips[0].isSelected);
    EXPECT_EQ(flat.zones[0].valueText, "+0.0");
    EXPECT_EQ(flat.zones[0].valueInk, dark.mutedInk());
}

TEST_F(RowParts, DoubleClickOnAZoneSetsOnlyThatZone) {
    const auto a = testApp("com.example.a");
    store.applyAppToneMode(a, AppToneMode::voiceClarity);
    store.setAppToneZoneGain(a, QuickEQZone::bass, 0);
    EXPECT_EQ(store.appToneTrim(a), (AppToneTrim{0, 4.5, 2}));
}

TEST_F(RowParts, TitleLineBadgesTakeTheFirstRuleThatHolds) {
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.autoExcludeDAWVoIP = true; });
    const auto daw = testApp("com.ableton.live");
    auto badgeOf = [&](const AudioAppInfo& a) { return titleLineBadge(store, a, appRowValues(store, a), dark); };
    EXPECT_EQ(badgeOf(daw)->text, tr(L10nKey::directModeShort) + " \u2022 " + tr(L10nKey::autoShort));
    AppMixerRule r = ruleFor(daw);
    r.isExcludedFromProcessing = true;
    storeRule(r);
    EXPECT_EQ(badgeOf(daw)->text, tr(L10nKey::directModeShort));

    auto mic = testApp("com.example.call");
    mic.isRunningInput = true;
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.isMicLocked = true; });
    EXPECT_EQ(badgeOf(mic)->text, tr(L10nKey::micHeldSilent));
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.isMicLocked = false; });
    EXPECT_TRUE(badgeOf(mic)->redDot);
    EXPECT_EQ(badgeOf(mic)->text, tr(L10nKey::micInUse));

    const auto other = testApp("com.example.other");
    givenCoreChange(store, [](CoreStateSnapshot& s) {
        s.warmDuckingEnabled = false;
        s.focusAppKey = "com.example.focus";
        s.duckingDepthDB = 11.5;
    });
    EXPECT_EQ(badgeOf(other)->text, "-12 dB");
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.duckingDepthDB = 11.4; });
    EXPECT_EQ(badgeOf(other)->text, "-11 dB");

    const auto focused = testApp("com.example.focus");
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.isAutoDuckingActive = true; });
    EXPECT_EQ(badgeOf(focused)->kind, RowBadge::Kind::duckedDepth);
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.duckingExemptKeys = {focused.appKey}; });
    EXPECT_FALSE(badgeOf(focused));

    givenCoreChange(store, [](CoreStateSnapshot& s) { s.soloAppKey = "com.example.solo"; });
    EXPECT_FALSE(badgeOf(other));
    EXPECT_EQ(duckingDepthText(std::numeric_limits<double>::quiet_NaN()), 12);
}

TEST_F(RowParts, TheCompactRowShowsOneBadgeRecentlyPausedLast) {
    const auto a = testApp("com.example.a", false, true);
    auto badgeOf = [&] { return compactRowBadge(store, a, appRowValues(store, a), dark); };
    EXPECT_EQ(badgeOf()->kind, RowBadge::Kind::recentPaused);
    AppMixerRule r = ruleFor(a);
    r.toneTrim = AppToneTrim::preset(AppToneMode::warm);
    storeRule(r);
    EXPECT_EQ(badgeOf()->kind, RowBadge::Kind::tone);
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.soloAppKey = a.appKey; });
    EXPECT_EQ(badgeOf()->kind, RowBadge::Kind::soloed);
    EXPECT_EQ(badgeOf()->fill, StandardColors::yellow);
}

TEST_F(RowParts, TheMuteLabelSaysWhatAPressDoes) {
    const auto a = testApp("com.example.a");
    AppMixerRule r = ruleFor(a);
    r.volume = 0;
    storeRule(r);
    const MuteButtonState silent = muteButtonState(appRowValues(store, a), "a", AppLanguage::en, dark);
    EXPECT_EQ(silent.symbol, "speaker.slash.fill");
    EXPECT_EQ(silent.label, formatLocalized(L10nKey::muteAppTooltip, AppLanguage::en, std::string("a")));
    r.isMuted = true;
    storeRule(r);
    EXPECT_EQ(muteButtonState(appRowValues(store, a), "a", AppLanguage::en, dark).label,
              formatLocalized(L10nKey::unmuteAppTooltip, AppLanguage::en, std::string("a")));
}

TEST_F(RowParts, ReadoutTurnsOrangeFromOneHundredAndThree) {
    const auto a = testApp("com.example.a");
    AppMixerRule r = ruleFor(a);
    r.volume = 1.03;
    storeRule(r);
    EXPECT_EQ(volumeReadout(appRowValues(store, a), AppLanguage::en, dark).ink, dark.accentOrange());
    r.volume = 1.02;
    storeRule(r);
    const VolumeReadout at102 = volumeReadout(appRowValues(store, a), AppLanguage::en, dark);
    EXPECT_EQ(at102.text, "102%");
    EXPECT_EQ(at102.ink, dark.labelInk());
}

TEST_F(RowParts, ContextMenuOffersPinFocusAndSolo) {
    const auto a = testApp("com.example.a");
    auto items = appRowContextMenu(store, a, appRowValues(store, a));
    ASSERT_EQ(items.size(), 3u);
    actionAt(items, 1)->handler();
    EXPECT_EQ(store.focusAppKey(), a.appKey);
    const auto system = systemGroupApp();
    EXPECT_EQ(appRowContextMenu(store, system, appRowValues(store, system)).size(), 2u);
}

TEST(TitleRun, TheNameKeepsItsWidthLongestAndPinAndBadgeFollowIt) {
    struct Case {
        const char* name;
        double available, nameWidth, pin, badge, badgeMinimum;
        TitleRunPlacement expected;
    };
    const Case cases[] = {
        {"room for all", 300, 80, 9, 50, 24, {80, 84.5, 98, 50}},
        {"name alone", 300, 80, 0, 0, 0, {80, 80, 80, 0}},
        {"badge without a pin", 300, 80, 0, 50, 50, {80, 80, 84.5, 50}},
        {"a shrinkable badge shortens first", 180, 120, 9, 50, 24, {120, 124.5, 138, 42}},
        {"then the name is cut", 150, 120, 9, 50, 24, {108, 112.5, 126, 24}},
        {"a fixed badge keeps its width", 150, 120, 9, 50, 50, {82, 86.5, 100, 50}},
        {"no room at all", 20, 120, 9, 50, 50, {0, 4.5, 18, 50}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(placeTitleRun(c.available, 4.5, c.nameWidth, c.pin, c.badge, c.badgeMinimum), c.expected) << c.name;
    }
}

// The row's scene submenu and its scene badge name a built-in preset in the UI's language,
// whatever name the library stored for it, and the user's own preset as the user named it.
TEST_F(RowParts, TheScenePickerAndBadgeNameBuiltInPresetsInTheUILanguage) {
    const test::UIBundleScope bundle;
    const auto a = testApp("com.example.a");
    for (const auto& c : translatedPresetNames()) {
        givenCoreChange(store, [&](CoreStateSnapshot& s) {
            s.language = c.language;
            s.presets = builtInAndOwnPresets();
            s.outputDevices = {testDevice("spk", "Speakers")};
            s.appSceneRules = {{a.appKey, "builtin_night"}};
            s.autoAppScenesEnabled = true;
        });
        std::vector<std::string> scenes;
        for (const auto& item : routeMenuItems(store, a, "a", appRowValues(store, a), false))
            if (const auto* sub = std::get_if<PillMenuItem::Submenu>(&item.value))
                for (size_t i = 2; i < sub->items.size(); ++i)
                    scenes.push_back(std::get<PillMenuItem::Action>(sub->items[i].value).title);
        EXPECT_EQ(scenes, (std::vector<std::string>{c.cinema, c.night, "Night"})) << json::toRaw(c.language);
        const auto badge = titleLineBadge(store, a, appRowValues(store, a), dark);
        ASSERT_TRUE(badge);
        EXPECT_EQ(badge->text, c.night) << json::toRaw(c.language);
    }
}
