/*
 * Compares the shipped headphone catalogue with the published equalizer files by running each file
 * through the real import parser. File names lead to catalogue entries, and the values must then
 * agree filter by filter, in order.
 */
#include "ProfileFixtures.hpp"
#include "TavrixShared/Presets/ReferenceProfileCatalogStore.hpp"
#include "TavrixUI/Profiles/Model/AutoEQParser.hpp"

#include <gtest/gtest.h>

using namespace tavrix;

using ShippedCatalogueData = test::ShippedBundleTest;

// The headphone entries carry the published corrections: each fixture file, imported, gives
// exactly its catalogue entry's preamp and filters.
TEST_F(ShippedCatalogueData, HeadphoneEntriesHoldThePublishedFilesValues) {
    ReferenceProfileCatalogStore::clearCache();
    const auto index = ReferenceProfileCatalogStore::catalog();
    for (const std::string& name : test::profileFixtureNames("ParametricEQ.txt")) {
        // "Sennheiser HD 600 ParametricEQ.txt" is cut to "Sennheiser HD 600", which must equal an
        // entry's brand and model joined by a space.
        const std::string model = name.substr(0, name.find(" ParametricEQ"));
        const auto entry =
            std::find_if(index.entries.begin(), index.entries.end(),
                         [&](const ReferenceProfileEntry& e) { return e.brand + " " + e.model == model; });
        ASSERT_NE(entry, index.entries.end()) << model;
        EXPECT_EQ(entry->category, ReferenceProfileCategory::appleAudio) << model;
        // Searching backwards from position 0 can match at the start alone, so this is a prefix
        // check.
        EXPECT_EQ(entry->summary.rfind("AutoEQ correction", 0), 0u) << model;

        const auto imported =
            AutoEQParser::parse(test::readProfileFixture(name), std::nullopt, AppLanguage::en);
        ASSERT_TRUE(imported.ok()) << model;
        EXPECT_DOUBLE_EQ(entry->preamp, imported->preset.preamp) << model;
        // Has to stop the test on a mismatch, since the loop uses one index for both lists.
        ASSERT_EQ(entry->filters.size(), imported->preset.bands.size()) << model;
        for (size_t i = 0; i < entry->filters.size(); ++i) {
            const EQBand& b = imported->preset.bands[i];
            // The entry's two optional trailing values must be unset as well, because the whole
            // filter is compared.
            EXPECT_EQ(entry->filters[i],
                      (ReferenceProfileFilter{b.type, b.freq, b.q, b.gain, std::nullopt, std::nullopt}))
                << model << " filter " << i + 1;
        }
    }
    ReferenceProfileCatalogStore::clearCache();
}
