/*
 * Exercises the popover's model functions against a store fixture: a test puts core state into the
 * store through givenCoreChange, then reads a derived height, text, colour or menu, or runs an
 * action and looks at the commands collected in sent. State carries over between the steps of one
 * test, so their order matters, and sent is cleared where earlier steps could have filled it and a
 * count or index is checked. The row order test at the end works on plain lists and needs no
 * store.
 */
#include "MixerRowFixture.hpp"
#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixUI/Common/Model/SymbolCatalogTable.hpp"
#include "TavrixUI/Mixer/Model/MixerPopoverModel.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "TestSupport/EQStoreTestAccess.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tavrix;
using namespace tavrix::test;
namespace M = tavrix::MixerPopoverModel;

namespace {

const ThemePalette graphite{ColorScheme::dark, AppThemeMode::graphite, false};

// The fixture's constructor sets the store to English, and tr looks texts up in English too, so
// expected texts match whatever the model takes from the store's language.
struct Popover : MixerStoreFixture {
    std::string tr(L10nKey k) { return L10n::tr(k, AppLanguage::en); }
    std::vector<AudioAppInfo> apps(size_t n) {
        std::vector<AudioAppInfo> out;
        // The keys are numbered from 0, so a test can address one row, as the tone tray test does
        // with com.example.app0.
        for (size_t i = 0; i < n; ++i) out.push_back(testApp("com.example.app" + std::to_string(i)));
        return out;
    }
    // Gives null when the item is a separator or a submenu. An index past the end throws from at,
    // so a menu that came out too short fails the test instead of being read out of range.
    const PillMenuItem::Action* action(const std::vector<PillMenuItem>& items, size_t i) {
        return std::get_if<PillMenuItem::Action>(&items.at(i).value);
    }
    // Reads the top level only: separators, submenus and the entries inside submenus add nothing
    // to the result.
    std::vector<std::string> titles(const std::vector<PillMenuItem>& items) {
        std::vector<std::string> out;
        for (const auto& item : items)
            if (auto a = std::get_if<PillMenuItem::Action>(&item.value)) out.push_back(a->title);
        return out;
    }
};

} // namespace

TEST_F(Popover, CompactListHeightsStayWithinTheScreensCap) {
    EXPECT_DOUBLE_EQ(M::compactListHeight(0, 900), 54);
    for (size_t n : {1u, 3u, 8u, 30u}) {
        // The cap depends on the screen height: 108 for a screen of 420 and 260 for one of 1200,
        // whatever the number of rows. Thirty rows reach the 260 exactly.
        EXPECT_LE(M::compactListHeight(n, 420), 108);
        EXPECT_LE(M::compactListHeight(n, 1200), 260);
    }
    EXPECT_DOUBLE_EQ(M::compactListHeight(30, 1200), 260);
}

TEST_F(Popover, ExpandedListHeightFollowsTheBudget) {
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.audioApps = apps(8); });
    EXPECT_DOUBLE_EQ(M::expandedListHeight(store, 900), 332);
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.audioApps = apps(2); });
    // Two rows take 136. Eight at that size would need 544, so the 332 above is the budget's limit
    // and not the height of the rows.
    EXPECT_DOUBLE_EQ(M::expandedListHeight(store, 900), 136);
    store.toggleAppToneTray("com.example.app0");
    EXPECT_DOUBLE_EQ(M::expandedListHeight(store, 900), 136 + 124);
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.audioApps = apps(8); });
    // The tray opened for app0 is still open after the list has been replaced. It adds its full
    // 124 while the rows fit, but only 70 once the list is held at its limit.
    EXPECT_DOUBLE_EQ(M::expandedListHeight(store, 900), 332 + 70);
}

