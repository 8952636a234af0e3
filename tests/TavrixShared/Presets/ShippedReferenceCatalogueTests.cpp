/*
 * Checks the catalogue file in the built bundle, both as raw JSON and as the index that the store
 * makes from it. The fixture points the main bundle path at the built bundle and loads a fresh
 * index for each test. Some tests compare that index with the raw file entry by entry, so an entry
 * dropped or altered on loading shows up. The others send device names, the simulated machine's
 * outputs and search queries through the store and expect particular entry ids. Those ids are tied
 * to the catalogue's content, so an edit there may need a matching edit here.
 */
#include "Platform/Bundle/Bundle.hpp"
#include "Platform/CoreAudio/MachineDescription.hpp"
#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Presets/ReferenceProfileCatalogStore.hpp"
#include "TavrixShared/Presets/ReferenceProfileSearch.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

using namespace tavrix;
namespace fs = std::filesystem;

namespace {

// The catalogue the application ships, read from the built UI bundle as the program reads it.
class ShippedCatalogue : public ::testing::Test {
protected:
    // The tests open this file themselves, as the reference for what the store made of it.
    fs::path file = fs::path(testpaths::uiBundleDir) / "Contents/Resources/ReferenceProfiles.json";
    ReferenceProfileCatalogIndex index;

    // The order matters: the bundle path comes first and the cache is emptied next, so that
    // catalog() has to read this bundle rather than return an index loaded earlier in the process.
    void SetUp() override {
        Bundle::setMainBundlePath(fs::path(testpaths::uiBundleDir));
        ReferenceProfileCatalogStore::clearCache();
        index = ReferenceProfileCatalogStore::catalog();
    }
    // The cache and the bundle path are shared by the whole process, so both are reset for tests
    // that run later.
    void TearDown() override {
        ReferenceProfileCatalogStore::clearCache();
        Bundle::setMainBundlePath(std::nullopt);
    }

    // Turns a missing match into the text "(none)", so a table can expect no match just as it
    // expects an id, and a failure prints something readable.
    std::string matchID(const std::string& device, bool builtIn, std::string model = "") const {
        const auto e = ReferenceProfileCatalogStore::matchingEntry(device, builtIn, model, index.entries);
        return e ? e->id : "(none)";
    }
};

} // namespace

TEST_F(ShippedCatalogue, LoadsWhole) {
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_LE(fs::file_size(file), static_cast<uintmax_t>(ReferenceProfileCatalogStore::maxCatalogFileBytes));
    std::ifstream in(file);
    const auto raw = nlohmann::json::parse(in);
    EXPECT_EQ(raw["v"], 2);
    EXPECT_EQ(index.version, 2);
    EXPECT_FALSE(index.catalogTitle.empty());
    // The fallback has no entries; every entry of the file survives its cleaning.
    EXPECT_EQ(index.entries.size(), raw["m"].size());
}

TEST_F(ShippedCatalogue, HoldsEveryCategoryAndEveryHardwareIdentifier) {
    std::map<ReferenceProfileCategory, int> perCategory;
    std::set<std::string> ids;
    for (const auto& e : index.entries) {
        ++perCategory[e.category];
        // insert reports false in second when the id is already in the set, so a repeated id fails
        // here by name.
        EXPECT_TRUE(ids.insert(e.id).second) << "twice: " << e.id;
        EXPECT_FALSE(e.summary.empty()) << e.id;
        // The default summary is refused like an empty one, so an entry has to bring a text of its
        // own.
        EXPECT_NE(e.summary, ReferenceProfileEntry::defaultSummary) << e.id;
        EXPECT_GE(e.filters.size(), 1u) << e.id;
        EXPECT_LE(e.filters.size(), 32u) << e.id;
        if (e.category == ReferenceProfileCategory::listening) {
            EXPECT_TRUE(e.brand == ReferenceProfileEntry::studioBrand ||
                        e.brand == ReferenceProfileEntry::listeningBrand)
                << e.id;
        }
    }
    // Goes through the cases of the enumeration rather than the entries. A category without
    // entries gets a count of 0 from operator[] and fails, instead of going unnoticed.
    for (auto c : json::allCases<ReferenceProfileCategory>())
        EXPECT_GE(perCategory[c], 2) << json::toRaw(c);
    for (const char* id :
         {"apple_studio_display", "apple_imac_24", "apple_macbook_pro_16_intel", "apple_macbook_pro_16_m1_m5",
          "apple_macbook_pro_14_m1_m5", "apple_macbook_pro_13_intel_m2", "apple_macbook_air_15_m2_m5",
          "apple_macbook_air_13_m1", "apple_macbook_air_13_m2_m5"})
        EXPECT_TRUE(ids.count(id)) << id;
}

