/*
 * Checks that equalizer settings, given as filter lines, GraphicEQ lines or a JSON document,
 * become a preset inside fixed limits or a refusal of a definite kind. Small helpers wrap one
 * parser call each: one expects success, another hands back the error, and a third reduces bands
 * to comparable values without their ids. Table-driven tests go through numbers, text, JSON, input
 * bounds and messages. The fixture tests then run published files with varied line ends and
 * randomly damaged text through the same parser.
 */
#include "ProfileFixtures.hpp"
#include "TavrixShared/Model/FilterMath.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Profiles/Model/AutoEQParser.hpp"
#include "TavrixUI/Profiles/Model/EqualizerText.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

using namespace tavrix;
using namespace tavrix::AutoEQParser;
using tavrix::test::readProfileFixture;
using Kind = AutoEQImportError::Kind;

namespace {

// Default names and messages depend on the language, so it is fixed here and the expected strings
// are looked up in the same one.
constexpr AppLanguage en = AppLanguage::en;

Result<AutoEQImportResult, AutoEQImportError> parseText(const std::string& text,
                                                        std::optional<std::string> name = std::nullopt) {
    return AutoEQParser::parse(text, name, en);
}

// For texts that must import. A refusal is recorded as a failure and a default result returned, so
// the calling test goes on; the message shows at most 200 characters of the input.
AutoEQImportResult parsed(const std::string& text, std::optional<std::string> name = std::nullopt) {
    auto r = parseText(text, std::move(name));
    if (!r.ok()) {
        ADD_FAILURE() << "refused: " << text.substr(0, 200) << " -> " << r.error().localizedMessage(en);
        return {};
    }
    return r.value();
}

// Here nullopt means that the text was imported, so comparing the result with an expected error
// fails in that case too.
std::optional<AutoEQImportError> refusal(const std::string& text) {
    auto r = parseText(text);
    if (r.ok()) return std::nullopt;
    return r.error();
}

// What a band means, without its random id.
struct BandValues {
    std::string name;
    FilterType type;
    double freq, gain, q;
    bool enabled;
    // Doubles are compared exactly, so the parser's rounding has to end on the very value that the
    // literal in a table denotes.
    bool operator==(const BandValues&) const = default;
};

BandValues values(const EQBand& b) {
    return {b.name, b.type, b.freq, b.gain, b.q, b.enabled};
}

std::vector<BandValues> values(const std::vector<EQBand>& bands) {
    std::vector<BandValues> out;
    for (const EQBand& b : bands)
        out.push_back(values(b));
    return out;
}

// gtest finds this by argument-dependent lookup and uses it to print bands when a comparison
// fails; it has to stay in the same namespace as BandValues.
std::ostream& operator<<(std::ostream& os, const BandValues& b) {
    return os << b.name << " " << static_cast<int>(b.type) << " " << b.freq << " Hz " << b.gain << " dB Q "
              << b.q << (b.enabled ? " on" : " off");
}

// std::to_string writes six decimals, so 100 becomes "100.000000" in the line.
std::string peakLine(int n, double freq, double gain = 1) {
    return "Filter " + std::to_string(n) + ": ON PK Fc " + std::to_string(freq) + " Hz Gain " +
           std::to_string(gain) + " dB Q 1.0\n";
}

} // namespace