TEST_F(Popover, StatusDotColourPerEngineState) {
    struct Case {
        EngineState state;
        PaletteColor expected;
    };
    // Standby and the two device bypasses differ in opacity alone, and three states share the
    // orange, so a change to one state's colour has to be checked against its neighbours here.
    const Case cases[] = {
        {EngineState::Active{}, graphite.accentGreen()},
        {EngineState::Standby{}, graphite.accentBlue().opacity(0.85)},
        {EngineState::ExclusiveBypass{}, graphite.accentBlue()},
        {EngineState::SurroundBypass{}, graphite.accentBlue()},
        {EngineState::Error{"x"}, StandardColors::red},
        {EngineState::Off{}, StandardColors::grey},
        {EngineState::Sleeping{}, graphite.accentOrange()},
        {EngineState::CallBypass{}, graphite.accentOrange()},
        {EngineState::PermissionSuspectedSilentTap{}, graphite.accentOrange()},
    };
    for (const Case& c : cases) EXPECT_EQ(M::statusDotColor(c.state, graphite), c.expected);
}

TEST_F(Popover, MasterPercentageSymbolAndReadout) {
    struct Case {
        float volume;
        const char* symbol;
        int percent;
    };
    // Only the first entry spells out Case, because the element type of the list is deduced from
    // it. A limit belongs to the upper step: 0.33 already shows two waves and 0.66 three. At 0.005
    // the speaker is crossed out although the percentage reads 1. Percentages round to the nearest
    // whole number with halves going up, so 0.125 is 12.5 and shows as 13.
    for (const Case c : {Case{0.005f, "speaker.slash.fill", 1}, {0.006f, "speaker.wave.1.fill", 1},
                         {0.33f, "speaker.wave.2.fill", 33}, {0.66f, "speaker.wave.3.fill", 66},
                         {0.125f, "speaker.wave.1.fill", 13}, {0.333f, "speaker.wave.2.fill", 33}}) {
        givenCoreChange(store, [&](CoreStateSnapshot& core) { core.masterVolume = c.volume; });
        EXPECT_EQ(M::masterVolumeIcon(store), c.symbol) << c.volume;
        EXPECT_EQ(M::masterPercentage(store), c.percent) << c.volume;
    }
    givenCoreChange(store, [&](CoreStateSnapshot& core) {
        core.canControlMasterVolume = true;
        core.masterVolume = 0.8f;
    });
    // The mute arrives after the volume was set to 0.8, so the crossed-out symbol and the 0
    // percent below can only come from the mute.
    givenCoreChange(store, [](CoreStateSnapshot& core) { core.masterMuted = true; });
    EXPECT_EQ(M::masterVolumeIcon(store), "speaker.slash.fill");
    EXPECT_EQ(M::masterPercentage(store), 0);
    const M::MasterReadout muted = M::masterReadout(store, 0, graphite);
    EXPECT_EQ(muted.text, "0%");
    EXPECT_EQ(muted.ink, StandardColors::red);
}

TEST_F(Popover, FixedVolumeAndTheTwoResets) {
    givenCoreChange(store, [](CoreStateSnapshot& core) { core.softwareMasterVolumeEnabled = false; });
    givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.canControlMasterVolume = false;
        core.canHardwareControlMasterVolume = false;
    });
    // Neither software nor the device can change the volume now, so the label replaces the
    // percentage even though 50 is passed in.
    EXPECT_EQ(M::masterReadout(store, 50, graphite).text, tr(L10nKey::fixedVolumeLabel));
    EXPECT_EQ(M::masterReadout(store, 50, graphite).tooltip, tr(L10nKey::fixedVolumeTooltip));

    givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.canControlMasterVolume = true;
        core.canHardwareControlMasterVolume = true;
    });
    givenCoreChange(store, [&](CoreStateSnapshot& core) { core.masterVolume = 0.4f; });
    givenCoreChange(store, [](CoreStateSnapshot& core) { core.masterMuted = true; });
    // An assertion that stops the test, because the two halves expect different resets: a wrong
    // setup would otherwise look like a wrong result of resetMasterVolume.
    ASSERT_FALSE(store.isSoftwareMasterVolumeActive());
    // While the volume is the device's own, the reset only lifts the mute. The 0.4 must survive
    // it, unlike in the software case further down.
    M::resetMasterVolume(store);
    EXPECT_FALSE(store.masterMuted());
    EXPECT_FLOAT_EQ(store.masterVolume(), 0.4f);

    // The volume applied in software: the reset unmutes and returns to unity at once.
    givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.canHardwareControlMasterVolume = false;
        core.softwareMasterVolumeEnabled = true;
    });
    givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.defaultOutputDeviceID = 3;
        core.defaultOutputDeviceUID = "spk";
    });
    ASSERT_TRUE(store.isSoftwareMasterVolumeActive());
    givenCoreChange(store, [](CoreStateSnapshot& core) { core.masterMuted = true; });
    M::resetMasterVolume(store);
    EXPECT_FALSE(store.masterMuted());
    EXPECT_FLOAT_EQ(store.masterVolume(), 1.0f);
    sent.clear();
    // The store snaps a value this close to unity to 1.0 for itself, while the command still
    // carries the 0.995 it was given. Comparing only one of the two would miss a change in the
    // other.
    store.setMasterVolume(0.995f);
    EXPECT_FLOAT_EQ(store.masterVolume(), 1.0f);
    EXPECT_FLOAT_EQ(sentAs<UICommand::SetMasterVolume>(0)->value, 0.995f);
}

