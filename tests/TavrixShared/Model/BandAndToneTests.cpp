/*
 * Pins the numeric and JSON rules of the sound model: bands, tone trims, quick EQ, crossfeed and
 * the sample rate badge. Most tests run a table of inputs placed on both sides of a limit, with a
 * trace that names the failing row. Two themes recur: JSON reading is strict about keys, types and
 * letter case but keeps out-of-range numbers, while clamping, rounding and the handling of
 * non-finite values happen where a number is used.
 */
#include "TavrixShared/Model/ABSlot.hpp"
#include "TavrixShared/Model/CrossfeedMode.hpp"
#include "TavrixShared/Model/EQBand.hpp"
#include "TavrixShared/Model/HiResSampleRateFormatter.hpp"
#include "TavrixShared/Model/SurroundAudioPolicy.hpp"
#include "TavrixShared/Model/ToneTrim.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrix;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The extra text goes in just before the closing brace, so it must bring its own leading comma.
std::string bandJSON(const std::string& extra, const std::string& type = "Peaking") {
    return R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"B","type":")" + type +
           R"(","freq":1000,"q":1,"gain":2,"enabled":true)" + extra + "}";
}

// Builds a 1000 Hz band with Q 1 and a fresh random id, so each test states only the fields it is
// about. Gain defaults to 0, which leaves the dynamic range as the only possible source of
// activity.
EQBand band(FilterType type, std::optional<double> range, std::optional<double> threshold = {}, bool enabled = true,
            double gain = 0) {
    return EQBand{UUID::random(), "b", type, 1000, 1, gain, enabled, range, threshold};
}

} // namespace

TEST(EQBandJson, RequiredKeysAndExactRawValues) {
    EXPECT_EQ(json::parse<EQBand>(bandJSON(""))->type, FilterType::peaking);
    EXPECT_FALSE(json::parse<EQBand>(bandJSON("", "peaking")).ok());
    // The gain is missing here, and the next text gives enabled as the number 1: neither a default
    // nor a conversion to bool is accepted.
    EXPECT_FALSE(json::parse<EQBand>(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"B","type":"Peaking",)"
                                     R"("freq":1000,"q":1,"enabled":true})")
                     .ok());
    EXPECT_FALSE(json::parse<EQBand>(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"B","type":"Peaking",)"
                                     R"("freq":1000,"q":1,"gain":2,"enabled":1})")
                     .ok());
    auto wrongUUID = bandJSON("");
    // "Z" is not a hexadecimal digit, so the id keeps its length and dashes and fails on its
    // content alone.
    wrongUUID.replace(wrongUUID.find("E621"), 4, "Z621");
    EXPECT_FALSE(json::parse<EQBand>(wrongUUID).ok());
}

TEST(EQBandJson, MissingAndNullDynamicRangeAreAbsentAndNotWritten) {
    // Leaving the key out and giving it as null must read the same, and writing must then omit the
    // key rather than emit null.
    for (const std::string& extra : {std::string(), std::string(R"(,"dynamicRangeDB":null)")}) {
        SCOPED_TRACE(extra);
        auto b = json::parse<EQBand>(bandJSON(extra));
        ASSERT_TRUE(b.ok());
        EXPECT_FALSE(b->dynamicRangeDB.has_value());
        const std::string out = *json::encode(*b);
        EXPECT_EQ(out.find("dynamicRangeDB"), std::string::npos);
        EXPECT_EQ(out.find("null"), std::string::npos);
        EXPECT_EQ(*json::parse<EQBand>(out), *b);
    }
    auto withRange = json::parse<EQBand>(bandJSON(R"(,"dynamicRangeDB":-3,"dynamicThresholdDB":-30)"));
    ASSERT_TRUE(withRange.ok());
    // Negative values survive reading unchanged.
    EXPECT_EQ(withRange->dynamicRangeDB, -3);
    EXPECT_EQ(withRange->dynamicThresholdDB, -30);
}

