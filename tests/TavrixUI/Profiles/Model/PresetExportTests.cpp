/*
 * Checks both export formats of a preset, the Equalizer APO text and the JSON document, against
 * exact expected output and then by reading them back with the import parser. The text form rounds
 * its numbers and limits them to fixed ranges, so the round trip compares within tolerances
 * instead of for equality. The exact cases fix the rounding, the limits and the replacements for
 * unusable values; the round trip shows that the importer understands what the exporter writes.
 */
#include "ProfileFixtures.hpp"
#include "TavrixShared/Model/NamedPreset.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixUI/Profiles/Model/AutoEQParser.hpp"
#include "TavrixUI/Profiles/Model/PresetExport.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <regex>
#include <sstream>

using namespace tavrix;
using namespace tavrix::AutoEQParser;

namespace {

EQPreset presetOf(double preamp, std::vector<EQBand> bands) {
    EQPreset p;
    p.preamp = preamp;
    p.bands = std::move(bands);
    return p;
}

// A final newline adds no empty last line, so the result's size is the number of lines written.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);)
        out.push_back(line);
    return out;
}

std::string header(const std::string& name) {
    return "# Tavrix " + AppIdentity::version() + " Parametric EQ Preset: " + name;
}

// Walks objects and arrays to every depth and requires strictly rising keys. It needs
// ordered_json, which keeps the document's own order; the plain json type sorts its keys and would
// hide a wrong order.
void expectKeysSorted(const nlohmann::ordered_json& v, const std::string& where) {
    if (v.is_array())
        for (const auto& e : v)
            expectKeysSorted(e, where + "[]");
    if (!v.is_object()) return;
    // Starts empty, which sorts before any non-empty key, so the first key passes.
    std::string last;
    for (const auto& [key, value] : v.items()) {
        EXPECT_LT(last, key) << where;
        last = key;
        expectKeysSorted(value, where + "." + key);
    }
}

void expectSameBands(const EQPreset& a, const EQPreset& b, const std::string& what) {
    // Written with one decimal, read back to the nearest tenth.
    EXPECT_NEAR(a.preamp, b.preamp, 0.05 + 1e-9) << what;
    // Stops this helper when the counts differ, so the loop cannot index past the shorter list.
    ASSERT_EQ(a.bands.size(), b.bands.size()) << what;
    for (size_t i = 0; i < a.bands.size(); ++i) {
        EXPECT_EQ(a.bands[i].type, b.bands[i].type) << what << " band " << i;
        EXPECT_EQ(a.bands[i].enabled, b.bands[i].enabled) << what << " band " << i;
        // Wide enough for rounding to one decimal: 31.44 comes back as 31.4, which is 0.04 off.
        // The 1e-9 absorbs floating-point error.
        EXPECT_NEAR(a.bands[i].freq, b.bands[i].freq, 0.1 + 1e-9) << what << " band " << i;
        EXPECT_NEAR(a.bands[i].gain, b.bands[i].gain, 0.1 + 1e-9) << what << " band " << i;
        EXPECT_NEAR(a.bands[i].q, b.bands[i].q, 0.01 + 1e-9) << what << " band " << i;
    }
}

} // namespace

