/*
 * Tests the two ways to find a reference profile: a typed search that ranks entries, and the
 * choice of one entry for an output device. The entries are written as JSON and read back through
 * the catalogue store, so the normalized names and search texts are the ones the store computes.
 * Device matching uses the Mac's model identifier as well as the device's name. That identifier
 * and the localized strings come from overrides that stay in force beyond one test, so the fixture
 * installs them before each test and removes them afterwards.
 */
#include "TavrixShared/Presets/ReferenceProfileCatalogStore.hpp"
#include "TavrixShared/Presets/ReferenceProfileSearch.hpp"
#include "TavrixShared/Services/HardwareModel.hpp"
#include "TavrixShared/Localization/L10n.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

using namespace tavrix;
using namespace tavrix::ReferenceProfileCatalogStore;
namespace fs = std::filesystem;

namespace {

// The category is the code as it stands in the JSON. Keywords and summary have defaults so that
// most rows can leave them out.
struct Raw {
    std::string id, brand, model, category;
    std::vector<std::string> keywords = {};
    std::string summary = "";
};

// Nothing is escaped, so the texts in these tests must not contain quotes or backslashes.
std::string quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// Entries as the catalogue cleans them: written to a file and read back.
class SearchFixture : public ::testing::Test {
protected:
    fs::path root = fs::temp_directory_path() / ("tavrix-refsearch-" + std::to_string(::getpid()));

    // The German table is keyed by entry id, as in "profile.cans.name", so a test has to use the
    // ids "cans" and "desk" to get a translated name or summary. The category title has a key of
    // its own in both languages.
    void SetUp() override {
        fs::create_directories(root / "de.lproj");
        fs::create_directories(root / "en.lproj");
        std::ofstream(root / "en.lproj/Localizable.strings") << "\"refCatStudio\" = \"Studio\";\n";
        std::ofstream(root / "de.lproj/Localizable.strings")
            << "\"profile.cans.name\" = \"Kopfhörer Eins\";\n"
               "\"profile.desk.summary\" = \"Schreibtischlautsprecher\";\n"
               "\"refCatStudio\" = \"Hörstil\";\n";
        L10n::setResourcesDirectoryOverride(root);
        // The reader captures the fixture and returns the member's value at the time of the call.
        // A test can therefore change the model between two calls and count how often it was asked
        // for.
        setHardwareModelReader([this] {
            ++hardwareReads;
            return systemModel;
        });
    }
    // The reader must go before the fixture is destroyed, because it holds a pointer to it. The
    // strings override is lifted before its folder is deleted.
    void TearDown() override {
        setHardwareModelReader(nullptr);
        L10n::setResourcesDirectoryOverride(std::nullopt);
        fs::remove_all(root);
    }

    std::vector<ReferenceProfileEntry> catalogue(const std::vector<Raw>& raws) {
        std::string m;
        for (const Raw& r : raws) {
            std::string k;
            for (const auto& w : r.keywords)
                k += (k.empty() ? "" : ", ") + quoted(w);
            // The summary key is written only when a summary is given. Leaving it out makes the
            // store fill in its default text, and some searches depend on that.
            m += (m.empty() ? "" : ",") + std::string("{\"i\": ") + quoted(r.id) +
                 ", \"b\": " + quoted(r.brand) + ", \"n\": " + quoted(r.model) +
                 ", \"c\": " + quoted(r.category) + ", \"p\": 0, \"f\": [[\"pk\", 1000, 1, 1]]" +
                 (r.summary.empty() ? "" : ", \"d\": " + quoted(r.summary)) + ", \"k\": [" + k + "]}";
        }
        std::ofstream(root / "catalogue.json") << "{\"v\": 2, \"t\": \"T\", \"m\": [" << m << "]}";
        auto index = ReferenceProfileCatalogStore::catalog(root / "catalogue.json");
        // A wrong JSON text would give the empty fallback, and an unusable entry would be dropped.
        // Without this check a test that expects no match could then pass for the wrong reason.
        EXPECT_EQ(index.entries.size(), raws.size());
        return index.entries;
    }

    static std::vector<std::string> ids(const std::vector<ReferenceProfileEntry>& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries)
            out.push_back(e.id);
        return out;
    }
    // Gives a missing entry a printable name, so that found and not found can be compared in one
    // table and read in a failure message.
    static std::string idOf(const std::optional<ReferenceProfileEntry>& e) { return e ? e->id : "(none)"; }

    std::string systemModel;
    int hardwareReads = 0;
};

// These must be spelled exactly as the hardware rules name them, since a rule picks an identifier
// and then looks for it in the catalogue.
const std::vector<std::string> hardwareIDs = {
    "apple_studio_display",       "apple_imac_24",
    "apple_macbook_pro_16_intel", "apple_macbook_pro_16_m1_m5",
    "apple_macbook_pro_14_m1_m5", "apple_macbook_pro_13_intel_m2",
    "apple_macbook_air_15_m2_m5", "apple_macbook_air_13_m1",
    "apple_macbook_air_13_m2_m5",
};

} // namespace