TEST(EQBandEffective, DynamicRangeAndThresholdAreClampedWhereUsed) {
    struct Row {
        FilterType type;
        std::optional<double> range;
        double effectiveRange;
    };
    // Pins three rules: the range is limited to -24 through 24, a magnitude below 0.05 counts as
    // 0, and the notch and highpass types get 0 whatever is stored. The pair -0.04 and 0.05
    // brackets the small-value limit. NaN and an absent range also give 0.
    const Row ranges[] = {
        {FilterType::peaking, 30, 24},     {FilterType::peaking, -30, -24},  {FilterType::peaking, -0.04, 0},
        {FilterType::peaking, 0.05, 0.05}, {FilterType::lowshelf, -3, -3},   {FilterType::notch, 6, 0},
        {FilterType::highpass, 6, 0},      {FilterType::peaking, kNaN, 0},   {FilterType::peaking, std::nullopt, 0},
    };
    for (const auto& r : ranges) {
        // The -999 stands for an absent range in the trace only and is never passed to the band.
        SCOPED_TRACE(testing::Message() << json::toRaw(r.type) << " " << r.range.value_or(-999));
        EXPECT_EQ(band(r.type, r.range).effectiveDynamicRangeDB(), r.effectiveRange);
    }
    struct ThresholdRow {
        std::optional<double> threshold;
        double effective;
    };
    // Finite thresholds are limited to -60 through 0, while NaN and an absent value fall back to
    // -24 rather than to either end.
    const ThresholdRow thresholds[] = {{5, 0}, {-80, -60}, {-30, -30}, {kNaN, -24}, {std::nullopt, -24}};
    for (const auto& r : thresholds) {
        SCOPED_TRACE(r.threshold.value_or(-999));
        EXPECT_EQ(band(FilterType::peaking, 3, r.threshold).effectiveDynamicThresholdDB(), r.effective);
    }
}

TEST(EQBandEffective, DynamicActivityNeedsAnEnabledFiniteGainBand) {
    EXPECT_FALSE(band(FilterType::peaking, 6, {}, /*enabled=*/false).isDynamicActive());
    // A static gain of 0 does not make a band inactive, since the range alone can move it.
    EXPECT_TRUE(band(FilterType::peaking, -3, {}, true, /*gain=*/0).isDynamicActive());
    EXPECT_TRUE(band(FilterType::highshelf, 0.05).isDynamicActive());
    // Just below the 0.05 limit, the effective range is 0 and there is nothing dynamic to do.
    EXPECT_FALSE(band(FilterType::peaking, 0.049).isDynamicActive());
    EXPECT_FALSE(band(FilterType::bandpass, 6).isDynamicActive());
    // A valid range is not enough: a NaN gain makes the band inactive.
    EXPECT_FALSE(band(FilterType::peaking, 6, {}, true, kNaN).isDynamicActive());
}

TEST(FilterTypeRules, RecommendedTypeByFrequency) {
    struct Row {
        double hz;
        FilterType type;
    };
    // Both edges belong to peaking: 80 and 10000 are still peaking, and only values beyond them
    // become shelves. Infinity is above 10000 yet gives peaking, so non-finite input is handled
    // apart from the comparison.
    const Row rows[] = {{79.9, FilterType::lowshelf},     {80, FilterType::peaking},
                        {10000, FilterType::peaking},     {10000.1, FilterType::highshelf},
                        {kNaN, FilterType::peaking},      {std::numeric_limits<double>::infinity(), FilterType::peaking}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.hz);
        EXPECT_EQ(recommendedType(r.hz), r.type);
    }
}

