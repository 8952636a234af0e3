#include "TavrixUI/Profiles/Model/AutoEQParser.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace tavrix;

namespace {

std::string jsonPreset(int bands) {
    std::string list;
    for (int i = 0; i < bands; ++i)
        list += std::string(i ? "," : "") + R"({"id": "9B5C3C4E-1D0B-4C55-9E1B-5A1C2F0E7A11", "name": "B", "type": "Peaking", "freq": )" +
                std::to_string(100 + 10 * i) + R"(, "q": 1.4, "gain": -3, "enabled": true})";
    return R"({"preamp": -3, "bands": [)" + list + "]}";
}

// Points a tenth of an octave apart from 100 Hz, so none merge.
std::string graphicEQ(int points) {
    std::string text = "GraphicEQ: ";
    for (int i = 0; i < points; ++i)
        text += std::string(i ? "; " : "") + std::to_string(100 * std::pow(2.0, i / 10.0)) + " " + std::to_string(i % 5);
    return text + "\n";
}

} // namespace

TEST(ImportLimits, ThirtyTwoBandsOrPointsAreTakenWhole) {
    struct Case {
        std::string text;
        AutoEQSourceFormat format;
        const char* lastName;
    };
    const Case cases[] = {
        {jsonPreset(32), AutoEQSourceFormat::json, "B"},
        {graphicEQ(32), AutoEQSourceFormat::graphicEQ, "Peak 32"},
    };
    for (const auto& c : cases) {
        const auto r = AutoEQParser::parse(c.text, std::nullopt, AppLanguage::en);
        ASSERT_TRUE(r.ok()) << c.text.substr(0, 80) << " -> " << r.error().localizedMessage(AppLanguage::en);
        EXPECT_EQ(r.value().sourceFormat, c.format);
        EXPECT_EQ(r.value().parsedFilterCount, 32);
        EXPECT_EQ(r.value().truncatedFilterCount, 0);
        ASSERT_EQ(r.value().preset.bands.size(), 32u);
        EXPECT_EQ(r.value().preset.bands.back().name, c.lastName);
    }
}
