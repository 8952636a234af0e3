/*
 * Runs the real StatusItemsController between a simulated status bar and a fake core. In one
 * direction the tests change fields of the core and check the icons, tooltips and menus that the
 * controller derives; in the other they click, scroll or choose a menu entry and check what
 * reaches the core. The core logs direct calls as strings in calls, plain messages in sent, and
 * messages that may start the UI in sentOpen. These logs grow through a test, so steps that need a
 * fresh log clear it first.
 */
#include "Tavrix/Shell/FakeStatusItemsCore.hpp"
#include "Tavrix/Shell/SimulatedStatusBar.hpp"
#include "Tavrix/Shell/StatusItemsController.hpp"
#include "TestSupport/TestPaths.hpp"

#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Services/L10n.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

namespace tavrix {
namespace {

using MenuBarIconRenderer::MixerVariant;
using Action = StatusItemMenuAction;

// The uid is derived from the id, so devices with different ids never share one.
AudioDeviceInfo device(uint32_t id, std::string name) {
    AudioDeviceInfo d;
    d.id = id;
    d.name = std::move(name);
    d.uid = "uid-" + std::to_string(id);
    return d;
}

NamedPreset namedPreset(std::string id, std::string name) {
    NamedPreset p;
    p.id = std::move(id);
    p.name = std::move(name);
    return p;
}

class StatusItems : public ::testing::Test {
protected:
    void SetUp() override {
        // Tooltips and menu titles come from the bundle's localized strings. The cache is cleared
        // after the path changes, here and in TearDown, so that no strings loaded from the former
        // path are used.
        Bundle::setMainBundlePath(std::filesystem::path(testpaths::bundleDir));
        L10n::clearBundleCache();
        core.outputs = {device(40, "Speakers"), device(41, "Headphones")};
        core.defaultOutput = 40;
        // "My Flat" differs from the fallback name "Flat", so a tooltip tells whether the preset
        // was found in this list or not.
        core.presetList = {namedPreset("flat", "My Flat"), namedPreset("warm", "Warm")};
    }
    void TearDown() override {
        Bundle::setMainBundlePath(std::nullopt);
        L10n::clearBundleCache();
    }
    // The controller creates the mixer item first and the equalizer item second, and both
    // accessors rely on that order; at() throws if an item is missing.
    SimulatedStatusItem& mixerItem() { return *bar.items.at(0); }
    SimulatedStatusItem& eqItem() { return *bar.items.at(1); }

