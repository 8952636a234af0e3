/*
 * Checks what a mixer row and the popover around it show for given states of the store. Most tests
 * follow one pattern: givenCoreChange edits the core snapshot or storeRule stores an app's rule,
 * appRowValues derives the row's values, and a builder such as titleLineBadge or routeMenuItems
 * turns them into something to compare. Changes build up within a test, so a table loop has to set
 * each field its cases depend on. The last test needs no store and drives the intensity track
 * model directly.
 */
#include "MixerRowFixture.hpp"
#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Mixer/Model/AppRowParts.hpp"
#include "TavrixUI/Mixer/Model/MixerPopoverModel.hpp"
#include "TavrixUI/Mixer/Model/TactileIntensityTrackModel.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tavrix;
using namespace tavrix::test;
namespace M = tavrix::MixerPopoverModel;

namespace {

// Serves both as input to the builders and as the source of the expected colours, so the tests pin
// which palette entry is used, not its actual value.
const ThemePalette dark{ColorScheme::dark, AppThemeMode::dark, false};

// The id is what the scene rules below refer to, and the name is the text expected on the scene
// badge.
NamedPreset scenePreset() {
    NamedPreset p;
    p.id = "p1";
    p.name = "Warm Room";
    p.preset = EQPreset::flat();
    return p;
}

// Points the main bundle at the test's UI bundle for the life of one test, since some expectations
// are readable titles such as "System Output". The path is set before the cache is cleared, so
// that nothing cached under an earlier path is served afterwards.
struct RowStates : MixerStoreFixture {
    RowStates() {
        Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
        L10n::clearBundleCache();
    }
    // The bundle path is global to the process, so it is taken back for the tests that run after
    // this one.
    ~RowStates() override { Bundle::setMainBundlePath(std::nullopt); }
    // The row's values are worked out afresh from the store at each call. A row without a badge
    // gives an empty optional, so a case can also expect nothing.
    std::optional<RowBadge::Kind> fullBadge(const AudioAppInfo& a) {
        const auto b = titleLineBadge(store, a, appRowValues(store, a), dark);
        return b ? std::optional(b->kind) : std::nullopt;
    }
    std::optional<RowBadge::Kind> compactBadge(const AudioAppInfo& a) {
        const auto b = compactRowBadge(store, a, appRowValues(store, a), dark);
        return b ? std::optional(b->kind) : std::nullopt;
    }
};

using K = RowBadge::Kind;

} // namespace

// The full row shows a badge in more states than the compact one: of these six cases only the warm
// curtain appears in both. Switching warm off turns warmCurtain into depth and ducked into
// duckedDepth.
TEST_F(RowStates, BadgesFollowTheSwitchesThatGateThem) {
    const auto app = testApp("com.example.a");
    struct Case {
        const char* what;
        bool warm, focusElsewhere, ducking, scenes;
        std::optional<K> full, compact;
    };
    const Case cases[] = {
        {"behind focus, warm", true, true, false, false, K::warmCurtain, K::warmCurtain},
        {"behind focus, not warm", false, true, false, false, K::depth, std::nullopt},
        {"ducked, warm", true, false, true, false, K::ducked, std::nullopt},
        {"ducked, not warm", false, false, true, false, K::duckedDepth, std::nullopt},
        {"scene, scenes on", false, false, false, true, K::scene, std::nullopt},
        {"scene, scenes off", false, false, false, false, std::nullopt, std::nullopt},
    };
    // The scene rule is stored once and stays for the whole table, so the last two cases differ
    // only in whether scenes are enabled.
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.presets = {scenePreset()};
        s.appSceneRules = {{app.appKey, "p1"}};
    });
    for (const auto& c : cases) {
        // All four switches are written for each case, which keeps a previous case's focus or
        // ducking from leaking into the next.
        givenCoreChange(store, [&](CoreStateSnapshot& s) {
            s.warmDuckingEnabled = c.warm;
            s.focusAppKey = c.focusElsewhere ? std::optional<std::string>("com.example.focus") : std::nullopt;
            s.isAutoDuckingActive = c.ducking;
            s.autoAppScenesEnabled = c.scenes;
        });
        EXPECT_EQ(fullBadge(app), c.full) << c.what;
        EXPECT_EQ(compactBadge(app), c.compact) << c.what;
    }
}

