/*
 * Runs the reference profile loader on real files in a temporary folder, either at an override
 * path or inside a made-up app bundle. The small text helpers build the JSON, which is written to
 * disk and read back as cleaned entries, or as an empty fallback catalogue if the file has a
 * fault. The main bundle path and the cache outlive a single test, so the fixture sets both before
 * each test and resets both after it.
 */
#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Presets/DeviceProfileMatcher.hpp"
#include "TavrixShared/Presets/ReferenceProfileCatalogStore.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

using namespace tavrix;
namespace fs = std::filesystem;

namespace {

class CatalogFixture : public ::testing::Test {
protected:
    // The process id in the folder name keeps test processes that run at the same time from
    // overwriting each other's files.
    fs::path root = fs::temp_directory_path() / ("tavrix-refcatalog-" + std::to_string(::getpid()));
    fs::path bundled = root / "Y.app/Contents/Resources/ReferenceProfiles.json";
    fs::path loose = root / "loose.json";

    // The folders and the plist are laid out like a macOS app bundle so that the resource can be
    // found by its path. The catalogue itself is not written, which lets a test begin without one.
    // The cache is cleared last, in case an earlier test left a catalogue in it.
    void SetUp() override {
        fs::create_directories(bundled.parent_path());
        std::ofstream(root / "Y.app/Contents/Info.plist") << "<plist><dict></dict></plist>";
        Bundle::setMainBundlePath(root / "Y.app");
        ReferenceProfileCatalogStore::clearCache();
    }
    void TearDown() override {
        ReferenceProfileCatalogStore::clearCache();
        Bundle::setMainBundlePath(std::nullopt);
        fs::remove_all(root);
    }
    // The stream is a temporary that is destroyed at the end of the statement, so the text is
    // flushed and the file closed before a test reads it. Opening it also empties the file of
    // earlier content.
    static void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

    // One path can be reused for many texts because a catalogue read from an override is not
    // cached.
    ReferenceProfileCatalogIndex load(const std::string& text) {
        write(loose, text);
        return ReferenceProfileCatalogStore::catalog(loose);
    }
};

// Version 7 and this title differ from those of the fallback, so a test can tell a file that was
// read from one that was refused.
std::string file(const std::string& entries) { return R"({"v": 7, "t": "Test Catalogue", "m": [)" + entries + "]}"; }

// The extra text goes behind the filter list unchanged and must therefore begin with its own
// comma.
std::string entryWith(const std::string& id, const std::string& filters, const std::string& extra = "") {
    return R"({"i": ")" + id + R"(", "b": "Brand A", "n": "Model 1", "c": "listening", "p": -3, "f": [)" + filters +
           "]" + extra + "}";
}

// Entries without a filter are dropped, so tests that are about something else use this one to
// keep theirs.
const std::string oneFilter = R"(["pk", 1000, 1, -3])";

// Checks the version, the title and the empty list together, since a valid file may also have no
// entries.
void expectFallback(const ReferenceProfileCatalogIndex& index, const std::string& what) {
    EXPECT_EQ(index.version, 2) << what;
    EXPECT_EQ(index.catalogTitle, "Tavrix Reference Profiles") << what;
    EXPECT_TRUE(index.entries.empty()) << what;
}

} // namespace

TEST_F(CatalogFixture, AnEntryIsReadWithItsDefaultsAndSearchText) {
    // The first entry leaves out the summary and the keywords to show their defaults. The second
    // gives both, along with a key that the reader must ignore.
    const auto index = load(file(
        entryWith("one", oneFilter) + "," +
        R"j({"i": "two", "b": "Brand B", "n": "Pro (2nd gen)", "c": "apple_audio", "d": "Bright Cans",
            "p": 1.5, "f": [["LS", 100, 0.7, 3]], "k": ["Studio PRO", "B2"], "unknown": true})j"));
    EXPECT_EQ(index.version, 7);
    EXPECT_EQ(index.catalogTitle, "Test Catalogue");
    ASSERT_EQ(index.entries.size(), 2u);

    const ReferenceProfileEntry& one = index.entries[0];
    EXPECT_EQ(one.id, "one");
    EXPECT_EQ(one.category, ReferenceProfileCategory::listening);
    EXPECT_EQ(one.summary, "Tavrix Reference Profile");
    EXPECT_TRUE(one.matchKeywords.empty());
    EXPECT_DOUBLE_EQ(one.preamp, -3);
    // The search text is lower-cased and joins brand, model, category title, summary and keywords.
    // The category appears by its title and not its code: "listening" is found as "studio", and
    // "apple_audio" below as "starter".
    EXPECT_EQ(one.searchHaystack, "brand a model 1 studio tavrix reference profile");

    const ReferenceProfileEntry& two = index.entries[1];
    EXPECT_EQ(two.category, ReferenceProfileCategory::appleAudio);
    EXPECT_EQ(two.summary, "Bright Cans");
    EXPECT_EQ(two.matchKeywords, (std::vector<std::string>{"Studio PRO", "B2"}));
    EXPECT_EQ(two.searchHaystack, "brand b pro (2nd gen) starter bright cans studio pro b2");
    // The normalized names must come from the same function that is applied to device names,
    // otherwise the two sides could not be compared word by word.
    EXPECT_EQ(two.normalizedFullName, DeviceProfileMatcher::normalizeDeviceName("Brand B Pro (2nd gen)"));
    EXPECT_EQ(two.normalizedModelName, DeviceProfileMatcher::normalizeDeviceName("Pro (2nd gen)"));
    ASSERT_EQ(two.filters.size(), 1u);
    EXPECT_EQ(two.filters[0], (ReferenceProfileFilter{FilterType::lowshelf, 100, 0.7, 3, std::nullopt, std::nullopt}));
}