TEST(EqualizerNumbers, OnlyWholeFiniteDecimalNumbersRead) {
    struct Case {
        const char* token;
        std::optional<double> value;
    };
    // A comma is a decimal mark and not a thousands separator, so "1,000" is 1. A trailing Hz or
    // dB is dropped in any letter case, but the rest must be a complete number: "1kHz", "3 " and a
    // bare "Hz" give nothing. "1e400" overflows a double and is refused, not turned into infinity.
    const Case cases[] = {
        {"1,5", 1.5},  {"1,000", 1.0}, {"1000Hz", 1000}, {"1000hZ", 1000}, {"-3.5DB", -3.5}, {"-3.5dB", -3.5},
        {"+3.5", 3.5}, {".5", 0.5},    {"-.5", -0.5},    {"1e3", 1000},    {"2.5E-1", 0.25}, {"0", 0},
        {"0x10", {}},  {"inf", {}},    {"-inf", {}},     {"nan", {}},      {"infinity", {}}, {"1e400", {}},
        {"1..5", {}},  {"+-3", {}},    {"++3", {}},      {"+", {}},        {"", {}},         {"Hz", {}},
        {"1e", {}},    {"3 ", {}},     {"1kHz", {}},     {"12dB/oct", {}}, {"٣", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readNumber(c.token), c.value) << "'" << c.token << "'";
}

TEST(AutoEQParserText, PreampLinesAreReadRoundedAndLimited) {
    struct Case {
        const char* preampLine;
        double preamp;
    };
    // The value is rounded to one decimal, -2.26 to -2.3, and held between -24 and 12. Words and
    // unreadable tokens are passed over: in "1e400 -4 dB" the first number that reads is -4.
    const Case cases[] = {
        {"Preamp: -6,2 dB", -6.2},   {"Preamp: -30 dB", -24},          {"Preamp: 15", 12},
        {"preamp: -2.26dB", -2.3},   {"PREAMP:  gain -1.26 dB", -1.3}, {"Preamp: -3 dB # safe", -3},
        {"Preamp: 1e400 -4 dB", -4},
    };
    for (const Case& c : cases) {
        // The filter line is needed because a text without bands is refused. If the preamp line
        // were missed, its 6 dB peak would give a preamp of -6, which no row expects.
        const auto r = parsed(std::string(c.preampLine) + "\nFilter 1: ON PK Fc 1000 Hz Gain 6 dB Q 1\n");
        EXPECT_DOUBLE_EQ(r.preset.preamp, c.preamp) << c.preampLine;
    }
    // The last line that gives a value wins; a line without a number is not a preamp line.
    EXPECT_DOUBLE_EQ(parsed("Preamp: -1 dB\nPreamp: -2 dB\nPreamp: none\n" + peakLine(1, 100)).preset.preamp,
                     -2);
}

TEST(AutoEQParserText, FilterLinesGiveTheirTypeValuesStateAndName) {
    struct Case {
        const char* line;
        // Empty where the line must not give a band; being the sole filter line, it then makes the
        // whole import fail.
        std::optional<BandValues> band;
    };
    // Without a Q, peaking and bandpass get 1, a notch 5 and the others 0.71, while a slope of 5
    // or 6 dB gives 0.5. A bandwidth of N octaves becomes sqrt(2^N) / (2^N - 1): 1.41 for one
    // octave, 2 / 3 = 0.67 for two. A written Q wins over the slope, as in the 24dB row. Types
    // other than peaking and shelves get a gain of 0 whatever the line says.
    const auto peaking = FilterType::peaking;
    // Frequencies are held between 20 and 20000, so 25000 and 10 move to the nearest end, but 0
    // and -100 are refused instead of being raised to 20. A gain or a slope is not mistaken for a
    // frequency: "PK Gain 3 dB Q 1" and "HP 12dB" give no band. When ON or OFF is left out the
    // band is on.
    const Case cases[] = {
        {"Filter 1: ON PK Fc 1000 Hz Gain -3.5 dB Q 1.41",
         BandValues{"Peak 1", peaking, 1000, -3.5, 1.41, true}},
        {"Filter: OFF LSC 12 dB Fc 105 Hz Gain 4",
         BandValues{"Low 1", FilterType::lowshelf, 105, 4, 0.71, false}},
        {"Filter 2: ON HP Fc 20000 Hz Gain 6 dB",
         BandValues{"HPF 1", FilterType::highpass, 20000, 0, 0.71, true}},
        {"Filter 2: ON HP Fc 25000 Hz", BandValues{"HPF 1", FilterType::highpass, 20000, 0, 0.71, true}},
        {"Filter 4: ON PK 250 Gain 2", BandValues{"Peak 1", peaking, 250, 2, 1.0, true}},
        {"Filter 5: ON PK Fc 100 Hz Gain 3 dB BW Oct 1", BandValues{"Peak 1", peaking, 100, 3, 1.41, true}},
        {"Filter 5: ON PK Fc 100 Hz Gain 3 dB BW 2", BandValues{"Peak 1", peaking, 100, 3, 0.67, true}},
        {"Filter 5: ON PK Fc 100 BW 0.05 Gain 3", BandValues{"Peak 1", peaking, 100, 3, 1.0, true}},
        {"Filter 5: ON PK Fc 100 BW 5000 Gain 3", BandValues{"Peak 1", peaking, 100, 3, 0.1, true}},
        {"Filter: ON LS6 Fc 80 Gain 3", BandValues{"Low 1", FilterType::lowshelf, 80, 3, 0.5, true}},
        {"Filter: ON HS 6dB/oct Fc 8000 Gain -2",
         BandValues{"High 1", FilterType::highshelf, 8000, -2, 0.5, true}},
        {"Filter: ON HS 24dB Fc 8000 Gain -2 Q 0.9",
         BandValues{"High 1", FilterType::highshelf, 8000, -2, 0.9, true}},
        {"Filter: ON LP 5 dB Fc 8000", BandValues{"LPF 1", FilterType::lowpass, 8000, 0, 0.5, true}},
        {"Filter: ON LP 18,0 dB/oct Fc 8000", BandValues{"LPF 1", FilterType::lowpass, 8000, 0, 0.71, true}},
        {"Filter: ON NO Fc 60 Hz Gain -12", BandValues{"Notch 1", FilterType::notch, 60, 0, 5, true}},
        {"Filter: ON BANDPASS Fc 300", BandValues{"BPF 1", FilterType::bandpass, 300, 0, 1, true}},
        {"Filter: on ap Fc 300", BandValues{"APF 1", FilterType::allpass, 300, 0, 0.71, true}},
        {"Filter: PK Fc 1000 Gain 30 Q 50", BandValues{"Peak 1", peaking, 1000, 24, 20, true}},
        {"Filter: ON PEQ Fc 10 Gain -30 Q 0.01", BandValues{"Peak 1", peaking, 20, -24, 0.1, true}},
        {"Filter: ON BELL Fc 1000,04 Gain 1,26 Q 2,346",
         BandValues{"Peak 1", peaking, 1000, 1.3, 2.35, true}},
        {"Filter: ON PK Fc x Hz 440 Gain 1", BandValues{"Peak 1", peaking, 440, 1, 1, true}},
        {"Filter 3: ON PK Gain 3 dB Q 1", std::nullopt},
        {"Filter 6: ON PK Fc 0 Hz Gain 3", std::nullopt},
        {"Filter 6: ON PK Fc -100 Hz Gain 3", std::nullopt},
        {"Filter 7: ON NONE Fc 100", std::nullopt},
        {"Filter 8: ON XYZ Fc 100", std::nullopt},
        {"Filter 9 ON PK Fc 100", std::nullopt},
        {"Filter: ON PK", std::nullopt},
        {"Filter: ON HP 12dB", std::nullopt},
        {"Filters are listed below: none", std::nullopt},
    };
    for (const Case& c : cases) {
        // The Preamp line shows that a preamp alone does not make a preset: rows without a band
        // still end in noValidFilters.
        const auto r = parseText(std::string("Preamp: 0 dB\n") + c.line + "\n");
        if (!c.band) {
            ASSERT_FALSE(r.ok()) << c.line;
            EXPECT_EQ(r.error().kind, Kind::noValidFilters) << c.line;
            continue;
        }
        ASSERT_TRUE(r.ok()) << c.line;
        // Checked before bands[0] is read.
        ASSERT_EQ(r->preset.bands.size(), 1u) << c.line;
        EXPECT_EQ(values(r->preset.bands[0]), *c.band) << c.line;
        EXPECT_FALSE(r->preset.bands[0].dynamicRangeDB) << c.line;
        EXPECT_EQ(r->sourceFormat, AutoEQSourceFormat::equalizerAPO);
    }
}

TEST(AutoEQParserText, BandsAreNumberedByWhatWasCollectedAndEachGetsAFreshID) {
    // The second line has no frequency and the third is commented out, so the fourth gives the
    // second band and is called "Low 2". The number is the place among the collected bands,
    // neither the file's own number nor a count per type.
    const auto r = parsed("Filter 1: ON PK Fc 100 Gain 1\nFilter 2: ON PK Gain 3 Q 1\n"
                          "# Filter 3: ON PK Fc 300 Gain 1\nFilter 4: ON LSC Fc 200 Gain 1 # a warm shelf\n");
    EXPECT_EQ(values(r.preset.bands),
              (std::vector<BandValues>{{"Peak 1", FilterType::peaking, 100, 1, 1, true},
                                       {"Low 2", FilterType::lowshelf, 200, 1, 0.71, true}}));
    EXPECT_NE(r.preset.bands[0].id, r.preset.bands[1].id);
    // Reading the same text twice must give different ids too.
    EXPECT_NE(parsed(peakLine(1, 100)).preset.bands[0].id, parsed(peakLine(1, 100)).preset.bands[0].id);
}

TEST(AutoEQParserText, MoreThanThirtyTwoFiltersKeepTheFirstAndCountTheRest) {
    std::string text = "Preamp: -1 dB\n";
    // Frequencies rise by 100 per line, so a last band at 3200 Hz proves that the first 32 lines
    // were kept in file order.
    for (int i = 1; i <= 40; ++i)
        text += peakLine(i, 100 * i);
    const auto r = parsed(text);
    EXPECT_EQ(r.parsedFilterCount, 32);
    // Surplus filter lines are dropped and counted here, whereas a JSON document with too many
    // bands is refused as a whole.
    EXPECT_EQ(r.truncatedFilterCount, 8);
    ASSERT_EQ(r.preset.bands.size(), 32u);
    EXPECT_DOUBLE_EQ(r.preset.bands.front().freq, 100);
    EXPECT_DOUBLE_EQ(r.preset.bands.back().freq, 3200);
    EXPECT_EQ(r.preset.bands.back().name, "Peak 32");
}

TEST(AutoEQParserText, WithoutAPreampLineThePeakIsTakenBackInHalfDecibels) {
    // The peak is rounded up to the next half decibel and negated: 3.2 becomes 3.5 and gives -3.5,
    // and 0.26 becomes 0.5 and gives -0.5. A peak of 0.2 is small enough to be left alone, and a
    // curve that only cuts gets 0.
    struct Case {
        double gain;
        double preamp;
    };
    // A lone peaking band's curve peaks at its own gain.
    for (const Case& c :
         {Case{3.2, -3.5}, Case{0.2, 0}, Case{0.26, -0.5}, Case{0.6, -1}, Case{-6, 0}, Case{24, -24}}) {
        const auto r = parsed("Filter 1: ON PK Fc 1000 Hz Gain " + std::to_string(c.gain) + " dB Q 1\n");
        EXPECT_DOUBLE_EQ(r.preset.preamp, c.preamp) << c.gain;
    }
    // A written 0 counts as a value. Treating it as absent would give -6 for this curve.
    EXPECT_DOUBLE_EQ(parsed("Preamp: 0 dB\nFilter 1: ON PK Fc 1000 Hz Gain 6 dB Q 1\n").preset.preamp, 0);
}

TEST(AutoEQParserText, TheImportedPresetTakesTheImportDefaults) {
    // The text says nothing about these settings, so the values checked here come from the import
    // itself.
    const EQPreset p = parsed(peakLine(1, 100)).preset;
    EXPECT_EQ(p.limiterEnabled, true);
    EXPECT_EQ(p.crossfeed, CrossfeedMode::off);
    EXPECT_EQ(p.balance, 0.0);
    EXPECT_FALSE(p.bassMagicAmount);
    EXPECT_FALSE(p.bassMagicCutoffHz);
}

TEST(AutoEQParserText, TheNameComesFromTheCallerElseTheFirstNamingHeaderElseTheDefault) {
    struct Case {
        std::string text;
        std::optional<std::string> caller;
        std::string name;
    };
    const std::string band = peakLine(1, 100);
    // Looked up instead of spelled out, so a change of the English wording does not break the
    // rows.
    const std::string autoEQDefault = L10n::tr(L10nKey::importAutoEQDefaultName, en);
    // A caller's name is cleaned first and wins if anything is left; "__ParametricEQ.txt--" cleans
    // to nothing and ends at the default. Among the headers the first with a value counts, so an
    // empty "# Name:" is passed over for the Notes line, and a header below the filters is still
    // found. Graphic input has a default of its own.
    const Case cases[] = {
        {"# Tavrix 1.0.0 Parametric EQ Preset: Warm Room\n" + band, std::nullopt, "Warm Room"},
        {"# Tavrix 1.0.0 PARAMETRIC EQ PRESET: Warm Room\n" + band, std::nullopt, "Warm Room"},
        {"# Tavrix 1.0.0 Parametric EQ Preset: Warm Room\n" + band, "Warm Room ParametricEQ.txt",
         "Warm Room"},
        {"# Tavrix 1.0.0 Parametric EQ Preset: Warm Room\n" + band, "Other", "Other"},
        {"// Name: My Cans\n# Device: Later\n" + band, std::nullopt, "My Cans"},
        {"#  Device:   Desk Speakers  \n" + band, std::nullopt, "Desk Speakers"},
        {"# Name:\n# just a remark\n# Notes: Found Later\n" + band, std::nullopt, "Found Later"},
        {"# just a remark\n" + band, std::nullopt, autoEQDefault},
        {band + "# Name: After The Filters\n", std::nullopt, "After The Filters"},
        {band, std::nullopt, autoEQDefault},
        {band, "__ParametricEQ.txt--", autoEQDefault},
        {"GraphicEQ: 1000 3\n", std::nullopt, "Wavelet GraphicEQ"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsed(c.text, c.caller).suggestedName, c.name) << c.text;
}

TEST(AutoEQParserText, CleanedNamesLoseFileSuffixesAndEdgesAndStayOneShortLine) {
    struct Case {
        std::optional<std::string> raw;
        std::string name;
    };
    // The file suffix goes in any letter case, then underscores, dashes and blanks at the edges.
    // Inner line breaks and runs of blanks become one space, and the result is cut at 80
    // characters. A missing name and a blank one both give the fallback.
    const Case cases[] = {
        {"My Headphones ParametricEQ.txt", "My Headphones"},
        {"Studio graphiceq.JSON", "Studio"},
        {"__-Warm Room-__", "Warm Room"},
        {"  Two\n Lines\t", "Two Lines"},
        {"   ", "Fallback"},
        {std::nullopt, "Fallback"},
        {std::string(100, 'x'), std::string(80, 'x')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cleanSuggestedName(c.raw, "Fallback"), c.name) << c.raw.value_or("(none)");
}

TEST(AutoEQParserText, GraphicEQLinesCountOnlyWithoutAnyParametricBand) {
    // Points from several GraphicEQ lines add up, two and one here, and each becomes a band.
    const auto graphic = parsed("Preamp: -2 dB\nGraphicEQ: 100 2; 200 -1\ngraphiceq: 400 0\n");
    EXPECT_EQ(graphic.sourceFormat, AutoEQSourceFormat::graphicEQ);
    EXPECT_EQ(graphic.parsedFilterCount, 3);
    EXPECT_EQ(graphic.truncatedFilterCount, 0);
    EXPECT_DOUBLE_EQ(graphic.preset.preamp, -2);

    // One parametric band is enough to discard all three graphic points, even though their line
    // comes first.
    const auto mixed = parsed("GraphicEQ: 100 2; 200 -1; 400 0\nFilter 1: ON PK Fc 1000 Hz Gain -1 dB Q 2\n");
    EXPECT_EQ(mixed.sourceFormat, AutoEQSourceFormat::equalizerAPO);
    ASSERT_EQ(mixed.preset.bands.size(), 1u);
    EXPECT_DOUBLE_EQ(mixed.preset.bands[0].freq, 1000);

    // No point is usable: 0 and -10 are not positive frequencies, and x is not a gain.
    EXPECT_EQ(refusal("GraphicEQ: 0 3; -10 2; 1000 x\n")->kind, Kind::noValidFilters);
    EXPECT_EQ(refusal("GraphicEQ:\n")->kind, Kind::noValidFilters);
}

TEST(AutoEQParserJSON, DocumentsAreTakenAsJSONOnlyWhenTheyOpenWithABrace) {
    const std::string band = R"({"id": "9B5C3C4E-1D0B-4C55-9E1B-5A1C2F0E7A11", "name": "B", "type": "Peaking",
        "freq": 1000, "q": 1.4, "gain": -3, "enabled": true})";
    std::string many;
    // Builds 33 bands, one more than a preset may hold.
    for (int i = 0; i < 33; ++i)
        many += (i ? "," : "") + band;
    struct Case {
        std::string text;
        std::optional<AutoEQImportError> error;
    };
    // "[1, 2]" does not open with a brace, so it is read as text and reports missing filters, not
    // bad JSON. A preset inside a wrapper is counted before the outer bands: 33 inner bands are
    // refused although the outer list is empty. The wrapper without isBuiltIn is malformed, but it
    // imports once preamp and bands also stand at its top level. A list of presets counts as
    // having no filters.
    const Case cases[] = {
        {" \n\t{\"bands\": []}", AutoEQImportError{Kind::noValidFilters}},
        {"[1, 2]", AutoEQImportError{Kind::noValidFilters}},
        {R"({"preamp": 0, "bands": [)" + many + "]}", AutoEQImportError::tooManyBands(33, 32)},
        {R"({"preset": {"preamp": 0, "bands": [)" + many + "]}, \"bands\": []}",
         AutoEQImportError::tooManyBands(33, 32)},
        {R"({"id": "x", "name": "N", "preset": {"preamp": 0, "bands": [)" + band + "]}}",
         AutoEQImportError{Kind::malformedJSON}},
        {R"({"id": "x", "name": "N", "preset": {"preamp": 0, "bands": [)" + band +
             "]}, \"preamp\": 1, \"bands\": [" + band + "]}",
         std::nullopt},
        {R"({"bands": 3})", AutoEQImportError{Kind::malformedJSON}},
        {R"({"preset": 1, "bands": [1]})", AutoEQImportError{Kind::malformedJSON}},
        {R"({"preset": {"bands": {}}})", AutoEQImportError{Kind::malformedJSON}},
        {R"({"bands": [1, 2]})", AutoEQImportError{Kind::malformedJSON}},
        {R"({"preamp": 1e400, "bands": [)" + band + "]}", AutoEQImportError{Kind::malformedJSON}},
        {R"({"version": 1, "presets": [{"id": "a", "name": "A", "isBuiltIn": false, "preset": {"preamp": 0, "bands": [)" +
             band + "]}}]}",
         AutoEQImportError{Kind::noValidFilters}},
        {"{not json", AutoEQImportError{Kind::malformedJSON}},
        {R"({"preamp": 0, "bands": [)" + band + "]}", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto r = parseText(c.text);
        if (c.error) {
            ASSERT_FALSE(r.ok()) << c.text.substr(0, 160);
            EXPECT_EQ(r.error(), *c.error) << c.text.substr(0, 160);
        } else {
            // gtest evaluates the streamed part only when the assertion fails, so error() is not
            // called on a success.
            ASSERT_TRUE(r.ok()) << c.text.substr(0, 160) << " " << r.error().localizedMessage(en);
            EXPECT_EQ(r->sourceFormat, AutoEQSourceFormat::json);
        }
    }
}

TEST(AutoEQParserJSON, APresetIsCleanedAndNamedAfterTheCallerOrItsOwnName) {
    // Nearly every number lies outside its range, so each check below shows one limit at work.
    const std::string doc = R"({"id": "shared_1", "name": "Desk Tune", "isBuiltIn": true, "preset": {
        "preamp": -3.44, "balance": 5, "bassMagicAmount": 0.5, "bassMagicCutoffHz": 500,
        "bands": [
          {"id": "9B5C3C4E-1D0B-4C55-9E1B-5A1C2F0E7A11", "name": "Mine", "type": "Peaking", "freq": 50000,
           "q": 40, "gain": -30, "enabled": false, "dynamicRangeDB": 40, "dynamicThresholdDB": -90},
          {"id": "9B5C3C4E-1D0B-4C55-9E1B-5A1C2F0E7A12", "name": "", "type": "Highpass", "freq": 30,
           "q": 0.7, "gain": 6, "enabled": true}]}})";
    const auto r = parsed(doc);
    EXPECT_EQ(r.suggestedName, "Desk Tune");
    EXPECT_EQ(r.parsedFilterCount, 2);
    EXPECT_EQ(r.truncatedFilterCount, 0);
    const EQPreset& p = r.preset;
    EXPECT_DOUBLE_EQ(p.preamp, -3.4);
    EXPECT_EQ(p.balance, 1.0);
    EXPECT_EQ(p.limiterEnabled, true);
    EXPECT_EQ(p.crossfeed, CrossfeedMode::off);
    EXPECT_EQ(p.bassMagicAmount, 0.5);
    // The cutoff of 500 is brought down to 130, its upper limit.
    EXPECT_EQ(p.bassMagicCutoffHz, 130.0);
    ASSERT_EQ(p.bands.size(), 2u);
    // Frequency 50000, gain -30 and Q 40 each stop at the nearest limit, while the band's own name
    // and its disabled state are kept.
    EXPECT_EQ(values(p.bands[0]), (BandValues{"Mine", FilterType::peaking, 20000, -24, 20, false}));
    EXPECT_EQ(p.bands[0].dynamicRangeDB, 24.0);
    EXPECT_EQ(p.bands[0].dynamicThresholdDB, -60.0);
    // An empty name is replaced by the type's short name without a number, unlike the "HPF 1" of a
    // text import. The gain of 6 becomes 0, as a highpass has none.
    EXPECT_EQ(values(p.bands[1]), (BandValues{"HPF", FilterType::highpass, 30, 0, 0.7, true}));
    // Ids from the document are not taken over, just as text bands get fresh ones.
    EXPECT_NE(p.bands[0].id, UUID::parse("9B5C3C4E-1D0B-4C55-9E1B-5A1C2F0E7A11"));

    // The caller's name wins over the document's, after losing its .json ending.
    EXPECT_EQ(parsed(doc, "Shared.json").suggestedName, "Shared");
    // A bare preset has no name of its own.
    const std::string bare =
        R"({"preamp": 0, "bands": [{"id": "9B5C3C4E-1D0B-4C55-9E1B-5A1C2F0E7A11", "name": "B",
        "type": "Peaking", "freq": 1000, "q": 1, "gain": 1, "enabled": true}]})";
    // JSON uses a different default name from the one for filter text.
    EXPECT_EQ(parsed(bare).suggestedName, L10n::tr(L10nKey::importDefaultName, en));
}

