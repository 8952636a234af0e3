/*
 * Puts out-of-range, blank, duplicate and oversized settings through the sanitizers and compares
 * what comes out with exact expected values. One test covers the preset library; the other two
 * cover the mixer configuration, first its per-app rules and then its other maps and its hot keys.
 * Inputs are built in memory and each sanitizer returns a new value, so the tests share no state.
 * Both kinds of settings are also tried in their default form, where absent values must stay
 * absent.
 */
#include "TavrixShared/Model/HotKeyAction.hpp"
#include "TavrixShared/Services/ImportedSettingsSanitizer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavrix {
namespace {

namespace S = InputSanitizer;
// Only ever an input: NaN is unequal to itself, so an expected value holding it could not match.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

NamedPreset named(std::string id, std::string name, EQPreset preset = {}) {
    return NamedPreset{std::move(id), std::move(name), false, std::move(preset)};
}

TEST(SanitizePresetLibrary, PresetsAreCappedDedupedNamedAndClamped) {
    PresetLibrary lib;
    // The active id is cleaned like the preset ids; otherwise it would no longer match the preset
    // it points to.
    lib.activePresetID = " \tuser-1\n";
    EQPreset loud;
    loud.preamp = 20;
    EQBand wild;
    wild.freq = 1e6;
    wild.q = 0;
    wild.gain = 40;
    // Forty bands, of which 32 are kept.
    for (int i = 0; i < 40; ++i) loud.bands.push_back(wild);
    lib.presets.push_back(named("user-1", "   ", loud));
    lib.presets.push_back(named("  user-1  ", "Second")); // same id once cleaned: dropped
    lib.presets.push_back(named(" \x1b[0m ", "No id"));   // no id once cleaned: dropped
    lib.presets.push_back(named("user-2", "Warm   Bass"));
    // There are now 604 presets. The 512 examined are the four above and bulk-0 to bulk-507; two
    // of the four are dropped, which leaves 510 and makes bulk-507 the last.
    for (int i = 0; i < 600; ++i) lib.presets.push_back(named("bulk-" + std::to_string(i), "Bulk"));
    // Index 3 is user-2, which moves to index 1 once the two entries before it are dropped; its
    // flag has to move with it.
    lib.presets[3].isBuiltIn = true;
    lib.slotBPreset = loud;
    // One case for each repair: NaN becomes 0, 30 is clamped to 12, and 0.04 is rounded to a tenth
    // and gives 0.
    lib.quickEQOffset = QuickEQOffset{nan, 30, 0.04};
    lib.devicePresetMap = std::map<std::string, std::string>{
        {" speakers ", " user-2 "}, {"speakers", "user-1"}, {"headphones", "\n"}, {"\t", "user-1"}};
    lib.spectrumEnabled = false;
    lib.builtInCatalogVersion = 5;

    const PresetLibrary out = S::sanitizePresetLibrary(lib);
    EXPECT_EQ(out.activePresetID, "user-1");
    // The first 512 are examined; two of them are dropped.
    ASSERT_EQ(out.presets.size(), 510u);
    EXPECT_EQ(out.presets[0].id, "user-1");
    EXPECT_EQ(out.presets[0].name, "Preset");
    EXPECT_EQ(out.presets[0].preset.preamp, 12);
    ASSERT_EQ(out.presets[0].preset.bands.size(), 32u);
    EXPECT_EQ(out.presets[0].preset.bands[0].freq, 20000);
    EXPECT_EQ(out.presets[0].preset.bands[0].gain, 24);
    EXPECT_EQ(out.presets[1].id, "user-2");
    EXPECT_EQ(out.presets[1].name, "Warm Bass");
    EXPECT_TRUE(out.presets[1].isBuiltIn);
    EXPECT_EQ(out.presets.back().id, "bulk-507");
    ASSERT_TRUE(out.slotBPreset);
    EXPECT_EQ(out.slotBPreset->bands.size(), 32u);
    EXPECT_EQ(out.quickEQOffset, (QuickEQOffset{0, 12, 0}));
    // " speakers " sorts first and wins its cleaned key; the empty key and value are dropped.
    EXPECT_EQ(out.devicePresetMap, (std::map<std::string, std::string>{{"speakers", "user-2"}}));
    EXPECT_EQ(out.spectrumEnabled, false);
    EXPECT_EQ(out.builtInCatalogVersion, 5);

    // An absent map must stay absent and not turn into an empty one.
    EXPECT_EQ(S::sanitizePresetLibrary(PresetLibrary{}).devicePresetMap, std::nullopt);
    EXPECT_EQ(S::sanitizeIdentifier(" a\nb ", 2), S::sanitizeLogLine(" a\nb ", 2));
}

TEST(SanitizeMixerConfig, RulesTakeTheirKeyAndBoundedValues) {
    MixerConfig c;
    // Inputs come first, the values expected for them last. Volumes are held between 0 and 2, with
    // NaN becoming 1, and an empty name falls back to the key. Trims are rounded to tenths: 0.02,
    // -0.04 and 0 all give zero, and a trim of zeros is dropped, while 13, 0.06 and NaN become 12,
    // 0.1 and 0.
    struct Row {
        std::string key;
        std::string displayName;
        double volume;
        std::optional<std::string> uid;
        std::optional<AppToneTrim> trim;
        std::string keyOut, nameOut;
        double volumeOut;
        std::optional<std::string> uidOut;
        std::optional<AppToneTrim> trimOut;
    } rows[] = {
        {"com.a", "", 3.5, " \t", AppToneTrim{0.02, -0.04, 0}, "com.a", "com.a", 2, std::nullopt, std::nullopt},
        {"com.b", "  B  App ", -1, " usb-1 ", AppToneTrim{13, 0.06, nan}, "com.b", "B App", 0, "usb-1",
         AppToneTrim{12, 0.1, 0}},
        {" com.c\n", "C", nan, std::nullopt, std::nullopt, "com.c", "C", 1, std::nullopt, std::nullopt},
    };
    for (const auto& r : rows) {
        // The rule is given a key that differs from its map key, so the check of appKey below
        // passes only if the sanitizer takes it from the map.
        AppMixerRule rule = AppMixerRule::defaultRule("something.else", r.displayName);
        rule.volume = r.volume;
        rule.outputDeviceUID = r.uid;
        rule.toneTrim = r.trim;
        rule.isMuted = true;
        rule.isPinned = true;
        c.rules[r.key] = rule;
    }
    // Nothing is left of this key after cleaning, so its rule is dropped: four rules go in and
    // three come out.
    c.rules["\x01\x02"] = AppMixerRule::defaultRule("x", "x");
    const MixerConfig out = S::sanitizeMixerConfig(c);
    ASSERT_EQ(out.rules.size(), 3u);
    for (const auto& r : rows) {
        ASSERT_TRUE(out.rules.count(r.keyOut)) << r.keyOut;
        const AppMixerRule& rule = out.rules.at(r.keyOut);
        EXPECT_EQ(rule.appKey, r.keyOut);
        EXPECT_EQ(rule.displayName, r.nameOut) << r.keyOut;
        EXPECT_EQ(rule.volume, r.volumeOut) << r.keyOut;
        EXPECT_EQ(rule.outputDeviceUID, r.uidOut) << r.keyOut;
        EXPECT_EQ(rule.toneTrim, r.trimOut) << r.keyOut;
        EXPECT_TRUE(rule.isMuted);
        EXPECT_EQ(rule.isPinned, true);
    }

    MixerConfig many;
    // Starting at 1000 makes all the numbers four digits long, so the 600 keys are distinct and
    // sort in counting order.
    for (int i = 0; i < 600; ++i) many.rules["app." + std::to_string(1000 + i)] = AppMixerRule::defaultRule("", "");
    EXPECT_EQ(S::sanitizeMixerConfig(many).rules.size(), 512u);
}

TEST(SanitizeMixerConfig, SettingsMapsAndHotKeysAreCleaned) {
    using namespace CarbonModifier;
    MixerConfig c;
    c.configVersion = 2;
    c.language = AppLanguage::de;
    c.eqActive = true;
    // The last entry names no known action and is dropped. The disabled binding has to survive as
    // it is, because being off is a setting and not an error.
    c.hotKeyBindings = std::map<std::string, HotKeyBinding>{
        {"toggleMixer", {12, command, true}},              // reserved: the default comes back off
        {"toggleEQ", {14, control | shift | 0x8000, true}}, // kept, extra bit gone
        {"toggleAB", {0, control | option, false}},
        {"launchRocket", {1, control, true}},
    };
    // Device volumes end at 1, not at 2 as in the rules: 1.5 becomes 1 and -0.5 becomes 0. NaN
    // becomes 1, and the blank key is dropped.
    c.softwareDeviceVolumes = std::map<std::string, float>{
        {"a", 1.5f}, {"b", std::numeric_limits<float>::quiet_NaN()}, {"c", -0.5f}, {" ", 0.5f}};
    c.softwareDeviceMutes = std::map<std::string, bool>{{" a ", true}, {"", false}};
    c.deviceInputMap = std::map<std::string, std::string>{{"out", " mic "}, {"out2", "\t"}};
    c.focusAppKey = " \n ";
    // "__system__" goes although its value is usable, and com.x goes because its value is empty.
    c.appSceneRules =
        std::map<std::string, std::string>{{"__system__", "p"}, {"com.game", " deep-bass "}, {"com.x", ""}};

    const MixerConfig out = S::sanitizeMixerConfig(c);
    // The 0x1800 expected for toggleMixer is control (0x1000) with option (0x0800) in Carbon's
    // modifier bits.
    EXPECT_EQ(out.hotKeyBindings, (std::map<std::string, HotKeyBinding>{
                                      {"toggleMixer", {defaultBinding(HotKeyAction::toggleMixer).keyCode, 0x1800, false}},
                                      {"toggleEQ", {14, control | shift, true}},
                                      {"toggleAB", {0, control | option, false}},
                                  }));
    EXPECT_EQ(out.softwareDeviceVolumes, (std::map<std::string, float>{{"a", 1}, {"b", 1}, {"c", 0}}));
    EXPECT_EQ(out.softwareDeviceMutes, (std::map<std::string, bool>{{"a", true}}));
    EXPECT_EQ(out.deviceInputMap, (std::map<std::string, std::string>{{"out", "mic"}}));
    EXPECT_EQ(out.focusAppKey, std::nullopt);
    EXPECT_EQ(out.appSceneRules, (std::map<std::string, std::string>{{"com.game", "deep-bass"}}));
    EXPECT_EQ(out.configVersion, 2);
    EXPECT_EQ(out.language, AppLanguage::de);
    EXPECT_EQ(out.eqActive, true);

    // The depth is held between 3 and 24: 1 becomes 3, 30 becomes 24, 6 is kept, and NaN becomes
    // 12. An absent depth stays absent and is not given that 12.
    const std::pair<std::optional<double>, std::optional<double>> depths[] = {
        {1, 3}, {30, 24}, {nan, 12}, {6, 6}, {std::nullopt, std::nullopt}};
    for (const auto& [in, expected] : depths) {
        MixerConfig d;
        d.duckingDepthDB = in;
        EXPECT_EQ(S::sanitizeMixerConfig(d).duckingDepthDB, expected) << in.value_or(-1);
    }
    // A default configuration must come back equal, so cleaning may not fill in any absent
    // setting.
    const MixerConfig bare = S::sanitizeMixerConfig(MixerConfig{});
    EXPECT_EQ(bare, MixerConfig{});
}

} // namespace
} // namespace tavrix