TEST_F(Popover, CompactSelectionKeepsWhatMatters) {
    // None of these four is playing, so a row that shows up does so because of its rule and not
    // because of its sound.
    auto pinned = testApp("com.example.pinned", false);
    auto idle = testApp("com.example.idle", false);
    auto excluded = testApp("com.example.direct", false);
    auto nearUnity = testApp("com.example.near", false);
    auto system = systemGroupApp();
    system.isRunningOutput = true;
    AppMixerRule r = ruleFor(pinned);
    r.isPinned = true;
    storeRule(r);
    r = ruleFor(excluded);
    r.isExcludedFromProcessing = true;
    storeRule(r);
    r = ruleFor(nearUnity);
    // 1.004 is close enough to unity not to count as a changed volume, so this rule alone doesn't
    // keep the idle app in the list.
    r.volume = 1.004;
    r.isPinned = false;
    storeRule(r);
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.audioApps = {pinned, idle, excluded, nearUnity, system};
    });
    // Asks the model again at each call, so the same lambda shows the selection after each change
    // of state.
    auto keys = [&] {
        std::vector<std::string> out;
        for (const auto& a : M::compactVisibleApps(store)) out.push_back(a.appKey);
        return out;
    };
    // The system group is marked as running output, yet it is missing here: the flag alone doesn't
    // give it a row. It takes audio heard from it, or the focus, as the next steps show.
    EXPECT_EQ(keys(), (std::vector<std::string>{pinned.appKey, excluded.appKey}));
    givenSystemGroupAudioHeard(store, true);
    EXPECT_EQ(keys().back(), system.appKey);
    // Back to silence first, so that the focus alone accounts for the row in the last check.
    givenSystemGroupAudioHeard(store, false);
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.focusAppKey = system.appKey; });
    EXPECT_EQ(keys().back(), system.appKey);
}

TEST_F(Popover, ShowAllSwitchesToTheExpandedLayout) {
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.popoverMode = PopoverLayoutMode::compact; });
    EXPECT_TRUE(M::compactVisibleApps(store).empty());
    store.setPopoverMode(PopoverLayoutMode::expanded);
    // Exactly one command: putting state into the store must send nothing, and the switch must not
    // be sent twice.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sentAs<UICommand::SetPopoverMode>(0)->value, PopoverLayoutMode::expanded);
}

