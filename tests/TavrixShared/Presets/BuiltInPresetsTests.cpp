/*
 * Pins the built-in preset catalogue: its order, names and band values, and the presets that
 * retired IDs lead to. Band IDs cannot be written into a table, because each process draws new
 * ones and then keeps them. One test therefore starts this same executable as a child, reads the
 * catalogue it prints as JSON and compares both: the values must match and the band IDs must not.
 */
#include "TavrixShared/Presets/BuiltInPresets.hpp"

#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

using namespace tavrix;

namespace {

// Environment variable that makes the band ID test print its catalogue. The parent test sets it
// for its child only, so an ordinary run prints nothing.
constexpr const char* kPrintIDsVariable = "TAVRIX_PRINT_BUILTIN_BAND_IDS";

// Collects the IDs in catalogue order and keeps duplicates, which the distinctness check depends
// on.
std::vector<std::string> bandIDs(const std::vector<NamedPreset>& presets) {
    std::vector<std::string> ids;
    for (const auto& p : presets)
        for (const auto& b : p.preset.bands) ids.push_back(b.id.string());
    return ids;
}

// The catalogue with every band id blanked, for comparing values across processes.
std::vector<NamedPreset> withoutBandIDs(std::vector<NamedPreset> presets) {
    // Changes the function's own copy, so the caller can still compare the real IDs afterwards.
    for (auto& p : presets)
        for (auto& b : p.preset.bands) b.id = UUID{};
    return presets;
}

} // namespace

TEST(BuiltInCatalogue, ElevenEntriesInCatalogueOrder) {
    const auto presets = NamedPreset::builtInFactoryPresets();
    struct Row {
        const char* id;
        const char* name;
        double preamp;
        size_t bands;
    };
    const Row rows[] = {
        {"builtin_flat", "Flat / Reference", 0.0, 4},
        {"builtin_speakers", "MacBook Balanced", -2.5, 5},
        {"builtin_macbook_bass_magic", "MacBook Vura Variz", -2.8, 5},
        {"builtin_dynamic_vocal", "Dynamic Vocal / Clarity", -2.8, 6},
        {"builtin_studio_warmth", "Studio Warmth", -4.0, 4},
        {"builtin_acoustic", "Acoustic Clarity", -3.5, 4},
        {"builtin_deep_bass", "Deep Bass", -4.5, 5},
        {"builtin_voice", "Vocal & Podcast", -3.5, 4},
        {"builtin_night", "Late Night", -2.5, 4},
        {"builtin_cinema", "Cinema", -3.8, 5},
        {"builtin_electronic", "Electronic", -5.5, 4},
    };
    // Must stop the test on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(presets.size(), std::size(rows));
    for (size_t i = 0; i < presets.size(); ++i) {
        SCOPED_TRACE(rows[i].id);
        const auto& p = presets[i];
        EXPECT_EQ(p.id, rows[i].id);
        EXPECT_EQ(p.name, rows[i].name);
        EXPECT_TRUE(p.isBuiltIn);
        EXPECT_EQ(p.preset.preamp, rows[i].preamp);
        EXPECT_EQ(p.preset.bands.size(), rows[i].bands);
        EXPECT_EQ(p.preset.limiterEnabled, true);
        EXPECT_EQ(p.preset.crossfeed, CrossfeedMode::off);
        EXPECT_EQ(p.preset.balance, 0.0);
        EXPECT_FALSE(p.preset.bassMagicCutoffHz);
        // Index 2 is builtin_macbook_bass_magic, the one preset with an amount; the others must
        // leave it empty rather than zero.
        EXPECT_EQ(p.preset.bassMagicAmount, i == 2 ? std::optional<double>(0.35) : std::nullopt);
        for (const auto& b : p.preset.bands) EXPECT_TRUE(b.enabled);
    }
}

TEST(BuiltInCatalogue, BandValuesOfTheSpeakersPreset) {
    const EQPreset p = EQPreset::macSpeakers();
    struct Row {
        const char* name;
        FilterType type;
        double freq, q, gain;
        std::optional<double> range, threshold;
    };
    // Bands are compared in stored order, which is not frequency order: the 45 Hz Sub Guard comes
    // last. Empty braces demand that the dynamic fields are unset, not zero.
    const Row rows[] = {
        {"Low Warmth", FilterType::lowshelf, 95, 0.71, 2.8, -1.8, -18.0},
        {"Low-Mid", FilterType::peaking, 275, 1.25, -1.2, {}, {}},
        {"Presence", FilterType::peaking, 3100, 0.95, 0.8, {}, {}},
        {"Air", FilterType::highshelf, 9800, 0.71, 1.8, {}, {}},
        {"Sub Guard", FilterType::highpass, 45, 0.71, 0.0, {}, {}},
    };
    ASSERT_EQ(p.bands.size(), std::size(rows));
    for (size_t i = 0; i < p.bands.size(); ++i) {
        const auto& b = p.bands[i];
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(b.name, rows[i].name);
        EXPECT_EQ(b.type, rows[i].type);
        EXPECT_EQ(b.freq, rows[i].freq);
        EXPECT_EQ(b.q, rows[i].q);
        EXPECT_EQ(b.gain, rows[i].gain);
        EXPECT_EQ(b.dynamicRangeDB, rows[i].range);
        EXPECT_EQ(b.dynamicThresholdDB, rows[i].threshold);
    }
}

