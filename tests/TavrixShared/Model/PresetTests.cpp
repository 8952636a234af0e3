/*
 * Checks presets from their stored JSON to the values used for playback and display. The helpers
 * build preset texts around one shared band, and the parse tests show which keys are required and
 * that absent options stay absent on encoding. The effective accessors then turn stored options,
 * which may be missing, out of range or NaN, into usable numbers without changing what is stored.
 */
#include "TavrixShared/Model/PresetLibrary.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace tavrix;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A complete band without its optional keys. The type text is case-sensitive raw data, so its
// capital letter matters.
const char* kBand = R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"Bass","type":"Lowshelf",)"
                    R"("freq":90,"q":0.71,"gain":3,"enabled":true})";

// The extra text goes straight after the bands array, so it must be empty or begin with a comma.
std::string presetWith(const std::string& extra) {
    return std::string(R"({"preamp":-2,"bands":[)") + kBand + "]" + extra + "}";
}

// Returns the keys in the order the parsed value iterates them, so comparisons with a fixed list
// check order as well as presence. The text must be valid JSON, because the parse result is
// dereferenced unchecked.
std::vector<std::string> keysOf(const std::string& text) {
    std::vector<std::string> keys;
    const json::Value v = *json::parseText(text);
    for (auto it = v.begin(); it != v.end(); ++it) keys.push_back(it.key());
    return keys;
}

} // namespace

TEST(PresetJson, OnlyPreampAndBandsReencodeWithExactlyThoseKeys) {
    // A null balance reads as absent and is dropped on encoding.
    auto p = json::parse<EQPreset>(presetWith(R"(,"balance":null)"));
    ASSERT_TRUE(p.ok());
    EXPECT_FALSE(p->limiterEnabled || p->crossfeed || p->balance || p->bassMagicAmount || p->bassMagicCutoffHz);
    EXPECT_EQ(keysOf(*json::encode(*p)), (std::vector<std::string>{"preamp", "bands"}));
}

TEST(PresetJson, RequiredKeysAndRawValuesFailTheWholeDocument) {
    const std::string named = R"({"id":"u1","name":"Mine","isBuiltIn":false,"preset":)" + presetWith("") + "}";
    // The complete form parses, so the near copy in the list below fails for its missing isBuiltIn
    // and not for another reason.
    EXPECT_TRUE(json::parse<NamedPreset>(named).ok());
    const std::string bad[] = {
        R"({"preamp":0})",
        presetWith(R"(,"crossfeed":"Gentle")"),
        presetWith(R"(,"limiterEnabled":"true")"),
        R"({"id":"u1","name":"Mine","preset":)" + presetWith("") + "}",
        R"({"id":"u1","name":"Mine","isBuiltIn":false,"preset":{"preamp":0,"bands":[{"id":"x"}]}})",
    };
    for (const auto& text : bad) {
        SCOPED_TRACE(text);
        // The list mixes bare presets with named ones, so each text is tried as both types and
        // must fail as both.
        EXPECT_FALSE(json::parse<EQPreset>(text).ok() || json::parse<NamedPreset>(text).ok());
    }
    // These fail for a missing presets list, a fractional catalog version and a slot B preset
    // without bands. The last shows that a fault in an optional part still fails the library.
    EXPECT_FALSE(json::parse<PresetLibrary>(R"({"activePresetID":"x"})").ok());
    EXPECT_FALSE(json::parse<PresetLibrary>(R"({"activePresetID":"x","presets":[],"builtInCatalogVersion":5.5})").ok());
    EXPECT_FALSE(json::parse<PresetLibrary>(R"({"activePresetID":"x","presets":[],"slotBPreset":{"preamp":0}})").ok());
}

TEST(PresetLibraryJson, RoundTripsWithoutGainingKeys) {
    const std::string text =
        R"({"activePresetID":"u1","presets":[{"id":"u1","name":"Mine","isBuiltIn":false,"preset":)" +
        presetWith(R"(,"crossfeed":"studio","bassMagicAmount":0.3)") +
        R"(}],"devicePresetMap":{"BuiltInSpeakerDevice":"u1"},"builtInCatalogVersion":5,)"
        R"("quickEQOffset":{"bassDB":0,"midDB":0,"trebleDB":0}})";
    auto lib = json::parse<PresetLibrary>(text);
    ASSERT_TRUE(lib.ok());
    EXPECT_EQ(lib->presets.at(0).preset.crossfeed, CrossfeedMode::studio);
    // An offset of three zeros is stored data and stays distinct from an absent offset, which the
    // last check of this test covers.
    EXPECT_EQ(lib->quickEQOffset, QuickEQOffset::zero());
    EXPECT_FALSE(lib->autoDeviceProfiles || lib->slotBPreset || lib->spectrumEnabled);
    const std::string out = *json::encode(*lib);
    EXPECT_EQ(*json::parseText(out), *json::parseText(text));
    EXPECT_EQ(*json::parse<PresetLibrary>(out), *lib);

    auto noQuick = json::parse<PresetLibrary>(R"({"activePresetID":"x","presets":[]})");
    ASSERT_TRUE(noQuick.ok());
    EXPECT_FALSE(noQuick->quickEQOffset.has_value());
}