TEST(EqualizerAPOExport, APresetIsWrittenAsHeaderPreampAndOneLinePerBand) {
    // Each number has its own precision: the preamp -3.44 becomes -3.4, and Q 1.414 becomes 1.41.
    const std::string text = exportEqualizerAPOText(
        presetOf(-3.44, {test::testBand(FilterType::peaking, 1000, -2.5, 1.414)}), "Warm Room");
    EXPECT_EQ(text,
              header("Warm Room") + "\nPreamp: -3.4 dB\nFilter 1: ON PK Fc 1000 Hz Gain -2.5 dB Q 1.41\n");

    struct Case {
        EQBand band;
        const char* line;
    };
    // Rounding comes before the choice of decimals: 999.97 becomes 1000 and loses its decimal,
    // while 999.94 becomes 999.9. Gain is written for peaking and shelf bands only, so the
    // highpass band's 6 dB vanishes. Out-of-range values go to the nearest limit (50000 Hz to
    // 20000, -40 dB to -24.0, Q 99 to 20.00), and NaN gives 1000 Hz, 0.0 dB and Q 1.00.
    const Case cases[] = {
        {test::testBand(FilterType::highpass, 31.4, 6, 0.707, false), "Filter 1: OFF HPQ Fc 31.4 Hz Q 0.71"},
        {test::testBand(FilterType::peaking, 999.97, 1, 1), "Filter 1: ON PK Fc 1000 Hz Gain 1.0 dB Q 1.00"},
        {test::testBand(FilterType::peaking, 999.9, 1, 1), "Filter 1: ON PK Fc 999.9 Hz Gain 1.0 dB Q 1.00"},
        {test::testBand(FilterType::peaking, 999.94, 1, 1), "Filter 1: ON PK Fc 999.9 Hz Gain 1.0 dB Q 1.00"},
        {test::testBand(FilterType::lowshelf, 105, 6.5, 0.7),
         "Filter 1: ON LSC Fc 105 Hz Gain 6.5 dB Q 0.70"},
        {test::testBand(FilterType::highshelf, 10000, -3.14, 0.7),
         "Filter 1: ON HSC Fc 10000 Hz Gain -3.1 dB Q 0.70"},
        {test::testBand(FilterType::lowpass, 18000, 3, 0.71), "Filter 1: ON LPQ Fc 18000 Hz Q 0.71"},
        {test::testBand(FilterType::notch, 60, 0, 5), "Filter 1: ON NO Fc 60 Hz Q 5.00"},
        {test::testBand(FilterType::bandpass, 300, 0, 1), "Filter 1: ON BP Fc 300 Hz Q 1.00"},
        {test::testBand(FilterType::allpass, 300, 0, 0.71), "Filter 1: ON AP Fc 300 Hz Q 0.71"},
        {test::testBand(FilterType::peaking, 50000, -40, 99),
         "Filter 1: ON PK Fc 20000 Hz Gain -24.0 dB Q 20.00"},
        {test::testBand(FilterType::peaking, NAN, NAN, NAN), "Filter 1: ON PK Fc 1000 Hz Gain 0.0 dB Q 1.00"},
    };
    // Index 2 is the first filter line, after the header and the preamp.
    for (const Case& c : cases)
        EXPECT_EQ(lines(exportEqualizerAPOText(presetOf(0, {c.band}), "X"))[2], c.line) << c.line;
}

TEST(EqualizerAPOExport, TheCleaningBoundsBandsPreampAndName) {
    std::vector<EQBand> forty;
    for (int i = 0; i < 40; ++i)
        forty.push_back(test::testBand(FilterType::peaking, 100 + i, 1, 1));
    const auto many = lines(exportEqualizerAPOText(presetOf(20, forty), std::string(100, 'n')));
    // A header, a preamp and 32 filter lines: the last 8 of the 40 bands are dropped.
    ASSERT_EQ(many.size(), 34u);
    // The name of 100 characters is cut to 80.
    EXPECT_EQ(many[0], header(std::string(80, 'n')));
    EXPECT_EQ(many[1], "Preamp: 12.0 dB");
    EXPECT_EQ(many[33].substr(0, 11), "Filter 32: ");

    // A name of nothing but white space becomes "Preset", a NaN preamp becomes 0.0, and no bands
    // means no filter lines.
    EXPECT_EQ(exportEqualizerAPOText(presetOf(NAN, {}), " \n "), header("Preset") + "\nPreamp: 0.0 dB\n");
}