TEST_F(CatalogFixture, FiltersAndPreampAreCleanedIntoTheirLimits) {
    struct Case {
        std::string raw;
        ReferenceProfileFilter expected;
    };
    const std::optional<double> none;
    // Values outside the limits are moved to the nearest limit and the filter is kept. In the
    // third row 5 becomes 20, 0.01 becomes 0.1, 30 becomes 24 and the last value 5 becomes 0. The
    // fifth value is dropped when it is closer to zero than 0.05, so -0.05 stays and -0.049 goes.
    // High-pass and notch filters have their gain set to 0, and the high-pass row also loses its
    // last two values.
    const Case cases[] = {
        {R"(["Peaking", 1000, 1.0, -3, null, -30])", {FilterType::peaking, 1000, 1, -3, none, -30}},
        {R"(["hp", 25, 0.7, 6, -3, -20])", {FilterType::highpass, 25, 0.7, 0, none, none}},
        {R"(["pk", 5, 0.01, 30, 0.02, 5])", {FilterType::peaking, 20, 0.1, 24, none, 0}},
        {R"(["hs", 30000, 50, -30, 30, -80])", {FilterType::highshelf, 20000, 20, -24, 24, -60}},
        {R"(["ls", 100, 1, 2, -0.05])", {FilterType::lowshelf, 100, 1, 2, -0.05, none}},
        {R"(["ls", 100, 1, 2, -0.049])", {FilterType::lowshelf, 100, 1, 2, none, none}},
        {R"(["no", 60, 30, -12])", {FilterType::notch, 60, 20, 0, none, none}},
    };
    for (const Case& c : cases) {
        const auto index = load(file(entryWith("x", c.raw)));
        ASSERT_EQ(index.entries.size(), 1u) << c.raw;
        ASSERT_EQ(index.entries[0].filters.size(), 1u) << c.raw;
        EXPECT_EQ(index.entries[0].filters[0], c.expected) << c.raw;
    }

    struct PreampCase {
        std::string raw;
        double expected;
    };
    // The preamp has its own upper limit of 12, half of what a filter's gain may reach, while both
    // stop at -24 below. The JSON is written out here because entryWith fixes the preamp at -3.
    for (const PreampCase& c : {PreampCase{"20", 12}, PreampCase{"-30", -24}}) {
        const auto index = load(R"({"v": 1, "t": "T", "m": [{"i": "x", "b": "B", "n": "N", "c": "display", "p": )" +
                                c.raw + R"(, "f": [["pk", 100, 1, 1]]}]})");
        ASSERT_EQ(index.entries.size(), 1u) << c.raw;
        EXPECT_DOUBLE_EQ(index.entries[0].preamp, c.expected) << c.raw;
    }
}

TEST_F(CatalogFixture, OnlyTheFirstThirtyTwoFiltersAreKeptAndAnEntryWithoutFiltersIsDropped) {
    std::string forty;
    // The frequencies count up from 100 to 139, so the last one kept shows where the list was cut:
    // the 32nd filter has 131.
    for (int i = 0; i < 40; ++i) forty += std::string(i ? "," : "") + R"(["pk", )" + std::to_string(100 + i) + ", 1, 1]";
    const auto index = load(file(entryWith("empty", "") + "," + entryWith("forty", forty) + "," +
                                 entryWith("one", oneFilter)));
    ASSERT_EQ(index.entries.size(), 2u);
    EXPECT_EQ(index.entries[0].id, "forty");
    ASSERT_EQ(index.entries[0].filters.size(), 32u);
    EXPECT_DOUBLE_EQ(index.entries[0].filters.front().freq, 100);
    EXPECT_DOUBLE_EQ(index.entries[0].filters.back().freq, 131);
    EXPECT_EQ(index.entries[1].id, "one");
}