TEST(PresetEffective, AbsentAndOutOfRangeOptionsResolve) {
    // With nothing stored, the limiter is on, crossfeed is off and the cutoff is 96.
    EQPreset p;
    EXPECT_TRUE(p.effectiveLimiterEnabled());
    EXPECT_EQ(p.effectiveCrossfeed(), CrossfeedMode::off);
    EXPECT_EQ(p.effectiveBassMagicCutoffHz(), 96);
    p.limiterEnabled = false;
    EXPECT_FALSE(p.effectiveLimiterEnabled());

    struct BalanceRow {
        std::optional<double> stored;
        double effective;
    };
    // Balance is limited to -1 through 1, and NaN falls back to the center.
    for (const auto& r : {BalanceRow{1.7, 1}, BalanceRow{-3, -1}, BalanceRow{kNaN, 0}, BalanceRow{0.25, 0.25}}) {
        p.balance = r.stored;
        EXPECT_EQ(p.effectiveBalance(), r.effective) << *r.stored;
    }

    struct AmountRow {
        std::optional<double> stored;
        double effective;
        bool active;
    };
    // Amounts up to and including 0.005 count as zero, so 0.006 is the first active row. Above
    // that the amount passes unchanged up to 1.
    const AmountRow amounts[] = {{0.004, 0, false}, {0.005, 0, false}, {0.006, 0.006, true},
                                 {3, 1, true},      {-1, 0, false},    {kNaN, 0, false}};
    for (const auto& r : amounts) {
        p.bassMagicAmount = r.stored;
        EXPECT_EQ(p.effectiveBassMagicAmount(), r.effective) << *r.stored;
        EXPECT_EQ(p.isBassMagicActive(), r.active) << *r.stored;
    }

    struct CutoffRow {
        std::optional<double> stored;
        double effective;
    };
    // The cutoff is held between 55 and 130. NaN is treated like an absent value and gives 96, not
    // a limit.
    for (const auto& r : {CutoffRow{40, 55}, CutoffRow{200, 130}, CutoffRow{std::nullopt, 96}, CutoffRow{kNaN, 96}}) {
        p.bassMagicCutoffHz = r.stored;
        EXPECT_EQ(p.effectiveBassMagicCutoffHz(), r.effective);
    }
}

TEST(PresetEffective, AdaptiveBassCutoffPerDevice) {
    struct Row {
        std::optional<double> explicitHz;
        const char* name;
        bool builtIn, headphones;
        double hz;
    };
    // An explicit finite cutoff wins and is clamped, so 140 gives 130. Otherwise headphones give
    // 74, checked before the name, as "Air Pods" shows. A built-in device with "air" anywhere in
    // its name, in any case, gives 106, which is why "Fair Speakers" matches. The rest get 96.
    const Row rows[] = {
        {std::nullopt, "MacBook AIR Speakers", true, false, 106}, {std::nullopt, "Fair Speakers", true, false, 106},
        {std::nullopt, "MacBook Pro Speakers", true, false, 96},  {std::nullopt, "Air Monitor", false, false, 96},
        {std::nullopt, "Air Pods", true, true, 74},               {140, "Air", true, false, 130},
        {60, "Headphones", false, true, 60},                      {kNaN, "Studio", false, true, 74},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(EQPreset::adaptiveBassMagicCutoffHz(r.explicitHz, r.name, r.builtIn, r.headphones), r.hz);
    }
}

TEST(PresetEffective, AnyDynamicBand) {
    EQPreset p;
    p.bands.push_back(EQBand{UUID::random(), "a", FilterType::peaking, 1000, 1, 0, true, std::nullopt, std::nullopt});
    EXPECT_FALSE(p.hasAnyDynamicBand());
    // The notch band has a value in the first trailing optional but still does not count as
    // dynamic. The low shelf does, with a negative value.
    p.bands.push_back(EQBand{UUID::random(), "b", FilterType::notch, 1000, 1, 0, true, 6.0, std::nullopt});
    EXPECT_FALSE(p.hasAnyDynamicBand());
    p.bands.push_back(EQBand{UUID::random(), "c", FilterType::lowshelf, 90, 1, 0, true, -2.0, std::nullopt});
    EXPECT_TRUE(p.hasAnyDynamicBand());
}

TEST(PresetDisplayName, BuiltInsShowTheirLocalizedNameOthersTheirStoredName) {
    const auto lang = AppLanguage::en;
    // A built-in preset with a known id ignores its stored name. One without a translation shows
    // the stored name, or its id when that name is empty. The built-in flag matters too: a user
    // preset with a known id keeps its own name.
    EXPECT_EQ((NamedPreset{"builtin_voice", "Stored", true, {}}.displayName(lang)),
              L10n::tr(L10nKey::presetBuiltinVoice, lang));
    EXPECT_EQ((NamedPreset{"builtin_macbook_bass_magic", "Stored", true, {}}.displayName(lang)),
              L10n::tr(L10nKey::presetBuiltinMacBookBassMagic, lang));
    EXPECT_EQ((NamedPreset{"builtin_px8", "", true, {}}.displayName(lang)), "builtin_px8");
    EXPECT_EQ((NamedPreset{"builtin_px8", "Old Name", true, {}}.displayName(lang)), "Old Name");
    EXPECT_EQ((NamedPreset{"builtin_voice", "My Voice", false, {}}.displayName(lang)), "My Voice");
}