TEST(AutoEQParserBounds, OversizedLongOrBlankInputIsRefusedWithItsLimit) {
    std::string manyLines;
    // Each line ends in a break, and the empty rest after the last one counts as well, which makes
    // 10,001.
    for (int i = 0; i < 10000; ++i)
        manyLines += "# line\n";
    const std::string longLine = "Filter 1: ON PK Fc 100 Gain 1 " + std::string(5000, 'x');
    // The limit per line applies to text only. This document gets past it and is refused later,
    // for its empty band list.
    const std::string longJSONLine = R"({"pad": ")" + std::string(5000, 'x') + R"(", "bands": []})";
    struct Case {
        const char* what;
        std::string text;
        AutoEQImportError error;
    };
    // The first row is one byte above 2 MiB and all blanks, so it also shows that the size is
    // checked before the test for empty input.
    const Case cases[] = {
        {"2,097,153 bytes", std::string(2'097'153, ' '),
         AutoEQImportError::inputTooLarge(2'097'153, 2'097'152)},
        {"10,001 lines", manyLines, AutoEQImportError::lineLimitExceeded(10000)},
        {"a text line of 5,000 characters", longLine, AutoEQImportError::lineTooLong(4096)},
        {"a JSON line of 5,000 characters passes the bounds", longJSONLine,
         AutoEQImportError{Kind::noValidFilters}},
        {"blanks and breaks", " \n\r\n\t \u2028 ", AutoEQImportError{Kind::emptyInput}},
        {"nothing", "", AutoEQImportError{Kind::emptyInput}},
        {"a byte-order mark alone", "\xEF\xBB\xBF", AutoEQImportError{Kind::emptyInput}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(c.text), c.error) << c.what;
    // Exactly at the limits still reads.
    std::string atLimit = "Filter 1: ON PK Fc 100 Gain 1\n";
    // One filter line, 9,998 comment lines and the empty rest after the last break make exactly
    // 10,000.
    for (int i = 1; i < 10000 - 1; ++i)
        atLimit += "#\n";
    EXPECT_TRUE(parseText(atLimit).ok());
    // The marker and its space take two characters, so 4,094 more reach the limit of 4,096.
    EXPECT_TRUE(parseText(peakLine(1, 100) + "# " + std::string(4094, 'x')).ok());
}

using AutoEQParserMessages = test::ShippedBundleTest;

TEST_F(AutoEQParserMessages, RefusalsSayTheirLimitsInTheUsersLanguage) {
    const auto message = [](AutoEQImportError e) { return e.localizedMessage(en); };
    // Sizes are shown in units of 1,048,576 bytes with the limit first: 2,097,152 is "2" and
    // 3,250,586 is "3.1".
    EXPECT_EQ(
        message(AutoEQImportError::inputTooLarge(3'250'586, 2'097'152)),
        formatLocalized(L10nKey::validationInputTooLargeFormat, en, std::string("2"), std::string("3.1")));
    EXPECT_NE(message(AutoEQImportError::lineLimitExceeded(10000)).find("10000"), std::string::npos);
    // Seeing the key itself would mean that no English text was found for it.
    EXPECT_NE(message({Kind::malformedJSON}), "importErrorMalformedJSON");
    EXPECT_NE(message(AutoEQImportError::lineTooLong(4096)).find("4096"), std::string::npos);
    const std::string bands = message(AutoEQImportError::tooManyBands(33, 32));
    // The number of bands found has to come before the number allowed.
    EXPECT_LT(bands.find("33"), bands.find("32"));
    EXPECT_EQ(message({Kind::emptyInput}), L10n::tr(L10nKey::importErrorEmpty, en));
    // errorDescription takes no language and uses the system one, so the expected text is looked
    // up with that.
    EXPECT_EQ(AutoEQImportError{Kind::noValidFilters}.errorDescription(),
              L10n::tr(L10nKey::importErrorNoFilters, AppLanguage::system));
}

TEST(AutoEQParserFixtures, PublishedFilesGiveTheirFiltersWithAnyLineEndOrAByteOrderMark) {
    for (const std::string& name : test::profileFixtureNames("ParametricEQ.txt")) {
        const std::string file = readProfileFixture(name);
        // A second reader of the same file supplies the expected band count and preamp, so no
        // numbers have to be kept here for every fixture.
        const EqualizerTextReading published = readEqualizerText(file);
        ASSERT_EQ(published.bands.size(), 10u) << name;

        // Taking off four characters removes ".txt"; the parser itself must then remove "
        // ParametricEQ" from the name.
        const auto reference = parsed(file, name.substr(0, name.size() - 4));
        EXPECT_EQ(reference.suggestedName, name.substr(0, name.find(" ParametricEQ"))) << name;
        EXPECT_EQ(reference.parsedFilterCount, 10) << name;
        EXPECT_DOUBLE_EQ(reference.preset.preamp, *published.preamp) << name;
        // Line ends and a byte-order mark must change nothing, alone or together. No name is
        // passed for these variants, so just the bands and the preamp are compared.
        for (const std::string& variant :
             {test::withLineEnds(file, "\r\n"), test::withLineEnds(file, "\r"), "\xEF\xBB\xBF" + file,
              "\xEF\xBB\xBF" + test::withLineEnds(file, "\r\n")}) {
            const auto r = parsed(variant);
            EXPECT_EQ(values(r.preset.bands), values(reference.preset.bands)) << name;
            EXPECT_DOUBLE_EQ(r.preset.preamp, reference.preset.preamp) << name;
        }
    }
    // The file's own lines, checked by hand against the published text.
    const auto hd600 = parsed(readProfileFixture("Sennheiser HD 600 ParametricEQ.txt"));
    EXPECT_DOUBLE_EQ(hd600.preset.preamp, -6.3);
    EXPECT_EQ(values(hd600.preset.bands[0]),
              (BandValues{"Low 1", FilterType::lowshelf, 105, 6.5, 0.7, true}));
    EXPECT_EQ(values(hd600.preset.bands[5]),
              (BandValues{"High 6", FilterType::highshelf, 10000, -3.1, 0.7, true}));
    EXPECT_EQ(values(hd600.preset.bands[9]),
              (BandValues{"Peak 10", FilterType::peaking, 5434, -1.2, 5.7, true}));
}

TEST(AutoEQParserFixtures, AByteOrderMarkNeitherHidesJSONNorEatsTheFirstLine) {
    const std::string doc =
        R"({"preamp": -2, "bands": [{"id": "9B5C3C4E-1D0B-4C55-9E1B-5A1C2F0E7A11", "name": "B",
        "type": "Peaking", "freq": 1000, "q": 1, "gain": 1, "enabled": true}]})";
    // The mark has to go before the test for an opening brace, otherwise the document would be
    // read as filter text.
    const auto json = parsed("\xEF\xBB\xBF" + doc);
    EXPECT_EQ(json.sourceFormat, AutoEQSourceFormat::json);
    EXPECT_DOUBLE_EQ(json.preset.preamp, -2);
    // The escape can run straight into the word because P is not a hex digit. If the mark stayed
    // on the first line, the Preamp would be missed and the 6 dB peak would give -6 instead of
    // -6.3.
    const auto text = parsed("\xEF\xBB\xBFPreamp: -6.3 dB\nFilter 1: ON PK Fc 1000 Hz Gain 6 dB Q 1\n");
    EXPECT_DOUBLE_EQ(text.preset.preamp, -6.3);
}