TEST_F(Popover, HeaderBadgeAndTooltip) {
    givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.currentDeviceName = "Speakers";
        core.currentSampleRate = 44100;
    });
    // The badge is optional and stays empty at 44.1 kHz; it appears below for 96 kHz.
    EXPECT_FALSE(M::deviceBadgeText(store, false));
    EXPECT_EQ(M::deviceTooltip(store), tr(L10nKey::deviceSelectorTooltip) + ": Speakers (44.1 kHz)");
    givenCoreChange(store, [](CoreStateSnapshot& core) { core.currentSampleRate = 48000; });
    // The rate keeps one decimal even when it is whole, so 48000 reads 48.0 and not 48.
    EXPECT_EQ(M::deviceTooltip(store), tr(L10nKey::deviceSelectorTooltip) + ": Speakers (48.0 kHz)");
    givenCoreChange(store, [](CoreStateSnapshot& core) { core.currentSampleRate = 96000; });
    EXPECT_EQ(M::deviceBadgeText(store, false), formatLocalized(L10nKey::hiResBadgeFormat, AppLanguage::en, int64_t(96)));
    // With the flag set there is no badge even at 96 kHz. The tooltip takes no such flag and still
    // names the rate.
    EXPECT_FALSE(M::deviceBadgeText(store, true));
    EXPECT_EQ(M::deviceTooltip(store),
              "Speakers \u00B7 " + formatLocalized(L10nKey::hiResTooltipFormat, AppLanguage::en, 96.0));

    AudioDeviceInfo only = testDevice("spk", "Speakers");
    only.id = 7;
    givenCoreChange(store, [&](CoreStateSnapshot& core) {
        core.outputDevices = {only};
        core.defaultOutputDeviceID = 7;
    });
    const auto items = M::outputDeviceMenuItems(store);
    // One device, a separator and one further item. The positions used below depend on this, hence
    // the assertion.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(action(items, 0)->checked);
    // Picking the device that is already the default still sends the command with its id, although
    // the entry is checked.
    action(items, 0)->handler();
    EXPECT_EQ(sentAs<UICommand::SelectOutputDevice>(0)->value, 7u);
    EXPECT_TRUE(std::holds_alternative<PillMenuItem::Separator>(items[1].value));
}

TEST_F(Popover, EveryGearMenuItemHasASymbolThatTheCatalogMaps) {
    // The callbacks are filled in because the menu leaves out an entry that has nothing to open,
    // as the next test shows for the auto scenes. An entry left out here would have its symbol go
    // unchecked.
    M::PopoverCallbacks all;
    all.onOpenEQ = [] {};
    all.onOpenSettings = [](SettingsTab) {};
    all.onOpenAutoScenes = [] {};
    all.onOpenDiagnostics = [] {};
    all.onOpenOnboarding = [](int64_t, bool) {};
    all.onOpenAbout = [] {};
    std::vector<std::string> unmapped;
    // A std::function with its type written out, because the lambda calls itself through walk,
    // which a variable declared with auto could not do in its own initializer.
    const std::function<void(const std::vector<PillMenuItem>&)> walk = [&](const std::vector<PillMenuItem>& items) {
        for (const PillMenuItem& item : items) {
            std::optional<std::string> icon;
            if (const auto* a = std::get_if<PillMenuItem::Action>(&item.value)) icon = a->icon;
            if (const auto* sub = std::get_if<PillMenuItem::Submenu>(&item.value)) {
                icon = sub->icon;
                walk(sub->items);
            }
            // Items without an icon are passed over. A submenu is checked for its own icon as well
            // as for those of its entries, which the recursive call has already handled.
            if (icon && !SymbolCatalogTable::fileStem(*icon)) unmapped.push_back(*icon);
        }
    };
    walk(M::gearMenuItems(store, all));
    // Comparing the list itself and not its size makes a failure print the symbols that have no
    // mapping.
    EXPECT_EQ(unmapped, std::vector<std::string>{});
}

