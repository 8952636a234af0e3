/*
 * Covers how a stored mixer document is read, written and turned into working settings. Text goes
 * through json::parse into a MixerConfig whose optional fields record whether a setting was
 * present, and json::encode writes back the present ones. MixerSettings::resolve then fills each
 * gap with a default, clamps the ducking depth and applies the live meter migration. Theme names
 * take a tolerant path of their own, and their appearance rules are checked by table. The tests
 * share no state, so they may run in any order.
 */
#include "TavrixShared/Model/MixerConfig.hpp"
#include "TavrixShared/Model/MixerSettings.hpp"
#include "TavrixShared/Model/ToneTrim.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace tavrix;

// A bare rules object equals a default MixerConfig and encodes back to the same text, so absent
// settings gain no keys on a save. The error path names the missing key.
TEST(MixerConfigJson, RulesAreRequiredEverythingElseOptional) {
    auto c = json::parse<MixerConfig>(R"({"rules":{}})");
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(*c, MixerConfig{});
    EXPECT_EQ(*json::encode(*c), R"({"rules":{}})");

    auto empty = json::parse<MixerConfig>("{}");
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().path, "rules");

    // An explicit null reads the same as an absent key, also for enum and number fields.
    auto nulls = json::parse<MixerConfig>(R"({"rules":{},"eqActive":null,"themeMode":null,"duckingDepthDB":null})");
    ASSERT_TRUE(nulls.ok());
    EXPECT_EQ(*nulls, MixerConfig{});
}

TEST(MixerConfigJson, EverySettingRoundTrips) {
    MixerConfig c;
    c.configVersion = 2;
    // The values are positional, in member order: key, name, volume, mute, route, exclusion, tone
    // trim, pin. Reordering the members of AppMixerRule would change the meaning of this line.
    c.rules["com.x"] = AppMixerRule{"com.x", "X", 0.5, true, "USB-1", false, AppToneTrim{1, 0, -1}, true};
    c.eqActive = false;
    c.mixerEnabled = true;
    c.liveAllAppMeters = false;
    c.eqWindowPinned = true;
    c.micLocked = true;
    c.keepBuiltInMicForBT = false;
    c.deviceInputMap = std::map<std::string, std::string>{{"out", "in"}};
    c.language = AppLanguage::ptBR;
    c.showEQMenuIcon = true;
    c.autoDuckingEnabled = true;
    c.loudnessEnabled = true;
    c.hotKeysEnabled = false;
    // Stored bindings are keyed by plain text, so "legacy", which is not one of the five default
    // actions, must survive a read and a write.
    c.hotKeyBindings = std::map<std::string, HotKeyBinding>{{"toggleEQ", {14, 0x1800, false}}, {"legacy", {1, 2, true}}};
    c.autoExcludeDAWVoIP = true;
    c.softwareMasterVolumeEnabled = false;
    c.softwareDeviceVolumes = std::map<std::string, float>{{"out", 0.1f}};
    c.softwareDeviceMutes = std::map<std::string, bool>{{"out", true}};
    c.autoHeadphoneCrossfeed = false;
    c.menuBarScrollEnabled = false;
    c.menuBarScrollInverted = true;
    c.popoverMode = PopoverLayoutMode::compact;
    c.themeMode = AppThemeMode::graphite;
    c.quickEQExpanded = true;
    c.allowExternalURLAutomation = true;
    c.volumeKeyInterceptEnabled = true;
    c.replaceNativeVolumeHUD = true;
    c.onboardingCompleted = true;
    c.surroundPolicy = SurroundAudioPolicy::stereoEQPassThrough;
    c.focusAppKey = "com.x";
    c.warmDuckingEnabled = false;
    c.duckingDepthDB = 9.5;
    c.automaticUpdateChecksEnabled = true;
    c.appSceneRules = std::map<std::string, std::string>{{"com.x", "builtin_voice"}};
    c.autoAppScenesEnabled = false;

    // Every field above holds a value, so the encoded object has one key for each of the 36
    // assignments. A new optional setting needs an assignment here and a higher count, or its
    // round trip goes unchecked.
    const std::string text = *json::encode(c);
    EXPECT_EQ(json::parseText(text)->size(), 36u);
    EXPECT_NE(text.find(R"("language":"pt-BR")"), std::string::npos);
    // The float 0.1f must be written as the short text 0.1. Widened to double first, it would
    // print as 0.10000000149011612.
    EXPECT_NE(text.find(R"("out":0.1)"), std::string::npos);
    EXPECT_EQ(*json::parse<MixerConfig>(text), c);
}