TEST(AutoEQParserFixtures, ArbitraryBytesNeverCrashAndWhatImportsIsInsideTheLimits) {
    // The standard fixes the output of mt19937 for a given seed, so each run makes the same edits
    // and a failure can be repeated.
    std::mt19937 rng(76);
    // Both formats are in the text, so the GraphicEQ lines can still be read when the damage
    // leaves no filter line usable.
    const std::string seed =
        readProfileFixture("Shure SE215 ParametricEQ.txt") + readProfileFixture("Shure SE215 GraphicEQ.txt");
    for (int round = 0; round < 400; ++round) {
        // Each round damages a new copy; the edits do not pile up from one round to the next.
        std::string text = seed;
        const int edits = 1 + static_cast<int>(rng() % 40);
        for (int e = 0; e < edits; ++e)
            text[rng() % text.size()] = static_cast<char>(rng() % 256);
        const auto r = parseText(text);
        // A refusal is a valid outcome for damaged text, so only imports are checked further.
        if (!r.ok()) continue;
        const EQPreset& p = r->preset;
        ASSERT_TRUE(std::isfinite(p.preamp));
        ASSERT_GE(p.preamp, -24);
        ASSERT_LE(p.preamp, 12);
        ASSERT_LE(p.bands.size(), 32u);
        for (const EQBand& b : p.bands) {
            // Comparisons with NaN are false, so these range checks refuse it as well.
            ASSERT_TRUE(b.freq >= 20 && b.freq <= 20000) << b.freq;
            ASSERT_TRUE(b.q >= 0.1 && b.q <= 20) << b.q;
            ASSERT_TRUE(b.gain >= -24 && b.gain <= 24) << b.gain;
        }
    }
}

TEST_F(AutoEQParserMessages, EachFormatHasItsNameAndItsLocalizedTitle) {
    struct Case {
        AutoEQSourceFormat format;
        const char* text;
        L10nKey key;
    };
    // The middle column is the fixed name, which does not depend on a language; the key leads to
    // the translated title.
    const Case cases[] = {
        {AutoEQSourceFormat::equalizerAPO, "EqualizerAPO / AutoEQ", L10nKey::importSourceAPO},
        {AutoEQSourceFormat::graphicEQ, "Wavelet GraphicEQ", L10nKey::importSourceWavelet},
        {AutoEQSourceFormat::json, "Tavrix JSON", L10nKey::importSourceJSON},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sourceFormatText(c.format), c.text);
        // A default result is enough, because the title depends on the format field.
        AutoEQImportResult result;
        result.sourceFormat = c.format;
        EXPECT_EQ(result.localizedSourceFormat(en), L10n::tr(c.key, en));
        EXPECT_NE(result.localizedSourceFormat(en), std::string(toRaw(c.key))) << "an English text is shipped";
    }
}