TEST_F(Popover, GearMenuFollowsTheEngineMixerAndCallbacks) {
    givenCoreChange(store, [](CoreStateSnapshot& core) { core.isOn = false; });
    // Positions are part of what is tested: index 1 is the mixer entry and index 2 the EQ entry
    // throughout.
    auto items = M::gearMenuItems(store, {});
    EXPECT_FALSE(action(items, 1)->enabled);
    EXPECT_FALSE(action(items, 2)->enabled);
    EXPECT_EQ(action(items, 2)->title, tr(L10nKey::eqOn));
    const auto all = titles(items);
    EXPECT_NE(std::find(all.begin(), all.end(), tr(L10nKey::enableEngineMenuItem)), all.end());
    // No rule has been stored yet, so there is nothing to reset, and without callbacks there is
    // nothing for the auto scenes entry to open.
    EXPECT_EQ(std::find(all.begin(), all.end(), tr(L10nKey::resetAppsItem)), all.end());
    EXPECT_EQ(std::find(all.begin(), all.end(), tr(L10nKey::autoScenesMenuItem)), all.end());

    givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.isOn = true;
        core.isBypassed = true;
    });
    items = M::gearMenuItems(store, {});
    EXPECT_TRUE(action(items, 2)->enabled);
    // The title is the same as with the engine off, but the entry is now enabled: the engine runs
    // with the EQ bypassed, and the handler lifts the bypass in the store at once.
    EXPECT_EQ(action(items, 2)->title, tr(L10nKey::eqOn));
    action(items, 2)->handler();
    EXPECT_FALSE(store.isBypassed());

    givenCoreChange(store, [](CoreStateSnapshot& s) { s.mixerEnabled = false; });
    // The pointer leads into a temporary menu, which lives until the end of the full expression
    // and so just long enough for this comparison. Keeping the pointer for a later line would
    // leave it dangling.
    EXPECT_EQ(action(M::gearMenuItems(store, {}), 1)->title, tr(L10nKey::resumeMixerMenuItem));

    std::optional<SettingsTab> opened;
    M::PopoverCallbacks settingsOnly;
    settingsOnly.onOpenSettings = [&](SettingsTab t) { opened = t; };
    items = M::gearMenuItems(store, settingsOnly, "Strg+,");
    for (const auto& item : items)
        if (auto a = std::get_if<PillMenuItem::Action>(&item.value); a && a->title == tr(L10nKey::autoScenesMenuItem))
            a->handler();
    // With only the settings callback given, the auto scenes entry is present and falls back to
    // opening the settings at the audio tab.
    EXPECT_EQ(opened, SettingsTab::audio);
    // The shortcut hint is the key as the view names it; none given, none shown.
    auto hasSettingsTitle = [&](const std::vector<PillMenuItem>& list, const std::string& title) {
        return std::any_of(list.begin(), list.end(), [&](const PillMenuItem& item) {
            const auto* a = std::get_if<PillMenuItem::Action>(&item.value);
            return a && a->title == title;
        });
    };
    EXPECT_TRUE(hasSettingsTitle(items, tr(L10nKey::settingsMenuItem) + "   Strg+,"));
    EXPECT_TRUE(hasSettingsTitle(M::gearMenuItems(store, settingsOnly), tr(L10nKey::settingsMenuItem)));

    // Choosing the option already in force must send nothing, so the count has to be the same
    // after the handler of each checked submenu entry has run.
    const size_t before = sent.size();
    for (const auto& item : items)
        if (auto sub = std::get_if<PillMenuItem::Submenu>(&item.value))
            for (const auto& s : sub->items)
                if (auto a = std::get_if<PillMenuItem::Action>(&s.value); a && a->checked) a->handler();
    EXPECT_EQ(sent.size(), before);

    AppMixerRule r = ruleFor(testApp("com.example.a"));
    // A pin is enough to bring in the reset entry; the volume need not differ.
    r.isPinned = true;
    storeRule(r);
    const auto withReset = titles(M::gearMenuItems(store, {}));
    EXPECT_NE(std::find(withReset.begin(), withReset.end(), tr(L10nKey::resetAppsItem)), withReset.end());
}