TEST(BuiltInCatalogue, OnlyTheTabledBandsAreDynamic) {
    // Pairs of preset ID and band index. Going through the whole catalogue also catches a band
    // that became dynamic without being listed below.
    std::set<std::pair<std::string, size_t>> dynamic;
    for (const auto& p : NamedPreset::builtInFactoryPresets())
        for (size_t i = 0; i < p.preset.bands.size(); ++i)
            if (p.preset.bands[i].isDynamicActive()) dynamic.emplace(p.id, i);
    const std::set<std::pair<std::string, size_t>> expected = {
        {"builtin_speakers", 0}, {"builtin_macbook_bass_magic", 0}, {"builtin_dynamic_vocal", 4}};
    EXPECT_EQ(dynamic, expected);
    // The same band as index 4 in the set above. With at(), a shorter band list throws and fails
    // the test instead of reading past the end.
    const auto deEss = EQPreset::dynamicVocalClarity().bands.at(4);
    EXPECT_EQ(deEss.name, "Dynamic De-Ess");
    EXPECT_EQ(deEss.dynamicRangeDB, -4.5);
    EXPECT_EQ(deEss.dynamicThresholdDB, -22.0);
}

TEST(BuiltInCatalogue, BandIDsAreStableWithinAProcessAndDistinct) {
    const auto first = NamedPreset::builtInFactoryPresets();
    // Equality includes the band IDs, so this holds only if a second call returns the same ones.
    EXPECT_EQ(first, NamedPreset::builtInFactoryPresets());
    EXPECT_EQ(EQPreset::defaultPreset(), EQPreset::macSpeakers());
    const auto ids = bandIDs(first);
    // A set drops duplicates, so the sizes agree only if no ID occurs twice in the whole
    // catalogue.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
    if (std::getenv(kPrintIDsVariable)) {
        const auto json = json::encode(first);
        // The leading word lets the parent find this line among the test runner's own output. The
        // parent reads up to the next line break, so the JSON has to stay on one line.
        std::printf("CATALOGUE %s\n", json->c_str());
    }
}

TEST(BuiltInCatalogue, AFreshProcessDrawsNewBandIDs) {
    // On Linux this link leads to the running executable, so parent and child share the same
    // compiled catalogue.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The filter picks the printing test and not this one; otherwise each child would start
    // another child. The single quotes keep a path with spaces together in the shell.
    const std::string command = std::string(kPrintIDsVariable) + "=1 '" + self +
                                "' --gtest_filter=BuiltInCatalogue.BandIDsAreStableWithinAProcessAndDistinct";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, child)) output.append(buf, n);
    // Waits for the child and checks its exit status, which is nonzero if its test failed. The
    // output was read to the end first, so the child cannot block on a full pipe.
    ASSERT_EQ(pclose(child), 0) << output;

    const auto start = output.find("CATALOGUE ");
    ASSERT_NE(start, std::string::npos) << output;
    const auto end = output.find('\n', start);
    // 10 is the length of the mark with its trailing space, so the text that is left is the JSON
    // alone.
    auto theirs = json::parse<std::vector<NamedPreset>>(output.substr(start + 10, end - start - 10));
    ASSERT_TRUE(theirs.ok());

    const auto ours = NamedPreset::builtInFactoryPresets();
    // Blanking the IDs on both sides leaves names, gains and the other values, which must come
    // through the JSON unchanged.
    EXPECT_EQ(withoutBandIDs(*theirs), withoutBandIDs(ours));
    const auto theirIDs = bandIDs(*theirs);
    for (const auto& id : bandIDs(ours))
        EXPECT_EQ(std::count(theirIDs.begin(), theirIDs.end(), id), 0) << id;
}

TEST(BuiltInCatalogue, RetiredIDsMapToTheirReplacements) {
    struct Row {
        const char* id;
        const char* migrated;
        std::optional<EQPreset> reference;
    };
    // A retired ID leads to its replacement and to that preset's values, while a current ID maps
    // to itself. Matching is case-sensitive: "BUILTIN_PX8" is treated like a user's own ID, which
    // is returned unchanged and has no reference preset.
    const Row rows[] = {
        {"builtin_px8", "builtin_deep_bass", EQPreset::deepBass()},
        {"builtin_warm", "builtin_studio_warmth", EQPreset::studioWarmth()},
        {"builtin_a1", "builtin_studio_warmth", EQPreset::studioWarmth()},
        {"builtin_headphones", "builtin_acoustic", EQPreset::acousticClarity()},
        {"builtin_night", "builtin_night", EQPreset::lateNight()},
        {"builtin_flat", "builtin_flat", EQPreset::flat()},
        {"BUILTIN_PX8", "BUILTIN_PX8", std::nullopt},
        {"Builtin_flat", "Builtin_flat", std::nullopt},
        {"", "", std::nullopt},
        {"user_main", "user_main", std::nullopt},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(NamedPreset::migratedFactoryPresetID(r.id), r.migrated);
        // This comparison includes band IDs too, and works because both sides are built in the
        // same process.
        EXPECT_EQ(NamedPreset::factoryReferencePreset(r.id), r.reference);
    }
    EXPECT_EQ(NamedPreset::currentCatalogVersion, 5);
}