TEST(TrimNormalization, SharedRuleForTrimsAndQuickEQ) {
    struct Row {
        AppToneTrim in, out;
    };
    // Gains are limited to -12 through 12 and rounded to one decimal, with halves going away from
    // zero: -0.05 becomes -0.1 and -5.55 becomes -5.6, while 0.04 becomes 0. Infinity becomes 0,
    // not 12.
    const Row rows[] = {
        {{0.04, -0.05, 13}, {0, -0.1, 12}},
        {{kNaN, -12.25, 0.149}, {0, -12, 0.1}},
        {{1.234, 99, -0.06}, {1.2, 12, -0.1}},
        {{12.34, -5.55, 0.05}, {12, -5.6, 0.1}},
        {{std::numeric_limits<double>::infinity(), 0.05, -0.049}, {0, 0.1, 0}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.in.bassDB << " " << r.in.midDB << " " << r.in.trebleDB);
        EXPECT_EQ(r.in.sanitized(), r.out);
        // Setting the zones one at a time must give the same result as sanitizing the whole trim,
        // so the two ways in cannot drift apart.
        AppToneTrim viaSet;
        viaSet.setGain(r.in.bassDB, QuickEQZone::bass);
        viaSet.setGain(r.in.midDB, QuickEQZone::mid);
        viaSet.setGain(r.in.trebleDB, QuickEQZone::treble);
        EXPECT_EQ(viaSet, r.out);
    }
}

TEST(TrimClassification, MatchedModeWithinTolerance) {
    struct Row {
        AppToneTrim trim;
        AppToneMode mode;
    };
    // Mid gains of 4.6 and 4.38 both match voiceClarity, so its tolerance is at least 0.11. Flat
    // is stricter: 0.05 matches and 0.06 is already custom.
    const Row rows[] = {
        {{-4.1, 4.6, 1.9}, AppToneMode::voiceClarity}, {{-4.2, 4.5, 2}, AppToneMode::custom},
        {{0.05, -0.05, 0}, AppToneMode::flat},         {{-4.12, 4.38, 2.12}, AppToneMode::voiceClarity},
        {{-7.5, 1, 0}, AppToneMode::bassCut},          {{4.5, -1, -1.5}, AppToneMode::warm},
        {{0.06, 0, 0}, AppToneMode::custom},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.trim.bassDB << " " << r.trim.midDB << " " << r.trim.trebleDB);
        EXPECT_EQ(r.trim.matchedMode(), r.mode);
    }
    // The preset of custom classifies as flat; every other preset must come back as its own mode,
    // so no two of them may lie close enough to be confused.
    for (auto mode : json::allCases<AppToneMode>())
        EXPECT_EQ(AppToneTrim::preset(mode).matchedMode(), mode == AppToneMode::custom ? AppToneMode::flat : mode);
}

TEST(QuickEQ, ActiveBandsKeepFixedIdentity) {
    // 0.04 rounds to 0, and a zone at 0 yields no band.
    EXPECT_TRUE((QuickEQOffset{0.04, 0, 0}.activeBands().empty()));
    const auto mid = QuickEQOffset{0, 3, 0}.activeBands();
    ASSERT_EQ(mid.size(), 1u);
    EXPECT_EQ(mid[0].name, "Quick Mid");
    EXPECT_EQ(mid[0].gain, 3);
    EXPECT_EQ(mid[0].id, UUID::fromLiteral("11111111-1111-4111-8111-000000000002"));

    // The gains pass through the same limits and rounding as trims: -20 becomes -12, 0.06 becomes
    // 0.1 and 5.55 becomes 5.6.
    const auto all = QuickEQOffset{-20, 0.06, 5.55}.activeBands();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].type, FilterType::lowshelf);
    EXPECT_EQ(all[0].gain, -12);
    EXPECT_EQ(all[0].id, UUID::fromLiteral("11111111-1111-4111-8111-000000000001"));
    EXPECT_EQ(all[1].gain, 0.1);
    EXPECT_EQ(all[2].name, "Quick Air");
    EXPECT_EQ(all[2].freq, 8500);
    EXPECT_DOUBLE_EQ(all[2].gain, 5.6);
    // The id belongs to the zone and not to the position: treble on its own is at index 0, yet has
    // the id it had at index 2.
    EXPECT_EQ(all[2].id, (QuickEQOffset{0, 0, 1}.activeBands().at(0).id));
}