TEST_F(Popover, CapsulePressesByEngineAndMixerState) {
    struct Case {
        bool on, mixer;
        std::vector<std::string> commands;
    };
    // With the engine on, a press flips the mixer only. With it off, a press turns the engine on,
    // and if the mixer was off as well that follows as a second command. The comparison includes
    // the order, so the engine must come first.
    const Case cases[] = {{true, true, {"setMixerEnabled:0"}},
                          {true, false, {"setMixerEnabled:1"}},
                          {false, true, {"setEnabled:1"}},
                          {false, false, {"setEnabled:1", "setMixerEnabled:1"}}};
    for (const Case& c : cases) {
        // Both flags are set anew for each case, since the press before may have changed them in
        // the store.
        givenCoreChange(store, [&](CoreStateSnapshot& s) {
            s.isOn = c.on;
            s.mixerEnabled = c.mixer;
        });
        sent.clear();
        M::toggleMixerAction(store);
        std::vector<std::string> got;
        for (const auto& s : sent) {
            // The flag is written as 0 or 1, which is why the expected texts end in digits.
            // Commands of other kinds are not collected and don't fail the comparison.
            if (auto e = std::get_if<UICommand::SetEnabled>(&s.command.value)) got.push_back("setEnabled:" + std::to_string(e->value));
            if (auto m = std::get_if<UICommand::SetMixerEnabled>(&s.command.value))
                got.push_back("setMixerEnabled:" + std::to_string(m->value));
        }
        EXPECT_EQ(got, c.commands) << c.on << c.mixer;
    }
}

TEST_F(Popover, BannerNamesAndTheOneReset) {
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.soloAppKey = "com.example.gone"; });
    // No application in the store has this key, so the key itself serves as the name.
    EXPECT_EQ(M::soloedAppName(store), "com.example.gone");
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.soloAppKey = std::string(AudioAppInfo::systemGroupKey); });
    EXPECT_EQ(M::soloedAppName(store), tr(L10nKey::systemAndOther));
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.focusAppKey = "com.example.f"; });
    // The solo from the step above is still set when the focus is added. The solo takes the slot,
    // and no focused name is given while it does.
    EXPECT_EQ(M::bannerSlot(store), M::BannerSlot::solo);
    EXPECT_FALSE(M::focusedAppName(store));
    sent.clear();
    store.resetAllMixerRules();
    // The reset clears solo and focus in the store at once, without waiting for a change from the
    // core, and needs just one command for it.
    EXPECT_EQ(M::bannerSlot(store), M::BannerSlot::none);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sentAs<UICommand::ResetAllMixerRules>(0), nullptr);
    EXPECT_TRUE(wasMarked(0));
}

TEST_F(Popover, DuckingBadgeAndSurroundOverride) {
    givenCoreChange(store, [](CoreStateSnapshot& s) {
        s.isAutoDuckingActive = true;
        s.warmDuckingEnabled = true;
    });
    EXPECT_EQ(M::duckingBadge(store, graphite)->text, tr(L10nKey::warmDuckingActiveBadge));
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.warmDuckingEnabled = false; });
    EXPECT_EQ(M::duckingBadge(store, graphite)->ink, graphite.warningInk());
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.soloAppKey = "com.example.a"; });
    // Ducking is still active in the store, but a solo hides its badge.
    EXPECT_FALSE(M::duckingBadge(store, graphite));
    sent.clear();
    store.setSurroundPolicy(SurroundAudioPolicy::stereoEQPassThrough);
    // The second call finds the policy already in force and sends nothing, so one command remains.
    store.setSurroundPolicy(SurroundAudioPolicy::stereoEQPassThrough);
    EXPECT_EQ(sent.size(), 1u);
}

TEST(HeldRowOrder, ShownRowsKeepTheirOrderGoneOnesLeaveAndNewOnesFollowInTheStoresOrder) {
    using Keys = std::vector<std::string>;
    struct Case {
        Keys shown, wanted, held;
    };
    // In the third case a and b are shown and d, b, c, a wanted: a and b stay in their places
    // although the store now has b first, then d and c follow in the order wanted. With nothing
    // shown the wanted order is taken as it is, and with nothing wanted the result is empty.
    const Case cases[] = {
        {{"a", "b", "c"}, {"c", "a", "b"}, {"a", "b", "c"}},
        {{"a", "b", "c"}, {"c", "a"}, {"a", "c"}},
        {{"a", "b"}, {"d", "b", "c", "a"}, {"a", "b", "d", "c"}},
        {{}, {"b", "a"}, {"b", "a"}},
        {{"a", "b"}, {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(M::heldRowOrder(c.shown, c.wanted), c.held);
}