// The rule gives the app a scene badge with the same text in all three cases; only the colours
// tell whether the active scene belongs to this app. Another app's scene and no scene at all must
// look alike.
TEST_F(RowStates, TheSceneBadgeIsBlueOnlyForTheSceneInForce) {
    const auto app = testApp("com.example.a");
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.presets = {scenePreset()};
        s.appSceneRules = {{app.appKey, "p1"}};
        s.autoAppScenesEnabled = true;
    });
    for (const auto& [active, ink, fill] :
         {std::tuple{std::optional<std::string>(app.appKey), dark.accentBlue(), dark.accentBlue().opacity(0.16)},
          std::tuple{std::optional<std::string>("com.example.other"), dark.mutedInk(), dark.controlFill()},
          std::tuple{std::optional<std::string>(), dark.mutedInk(), dark.controlFill()}}) {
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.activeAutoSceneAppKey = active; });
        const auto b = titleLineBadge(store, app, appRowValues(store, app), dark);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->text, "Warm Room");
        EXPECT_EQ(b->ink, ink) << active.value_or("none");
        EXPECT_EQ(b->fill, fill) << active.value_or("none");
    }
}

// The same warm focus on another app gives an ordinary row the warmCurtain badge in the table
// above. An app excluded from processing keeps full opacity and its directMode badge instead, in
// both row sizes.
TEST_F(RowStates, ADirectModeRowUnderAnotherAppsFocusStaysInDirectMode) {
    const auto app = testApp("com.example.a");
    AppMixerRule r = ruleFor(app);
    r.isExcludedFromProcessing = true;
    storeRule(r);
    givenCoreChange(store, [](CoreStateSnapshot& s) {
        s.warmDuckingEnabled = true;
        s.focusAppKey = "com.example.focus";
    });
    const AppRowValues v = appRowValues(store, app);
    EXPECT_FALSE(v.isBehindFocus);
    EXPECT_DOUBLE_EQ(v.rowOpacity, 1.0);
    EXPECT_EQ(fullBadge(app), K::directMode);
    EXPECT_EQ(compactBadge(app), K::directMode);
}

// An open tray counts only for the row it belongs to: with "com.example.b" open, this row's button
// is as faint as with no tray, at 0.5. A trim outranks the open tray, so the last case expects
// violet although the tray is open.
TEST_F(RowStates, TheToneButtonLooksOpenWhileItsTrayIsOpenUnlessATrimIsOn) {
    const auto app = testApp("com.example.a");
    struct Case {
        std::optional<std::string> tray;
        bool trimOn;
        PaletteColor ink, fill, outline;
        double opacity;
    };
    const Case cases[] = {
        {app.appKey, false, dark.accentBlue(), dark.accentBlue().opacity(0.16), dark.accentBlue().opacity(0.36), 1},
        {"com.example.b", false, dark.primaryInk(), PaletteColor::clear(), PaletteColor::clear(), 0.5},
        {std::nullopt, false, dark.primaryInk(), PaletteColor::clear(), PaletteColor::clear(), 0.5},
        {app.appKey, true, dark.accentViolet(), dark.accentViolet().opacity(0.18), dark.accentViolet().opacity(0.42), 1},
    };
    for (const auto& c : cases) {
        AppMixerRule r = ruleFor(app);
        r.toneTrim = c.trimOn ? std::optional(AppToneTrim::preset(AppToneMode::warm)) : std::nullopt;
        storeRule(r);
        // The row's own toggle opens the case's tray or closes the open one.
        if (store.expandedToneAppKey() != c.tray)
            store.toggleAppToneTray(c.tray.value_or(*store.expandedToneAppKey()));
        const HoverButtonLook l = toneHoverButton(store, app, "a", appRowValues(store, app), {}, dark);
        const std::string what = c.tray.value_or("none") + (c.trimOn ? " trim" : "");
        EXPECT_EQ(l.ink, c.ink) << what;
        EXPECT_EQ(l.fill, c.fill) << what;
        EXPECT_EQ(l.outline, c.outline) << what;
        EXPECT_DOUBLE_EQ(l.opacity, c.opacity) << what;
    }
}