TEST_F(SearchFixture, ABlankQueryListsWhatTheFilterAdmitsInCatalogueOrder) {
    const auto entries = catalogue({{"m1", "Apple", "MacBook Pro", "macbook"},
                                    {"h1", "Sony", "WH-1000XM4", "apple_audio"},
                                    {"d1", "Apple", "Studio Display", "display"},
                                    {"s1", "Tavrix Studio", "Warm", "listening"},
                                    {"m2", "Apple", "MacBook Air", "macbook"}});
    struct Case {
        ReferenceProfileCategoryFilter filter;
        std::vector<std::string> ids;
    };
    using F = ReferenceProfileCategoryFilter;
    // The Mac filter covers two categories, so "d1", a display, is listed between the two
    // MacBooks. The order is that of the catalogue and not alphabetical.
    const Case cases[] = {
        {F::all, {"m1", "h1", "d1", "s1", "m2"}},
        {F::macHardware, {"m1", "d1", "m2"}},
        {F::appleAudio, {"h1"}},
        {F::listening, {"s1"}},
    };
    // The last query holds only separators. It splits into no words and must count as blank, or it
    // would be searched for literally and find nothing.
    for (const Case& c : cases)
        for (const char* blank : {"", "   ", " \n\t", " - / "})
            EXPECT_EQ(ids(search(blank, c.filter, AppLanguage::en, entries)), c.ids) << "'" << blank << "'";
}