// The values are compared exactly, without a tolerance, because a number that passes through
// unchanged stays the same double. Raw and loaded entries are paired by index, so the store also
// has to keep the order of the file.
TEST_F(ShippedCatalogue, EveryEntryIsWithinTheLimitsAsWrittenSoNothingIsClampedAway) {
    std::ifstream in(file);
    const auto raw = nlohmann::json::parse(in)["m"];
    ASSERT_EQ(raw.size(), index.entries.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        const ReferenceProfileEntry& e = index.entries[i];
        EXPECT_EQ(e.preamp, raw[i]["p"].get<double>()) << e.id;
        // The sizes must agree before the inner loop uses one index for the raw filters, the
        // entry's filters and the bands.
        ASSERT_EQ(e.filters.size(), raw[i]["f"].size()) << e.id;
        const EQPreset preset = e.makePreset(AppLanguage::en);
        ASSERT_EQ(preset.bands.size(), e.filters.size()) << e.id;
        EXPECT_EQ(preset.preamp, e.preamp) << e.id;
        for (size_t k = 0; k < e.filters.size(); ++k) {
            const auto& f = raw[i]["f"][k];
            const EQBand& b = preset.bands[k];
            EXPECT_EQ(b.freq, f[1].get<double>()) << e.id << " filter " << k;
            EXPECT_EQ(b.q, f[2].get<double>()) << e.id << " filter " << k;
            // Places 1, 2 and 3 of a raw filter are frequency, q and gain. A type without gain
            // must be written with a gain of 0, because makePreset sets it to 0 and any other
            // number would differ here.
            EXPECT_EQ(b.gain, f[3].get<double>()) << e.id << " filter " << k;
        }
        using namespace InputSanitizer;
        // Cleaning the finished preset once more with the hard limits must change nothing, which
        // also covers fields not compared one by one above.
        EXPECT_EQ(sanitizePreset(preset, hardMinPreampDB, hardMaxPreampDB, hardMinGainDB, hardMaxGainDB,
                                 hardMinQ, hardMaxQ),
                  preset)
            << e.id;
    }
}

TEST_F(ShippedCatalogue, EachSimulatedOutputGetsTheEntryWrittenForIt) {
    const std::map<std::string, std::string> written = {
        {"BuiltInSpeakerDevice", "generic_laptop_speakers"},
        {"BuiltInHeadphoneOutputDevice", "generic_wired_headphones"},
        {"70-3A-CB-10-20-30:output", "generic_bluetooth_headset"},
        {"USB-AudioInterface-6x2", "generic_usb_interface_monitors"},
    };
    size_t outputs = 0;
    for (const auto& device : coreaudio::defaultMachine().devices) {
        // Devices without output streams play nothing, so they need no entry and are not counted.
        if (device.outputStreams.empty()) continue;
        ++outputs;
        // Stops with the uid in the message when a device has no row. Otherwise at() below would
        // throw without naming the device.
        ASSERT_TRUE(written.count(device.uid)) << device.uid;
        const bool builtIn = device.transport == coreaudio::transport::builtIn;
        EXPECT_EQ(matchID(device.name, builtIn), written.at(device.uid)) << device.name;
        // On a computer whose firmware names a laptop model, the speakers get that model's entry
        // and the headphone jack keeps the headphone entry.
        if (device.uid == "BuiltInSpeakerDevice") {
            EXPECT_EQ(matchID(device.name, true, "Mac15,3"), "apple_macbook_pro_14_m1_m5");
        }
        if (device.uid == "BuiltInHeadphoneOutputDevice") {
            EXPECT_EQ(matchID(device.name, true, "Mac15,3"), written.at(device.uid));
        }
    }
    // The check inside the loop finds a device without a row; this count finds the opposite, a row
    // whose device is no longer in the simulated machine.
    EXPECT_EQ(outputs, written.size());
}