TEST(MixerConfigJson, WrongTypesAndUnknownTextsFailTheDocument) {
    // One bad value fails the whole document instead of falling back to a default. Enum texts are
    // case-sensitive here ("AutoBypass", "EN"), 2.5 is no integer, and 1e40 exceeds the float
    // maximum of about 3.4e38. The binding lacks carbonModifiers, the app rule lacks displayName,
    // and rules must be an object.
    const char* bad[] = {
        R"({"rules":{},"popoverMode":"wide"})",
        R"({"rules":{},"eqActive":"true"})",
        R"({"rules":{},"surroundPolicy":"AutoBypass"})",
        R"({"rules":{},"language":"EN"})",
        R"({"rules":{},"configVersion":2.5})",
        R"({"rules":{},"softwareDeviceVolumes":{"out":1e40}})",
        R"({"rules":{},"hotKeyBindings":{"toggleEQ":{"keyCode":14,"enabled":true}}})",
        R"({"rules":{"com.x":{"appKey":"com.x","volume":1,"isMuted":false}}})",
        R"({"rules":[]})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(json::parse<MixerConfig>(text).ok());
    }
}

TEST(AppTheme, TolerantParseOfOlderNames) {
    struct Row {
        const char* text;
        std::optional<AppThemeMode> theme;
    };
    // Case is ignored, hyphen and underscore forms both match, and outer spaces are trimmed,
    // including U+2003 and U+00A0. A line break, U+2028 or an inner zero-width space makes the
    // name unknown, even at the end where trimming could have removed it.
    const Row rows[] = {
        // A tab is a control character: refused before any trimming.
        {" OLED-Black ", AppThemeMode::graphite}, {"\tBlack", std::nullopt},
        {"oled_black", AppThemeMode::graphite},   {"OLED", AppThemeMode::graphite},
        {"Auto", AppThemeMode::system},           {"AQUA", AppThemeMode::light},
        {"DarkAqua", AppThemeMode::dark},         {"\u2003dark\u00A0", AppThemeMode::dark},
        {"dark\n", std::nullopt},                 {"da\u200Brk", std::nullopt},
        {"midnight", std::nullopt},               {"", std::nullopt},
        {"dark\u2028", std::nullopt},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(parseAppThemeMode(r.text), r.theme);
    }
    // The raw conversion has none of that tolerance: it takes exact raw texts, so "BASS" fails
    // while "treble" passes.
    EXPECT_FALSE(json::fromRaw<AppThemeMode>("black"));
    EXPECT_FALSE(json::fromRaw<QuickEQZone>("BASS"));
    EXPECT_EQ(json::fromRaw<QuickEQZone>("treble"), QuickEQZone::treble);
}

TEST(AppTheme, StoredThemeReadsThroughTheTolerantParse) {
    // An older spelling is accepted on reading but written back as "graphite", so saving the
    // document normalizes the name.
    auto c = json::parse<MixerConfig>(R"({"rules":{},"themeMode":" OLED-Black "})");
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c->themeMode, AppThemeMode::graphite);
    EXPECT_NE(json::encode(*c)->find(R"("themeMode":"graphite")"), std::string::npos);

    auto unknown = json::parse<MixerConfig>(R"({"rules":{},"themeMode":"sepia"})");
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().message, "Unknown AppThemeMode 'sepia'");
    // The JSON escape becomes a real line break inside the string, which the theme parse refuses.
    // A number is refused too, not converted to text.
    EXPECT_FALSE(json::parse<MixerConfig>(R"({"rules":{},"themeMode":"da\nrk"})").ok());
    EXPECT_FALSE(json::parse<MixerConfig>(R"({"rules":{},"themeMode":1})").ok());
}