TEST(ToneJson, ZonesAreRequiredAndNotNormalizedOnReading) {
    // 13 and 0.04 would become 12 and 0 if sanitized; reading must hand them over as stored.
    auto t = json::parse<AppToneTrim>(R"({"bassDB":13,"midDB":0.04,"trebleDB":-1})");
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(*t, (AppToneTrim{13, 0.04, -1}));
    EXPECT_FALSE(json::parse<QuickEQOffset>(R"({"bassDB":1,"midDB":2})").ok());
    EXPECT_FALSE(json::parse<QuickEQOffset>(R"({"bassDB":1,"midDB":2,"trebleDB":"3"})").ok());
}

TEST(SoundEnums, RawValuesAreExact) {
    // The raw names are matched exactly, so "Studio", "a" and "bass_cut" are refused although they
    // resemble valid values.
    EXPECT_EQ(*json::parse<CrossfeedMode>(R"("studio")"), CrossfeedMode::studio);
    EXPECT_FALSE(json::parse<CrossfeedMode>(R"("Studio")").ok());
    EXPECT_EQ(*json::parse<SurroundAudioPolicy>(R"("stereoEQPassThrough")"), SurroundAudioPolicy::stereoEQPassThrough);
    EXPECT_FALSE(json::parse<SurroundAudioPolicy>(R"("autobypass")").ok());
    EXPECT_EQ(*json::encode(ABSlot::b), R"("B")");
    EXPECT_FALSE(json::parse<ABSlot>(R"("a")").ok());
    EXPECT_EQ(*json::parse<AppToneMode>(R"("bassCut")"), AppToneMode::bassCut);
    EXPECT_FALSE(json::parse<AppToneMode>(R"("bass_cut")").ok());
}

TEST(Crossfeed, AutomaticHeadphoneRuleAndStageGains) {
    for (auto preset : json::allCases<CrossfeedMode>()) {
        // Of the flag pairs tried, only true with false forces the mode off; the other two leave
        // the preset as it is.
        EXPECT_EQ(effectiveMode(preset, true, false), CrossfeedMode::off);
        EXPECT_EQ(effectiveMode(preset, true, true), preset);
        EXPECT_EQ(effectiveMode(preset, false, false), preset);
        // The direct and bleed paths add up to unity at low frequencies.
        EXPECT_DOUBLE_EQ(bleedGain(preset) + directGain(preset), 1.0);
    }
    EXPECT_EQ(bleedGain(CrossfeedMode::studio), 0.265);
    EXPECT_EQ(directHighGain(CrossfeedMode::gentle), 0.995);
    EXPECT_EQ(directHighGain(CrossfeedMode::off), 1.0);
}

TEST(HiResBadge, KilohertzFigureAboveFortyEightKilohertz) {
    struct Row {
        double rate;
        std::optional<int64_t> khz;
    };
    // The figure drops its fraction, so 88200 gives 88 and 176400 gives 176. Just above 48000
    // there is a margin: 48000.5 has no badge, 48001 has one. NaN and 1e300, which no int64_t can
    // hold, must give no value.
    const Row rows[] = {{48000, std::nullopt}, {48000.5, std::nullopt}, {48001, 48},        {88200, 88},
                        {96000, 96},           {176400, 176},           {kNaN, std::nullopt}, {1e300, std::nullopt}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.rate);
        EXPECT_EQ(HiResSampleRateFormatter::kilohertzBadgeValue(r.rate), r.khz);
        // Text and figure must agree on whether there is a badge.
        EXPECT_EQ(HiResSampleRateFormatter::badgeText(r.rate, AppLanguage::en).has_value(), r.khz.has_value());
    }
    const std::string expected = formatLocalized(L10nKey::hiResBadgeFormat, AppLanguage::en, int64_t{96});
    EXPECT_EQ(HiResSampleRateFormatter::badgeText(96000, AppLanguage::en), expected);
}