TEST_F(ShippedCatalogue, CommonDeviceNamesFindTheirEntries) {
    struct Case {
        const char* device;
        bool builtIn;
        const char* id;
    };
    // The names vary as devices report them: an owner's name with a curly or a straight
    // apostrophe, a missing brand, a short form of the model, or an added suffix such as
    // "Hands-Free" or a code in brackets. The two built-in rows pass no hardware model, so the
    // device name alone picks the entry. The last two rows must match nothing rather than
    // something merely similar.
    const Case cases[] = {
        {"Bob’s AirPods Pro", false, "apple_airpods_pro"},
        {"AirPods Max", false, "apple_airpods_max"},
        {"Anna's AirPods", false, "apple_airpods_2nd_generation"},
        {"WH-1000XM4", false, "sony_wh_1000xm4"},
        {"WH-1000XM5 Hands-Free", false, "sony_wh_1000xm5"},
        {"WF-1000XM4", false, "sony_wf_1000xm4"},
        {"Bose QC35 II", false, "bose_quietcomfort_35_ii"},
        {"Bose QC45", false, "bose_quietcomfort_45"},
        {"Galaxy Buds2 Pro (4F2A)", false, "samsung_galaxy_buds2_pro"},
        {"Galaxy Buds Live", false, "samsung_galaxy_buds_live"},
        {"Sennheiser HD 600", false, "sennheiser_hd_600"},
        {"HD 650", false, "sennheiser_hd_650"},
        {"ATH-M50xBT", false, "audio_technica_ath_m50x"},
        {"Studio Display", false, "apple_studio_display"},
        {"LG HDR 4K (HDMI)", false, "generic_monitor_speakers"},
        {"MacBook Pro Speakers", true, "apple_macbook_pro_14_m1_m5"},
        {"MacBook Air Speakers", true, "apple_macbook_air_13_m2_m5"},
        {"Scarlett 2i2 USB", false, "(none)"},
        {"Living Room TV", false, "(none)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchID(c.device, c.builtIn), c.id) << c.device;
}

TEST_F(ShippedCatalogue, SearchingFindsModelsByWhatPeopleType) {
    // Only the top result counts, so these checks depend on the ranking as well as on what is
    // found. The empty case is handled first because front() on an empty container is undefined.
    const auto first = [&](const char* query) {
        const auto found = ReferenceProfileCatalogStore::search(query, ReferenceProfileCategoryFilter::all,
                                                                AppLanguage::en, index.entries);
        return found.empty() ? std::string("(none)") : found.front().id;
    };
    EXPECT_EQ(first("hd 600"), "sennheiser_hd_600");
    EXPECT_EQ(first("airpods pro"), "apple_airpods_pro");
    EXPECT_EQ(first("sony wh"), "sony_wh_1000xm4");
    EXPECT_EQ(first("Reference Tilt"), "studio_reference_tilt");
    // An empty query filters by category alone and returns all of its entries. The 7 has to change
    // when an entry is added to or removed from that category.
    EXPECT_EQ(ReferenceProfileCatalogStore::search("", ReferenceProfileCategoryFilter::listening,
                                                   AppLanguage::en, index.entries)
                  .size(),
              7u);
}