TEST(AppTheme, AppearanceByTheme) {
    struct Row {
        AppThemeMode theme;
        std::optional<ThemeAppearance> appearance;
        bool darkOnLightSystem, darkOnDarkSystem, glass;
    };
    // The system theme has no appearance of its own, so its dark result follows the second
    // argument of resolvesDark. The other themes ignore that argument.
    const Row rows[] = {
        {AppThemeMode::system, std::nullopt, false, true, true},
        {AppThemeMode::light, ThemeAppearance::light, false, false, true},
        {AppThemeMode::dark, ThemeAppearance::dark, true, true, true},
        {AppThemeMode::graphite, ThemeAppearance::dark, true, true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(json::toRaw(r.theme));
        EXPECT_EQ(nsAppearance(r.theme), r.appearance);
        EXPECT_EQ(resolvesDark(r.theme, false), r.darkOnLightSystem);
        EXPECT_EQ(resolvesDark(r.theme, true), r.darkOnDarkSystem);
        EXPECT_EQ(usesLiquidGlass(r.theme, false), r.glass);
        // A true second argument turns the glass effect off for every theme; with false, graphite
        // alone goes without it.
        EXPECT_FALSE(usesLiquidGlass(r.theme, true));
        EXPECT_EQ(isOLED(r.theme), r.theme == AppThemeMode::graphite);
    }
    EXPECT_EQ(localizedTitle(AppThemeMode::graphite, AppLanguage::en), L10n::tr(L10nKey::themeGraphite, AppLanguage::en));
}

// A document without configVersion has its stored false overridden to true and reports didMigrate.
// With version 2 the stored false is kept. The resolve calls show that the migration is applied
// there as well, so callers need not run it first.
TEST(LiveMetersMigration, UnversionedDocumentsTurnLiveMetersOn) {
    auto legacy = *json::parse<MixerConfig>(R"({"rules":{},"liveAllAppMeters":false})");
    auto m = MixerConfig::migrateLiveAllAppMetersIfNeeded(legacy);
    EXPECT_TRUE(m.liveAllAppMeters);
    EXPECT_TRUE(m.didMigrate);
    EXPECT_TRUE(MixerSettings::resolve(legacy).liveAllAppMeters);

    auto current = *json::parse<MixerConfig>(R"({"rules":{},"configVersion":2,"liveAllAppMeters":false})");
    m = MixerConfig::migrateLiveAllAppMetersIfNeeded(current);
    EXPECT_FALSE(m.liveAllAppMeters);
    EXPECT_FALSE(m.didMigrate);
    EXPECT_FALSE(MixerSettings::resolve(current).liveAllAppMeters);

    // Version 2 with no stored value still gives true, this time from the default and not from the
    // migration.
    current.liveAllAppMeters.reset();
    EXPECT_TRUE(MixerConfig::migrateLiveAllAppMetersIfNeeded(current).liveAllAppMeters);
}

TEST(MixerSettingsDefaults, AbsentSettingsTakeTheCoreDefaults) {
    const MixerSettings s = MixerSettings::resolve(*json::parse<MixerConfig>(R"({"rules":{}})"));
    // Resolving a bare document must equal a default-constructed MixerSettings. The checks below
    // pin the single values, so a default changed in both places at once is still noticed.
    EXPECT_EQ(s, MixerSettings{});
    EXPECT_TRUE(s.eqActive);
    EXPECT_TRUE(s.mixerEnabled);
    EXPECT_TRUE(s.liveAllAppMeters);
    EXPECT_FALSE(s.eqWindowPinned || s.micLocked || s.showEQMenuIcon || s.autoDuckingEnabled || s.loudnessEnabled);
    EXPECT_TRUE(s.keepBuiltInMicForBT && s.hotKeysEnabled && s.softwareMasterVolumeEnabled);
    EXPECT_TRUE(s.autoHeadphoneCrossfeed && s.menuBarScrollEnabled && s.warmDuckingEnabled);
    EXPECT_FALSE(s.autoExcludeDAWVoIP || s.menuBarScrollInverted || s.quickEQExpanded);
    EXPECT_FALSE(s.allowExternalURLAutomation || s.volumeKeyInterceptEnabled || s.replaceNativeVolumeHUD);
    EXPECT_FALSE(s.onboardingCompleted || s.automaticUpdateChecksEnabled || s.autoAppScenesEnabled);
    EXPECT_EQ(s.language, AppLanguage::system);
    EXPECT_EQ(s.popoverMode, PopoverLayoutMode::expanded);
    EXPECT_EQ(s.themeMode, AppThemeMode::system);
    EXPECT_EQ(s.surroundPolicy, SurroundAudioPolicy::autoBypass);
    EXPECT_EQ(s.duckingDepthDB, 12);
    EXPECT_FALSE(s.focusAppKey);
    EXPECT_TRUE(s.deviceInputMap.empty() && s.softwareDeviceVolumes.empty() && s.softwareDeviceMutes.empty());
    EXPECT_TRUE(s.appSceneRules.empty() && s.rules.empty());
    const std::map<HotKeyAction, HotKeyBinding> defaults = {
        {HotKeyAction::toggleMixer, {46, 0x1800, true}}, {HotKeyAction::toggleEQ, {14, 0x1800, true}},
        {HotKeyAction::toggleMicLock, {40, 0x1800, true}}, {HotKeyAction::toggleAB, {0, 0x1800, true}},
        {HotKeyAction::toggleFocusBubble, {3, 0x1800, true}},
    };
    // Comparing the whole map also proves that no further action has a default binding.
    EXPECT_EQ(s.hotKeyBindings, defaults);
}

TEST(MixerSettingsDefaults, DuckingDepthScenesAndBindings) {
    struct Row {
        std::optional<double> stored;
        double depth;
    };
    // Finite depths are clamped to 3 through 24, so 40 gives 24 and 1 gives 3. Absent, NaN and
    // infinite values give the default 12; infinity is not clamped to 24.
    const Row rows[] = {{40, 24}, {1, 3}, {std::nullopt, 12}, {std::numeric_limits<double>::quiet_NaN(), 12},
                        {std::numeric_limits<double>::infinity(), 12}, {7.5, 7.5}};
    for (const auto& r : rows) {
        MixerConfig c;
        c.duckingDepthDB = r.stored;
        // An absent depth is shown as -1 in the failure message.
        EXPECT_EQ(MixerSettings::resolve(c).duckingDepthDB, r.depth) << r.stored.value_or(-1);
    }

    // With autoAppScenesEnabled absent, the setting follows the rules: on when at least one scene
    // rule is stored, off for an empty map. A stored false wins over existing rules.
    auto scenes = *json::parse<MixerConfig>(R"({"rules":{},"appSceneRules":{"com.x":"builtin_voice"}})");
    EXPECT_TRUE(MixerSettings::resolve(scenes).autoAppScenesEnabled);
    scenes.autoAppScenesEnabled = false;
    EXPECT_FALSE(MixerSettings::resolve(scenes).autoAppScenesEnabled);
    EXPECT_FALSE(MixerSettings::resolve(*json::parse<MixerConfig>(R"({"rules":{},"appSceneRules":{}})"))
                     .autoAppScenesEnabled);

    // Action names match by exact case, so "toggleab" is dropped and cannot overwrite the toggleAB
    // entry. The stored binding replaces its default even though it is disabled, and the other
    // four actions keep theirs, which leaves five entries.
    auto keys = *json::parse<MixerConfig>(
        R"({"rules":{},"hotKeyBindings":{"toggleAB":{"keyCode":11,"carbonModifiers":512,"enabled":false},)"
        R"("toggleab":{"keyCode":12,"carbonModifiers":512,"enabled":true}}})");
    const auto s = MixerSettings::resolve(keys);
    EXPECT_EQ(s.hotKeyBindings.at(HotKeyAction::toggleAB), (HotKeyBinding{11, 0x200, false}));
    EXPECT_EQ(s.hotKeyBindings.at(HotKeyAction::toggleEQ), defaultBinding(HotKeyAction::toggleEQ));
    EXPECT_EQ(s.hotKeyBindings.size(), 5u);
}
