/*
 * Checks how a reference profile entry becomes readable names and an equalizer preset, and how its
 * filters are read from and written to JSON arrays. The fixture tests resolve texts through a
 * small English strings file that the fixture writes to a temporary folder and hands to L10n as a
 * process-wide override. From there the path runs from filter values to band names, then to whole
 * presets that are cleaned to the limits. The codec tests need no texts, so they run without the
 * fixture. Most tests walk a table of cases, with inputs placed on both sides of each limit.
 */
#include "TavrixShared/Presets/ReferenceProfile.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <set>

using namespace tavrix;
namespace fs = std::filesystem;

namespace {

// English texts of our own, so that a wrong key shows as a wrong text.
class ReferenceProfileFixture : public ::testing::Test {
protected:
    // The process id keeps test programs running at the same time from writing to, or deleting,
    // each other's folder.
    fs::path root = fs::temp_directory_path() / ("tavrix-refprofile-" + std::to_string(::getpid()));

    // The folder has to exist before the stream opens, because an ofstream creates a file but no
    // directories. The stream is a temporary that closes at the end of its statement, so the whole
    // text is on disk before L10n is pointed at the folder.
    void SetUp() override {
        fs::create_directories(root / "en.lproj");
        std::ofstream(root / "en.lproj/Localizable.strings")
            << "\"refBandSubBass\" = \"Sub-bass\";\n"
               "\"refBandBass\" = \"Bass\";\n"
               "\"refBandLowMid\" = \"Low mids\";\n"
               "\"refBandMidrange\" = \"Midrange\";\n"
               "\"refBandPresence\" = \"Presence\";\n"
               "\"refBandBrilliance\" = \"Brilliance\";\n"
               "\"refBandTreble\" = \"Treble\";\n"
               "\"refBandAirFormat\" = \"Air %d\";\n"
               "\"refBandLowShelf\" = \"Low shelf\";\n"
               "\"refBandAirShelf\" = \"Air shelf\";\n"
               "\"refBandSubGuard\" = \"Sub guard\";\n"
               "\"refBandHighCut\" = \"High cut\";\n"
               "\"refBandNotchFormat\" = \"Notch %d\";\n"
               "\"refBandBandPassFormat\" = \"Band pass %d\";\n"
               "\"refBandAllPassFormat\" = \"All pass %d\";\n"
               "\"refCatMacBook\" = \"Laptops\";\n"
               "\"refCatStarter\" = \"Starters\";\n"
               "\"profile.hd_one.name\" = \"Localized One\";\n"
               "\"profile.blank.name\" = \"\";\n";
        L10n::setResourcesDirectoryOverride(root);
    }
    // The override is lifted before the folder goes, so L10n is never left pointing at a deleted
    // directory.
    void TearDown() override {
        L10n::setResourcesDirectoryOverride(std::nullopt);
        fs::remove_all(root);
    }
};

// Leaving out range or threshold means absent, which is not the same as 0: a filter with a range
// of 0 would carry a dynamic value, one without it carries none.
ReferenceProfileFilter filter(FilterType type, double freq, double q = 1, double gain = 0,
                              std::optional<double> range = std::nullopt,
                              std::optional<double> threshold = std::nullopt) {
    return {type, freq, q, gain, range, threshold};
}

// Sets just the three texts that the display name needs. Category, preamp and filters keep the
// defaults of the type until a test assigns them.
ReferenceProfileEntry entry(std::string id, std::string brand, std::string model) {
    ReferenceProfileEntry e;
    e.id = std::move(id);
    e.brand = std::move(brand);
    e.model = std::move(model);
    return e;
}

} // namespace