    test::FakeStatusItemsCore core;
    SimulatedStatusBar bar;
    // Declared last because its constructor takes the two members above, and because it is then
    // destroyed before them. It is built before SetUp runs, so later changes to the core count
    // only because the controller reads them anew.
    StatusItemsController controller{bar, core};
};

// Each step adds a condition and leaves the earlier ones set, so the test proves the precedence
// too: microphone lock, then mute, ducking, bypass, audible equalizer, and normal last.
TEST_F(StatusItems, VariantFollowsLockMuteDuckingBypassAndAudibleEqualizer) {
    EXPECT_EQ(controller.mixerRenderState().variant, MixerVariant::normal());  // flat preset, nothing audible
    core.livePreset.preamp = 0.05;
    EXPECT_EQ(controller.mixerRenderState().variant, MixerVariant::normal());  // within ±0.05 dB
    // The quick equalizer counts like the preset, and 0.06 is just past the tolerance that 0.05
    // still met.
    core.quick.midDB = 0.06;
    EXPECT_EQ(controller.mixerRenderState().variant, MixerVariant::eqActive());
    core.bypassed = true;
    EXPECT_EQ(controller.mixerRenderState().variant, MixerVariant::pureMixer());
    core.ducking = true;
    EXPECT_EQ(controller.mixerRenderState().variant, MixerVariant::focusBubble());
    core.muted = true;
    EXPECT_EQ(controller.mixerRenderState().variant, MixerVariant::masterMuted());
    core.micLocked = true;
    core.lockStatus.isLocked = true;
    EXPECT_EQ(controller.mixerRenderState().variant, MixerVariant::micLocked(false));
    // Inputs that the lock cannot control select the second form of the locked glyph.
    core.lockStatus.uncontrollableInputs = {"USB Mic", "Headset"};
    EXPECT_EQ(controller.mixerRenderState().variant, MixerVariant::micLocked(true));
}

TEST_F(StatusItems, EqualizerCountsAsAudibleOnlyForWhatChangesTheSound) {
    EXPECT_FALSE(controller.isEQActiveForIcon());
    EQBand band;
    band.type = FilterType::peaking;
    band.gain = 0.04;
    core.livePreset.bands = {band};
    EXPECT_FALSE(controller.isEQActiveForIcon());
    core.livePreset.bands[0].type = FilterType::notch;  // a notch shapes the sound at any gain
    EXPECT_TRUE(controller.isEQActiveForIcon());
    core.livePreset.bands[0].enabled = false;
    EXPECT_FALSE(controller.isEQActiveForIcon());
    core.livePreset.crossfeed = CrossfeedMode::gentle;
    core.autoCrossfeed = true;
    EXPECT_FALSE(controller.isEQActiveForIcon());  // only on headphones
    core.deviceIsHeadphones = true;
    EXPECT_TRUE(controller.isEQActiveForIcon());
    // Without crossfeed the flat notch-free sound leaves loudness as the one reason to be active;
    // its 0.02 is enough although a band gain of 0.04 was not.
    core.livePreset.crossfeed.reset();
    core.loudness = 0.02;
    EXPECT_TRUE(controller.isEQActiveForIcon());
    // Loudness is still set here, so an engine that is off overrides every reason tested above.
    core.on = false;
    EXPECT_FALSE(controller.isEQActiveForIcon());
}

TEST_F(StatusItems, PausedLooksDimUnlessLockedOrMuted) {
    core.mixer = false;
    auto state = controller.mixerRenderState();
    EXPECT_EQ(state.variant, MixerVariant::normal());
    EXPECT_EQ(state.alphaValue, 0.56);
    EXPECT_EQ(state.toolTip, "Tavrix mixer paused · Speakers");
    core.mixer = true;
    // The engine stays off for the rest of the test, so each alpha of 1.0 below shows mute or lock
    // overriding the dimming.
    core.on = false;
    EXPECT_EQ(controller.mixerRenderState().alphaValue, 0.56);
    core.muted = true;
    EXPECT_EQ(controller.mixerRenderState().alphaValue, 1.0);
    EXPECT_EQ(controller.mixerRenderState().toolTip, "Output muted");
    core.muted = false;
    core.micLocked = true;
    core.lockStatus.isLocked = true;
    EXPECT_EQ(controller.mixerRenderState().alphaValue, 1.0);
    EXPECT_EQ(controller.mixerRenderState().toolTip, "Microphone locked");
    core.lockStatus.uncontrollableInputs = {"USB Mic", "Headset"};
    EXPECT_EQ(controller.mixerRenderState().toolTip, "Microphone locked, except: USB Mic, Headset");
}

TEST_F(StatusItems, EqualizerItemShowsPresetAndStatus) {
    auto state = controller.eqRenderState();
    // Active here means processing and not bypassed: the flat preset gives true, although
    // isEQActiveForIcon is false for the same state.
    EXPECT_TRUE(state.isActive);
    EXPECT_EQ(state.alphaValue, 1.0);
    EXPECT_EQ(state.toolTip, "Tavrix EQ · My Flat · " + core.engine.localizedLabel(AppLanguage::en));
    core.bypassed = true;
    // An id that is not in the preset list makes the tooltip fall back to "Flat".
    core.activeID = "gone";
    state = controller.eqRenderState();
    EXPECT_FALSE(state.isActive);
    EXPECT_EQ(state.alphaValue, 0.58);
    EXPECT_EQ(state.toolTip, "Tavrix EQ · Flat · EQ Off");
    // Bypass is still on, so 0.42 instead of 0.58 shows that the engine being off takes
    // precedence.
    core.on = false;
    EXPECT_EQ(controller.eqRenderState().alphaValue, 0.42);
}

// The controller remembers what it last gave each item and calls a setter only for a value that
// differs. The expected lists also fix the order of the setters.
TEST_F(StatusItems, RenderingSetsOnlyWhatChanged) {
    EXPECT_EQ(eqItem().calls, std::vector<std::string>{"setVisible"});  // at creation
    controller.renderStatusItems();
    EXPECT_EQ(mixerItem().calls, (std::vector<std::string>{"setImage", "setAlpha", "setToolTip", "setVisible"}));
    // The log still holds the call from creation, so setVisible appears twice: once from there and
    // once at the end of the first render.
    EXPECT_EQ(eqItem().calls, (std::vector<std::string>{"setVisible", "setImage", "setAlpha", "setToolTip", "setVisible"}));
    EXPECT_EQ(mixerItem().visible, true);
    EXPECT_TRUE(mixerItem().image->isTemplate);
    EXPECT_EQ(mixerItem().image->accessibilityDescription, "Tavrix mixer");

    mixerItem().calls.clear();
    eqItem().calls.clear();
    controller.renderStatusItems();
    controller.renderStatusItems();
    EXPECT_TRUE(mixerItem().calls.empty());
    EXPECT_TRUE(eqItem().calls.empty());

    core.muted = true;  // new glyph and tooltip; the alpha stays 1
    controller.renderStatusItems();
    EXPECT_EQ(mixerItem().calls, (std::vector<std::string>{"setImage", "setToolTip"}));
    // Mute concerns the mixer item alone, so the equalizer item must receive nothing.
    EXPECT_TRUE(eqItem().calls.empty());

    core.micLocked = true;
    core.lockStatus.isLocked = true;
    controller.renderStatusItems();
    EXPECT_FALSE(mixerItem().image->isTemplate);
    EXPECT_EQ(mixerItem().image->mixer, MixerVariant::micLocked(false));

    // Bypass changes the glyph, lowers the alpha from 1.0 to 0.58 and ends the tooltip with "EQ
    // Off", hence three setters; visibility stays as it was.
    core.bypassed = true;
    eqItem().calls.clear();
    controller.renderStatusItems();
    EXPECT_EQ(eqItem().calls, (std::vector<std::string>{"setImage", "setAlpha", "setToolTip"}));
    EXPECT_FALSE(eqItem().image->eqActive);
}

TEST_F(StatusItems, ClickRuleCommandNothingControlOrRightMenuPlainToggles) {
    const StatusItemModifiers command{true, false, false, false};
    const StatusItemModifiers control{false, true, false, false};
    // Command is tested before the button, so a right click with it opens no menu either.
    mixerItem().click(StatusItemMouseButton::left, command);
    mixerItem().click(StatusItemMouseButton::right, command);
    EXPECT_TRUE(core.calls.empty());
    EXPECT_TRUE(core.sent.empty());
    EXPECT_TRUE(mixerItem().openedMenus.empty());

    mixerItem().click(StatusItemMouseButton::right);
    eqItem().click(StatusItemMouseButton::left, control);
    ASSERT_EQ(core.sent.size(), 2u);
    // Opening either item's menu also asks the UI to close the mixer, once per click.
    for (const auto& m : core.sent) EXPECT_EQ(m, CoreToUIMessage(CoreToUIMessage::CloseMixer{false}));
    EXPECT_TRUE(core.sentOpen.empty());  // the plain send never starts the UI
    EXPECT_EQ(mixerItem().openedMenus.size(), 1u);
    EXPECT_EQ(eqItem().openedMenus.size(), 1u);

    mixerItem().click(StatusItemMouseButton::left);
    eqItem().click(StatusItemMouseButton::left);
    // The 1 marks a toggling request from a click; the menu entries for the same windows pass 0.
    EXPECT_EQ(core.calls, (std::vector<std::string>{"showMixer 1", "showEQ 1"}));

    mixerItem().hover();
    eqItem().hover();
    EXPECT_EQ(core.prewarms, 2);
}

TEST_F(StatusItems, MixerMenuHasNineteenRowsAndLosesMuteWithoutVolumeControl) {
    StatusMenu menu = controller.buildMixerMenu();
    ASSERT_EQ(menu.size(), 19u);
    EXPECT_EQ(menu[10].action, Action::menuToggleMasterMute);
    EXPECT_EQ(menu[10].title, "Mute Output");
    EXPECT_EQ(menu[13].keyEquivalent, ",");
    EXPECT_FALSE(menu[0].enabled);
    EXPECT_EQ(menu[0].title, core.engine.localizedLabel(AppLanguage::en));
    // rfind with position 0 can match only at the start, so the result is 0 exactly when the title
    // begins with "Crossfeed".
    for (const auto& item : menu) EXPECT_NE(item.title.rfind("Crossfeed", 0), 0u) << item.title;
    core.canControlVolume = false;
    menu = controller.buildMixerMenu();
    // The mute row is left out, not disabled, so later rows move up by one and the microphone lock
    // takes index 10.
    ASSERT_EQ(menu.size(), 18u);
    EXPECT_EQ(menu[10].action, Action::menuToggleMicLock);
    EXPECT_FALSE(menu[10].checked);
}

TEST_F(StatusItems, EqualizerMenuHasEighteenRowsWithTheCrossfeedSubmenu) {
    core.livePreset.crossfeed = CrossfeedMode::studio;
    core.autoCrossfeed = true;
    const StatusMenu menu = controller.buildEQMenu();
    ASSERT_EQ(menu.size(), 18u);
    for (const auto& item : menu) {
        EXPECT_NE(item.action, Action::menuToggleMasterMute);
        EXPECT_NE(item.action, Action::menuToggleMicLock);
    }
    const StatusMenuItem& crossfeed = menu[7];
    EXPECT_EQ(crossfeed.title, "Crossfeed: Studio");
    // The modes fill indexes 0 to 2, a separator follows at 3, and the automatic headphone switch
    // at 4 is checked independently of the chosen mode.
    ASSERT_EQ(crossfeed.submenu.size(), 5u);
    EXPECT_EQ(crossfeed.submenu[2].representedObject, MenuRepresentedObject(std::string("studio")));
    EXPECT_TRUE(crossfeed.submenu[2].checked);
    EXPECT_FALSE(crossfeed.submenu[0].checked);
    EXPECT_TRUE(crossfeed.submenu[3].isSeparator);
    EXPECT_TRUE(crossfeed.submenu[4].checked);
    // This menu lists its own window first and the mixer second.
    EXPECT_EQ(menu[2].action, Action::menuOpenEQ);
    EXPECT_EQ(menu[3].action, Action::menuOpenMixer);
}

TEST_F(StatusItems, EngineOffDisablesBypassAndMixerAndOffersToEnable) {
    core.on = false;
    core.mixer = false;
    for (const StatusMenu& menu : {controller.buildMixerMenu(), controller.buildEQMenu()}) {
        for (const auto& item : menu) {
            if (item.action == Action::menuToggleBypass || item.action == Action::menuToggleMixer) {
                EXPECT_FALSE(item.enabled) << item.title;
            }
            if (item.action == Action::menuToggleMixer) {
                EXPECT_EQ(item.title, "Resume Mixer");
            }
        }
        // Counted from the end because the two menus differ in length, 19 and 18 rows. The entry
        // must stay enabled, as it is the way to turn the engine on again from here.
        EXPECT_EQ(menu[menu.size() - 2].title, "Turn On Audio Processing");
        EXPECT_TRUE(menu[menu.size() - 2].enabled);
    }
}

TEST_F(StatusItems, OutputAndPresetSubmenusCheckTheCurrentEntries) {
    const StatusMenu menu = controller.buildMixerMenu();
    const StatusMenuItem& output = menu[5];
    EXPECT_EQ(output.title, "Output: Speakers");
    ASSERT_EQ(output.submenu.size(), 2u);
    EXPECT_TRUE(output.submenu[0].checked);
    EXPECT_FALSE(output.submenu[1].checked);
    // The entry carries the device id as a uint32_t, while preset entries carry a string. The
    // explicit type picks the matching alternative of the represented object.
    EXPECT_EQ(output.submenu[1].representedObject, MenuRepresentedObject(uint32_t{41}));
    const StatusMenuItem& preset = menu[6];
    EXPECT_EQ(preset.title, "Preset: My Flat");
    ASSERT_EQ(preset.submenu.size(), 2u);
    EXPECT_TRUE(preset.submenu[0].checked);
    EXPECT_EQ(preset.submenu[1].representedObject, MenuRepresentedObject(std::string("warm")));
}

TEST_F(StatusItems, SubmenuTitlesTakeEachLanguagesOwnColon) {
    struct Case {
        AppLanguage lang;
        std::string output, preset, crossfeed;
    };
    core.livePreset.crossfeed = CrossfeedMode::studio;
    // French puts a no-break space before the colon; Chinese and Japanese use the full-width colon
    // with no space. Device and preset names stay as they are, whereas the crossfeed mode is
    // translated.
    for (const Case& c : {
             Case{AppLanguage::fr, "Sortie\u00a0: Speakers", "Préréglage\u00a0: My Flat",
                  "Crossfeed\u00a0: Studio"},
             Case{AppLanguage::zhHans, "输出：Speakers", "预设：My Flat", "交叉馈送：录音室"},
             Case{AppLanguage::ja, "出力：Speakers", "プリセット：My Flat", "クロスフィード：スタジオ"},
         }) {
        // The language is read at each build, so the same controller yields new titles with no
        // reset.
        core.lang = c.lang;
        const StatusMenu mixer = controller.buildMixerMenu();
        EXPECT_EQ(mixer[5].title, c.output);
        EXPECT_EQ(mixer[6].title, c.preset);
        EXPECT_EQ(controller.buildEQMenu()[7].title, c.crossfeed);
    }
}

TEST_F(StatusItems, MenuActionsReachTheCoreAndWrongObjectsDoNothing) {
    // Toggle rows expect the opposite of the current state: the mixer is on, so its entry gives
    // "setMixerEnabled 0", and bypass is off, so it gives "setBypass 1". An empty list means that
    // the object has the wrong type, or names an unlisted device or an unknown mode, and must be
    // ignored.
    const struct {
        StatusMenuItem item;
        std::vector<std::string> calls;
    } cases[] = {
        {StatusMenuItem::make("", Action::menuOpenMixer), {"showMixer 0"}},
        {StatusMenuItem::make("", Action::menuOpenEQ), {"showEQ 0"}},
        {StatusMenuItem::make("", Action::menuToggleMasterMute), {"toggleMasterMute"}},
        {StatusMenuItem::make("", Action::menuToggleMicLock), {"setLocked 1"}},
        {StatusMenuItem::make("", Action::menuToggleAutoHeadphoneCrossfeed), {"toggleAutoHeadphoneCrossfeed"}},
        {StatusMenuItem::make("", Action::menuToggleMixer), {"setMixerEnabled 0"}},
        {StatusMenuItem::make("", Action::menuToggleBypass), {"setBypass 1"}},
        {StatusMenuItem::make("", Action::menuToggleEngine), {"setEnabled 0"}},
        {StatusMenuItem::make("", Action::menuQuit), {"terminate"}},
        {StatusMenuItem::make("", Action::menuSelectPreset, std::string("warm")), {"selectPreset warm"}},
        {StatusMenuItem::make("", Action::menuSelectPreset, uint32_t{7}), {}},
        {StatusMenuItem::make("", Action::menuSelectOutput, uint32_t{41}),
         {"setDefaultOutput 41", "refreshOutputDeviceState", "onStateChange"}},
        {StatusMenuItem::make("", Action::menuSelectOutput, std::string("41")), {}},
        {StatusMenuItem::make("", Action::menuSelectOutput, uint32_t{99}), {}},  // not a listed output
        {StatusMenuItem::make("", Action::menuSelectCrossfeed, std::string("gentle")), {"setCrossfeed gentle"}},
        {StatusMenuItem::make("", Action::menuSelectCrossfeed, std::string("wide")), {}},
        {StatusMenuItem::make("", Action::menuSelectCrossfeed, uint32_t{1}), {}},
    };
    for (const auto& c : cases) {
        core.calls.clear();
        controller.performMenuAction(c.item);
        EXPECT_EQ(core.calls, c.calls) << static_cast<int>(c.item.action);
    }
    core.calls.clear();
    controller.performMenuAction(StatusMenuItem::make("", Action::menuOpenSettings));
    controller.performMenuAction(StatusMenuItem::make("", Action::menuOpenDiagnostics));
    controller.performMenuAction(StatusMenuItem::make("", Action::menuOpenAbout));
    EXPECT_EQ(core.calls, std::vector<std::string>{"refreshLoginItemStatus 1"});
    // These windows are requested with the send that may start the UI, since a menu can be used
    // while no UI runs.
    ASSERT_EQ(core.sentOpen.size(), 3u);
    EXPECT_EQ(core.sentOpen[0], CoreToUIMessage(CoreToUIMessage::ShowSettings{SettingsTab::general}));
    EXPECT_EQ(core.sentOpen[1], CoreToUIMessage(CoreToUIMessage::ShowDiagnostics{}));
    EXPECT_EQ(core.sentOpen[2], CoreToUIMessage(CoreToUIMessage::ShowAbout{}));
}

TEST_F(StatusItems, ChoosingFromAnOpenedMenuRunsItsAction) {
    mixerItem().click(StatusItemMouseButton::right);
    // The path gives the row in the menu and then the index in its submenu. A menu must have been
    // opened first, and opening it adds nothing to calls, so the one entry below comes from the
    // choice.
    ASSERT_TRUE(mixerItem().choose({6, 1}));  // the preset submenu's second entry
    EXPECT_EQ(core.calls, std::vector<std::string>{"selectPreset warm"});
}

TEST_F(StatusItems, EachMenuTellsItsLanguageBeforeItIsBuilt) {
    std::vector<AppLanguage> told;
    controller.onMenuLanguage = [&](AppLanguage lang) {
        told.push_back(lang);
        // The callback has already added its language, so told.size() - 1 menus should be open by
        // now: 0 at the first call and 1 at the second.
        EXPECT_EQ(bar.items.at(0)->openedMenus.size() + bar.items.at(1)->openedMenus.size(), told.size() - 1)
            << "before the menu is built";
    };
    core.lang = AppLanguage::zhHans;
    mixerItem().click(StatusItemMouseButton::right);
    core.lang = AppLanguage::ja;
    eqItem().click(StatusItemMouseButton::right);
    EXPECT_EQ(told, (std::vector<AppLanguage>{AppLanguage::zhHans, AppLanguage::ja}));
}

// Every field except the vertical delta keeps its default, so a test sets only what it is about.
ScrollWheelEventSample lineScroll(double deltaY) {
    ScrollWheelEventSample s;
    s.deltaY = deltaY;
    return s;
}

TEST_F(StatusItems, ScrollingWhenOffOrWithoutDeltaLeavesTheVolume) {
    core.scrollEnabled = false;
    // The result tells whether the event was consumed. Disabled scrolling and a delta as small as
    // 0.005 are passed on, whereas momentum and a device without volume control consume the event
    // and change nothing.
    EXPECT_FALSE(mixerItem().scroll(lineScroll(1)));
    core.scrollEnabled = true;
    ScrollWheelEventSample momentum = lineScroll(3);
    momentum.isMomentum = true;
    EXPECT_TRUE(mixerItem().scroll(momentum));  // swallowed
    EXPECT_FALSE(mixerItem().scroll(lineScroll(0.005)));
    core.canControlVolume = false;
    EXPECT_TRUE(mixerItem().scroll(lineScroll(1)));
    EXPECT_TRUE(core.calls.empty());
    EXPECT_TRUE(core.sentOpen.empty());
}

TEST_F(StatusItems, ScrollUpFromMutedStartsAtZeroAndShowsTheVolume) {
    core.muted = true;
    core.volume = 0.8f;
    ASSERT_TRUE(eqItem().scroll(lineScroll(1)));
    // The stored 0.8 is not used while muted: one line step of 0.03 is added to 0, giving 0.03 and
    // not 0.83. Scrolling on the equalizer item changes the volume just as on the mixer item.
    EXPECT_NEAR(core.volume, 0.03, 1e-6);
    ASSERT_EQ(core.sentOpen.size(), 1u);
    const auto* hud = std::get_if<CoreToUIMessage::ShowHUDVolume>(&core.sentOpen[0].value);
    // get_if yields null for another message type, so the test must stop before the pointer is
    // used.
    ASSERT_NE(hud, nullptr);
    EXPECT_FLOAT_EQ(hud->level, 0.03f);
    EXPECT_FALSE(hud->muted);
    EXPECT_FALSE(hud->isSoftware);
    EXPECT_EQ(hud->deviceName, "Speakers");
    EXPECT_EQ(hud->deviceSymbol, "speaker.wave.2.fill");
    // True although the preset is flat, as with the equalizer item's own active state.
    EXPECT_TRUE(hud->eqActive);
    EXPECT_EQ(hud->swMasterLabel, "SW");
    EXPECT_EQ(hud->activeEQLabel, "EQ");
    EXPECT_EQ(core.haptics, 0);
}

TEST_F(StatusItems, HudSymbolFallsBackByBluetoothAndHapticMarksTheEnds) {
    core.defaultOutput = 77;  // not listed
    core.softwareMaster = true;
    core.volume = 0.99f;
    mixerItem().scroll(lineScroll(1));
    // 0.99 + 0.03 would be 1.02, so the volume is clamped to exactly 1 and the end is marked by
    // one haptic.
    EXPECT_EQ(core.volume, 1.0f);
    EXPECT_EQ(core.haptics, 1);
    auto hud = std::get<CoreToUIMessage::ShowHUDVolume>(core.sentOpen.back().value);
    EXPECT_EQ(hud.deviceSymbol, "speaker.wave.2.fill");
    EXPECT_TRUE(hud.isSoftware);
    core.deviceIsBT = true;
    core.volume = 0.02f;
    mixerItem().scroll(lineScroll(-1));
    // 0.02 - 0.03 falls below zero and is clamped to 0, the other end, which adds the second
    // haptic.
    EXPECT_EQ(core.volume, 0.0f);
    EXPECT_EQ(core.haptics, 2);
    hud = std::get<CoreToUIMessage::ShowHUDVolume>(core.sentOpen.back().value);
    // The device is still unlisted, so the Bluetooth flag alone turns the symbol from the speaker
    // into headphones.
    EXPECT_EQ(hud.deviceSymbol, "headphones");
}

} // namespace
} // namespace tavrix
