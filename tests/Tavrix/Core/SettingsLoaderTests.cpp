/*
 * Writes settings documents into a temporary home, runs the loader over them and checks the
 * resulting presets, mixer settings, log lines and files. The cases cover absent, broken and empty
 * files, older preset catalogues, out-of-range and non-finite numbers, presets remembered per
 * device, and settings carried over from a legacy folder. Most go through a full load; a few call
 * the loader's static functions directly, where JSON cannot hold the value or no file is involved.
 * Documents are usually encoded from the real config types, and written as raw text where the
 * exact bytes matter.
 */
#include "SettingsTestHome.hpp"

#include "Tavrix/Core/SettingsDocuments.hpp"
#include "TavrixShared/Presets/BuiltInPresets.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavrix {
namespace {

namespace fs = std::filesystem;

using testing::SettingsTestHome;

// Keeps the library's order, so comparing two id lists also checks the order of the presets.
std::vector<std::string> ids(const std::vector<NamedPreset>& presets) {
    std::vector<std::string> out;
    for (const auto& p : presets) out.push_back(p.id);
    return out;
}

std::vector<std::string> catalogueIDs() { return ids(NamedPreset::builtInFactoryPresets()); }

// Takes the first list by value and appends to that copy, so the caller's list is left as it was.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The gain is the mark by which tests recognise a curve after loading: each uses a different value
// and reads it back from band 0.
EQPreset onePeak(double gain) {
    EQBand band;
    band.id = UUID::random();
    band.name = "Peak";
    band.type = FilterType::peaking;
    band.freq = 1000;
    band.q = 1;
    band.gain = gain;
    band.enabled = true;
    EQPreset p;
    p.preamp = -2;
    p.bands = {band};
    return p;
}

std::string encoded(const auto& document) {
    auto bytes = json::encode(document);
    // An encoding failure is recorded here and an empty string returned, so the pointer-like
    // result is never read without a value.
    EXPECT_TRUE(bytes.ok());
    return bytes.ok() ? *bytes : std::string();
}

TEST(SettingsLoader, NoSettingsFolderLoadsTheCatalogueAndDefaultsAndWritesNothing) {
    SettingsTestHome t;
    const LoadedSettings s = t.load();
    EXPECT_EQ(ids(s.presets.presets), catalogueIDs());
    EXPECT_EQ(s.presets.activePresetID, "builtin_speakers");
    EXPECT_EQ(s.preset, EQPreset::defaultPreset());
    EXPECT_EQ(s.slotAPreset, s.preset);
    // Stops the test before the dereference below if no band was selected.
    ASSERT_TRUE(s.selectedBandID);
    EXPECT_EQ(*s.selectedBandID, s.preset.bands.front().id);
    EXPECT_EQ(s.mixer, MixerSettings{});
    EXPECT_TRUE(t.lines->empty());
    // Loading must not create the folder; a first start that saves nothing leaves the disk
    // untouched.
    EXPECT_FALSE(std::filesystem::exists(t.folder()));
    EXPECT_TRUE(s.unreadFilesWithoutCopy.empty());
}

TEST(SettingsLoader, BrokenPresetsAreCopiedAsideWithOneWarningAndBandsJsonIsImported) {
    SettingsTestHome t;
    // Cut off inside the presets array, so the text does not parse even though it begins well.
    const std::string broken = R"({"activePresetID": "user_1", "presets": [)";
    t.write("presets.json", broken);
    t.write("bands.json", encoded(onePeak(4)));

    const LoadedSettings s = t.load();

    EXPECT_EQ(t.readAt(t.corruptFile("presets")), broken);
    EXPECT_EQ(t.read("presets.json"), broken) << "the file itself stays until a save replaces it";
    ASSERT_EQ(t.lines->size(), 1u);
    EXPECT_TRUE(t.lines->front().starts_with(
        "Warn: failed to decode presets.json (quarantined to presets.corrupt.1700000000.json): "))
        << t.lines->front();
    // The imported curve goes in front of the catalogue as user_main. It does not become active:
    // that stays on builtin_speakers, and user_1 from the broken file is not used either.
    EXPECT_EQ(ids(s.presets.presets), concat({"user_main"}, catalogueIDs()));
    EXPECT_EQ(s.presets.presets.front().name, "Custom");
    EXPECT_FALSE(s.presets.presets.front().isBuiltIn);
    EXPECT_EQ(s.presets.presets.front().preset.bands.at(0).gain, 4);
    EXPECT_EQ(s.presets.activePresetID, "builtin_speakers");
    EXPECT_TRUE(s.unreadFilesWithoutCopy.empty());
}

TEST(SettingsLoader, ZeroBytePresetsLeaveNoCopyAndNoLineAndBandsJsonIsTried) {
    SettingsTestHome t;
    // An empty file has nothing worth keeping, so unlike the broken one it is neither copied aside
    // nor logged.
    t.write("presets.json", "");
    t.write("bands.json", encoded(onePeak(-3)));

    const LoadedSettings s = t.load();

    // Listing the whole folder shows that no copy was made under any name.
    EXPECT_EQ(t.folderEntries(), (std::vector<std::string>{"bands.json", "presets.json"}));
    EXPECT_TRUE(t.lines->empty());
    EXPECT_EQ(s.presets.presets.front().id, "user_main");
    EXPECT_EQ(s.presets.activePresetID, "builtin_speakers");
}

struct CatalogueCase {
    const char* name;
    std::optional<int64_t> version;
    std::string storedActive;
    std::string expectedActive;
};

// GoogleTest finds this by argument type and prints the case's name in failures instead of a dump
// of its bytes.
void PrintTo(const CatalogueCase& c, std::ostream* os) {
    *os << c.name;
}

class CatalogueMigration : public ::testing::TestWithParam<CatalogueCase> {};

TEST_P(CatalogueMigration, OlderLibrariesGetTheCurrentCatalogueFirstAndTheirUserPresetsAfter) {
    const CatalogueCase& c = GetParam();
    SettingsTestHome t;
    PresetLibrary library;
    library.builtInCatalogVersion = c.version;
    library.activePresetID = c.storedActive;
    // User presets are stored as b then a, and mixed with built-ins, to show that their stored
    // order is kept and not sorted by id or name.
    library.presets = {
        {"user_b", "Second", false, onePeak(1)},
        {"builtin_flat", "Old Flat", true, onePeak(9)},
        {"builtin_headphones", "Old Headphones", true, onePeak(2)},
        {"user_a", "First", false, onePeak(3)},
    };
    // One entry for each outcome: a retired built-in is redirected to its successor, a user preset
    // is kept, and a target that no longer exists is dropped.
    library.devicePresetMap = std::map<std::string, std::string>{
        {"dev-retired", "builtin_headphones"}, {"dev-user", "user_a"}, {"dev-gone", "user_deleted"}};
    t.write("presets.json", encoded(library));

    const LoadedSettings s = t.load();

    EXPECT_EQ(ids(s.presets.presets), concat(catalogueIDs(), {"user_b", "user_a"}));
    // The stored builtin_flat has a gain of 9; equality with the factory preset shows the old copy
    // did not survive.
    EXPECT_EQ(s.presets.presets.front(), NamedPreset::builtInFactoryPresets().front()) << "stored built-ins are dropped";
    EXPECT_EQ(s.presets.activePresetID, c.expectedActive);
    EXPECT_EQ(s.presets.devicePresetMap,
              (std::map<std::string, std::string>{{"dev-retired", "builtin_acoustic"}, {"dev-user", "user_a"}}));
    EXPECT_TRUE(s.loadedBuiltInFallbacks.empty());
    EXPECT_TRUE(t.lines->empty());
}

// The four cases separate redirecting from falling back: builtin_headphones has a successor,
// builtin_acoustic, while builtin_gone has none and becomes builtin_speakers. The last argument
// gives each test its readable name, which must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogueMigration,
    ::testing::Values(CatalogueCase{"RetiredActiveUnversioned", std::nullopt, "builtin_headphones", "builtin_acoustic"},
                      CatalogueCase{"RetiredActiveVersion4", 4, "builtin_headphones", "builtin_acoustic"},
                      CatalogueCase{"UnknownBuiltInActive", std::nullopt, "builtin_gone", "builtin_speakers"},
                      CatalogueCase{"UserActiveKept", std::nullopt, "user_a", "user_a"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsLoader, CurrentLibraryKeepsItsOrderAndGetsMissingBuiltInsAppended) {
    SettingsTestHome t;
    PresetLibrary library;
    // Carrying the current version avoids the rebuild above, so the stored order and entries stay
    // and only gaps are filled.
    library.builtInCatalogVersion = NamedPreset::currentCatalogVersion;
    library.activePresetID = "nowhere";
    // Marked as built-in but absent from the factory list. It stays in the library, and its stored
    // curve is also kept as a fallback under its id.
    library.presets = {{"user_a", "Mine", false, onePeak(3)}, {"builtin_retired_x", "Old", true, onePeak(5)}};
    for (const NamedPreset& p : NamedPreset::builtInFactoryPresets())
        if (p.id != BuiltInPresets::cinemaID) library.presets.push_back(p);
    t.write("presets.json", encoded(library));

    const LoadedSettings s = t.load();

    std::vector<std::string> expected = ids(library.presets);
    expected.push_back(std::string(BuiltInPresets::cinemaID));
    EXPECT_EQ(ids(s.presets.presets), expected);
    EXPECT_EQ(s.presets.activePresetID, "user_a") << "an unknown active id falls back to the first preset";
    EXPECT_EQ(s.preset.bands, library.presets.front().preset.bands);
    ASSERT_EQ(s.loadedBuiltInFallbacks.count("builtin_retired_x"), 1u);
    EXPECT_EQ(s.loadedBuiltInFallbacks.at("builtin_retired_x").bands.at(0).gain, 5);
}

TEST(SettingsLoader, UnversionedMixerTurnsLiveMetersOnAndLogsTheMigration) {
    struct Case {
        std::optional<int64_t> version;
        bool expectedMeters;
        std::vector<std::string> expectedLines;
    };
    // Both rows store live meters as off. Without a version that value is overridden to true and
    // logged; with version 2 it is respected and nothing is logged.
    const Case cases[] = {
        {std::nullopt, true, {"Migrated legacy mixer.json (configVersion=nil -> 2, liveAllAppMeters=true)"}},
        {2, false, {}},
    };
    for (const Case& c : cases) {
        SettingsTestHome t;
        MixerConfig config;
        config.configVersion = c.version;
        config.liveAllAppMeters = false;
        config.mixerEnabled = false;
        t.write("mixer.json", encoded(config));

        const LoadedSettings s = t.load();

        EXPECT_EQ(s.mixer.liveAllAppMeters, c.expectedMeters);
        EXPECT_FALSE(s.mixer.mixerEnabled) << "the rest of the file is read either way";
        EXPECT_EQ(*t.lines, c.expectedLines);
    }
}

TEST(SettingsLoader, DuckingDepthIsClampedAndANonFiniteOneBecomesTwelve) {
    struct Case {
        const char* stored;
        double expected;
    };
    // JSON cannot hold NaN: that case is a decoded configuration, below.
    const Case cases[] = {{"1", 3}, {"30", 24}, {"12.5", 12.5}};
    for (const Case& c : cases) {
        SettingsTestHome t;
        t.write("mixer.json", std::string(R"({"configVersion":2,"rules":{},"duckingDepthDB":)") + c.stored + "}");
        const LoadedSettings s = t.load();
        EXPECT_EQ(s.mixer.duckingDepthDB, c.expected) << c.stored;
        EXPECT_TRUE(t.lines->empty()) << c.stored;
    }
    MixerConfig config;
    config.configVersion = 2;
    config.duckingDepthDB = std::numeric_limits<double>::quiet_NaN();
    // Calls the conversion step directly, since a NaN could not reach it through a file.
    EXPECT_EQ(SettingsLoader::mixerSettings(config, [](std::string_view) {}).duckingDepthDB, 12);
}

TEST(SettingsLoader, DefaultOutputDevicePicksItsRememberedPreset) {
    SettingsTestHome t;
    PresetLibrary library;
    library.builtInCatalogVersion = NamedPreset::currentCatalogVersion;
    // The stored active preset differs from the one mapped to the device, so the result shows
    // which of the two wins.
    library.activePresetID = "builtin_speakers";
    library.presets = NamedPreset::builtInFactoryPresets();
    library.presets.push_back({"user_desk", "Desk", false, onePeak(2)});
    library.devicePresetMap = std::map<std::string, std::string>{{"usb-dac", "user_desk"}};
    t.write("presets.json", encoded(library));
    AudioDeviceInfo device;
    device.uid = "usb-dac";
    device.name = "Desk DAC";
    SettingsLoader::Environment env = t.environment();
    // Only this environment gets a device; the mapping is looked up by its uid, usb-dac, not by
    // its name.
    env.defaultOutputDevice = device;

    const LoadedSettings s = SettingsLoader::load(env);

    EXPECT_EQ(s.presets.activePresetID, "user_desk");
    EXPECT_EQ(s.preset.bands.at(0).gain, 2);
    // The device's choice must reach the live curve and slot A together, not only the active id.
    EXPECT_EQ(s.slotAPreset, s.preset);
    ASSERT_TRUE(s.defaultOutputDevice);
    EXPECT_EQ(s.defaultOutputDevice->uid, "usb-dac");
}

TEST(SettingsLoader, LegacyMigrationOutcomesAreLoggedByKind) {
    using O = LegacyMigrationOutcome;
    // The three flags of Migrated stand for presets, bands and mixer in that order. Skipped
    // outcomes give no line at all, which is nullopt and not an empty string.
    const std::pair<O, std::optional<std::string>> cases[] = {
        {O::Migrated{true, false, true},
         "Legacy config migrated safely to Application Support (presets=true, bands=false, mixer=true)"},
        {O::Migrated{false, true, false},
         "Legacy config migrated safely to Application Support (presets=false, bands=true, mixer=false)"},
        {O::Failed{"disk full"}, "Legacy config migration skipped/warn: disk full"},
        {O::SkippedAlreadyMigrated{}, std::nullopt},
        {O::SkippedDestinationExists{}, std::nullopt},
        {O::SkippedNoLegacyConfig{}, std::nullopt},
    };
    for (const auto& [outcome, line] : cases) EXPECT_EQ(SettingsLoader::legacyMigrationLogLine(outcome), line);
}

TEST(SettingsLoader, EarlierProductsMixerSettingsAreMigratedBeforeLoading) {
    SettingsTestHome t;
    MixerConfig old;
    old.configVersion = 2;
    old.loudnessEnabled = true;
    // Uses the first folder in the migrator's priority list, so the test follows that list if it
    // changes.
    const fs::path legacy = LegacyConfigMigrator::defaultPrioritizedLegacyConfigDirectories(t.home).front();
    fs::create_directories(legacy);
    // The stream is a temporary and closes with this statement, so the file is complete before
    // migration reads it.
    std::ofstream(legacy / "mixer.json") << encoded(old);
    SettingsLoader::Environment env = t.environment();
    // The migration step is plugged in through the environment and has to run before the documents
    // are read, or loudnessEnabled would still be at its default.
    env.migrateLegacyConfig = SettingsLoader::migrateLegacyConfigFolder;

    const LoadedSettings s = SettingsLoader::load(env);

    EXPECT_TRUE(s.mixer.loudnessEnabled);
    EXPECT_EQ(*t.lines, std::vector<std::string>{"Legacy config migrated safely to Application Support "
                                                 "(presets=false, bands=false, mixer=true)"});
}

// Bad numbers must be replaced while loading; one left in the settings would make every later save
// fail to encode.
TEST(SettingsLoader, NonFiniteConfigurationValuesResolveToFiniteSettingsThatCanBeSaved) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    MixerConfig config;
    config.configVersion = 2;
    config.duckingDepthDB = nan;
    config.rules["app"] = AppMixerRule::defaultRule("app", "App");
    config.rules["app"].volume = nan;
    config.rules["app"].toneTrim = AppToneTrim{nan, std::numeric_limits<double>::infinity(), 3};
    config.softwareDeviceVolumes = std::map<std::string, float>{{"usb", std::numeric_limits<float>::quiet_NaN()}};
    // Proves the input is bad in the first place; if the encoder accepted it, the last check would
    // show nothing.
    ASSERT_FALSE(json::encode(config).ok()) << "precondition: the raw configuration cannot be encoded";

    const MixerSettings s = SettingsLoader::mixerSettings(config, [](std::string_view) {});

    EXPECT_EQ(s.duckingDepthDB, 12);
    // Volumes fall back to 1, for the app rule and for the device alike, not to silence.
    EXPECT_EQ(s.rules.at("app").volume, 1);
    EXPECT_EQ(s.softwareDeviceVolumes.at("usb"), 1.0f);
    ASSERT_TRUE(s.rules.at("app").toneTrim);
    // Each part of the trim is repaired by itself: NaN and infinity become 0, while the valid 3 is
    // kept.
    EXPECT_EQ(*s.rules.at("app").toneTrim, (AppToneTrim{0, 0, 3}));
    EXPECT_TRUE(json::encode(makeMixerConfig(s)).ok());
}

} // namespace
} // namespace tavrix