// The name is brand plus model, where a text under "profile.", the id and ".name" takes the place
// of the model. So "hd_one" by "Brand A" gives "Brand A Localized One". An empty text counts as no
// text, and "blank" falls back to "Model 1". The brand is dropped on an exact, case-sensitive
// match only: "tavrix studio" and plain "Tavrix" both stay in the name.
TEST_F(ReferenceProfileFixture, TheDisplayNameLeavesOutOnlyOurOwnTwoBrands) {
    struct Case {
        ReferenceProfileEntry entry;
        std::string expected;
    };
    const Case cases[] = {
        {entry("unknown", "Brand A", "Model 1"), "Brand A Model 1"},
        {entry("unknown", "Tavrix Studio", "Model 1"), "Model 1"},
        {entry("unknown", "Tavrix Listening", "Model 1"), "Model 1"},
        {entry("unknown", "tavrix studio", "Model 1"), "tavrix studio Model 1"},
        {entry("unknown", "Tavrix", "Model 1"), "Tavrix Model 1"},
        {entry("hd_one", "Brand A", "Model 1"), "Brand A Localized One"},
        {entry("hd_one", "Tavrix Listening", "Model 1"), "Localized One"},
        {entry("blank", "Brand A", "Model 1"), "Brand A Model 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.entry.displayName(AppLanguage::en), c.expected) << c.entry.brand << " / " << c.entry.id;
}

// For peaking filters the lower edge of each range belongs to the range above it: 89.9 is still
// "Sub-bass" and 90 is already "Bass". Other types ignore the frequency, which is why the low
// shelf sits at 20000 and the high shelf at 40 here. The position appears only in names whose text
// has a %d, so a peak at 11500 in position 3 reads "Air 3".
TEST_F(ReferenceProfileFixture, BandNamesFollowTheTypeAndThePeakingFrequencyRanges) {
    struct Case {
        ReferenceProfileFilter filter;
        int position;
        std::string expected;
    };
    const Case cases[] = {
        {filter(FilterType::peaking, 20), 1, "Sub-bass"},
        {filter(FilterType::peaking, 89.9), 1, "Sub-bass"},
        {filter(FilterType::peaking, 90), 1, "Bass"},
        {filter(FilterType::peaking, 219.9), 1, "Bass"},
        {filter(FilterType::peaking, 220), 1, "Low mids"},
        {filter(FilterType::peaking, 499), 1, "Low mids"},
        {filter(FilterType::peaking, 500), 1, "Midrange"},
        {filter(FilterType::peaking, 1599), 1, "Midrange"},
        {filter(FilterType::peaking, 1600), 1, "Presence"},
        {filter(FilterType::peaking, 4199), 1, "Presence"},
        {filter(FilterType::peaking, 4200), 1, "Brilliance"},
        {filter(FilterType::peaking, 7499), 1, "Brilliance"},
        {filter(FilterType::peaking, 7500), 1, "Treble"},
        {filter(FilterType::peaking, 11499), 1, "Treble"},
        {filter(FilterType::peaking, 11500), 3, "Air 3"},
        {filter(FilterType::peaking, 20000), 12, "Air 12"},
        {filter(FilterType::lowshelf, 20000), 2, "Low shelf"},
        {filter(FilterType::highshelf, 40), 2, "Air shelf"},
        {filter(FilterType::highpass, 25), 2, "Sub guard"},
        {filter(FilterType::lowpass, 18000), 2, "High cut"},
        {filter(FilterType::notch, 60), 5, "Notch 5"},
        {filter(FilterType::bandpass, 60), 2, "Band pass 2"},
        {filter(FilterType::allpass, 60), 7, "All pass 7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(referenceProfileBandName(c.filter, c.position, AppLanguage::en), c.expected)
            << label(c.filter.type) << " at " << c.filter.freq;
}

TEST_F(ReferenceProfileFixture, ThePresetHasOneFreshEnabledBandPerFilterWithGainOnlyOnGainTypes) {
    ReferenceProfileEntry e = entry("x", "Brand", "Model");
    e.preamp = -4.5;
    // The high-pass and notch filters deliberately carry a gain, a range and a threshold, to show
    // that makePreset discards all three for types without gain. The peak at 12000 has no dynamic
    // values from the start.
    e.filters = {
        filter(FilterType::peaking, 89, 1.2, -3, 6, -30),
        filter(FilterType::highpass, 25, 0.7, 6, -3, -20),
        filter(FilterType::peaking, 12000, 2, 2.5),
        filter(FilterType::notch, 3000, 8, -9, 4, -10),
    };
    const EQPreset preset = e.makePreset(AppLanguage::en);

    EXPECT_DOUBLE_EQ(preset.preamp, -4.5);
    EXPECT_EQ(preset.limiterEnabled, true);
    EXPECT_EQ(preset.crossfeed, CrossfeedMode::off);
    EXPECT_EQ(preset.balance, 0.0);
    EXPECT_FALSE(preset.bassMagicAmount);
    EXPECT_FALSE(preset.bassMagicCutoffHz);

    // An assertion that stops the test, because the loop below indexes the expected names, the
    // gains and the filters by band.
    ASSERT_EQ(preset.bands.size(), 4u);
    // The number in a name is the place among all filters, counted from 1, not a count within the
    // type. The peak at 12000 is the third filter and becomes "Air 3", and the only notch is the
    // fourth and becomes "Notch 4".
    const std::vector<std::string> names = {"Sub-bass", "Sub guard", "Air 3", "Notch 4"};
    // The 6 of the high-pass and the -9 of the notch both come out as 0, while the two peaks keep
    // -3 and 2.5.
    const std::vector<double> gains = {-3, 0, 2.5, 0};
    for (size_t i = 0; i < preset.bands.size(); ++i) {
        const EQBand& b = preset.bands[i];
        EXPECT_EQ(b.name, names[i]);
        EXPECT_EQ(b.type, e.filters[i].type);
        EXPECT_DOUBLE_EQ(b.freq, e.filters[i].freq);
        EXPECT_DOUBLE_EQ(b.q, e.filters[i].q);
        EXPECT_DOUBLE_EQ(b.gain, gains[i]) << i;
        EXPECT_TRUE(b.enabled);
    }
    EXPECT_EQ(preset.bands[0].dynamicRangeDB, 6.0);
    EXPECT_EQ(preset.bands[0].dynamicThresholdDB, -30.0);
    for (size_t i : {1u, 2u, 3u}) {
        EXPECT_FALSE(preset.bands[i].dynamicRangeDB) << i;
        EXPECT_FALSE(preset.bands[i].dynamicThresholdDB) << i;
    }

    // A second preset from the same entry must not reuse ids. Two calls with four bands each give
    // 8 ids, and the set would end up smaller if one came back.
    const EQPreset again = e.makePreset(AppLanguage::en);
    std::set<UUID> ids;
    for (const EQPreset* p : {&preset, &again})
        for (const EQBand& b : p->bands) ids.insert(b.id);
    EXPECT_EQ(ids.size(), 8u) << "every band of every call gets its own id";
}

// Values out of range are moved to the nearest limit and the band is kept. The preamp goes from 20
// to 12, the gains of 30 and -30 to 24 and -24, and the q values of 40 and 0.01 to 20 and 0.1.
TEST_F(ReferenceProfileFixture, ThePresetIsSanitizedWithinThePresetLimits) {
    ReferenceProfileEntry e = entry("x", "Brand", "Model");
    e.preamp = 20;
    e.filters = {filter(FilterType::peaking, 1000, 40, 30), filter(FilterType::lowshelf, 100, 0.01, -30)};
    const EQPreset preset = e.makePreset(AppLanguage::en);
    EXPECT_DOUBLE_EQ(preset.preamp, 12);
    ASSERT_EQ(preset.bands.size(), 2u);
    EXPECT_DOUBLE_EQ(preset.bands[0].gain, 24);
    EXPECT_DOUBLE_EQ(preset.bands[0].q, 20);
    EXPECT_DOUBLE_EQ(preset.bands[1].gain, -24);
    EXPECT_DOUBLE_EQ(preset.bands[1].q, 0.1);
}

TEST_F(ReferenceProfileFixture, CategoriesHaveTitlesSearchWordsAndFilters) {
    EXPECT_EQ(localizedTitle(ReferenceProfileCategory::macbook, AppLanguage::en), "Laptops");
    EXPECT_EQ(localizedTitle(ReferenceProfileCategory::appleAudio, AppLanguage::en), "Starters");
    // The fixture's strings file has no line for this key, so the lookup hands back the key
    // itself, which shows which key the category asks for.
    EXPECT_EQ(localizedTitle(ReferenceProfileCategory::listening, AppLanguage::en), "refCatStudio");
    EXPECT_EQ(json::toRaw(ReferenceProfileCategory::appleAudio), "apple_audio");
    EXPECT_EQ(searchWord(ReferenceProfileCategory::appleAudio), "Starter");
    EXPECT_EQ(searchWord(ReferenceProfileCategory::display), "Display");

    using F = ReferenceProfileCategoryFilter;
    using C = ReferenceProfileCategory;
    struct Case {
        F filter;
        std::set<C> admitted;
    };
    const Case cases[] = {
        {F::all, {C::macbook, C::display, C::appleAudio, C::listening}},
        {F::macHardware, {C::macbook, C::display}},
        {F::appleAudio, {C::appleAudio}},
        {F::listening, {C::listening}},
    };
    // Crosses the four filters with the four categories, so the 16 checks cover refusals as well
    // as admissions. Under macHardware, for example, two categories pass and two must fail.
    for (const Case& c : cases)
        for (C category : {C::macbook, C::display, C::appleAudio, C::listening})
            EXPECT_EQ(admits(c.filter, category), c.admitted.count(category) == 1)
                << json::toRaw(c.filter) << " " << json::toRaw(category);
}

// An array holds the type code, frequency, q and gain, then optionally range and threshold. A null
// leaves its place absent, and elements after the sixth are ignored, such as "extra".
TEST(ReferenceProfileFilterCodec, FiltersReadFromArraysWithShortOrLongCodesInAnyCase) {
    struct Case {
        std::string json;
        ReferenceProfileFilter expected;
    };
    // Types without gain lose their dynamic values while being read, as the "hp" and "NO" rows
    // show, but the gain itself is kept. The "hp" row still holds 6 afterwards; it is makePreset
    // that turns it into 0.
    const Case cases[] = {
        {R"(["PK", 1000, 1.0, -3])", filter(FilterType::peaking, 1000, 1, -3)},
        {R"(["Peaking", 1000, 1.0, -3, null, -30])", filter(FilterType::peaking, 1000, 1, -3, std::nullopt, -30)},
        {R"(["ls", 100, 0.7, 4, 2.5])", filter(FilterType::lowshelf, 100, 0.7, 4, 2.5)},
        {R"(["HighShelf", 9000, 0.7, 4, -2, null, "extra"])", filter(FilterType::highshelf, 9000, 0.7, 4, -2)},
        {R"(["hp", 25, 0.7, 6, -3, -20])", filter(FilterType::highpass, 25, 0.7, 6)},
        {R"(["lowpass", 18000, 0.7, 0])", filter(FilterType::lowpass, 18000, 0.7, 0)},
        {R"(["NO", 50, 10, 0, 3, -5])", filter(FilterType::notch, 50, 10, 0)},
        {R"(["bandpass", 500, 2, 1])", filter(FilterType::bandpass, 500, 2, 1)},
        {R"(["ap", 500, 2, 1])", filter(FilterType::allpass, 500, 2, 1)},
    };
    for (const Case& c : cases) {
        const auto decoded = json::parse<ReferenceProfileFilter>(c.json);
        // The streamed message is evaluated only when the assertion fails, so error() is not
        // called on a result that holds a value.
        ASSERT_TRUE(decoded.ok()) << c.json << ": " << decoded.error().what();
        EXPECT_EQ(decoded.value(), c.expected) << c.json;
    }

    const auto unknown = json::parse<ReferenceProfileFilter>(R"(["Xx", 1000, 1, 0])");
    ASSERT_FALSE(unknown.ok());
    // The message quotes the code as it was written, capital letter included, although matching
    // ignores case.
    EXPECT_EQ(unknown.error().message, "Unknown ReferenceProfile filter type code 'Xx'");
    // One fault each: the gain is left out, the frequency is a string, the outer value is an
    // object, and the type code is a number.
    for (const char* bad : {R"(["pk", 1000, 1])", R"(["pk", "1000", 1, 0])", R"({"pk": 1})", R"([3, 1000, 1, 0])"})
        EXPECT_FALSE(json::parse<ReferenceProfileFilter>(bad).ok()) << bad;
}

// Absent dynamic values at the end are left out of the array. An absent range before a present
// threshold is written as null, since a value is known by its place: without the null, the -20 in
// the "hs" row would be read back as a range.
TEST(ReferenceProfileFilterCodec, FiltersWriteShortCodesAndTheDynamicValuesOnlyWhenPresent) {
    struct Case {
        ReferenceProfileFilter filter;
        std::string expected;
    };
    const Case cases[] = {
        {filter(FilterType::peaking, 1000, 1, -3), R"(["pk",1000,1,-3])"},
        {filter(FilterType::lowshelf, 100, 0.5, 2, 3), R"(["ls",100,0.5,2,3])"},
        {filter(FilterType::highshelf, 9000, 0.5, 2, std::nullopt, -20), R"(["hs",9000,0.5,2,null,-20])"},
        {filter(FilterType::allpass, 500, 2, 0), R"(["ap",500,2,0])"},
    };
    for (const Case& c : cases) {
        const auto encoded = json::encode(c.filter);
        ASSERT_TRUE(encoded.ok());
        EXPECT_EQ(encoded.value(), c.expected);
        // Reading the written text again must give an equal filter, so the two directions cannot
        // drift apart.
        EXPECT_EQ(json::parse<ReferenceProfileFilter>(encoded.value()).value(), c.filter) << c.expected;
    }
}