TEST_F(SearchFixture, EveryWordMustOccurAndTheBestMatchComesFirst) {
    // A summary of their own: the default one holds "pro" (in "profile").
    const auto entries = catalogue({{"air", "Apple", "MacBook Air 14", "macbook", {}, "x"},
                                    {"pro14", "Apple", "MacBook Pro 14", "macbook", {}, "x"},
                                    {"pro16", "Apple", "MacBook Pro 16", "macbook", {}, "x"},
                                    {"beta", "Beta", "Pro Studio Cans", "apple_audio", {}, "x"},
                                    {"alpha", "Alpha", "Pro Studio Cans", "apple_audio", {}, "x"},
                                    {"kw", "Other", "Thing", "apple_audio", {"pro gear"}, "x"}});
    struct Case {
        const char* query;
        std::vector<std::string> ids;
    };
    // Separators split a query, so "Pro-14" asks for "pro" and "14": the Air 14 lacks the first,
    // the Pro 16 the second. "Beta" stands before "Alpha" in the catalogue, so finding alpha first
    // shows the sorting by name. For "pro" the two models that begin with it come before the two
    // MacBooks that only contain it, and the keyword find comes last.
    const Case cases[] = {
        // Both words, anywhere; exact model names first (100), then the rest by full name.
        {"  Pro-14 ", {"pro14"}},
        {"macbook pro 14", {"pro14"}},
        {"MacBook Pro", {"pro14", "pro16"}},
        // Equal scores go by normalized full name.
        {"pro studio cans", {"alpha", "beta"}},
        // 80 for a model beginning with the query, 45 for one containing it, 20 for a
        // keyword-only find; 55 for a brand beginning with the first word.
        {"pro", {"alpha", "beta", "pro14", "pro16", "kw"}},
        {"apple pro", {"pro14", "pro16"}},
        {"apple", {"air", "pro14", "pro16"}},
        {"cans", {"alpha", "beta"}},
        {"gear", {"kw"}},
        {"studio/cans", {"alpha", "beta"}},
        {"nothing here", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(search(c.query, ReferenceProfileCategoryFilter::all, AppLanguage::en, entries)), c.ids)
            << c.query;
}

TEST_F(SearchFixture, OutsideEnglishTheLocalizedNameSummaryAndTitleAreSearchedToo) {
    const auto entries = catalogue({{"cans", "Brand", "One", "apple_audio"},
                                    {"desk", "Brand", "Two", "display"},
                                    {"style", "Tavrix Studio", "Three", "listening"}});
    struct Case {
        const char* query;
        AppLanguage language;
        std::vector<std::string> ids;
    };
    // The first two rows use the same query and differ only in language: in English the German
    // name must not be searched. "schreibtisch" is just the beginning of
    // "Schreibtischlautsprecher", so part of a word is enough in a search, unlike in device
    // matching. The upper-case row needs Ö to be folded to ö.
    const Case cases[] = {
        {"kopfhörer", AppLanguage::en, {}},
        {"kopfhörer", AppLanguage::de, {"cans"}},
        {"KOPFHÖRER eins", AppLanguage::de, {"cans"}},
        {"schreibtisch", AppLanguage::de, {"desk"}},
        {"hörstil", AppLanguage::de, {"style"}},
        {"studio", AppLanguage::en, {"style"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(search(c.query, ReferenceProfileCategoryFilter::all, c.language, entries)), c.ids)
            << c.query;
}

TEST_F(SearchFixture, TheHardwareRulesPickTheEntryForEachModelAndName) {
    std::vector<Raw> raws;
    // Brand and model text play no part in these rules, so the identifier doubles as the model
    // name. Only the display needs another category.
    for (const auto& id : hardwareIDs)
        raws.push_back({id, "Apple", id, id == "apple_studio_display" ? "display" : "macbook"});
    const auto entries = catalogue(raws);
    struct Case {
        const char* name;
        const char* model;
        const char* id;
    };
    // A name can outrank the model: "studio display" wins over a MacBook's identifier, and "imac
    // speakers" turns Mac15,3 into the iMac, although that model alone gives the 14-inch entry.
    // The identifier is trimmed and compared without regard to case, as " mac17,11\n" shows.
    // Mac17,1 is settled by no model rule, so words of the name decide: "air 15" gives the 15-inch
    // Air, "16" the 16-inch Pro, and no name the 14-inch Pro. A Mac mini or a foreign machine gets
    // nothing.
    const Case cases[] = {
        {"studio display", "MacBookPro18,1", "apple_studio_display"},
        {"apple studio display", "", "apple_studio_display"},
        {"", "iMac21,1", "apple_imac_24"},
        {"", "Mac16,3", "apple_imac_24"},
        {"", "iMac99,9", "apple_imac_24"},
        {"imac speakers", "Mac15,3", "apple_imac_24"},
        {"", "MacBookPro16,1", "apple_macbook_pro_16_intel"},
        {"", "MacBookPro16,4", "apple_macbook_pro_16_intel"},
        {"", "MacBookPro18,2", "apple_macbook_pro_16_m1_m5"},
        {"", " mac17,11\n", "apple_macbook_pro_16_m1_m5"},
        {"macbook pro 16 speakers", "", "apple_macbook_pro_16_m1_m5"},
        {"macbook pro 16 intel", "", "apple_macbook_pro_14_m1_m5"},
        {"", "Mac15,3", "apple_macbook_pro_14_m1_m5"},
        {"", "MacBookPro18,4", "apple_macbook_pro_14_m1_m5"},
        {"macbook pro 14", "", "apple_macbook_pro_14_m1_m5"},
        {"", "MacBookPro17,1", "apple_macbook_pro_13_intel_m2"},
        {"", "Mac14,7", "apple_macbook_pro_13_intel_m2"},
        {"macbookpro 13", "", "apple_macbook_pro_13_intel_m2"},
        {"", "Mac14,15", "apple_macbook_air_15_m2_m5"},
        {"macbook air 15", "", "apple_macbook_air_15_m2_m5"},
        {"", "MacBookAir10,1", "apple_macbook_air_13_m1"},
        {"", "Mac14,2", "apple_macbook_air_13_m2_m5"},
        {"macbook air speakers", "", "apple_macbook_air_13_m2_m5"},
        {"", "Mac17,1", "apple_macbook_pro_14_m1_m5"},
        {"air 15", "Mac17,1", "apple_macbook_air_15_m2_m5"},
        {"air", "Mac17,1", "apple_macbook_air_13_m2_m5"},
        {"16", "Mac17,1", "apple_macbook_pro_16_m1_m5"},
        {"macbook speakers", "", "apple_macbook_pro_14_m1_m5"},
        {"", "Macmini9,1", nullptr},
        {"built in speakers", "Standard PC (Q35 + ICH9, 2009)", nullptr},
        {"", "", nullptr},
    };
    for (const Case& c : cases) {
        const auto found = detectMacHardwareEntry(c.name, std::string(c.model), entries);
        // A null id in the table stands for no match and is compared as "(none)".
        EXPECT_EQ(idOf(found), c.id ? c.id : "(none)") << "'" << c.name << "' '" << c.model << "'";
    }
    // The chosen identifier missing from the catalogue: nothing, no other rule is tried.
    EXPECT_FALSE(detectMacHardwareEntry("", std::string("Mac15,3"),
                                        catalogue({{"apple_imac_24", "Apple", "iMac", "macbook"}})));
}

TEST_F(SearchFixture, WithoutAGivenModelTheSystemsIsReadUnlessTheNameSettlesIt) {
    std::vector<Raw> raws;
    for (const auto& id : hardwareIDs)
        raws.push_back({id, "Apple", id, id == "apple_studio_display" ? "display" : "macbook"});
    const auto entries = catalogue(raws);
    // The line break at the end imitates raw command output and must not stop the model from being
    // recognized.
    systemModel = "Mac15,3\n";
    EXPECT_EQ(idOf(detectMacHardwareEntry("", std::nullopt, entries)), "apple_macbook_pro_14_m1_m5");
    EXPECT_EQ(idOf(matchingEntry("Built-in Speakers", true, std::nullopt, entries)),
              "apple_macbook_pro_14_m1_m5");
    // Two calls made two reads, so the value is asked for afresh each time. That is why the change
    // to an empty model below takes effect.
    EXPECT_EQ(hardwareReads, 2);
    // The name alone settles this one, and the unchanged count proves that the system was not
    // asked.
    EXPECT_EQ(idOf(matchingEntry("Studio Display", false, std::nullopt, entries)), "apple_studio_display");
    EXPECT_EQ(hardwareReads, 2);
    // An empty answer means that the model is unknown. With an empty name as well there is nothing
    // to go by, and no default Mac is assumed.
    systemModel = "";
    EXPECT_FALSE(detectMacHardwareEntry("", std::nullopt, entries));
    EXPECT_EQ(readHardwareModel(), "");
}

TEST_F(SearchFixture, DevicesMatchByWholeWordsOfTheirNormalizedName) {
    // The names are chosen so that each entry can be reached by one rule only: "four" by a model
    // of four characters, "fullfour" by a full name of four, "kw" by a keyword. "style" and
    // "laptop" would match their device names exactly and can be held back only by their category.
    const auto entries = catalogue({
        {"four", "Brand", "Zeta", "apple_audio"},
        {"three", "Maker", "Abc", "apple_audio"},
        {"shortkw", "Maker", "Longname Model", "apple_audio", {"xy"}},
        {"fullfour", "A", "Bc", "apple_audio"},
        {"kw", "Maker", "Other Model", "apple_audio", {"Desk Cans"}},
        {"style", "Tavrix Listening", "Night Mode", "listening", {"Night Mode"}},
        {"laptop", "Generic", "Laptop", "macbook", {"Built-in Speakers"}},
    });
    struct Case {
        const char* device;
        bool builtIn;
        const char* id;
    };
    // "Zetas" contains "zeta" but not as a whole word, so it finds nothing. "Office Desk Cans (2)"
    // contains the keyword "desk cans" as whole words and matches. Short names count only when
    // equal: "Abc Phones" fails while "abc" succeeds, because two or three letters turn up too
    // easily in longer names.
    const Case cases[] = {
        // A 4-character model name as a whole word: 10 × 4 + 260 = 300.
        {"My Zeta Phones", false, "four"},
        {"Zetas", false, nullptr},
        // Too short to count unless equal: a 3-character model, a 2-character keyword, a
        // 4-character full name.
        {"Abc Phones", false, nullptr},
        {"abc", false, "three"},
        {"My xy", false, nullptr},
        {"a bc phones", false, nullptr},
        {"A Bc", false, "fullfour"},
        {"Office Desk Cans (2)", false, "kw"},
        // Listening styles are never proposed, built-in entries only for a built-in output.
        {"Night Mode", false, nullptr},
        {"Built-in Speakers", false, nullptr},
        {"Built-in Speakers", true, "laptop"},
        {"", false, nullptr},
        {"", true, nullptr},
    };
    // The model is passed as an empty string and not left unset. Unset would ask the system
    // reader, while empty states that no model is known and leaves the choice to the name.
    for (const Case& c : cases)
        EXPECT_EQ(idOf(matchingEntry(c.device, c.builtIn, std::string(""), entries)), c.id ? c.id : "(none)")
            << c.device;
    // An empty catalogue gives no match, even for a name that would otherwise be found.
    EXPECT_FALSE(matchingEntry("Zeta", false, std::string(""), {}));
}

TEST_F(SearchFixture, ABuiltInOutputNamedAsHeadphonesIsNotGivenTheSpeakerProfile) {
    const auto entries =
        catalogue({{"apple_macbook_pro_14_m1_m5", "Apple", "MacBook Pro 14", "macbook"},
                   {"wired", "Generic", "Wired Headphones", "apple_audio", {"External Headphones"}}});
    // The control case: with this model and a speaker name, the hardware rule does pick the
    // MacBook's entry. The two checks below change nothing but the name.
    EXPECT_EQ(idOf(matchingEntry("Built-in Speakers", true, std::string("Mac15,3"), entries)),
              "apple_macbook_pro_14_m1_m5");
    // The output is still built in and the model still known, but the name speaks of headphones.
    // The hardware rule is passed over and the keyword finds the wired entry.
    EXPECT_EQ(idOf(matchingEntry("External Headphones", true, std::string("Mac15,3"), entries)), "wired");
    // "Headphones" alone fits no entry well enough. The result must then be empty and not fall
    // back to the MacBook, whose correction is made for its speakers.
    EXPECT_FALSE(matchingEntry("Headphones", true, std::string("Mac15,3"), entries));
}
