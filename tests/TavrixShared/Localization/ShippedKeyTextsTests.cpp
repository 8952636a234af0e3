/*
 * Checks the shipped string tables against the code that looks texts up in them. The first test
 * walks the list of localization keys in two bundles; the second compares the reference profile
 * catalogue with the UI bundle's English table, then each other language with English. The
 * catalogue is read through a process-wide bundle path and a cache, so both are set up before the
 * read and reset straight after it.
 */
#include "Platform/Bundle/Bundle.hpp"
#include "Platform/Bundle/StringTable.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Presets/ReferenceProfileCatalogStore.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace tavrix;
namespace fs = std::filesystem;

namespace {

// A failed load is reported here and yields an empty table, so callers carry on and their own
// lookups fail key by key.
StringTable shippedTable(const char* bundle, const std::string& code) {
    auto table = StringTable::load(Bundle(bundle).resourcePath() / (code + ".lproj") / "Localizable.strings");
    EXPECT_TRUE(table.ok()) << bundle << " " << code;
    return table.ok() ? std::move(table).value() : StringTable();
}

} // namespace

// A key with no English text shows its own name the day a view starts using it.
TEST(ShippedKeyTexts, EveryKeyHasAnEnglishTextInBothBundles) {
    for (const char* bundle : {testpaths::bundleDir, testpaths::uiBundleDir}) {
        const StringTable english = shippedTable(bundle, "en");
        for (L10nKey key : allL10nKeys())
            EXPECT_NE(english.find(std::string(toRaw(key))), nullptr) << bundle << ": " << toRaw(key) << " has no text";
    }
}

// The profile library shows these keys' texts in place of the catalogue's English: English
// must say what the catalogue says, and every other language its own words.
TEST(ShippedKeyTexts, EveryReferenceProfileHasItsSummaryAndWordNamesInEveryLanguage) {
    Bundle::setMainBundlePath(fs::path(testpaths::uiBundleDir));
    // Clearing first forces a read from the bundle just set; clearing again drops that data for
    // later tests. The catalogue is held by value, so it outlives the second clear.
    ReferenceProfileCatalogStore::clearCache();
    const auto catalogue = ReferenceProfileCatalogStore::catalog();
    ReferenceProfileCatalogStore::clearCache();
    Bundle::setMainBundlePath(std::nullopt);
    // An empty catalogue would let the loop below pass without checking anything.
    ASSERT_GT(catalogue.entries.size(), 40u);

    const StringTable english = shippedTable(testpaths::uiBundleDir, "en");
    std::map<std::string, StringTable> translated;
    for (const std::string& code : supportedLanguageCodes()) translated.emplace(code, shippedTable(testpaths::uiBundleDir, code));
    for (const auto& e : catalogue.entries) {
        SCOPED_TRACE(e.id);
        const std::string summaryKey = "profile." + e.id + ".summary";
        const std::string nameKey = "profile." + e.id + ".name";
        const bool house = e.brand == ReferenceProfileEntry::studioBrand || e.brand == ReferenceProfileEntry::listeningBrand;
        ASSERT_NE(english.find(summaryKey), nullptr);
        EXPECT_EQ(*english.find(summaryKey), e.summary);
        if (house) {
            EXPECT_NE(english.find(nameKey), nullptr) << "a house profile's name is words";
        }
        // Other brands may leave the name key out, but a name that is present must equal the
        // catalogue's model.
        if (english.find(nameKey)) {
            EXPECT_EQ(*english.find(nameKey), e.model);
        }

        for (const std::string& code : supportedLanguageCodes()) {
            if (code == "en") continue;
            const StringTable& table = translated.at(code);
            for (const std::string& key : {summaryKey, nameKey}) {
                if (!english.find(key)) continue;
                ASSERT_NE(table.find(key), nullptr) << code << ": " << key;
                EXPECT_NE(*table.find(key), *english.find(key)) << code << ": " << key << " is the English text";
            }
        }
    }
}