TEST_F(CatalogFixture, AnyFaultInTheFileGivesTheFallbackCatalogue) {
    struct Case {
        std::string what, text;
    };
    // Unlike an entry without filters, a faulty one is not skipped: in the first case the valid
    // entry "a" is lost together with "b". The oversized text is valid JSON padded with spaces, so
    // its length is the only thing that can make it fail.
    const Case cases[] = {
        {"unknown filter code", file(entryWith("a", oneFilter) + "," + entryWith("b", R"(["xx", 1000, 1, 0])"))},
        {"unknown category", file(R"({"i": "a", "b": "B", "n": "N", "c": "mac", "p": 0, "f": [["pk", 100, 1, 1]]})")},
        {"missing preamp", file(R"({"i": "a", "b": "B", "n": "N", "c": "display", "f": [["pk", 100, 1, 1]]})")},
        {"preamp as text", file(R"({"i": "a", "b": "B", "n": "N", "c": "display", "p": "0", "f": [["pk", 100, 1, 1]]})")},
        {"keywords not texts", file(entryWith("a", oneFilter, R"(, "k": [1])"))},
        {"missing version", R"({"t": "T", "m": []})"},
        {"fractional version", R"({"v": 1.5, "t": "T", "m": []})"},
        {"missing entries", R"({"v": 1, "t": "T"})"},
        {"not JSON", "{\"v\": 1,"},
        {"too large", file(entryWith("a", oneFilter)) + std::string(300'000 - file(entryWith("a", oneFilter)).size(), ' ')},
    };
    for (const Case& c : cases) expectFallback(load(c.text), c.what);

    expectFallback(ReferenceProfileCatalogStore::catalog(root / "missing.json"), "missing override");
    // The path exists but is no regular file, which must end in the fallback just as a missing
    // file does.
    fs::create_directories(root / "folder.json");
    expectFallback(ReferenceProfileCatalogStore::catalog(root / "folder.json"), "a folder");

    // Padding to exactly the limit pins the comparison: a file is refused only when it is larger.
    const std::string atLimit = file(entryWith("a", oneFilter));
    EXPECT_EQ(load(atLimit + std::string(ReferenceProfileCatalogStore::maxCatalogFileBytes - atLimit.size(), ' '))
                  .entries.size(),
              1u)
        << "a file of exactly the limit is read";
}

TEST_F(CatalogFixture, TheBundledCatalogueIsCachedUntilClearedAndTheFallbackNever) {
    // This call comes before the resource exists. Were its empty result cached, the file written
    // next would stay unseen.
    expectFallback(ReferenceProfileCatalogStore::catalog(), "no resource");

    write(bundled, file(entryWith("first", oneFilter)));
    ASSERT_EQ(ReferenceProfileCatalogStore::catalog().entries.size(), 1u) << "the fallback was not cached";

    write(bundled, file(entryWith("second", oneFilter) + "," + entryWith("third", oneFilter)));
    EXPECT_EQ(ReferenceProfileCatalogStore::catalog().entries.at(0).id, "first") << "served from the cache";

    // An override is read on its own and leaves the cache alone.
    write(loose, file(entryWith("loose", oneFilter)));
    EXPECT_EQ(ReferenceProfileCatalogStore::catalog(loose).entries.at(0).id, "loose");
    EXPECT_EQ(ReferenceProfileCatalogStore::catalog().entries.at(0).id, "first");

    // Clearing is what lets the second version of the file through, with its two entries.
    ReferenceProfileCatalogStore::clearCache();
    EXPECT_EQ(ReferenceProfileCatalogStore::catalog().entries.size(), 2u);

    write(bundled, "broken");
    ReferenceProfileCatalogStore::clearCache();
    expectFallback(ReferenceProfileCatalogStore::catalog(), "broken resource");
    // No clearing is needed this time. The broken file gave only the fallback, which was not kept,
    // so the next call reads the disk again.
    write(bundled, file(entryWith("mended", oneFilter)));
    EXPECT_EQ(ReferenceProfileCatalogStore::catalog().entries.at(0).id, "mended");
}
