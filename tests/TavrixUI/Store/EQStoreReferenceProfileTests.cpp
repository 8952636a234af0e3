/*
 * Checks what EQStore sends and shows when a reference profile is applied, and that the profile
 * catalogue's cache can be emptied through the store. The fixture writes small English and German
 * string tables to a temporary directory and points L10n at them, so names, band labels and the
 * banner can be compared exactly. The catalogue test does the same with a temporary app bundle.
 * Both redirections are process-wide, which is why they are undone before the directories are
 * deleted.
 */
#include "Platform/Bundle/Bundle.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixShared/Presets/ReferenceProfileCatalogStore.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

using namespace tavrix;
using tavrix::test::givenCoreChange;
namespace fs = std::filesystem;

namespace {

struct ReferenceProfileCommandFixture : ::testing::Test {
    // The process id keeps test processes running at the same time out of each other's directory.
    fs::path root = fs::temp_directory_path() / ("tavrix-store-refprofile-" + std::to_string(::getpid()));
    dispatch::ManualDispatch manual;
    EQStore store;
    std::vector<UIToCoreMessage> sent;

    void SetUp() override {
        for (const char* lang : {"en", "de"}) fs::create_directories(root / (std::string(lang) + ".lproj"));
        // The stream is a temporary that closes at the end of the statement, so the table is
        // complete on disk before L10n is pointed at it.
        std::ofstream(root / "en.lproj/Localizable.strings")
            << "\"autoEQAppliedBanner\" = \"Applied %@\";\n\"refBandSubGuard\" = \"Guard\";\n";
        // Only German translates the name of hd_one. English has no such key, which lets the tests
        // cover both the translated name and the fallback to the entry's model.
        std::ofstream(root / "de.lproj/Localizable.strings")
            << "\"autoEQAppliedBanner\" = \"%@ angewendet\";\n"
               "\"refBandSubGuard\" = \"Schutz\";\n"
               "\"profile.hd_one.name\" = \"Eins\";\n";
        L10n::setResourcesDirectoryOverride(root);
        store.setMessageSender([this](const UIToCoreMessage& m) { sent.push_back(m); });
    }
    void TearDown() override {
        L10n::setResourcesDirectoryOverride(std::nullopt);
        fs::remove_all(root);
    }

    static ReferenceProfileEntry entry() {
        ReferenceProfileEntry e;
        e.id = "hd_one";
        e.brand = "Brand A";
        e.model = "Model 1";
        e.preamp = -2;
        // The highpass carries a gain of 5 on purpose: the preset must come out with 0 for that
        // band, while the peaking filter keeps its -3.
        e.filters = {{FilterType::highpass, 30, 0.7, 5, std::nullopt, std::nullopt},
                     {FilterType::peaking, 1000, 1, -3, 4, -20}};
        return e;
    }
};

} // namespace

// The volume edit sends the first message and the profile the second. The profile uses the next
// sequence number, yet pendingLocalEditSeq stays at the volume edit's, and the edit's deadline
// moves into the past.
TEST_F(ReferenceProfileCommandFixture, ApplyingSendsThePresetAndNameInTheStoreLanguageUnmarkedAndShowsTheBanner) {
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.language = AppLanguage::de; });
    store.setMasterVolume(0.4); // a marked edit whose protection the profile ends
    ASSERT_GT(store.clientSeqState().pendingLocalEditDeadline(), manual.now());
    const uint64_t markedSeq = store.clientSeqState().pendingLocalEditSeq();

    store.applyReferenceProfile(entry(), true);

    ASSERT_EQ(sent.size(), 2u);
    const auto& command = std::get<UIToCoreMessage::Command>(sent.back().value);
    EXPECT_EQ(command.clientSeq, markedSeq + 1);
    const auto& apply = std::get<UICommand::ApplyReferenceProfile>(command.command.value);
    EXPECT_EQ(apply.id, "hd_one");
    // The brand is kept as it is; only the model is replaced by the translation of
    // profile.hd_one.name.
    EXPECT_EQ(apply.profileName, "Brand A Eins");
    EXPECT_TRUE(apply.bindToCurrentDevice);
    EXPECT_DOUBLE_EQ(apply.preset.preamp, -2);
    ASSERT_EQ(apply.preset.bands.size(), 2u);
    EXPECT_EQ(apply.preset.bands[0].name, "Schutz");
    EXPECT_DOUBLE_EQ(apply.preset.bands[0].gain, 0);
    EXPECT_DOUBLE_EQ(apply.preset.bands[1].gain, -3);
    EXPECT_EQ(apply.preset.bands[1].dynamicRangeDB, 4.0);

    EXPECT_EQ(store.clientSeqState().pendingLocalEditSeq(), markedSeq) << "the profile is not a local edit";
    EXPECT_LT(store.clientSeqState().pendingLocalEditDeadline(), manual.now()) << "the protection is dropped";
    EXPECT_EQ(store.importStatusMessage(), "Brand A Eins angewendet");
    EXPECT_FALSE(store.importStatusIsError());
}

// The counterpart in English and without binding to the device. With no earlier edit, the profile
// is the only message sent.
TEST_F(ReferenceProfileCommandFixture, TheFlagAndTheLanguageAreTakenAsTheStoreHasThem) {
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.language = AppLanguage::en; });
    store.applyReferenceProfile(entry(), false);
    ASSERT_EQ(sent.size(), 1u);
    const auto& command = std::get<UIToCoreMessage::Command>(sent.back().value);
    const auto& apply = std::get<UICommand::ApplyReferenceProfile>(command.command.value);
    EXPECT_FALSE(apply.bindToCurrentDevice);
    EXPECT_EQ(apply.profileName, "Brand A Model 1");
    EXPECT_EQ(apply.preset.bands[0].name, "Guard");
    EXPECT_EQ(store.importStatusMessage(), "Applied Brand A Model 1");
}

// The first read fills the cache with "first". Once the file is rewritten, reading "second" is
// possible only if the cache was emptied by the store in between.
TEST(EQStoreServiceHooks, TheCatalogueHookEmptiesTheReferenceProfileCache) {
    const fs::path app = fs::temp_directory_path() / ("tavrix-store-catalog-" + std::to_string(::getpid())) / "Y.app";
    const fs::path resource = app / "Contents/Resources/ReferenceProfiles.json";
    fs::create_directories(resource.parent_path());
    std::ofstream(app / "Contents/Info.plist") << "<plist><dict></dict></plist>";
    // Opening the stream truncates the file, so the second call replaces the first catalogue. Only
    // the id differs between the two.
    const auto writeCatalogue = [&](const std::string& id) {
        std::ofstream(resource) << R"({"v": 1, "t": "T", "m": [{"i": ")" + id +
                                       R"(", "b": "B", "n": "N", "c": "display", "p": 0, "f": [["pk", 100, 1, 1]]}]})";
    };
    Bundle::setMainBundlePath(app);
    ReferenceProfileCatalogStore::clearCache();
    writeCatalogue("first");
    ASSERT_EQ(ReferenceProfileCatalogStore::catalog().entries.at(0).id, "first");
    writeCatalogue("second");

    EQStore store;
    store.setEditorOpen(false);
    EXPECT_EQ(ReferenceProfileCatalogStore::catalog().entries.at(0).id, "second");

    // Clears the static state as well as the files, so later tests in this process do not see the
    // temporary catalogue or bundle path.
    ReferenceProfileCatalogStore::clearCache();
    Bundle::setMainBundlePath(std::nullopt);
    fs::remove_all(app.parent_path());
}