TEST(PresetJSONExport, ASharedUserPresetWithSortedKeysAndAFreshID) {
    const EQPreset preset = presetOf(-3.44, {test::testBand(FilterType::peaking, 1000, -2.5, 1.414)});
    const auto first = exportJSON(preset, "Warm Room");
    const auto second = exportJSON(preset, "Warm Room");
    // Both results are dereferenced below, so a failed export must end the test here.
    ASSERT_TRUE(first && second);
    // Parsed as ordered_json so that the key order in the text survives for expectKeysSorted.
    const auto doc = nlohmann::ordered_json::parse(*first);
    EXPECT_TRUE(std::regex_match(doc["id"].get<std::string>(), std::regex("shared_[0-9A-F]{8}")));
    // The same preset and name are exported twice, so the id cannot be derived from the content.
    EXPECT_NE(doc["id"], nlohmann::ordered_json::parse(*second)["id"]);
    EXPECT_EQ(doc["isBuiltIn"], false);
    EXPECT_EQ(doc["name"], "Warm Room");
    // JSON keeps the preamp unrounded, where the text form writes -3.4.
    EXPECT_DOUBLE_EQ(doc["preset"]["preamp"].get<double>(), -3.44);
    expectKeysSorted(doc, "");
    EXPECT_NE(first->find("\n  "), std::string::npos) << "pretty-printed";
    EXPECT_EQ(nlohmann::ordered_json::parse(*exportJSON(presetOf(0, {}), ""))["name"], "Preset");
}

TEST(PresetExportRoundTrip, EveryFixtureAndEveryTypeReadsBackAsExported) {
    std::vector<std::pair<std::string, EQPreset>> presets;
    for (const std::string& name : test::profileFixtureNames("EQ.txt")) {
        auto imported = AutoEQParser::parse(test::readProfileFixture(name), name, AppLanguage::en);
        // A fixture has to import first; only then does its export say anything.
        ASSERT_TRUE(imported.ok()) << name;
        presets.emplace_back(name, imported->preset);
    }
    // Covers all eight filter types, two of them switched off, with values that need rounding,
    // such as 999.96 Hz. Bands whose line carries no gain have gain 0 here, because another value
    // would be lost in the text and fail the comparison.
    presets.emplace_back("every type",
                         presetOf(-7.25, {test::testBand(FilterType::lowshelf, 31.44, 3.25, 0.707, false),
                                          test::testBand(FilterType::peaking, 999.96, -2.45, 1.414),
                                          test::testBand(FilterType::highshelf, 12345.67, 1.05, 0.5),
                                          test::testBand(FilterType::highpass, 20, 0, 0.5),
                                          test::testBand(FilterType::lowpass, 19999.9, 0, 7),
                                          test::testBand(FilterType::notch, 60, 0, 12.345, false),
                                          test::testBand(FilterType::bandpass, 440, 0, 3),
                                          test::testBand(FilterType::allpass, 2000, 0, 0.71)}));
    for (const auto& [what, preset] : presets) {
        // No file name is passed, so the suggested name can only come from the exported text, here
        // from its header line.
        const auto text =
            AutoEQParser::parse(exportEqualizerAPOText(preset, "Round Trip"), std::nullopt, AppLanguage::en);
        ASSERT_TRUE(text.ok()) << what;
        EXPECT_EQ(text->suggestedName, "Round Trip") << what;
        EXPECT_EQ(text->sourceFormat, AutoEQSourceFormat::equalizerAPO) << what;
        expectSameBands(preset, text->preset, what + " as text");

        // The JSON is read by the same parse call, which must recognize the format from the
        // content alone.
        const auto json =
            AutoEQParser::parse(*exportJSON(preset, "Round Trip"), std::nullopt, AppLanguage::en);
        ASSERT_TRUE(json.ok()) << what;
        EXPECT_EQ(json->suggestedName, "Round Trip") << what;
        EXPECT_EQ(json->sourceFormat, AutoEQSourceFormat::json) << what;
        expectSameBands(preset, json->preset, what + " as JSON");
    }
}