// Direct mode overrides a stored route without needing it cleared: with "hp" still in the rule,
// the tick is on "Direct Mode" alone. Comparing the whole list of ticked titles also catches a
// second tick.
TEST_F(RowStates, TheRouteMenuTicksNoRouteForADirectModeApp) {
    const auto app = testApp("com.example.a");
    givenCoreChange(store, [&](CoreStateSnapshot& core) {
        core.outputDevices = {testDevice("spk", "Speakers"), testDevice("hp", "Headphones", true)};
    });
    struct Case {
        bool direct;
        std::optional<std::string> uid;
        std::vector<std::string> ticked;
    };
    const Case cases[] = {
        {false, std::nullopt, {"System Output"}},
        {false, "hp", {"Headphones"}},
        {true, std::nullopt, {"Direct Mode"}},
        {true, "hp", {"Direct Mode"}},
    };
    for (const auto& c : cases) {
        AppMixerRule r = ruleFor(app);
        r.isExcludedFromProcessing = c.direct;
        r.outputDeviceUID = c.uid;
        storeRule(r);
        std::vector<std::string> ticked;
        // Entries that are not actions have no tick to read and are passed over.
        for (const auto& item : routeMenuItems(store, app, "a", appRowValues(store, app), false))
            if (const auto* a = std::get_if<PillMenuItem::Action>(&item.value); a && a->checked) ticked.push_back(a->title);
        EXPECT_EQ(ticked, c.ticked) << c.direct << " " << c.uid.value_or("default");
    }
}

TEST_F(RowStates, ResetAllShowsForAnyRuleSoloOrFocusAlone) {
    const auto app = testApp("com.example.a");
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.audioApps = {app}; });
    EXPECT_FALSE(M::showsResetAll(store));
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.focusAppKey = app.appKey; });
    EXPECT_TRUE(M::showsResetAll(store)) << "a focused app alone";
    // Focus is cleared in the same change that sets the solo, so the solo has to bring up the
    // reset by itself.
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.focusAppKey = std::nullopt;
        s.soloAppKey = app.appKey;
    });
    EXPECT_TRUE(M::showsResetAll(store)) << "a soloed app alone";
}

// The quick EQ panel takes height from the list only while the equalizer is on and not bypassed:
// at 900 it brings 332 down to 269, but with the equalizer off the list keeps 386 whether the
// panel is open or not. At 2000 the ceiling holds the list to 428, and at 100 the floor gives 130.
TEST_F(RowStates, TheListsHeightBudgetFollowsTheEqualizerAndTheQuickEQPanel) {
    std::vector<AudioAppInfo> apps;
    // Thirty apps make the list long enough for its budget, not its content, to set the height.
    for (int i = 0; i < 30; ++i) apps.push_back(testApp("com.example.app" + std::to_string(i)));
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.audioApps = apps; });
    struct Case {
        bool on, bypassed, quickOpen;
        double screen, height;
    };
    // 44 for the microphone bar's room, then the screen's fraction within the ceiling, at least 130.
    const Case cases[] = {
        {true, false, false, 900, 332},  {true, false, true, 900, 269},  {false, false, false, 900, 386},
        {true, true, false, 900, 386},   {false, false, true, 900, 386}, {true, false, false, 2000, 428},
        {true, false, true, 2000, 305},  {false, false, false, 2000, 470}, {true, false, true, 100, 130},
    };
    for (const auto& c : cases) {
        givenCoreChange(store, [&](CoreStateSnapshot& s) {
            s.isOn = c.on;
            s.isBypassed = c.bypassed;
            s.isQuickEQExpanded = c.quickOpen;
        });
        EXPECT_DOUBLE_EQ(M::expandedListHeight(store, c.screen), c.height)
            << c.on << c.bypassed << c.quickOpen << " at " << c.screen;
    }
}

// The haptic marks the arrival at an end, not being there: 0.03 stepped down by 0.05 is clamped to
// 0 and plays it, while 0.004 already counts as the end and stays silent. The upper end mirrors
// this with 0.97 and 0.996.
TEST(RowStateIntensity, ArrivingAtEitherEndOfTheIntensityTrackPlaysTheHaptic) {
    struct Case {
        double from;
        int step;
        double expected;
        bool haptic;
    };
    const Case cases[] = {
        {0.03, -1, 0, true}, {0.004, -1, 0, false}, {0.1, -1, 0.05, false}, {0.02, +1, 0.07, false},
        {0.97, +1, 1, true}, {0.996, +1, 1, false},
    };
    for (const auto& c : cases) {
        TactileIntensityTrackModel m;
        m.setWidth(200);
        m.setValue(c.from);
        const TrackReport r = m.keyStep(c.step, false);
        EXPECT_NEAR(r.value, c.expected, 1e-9) << c.from;
        EXPECT_EQ(r.playsHaptic, c.haptic) << c.from;
    }
}
