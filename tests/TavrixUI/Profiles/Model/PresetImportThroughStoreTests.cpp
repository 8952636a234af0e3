/*
 * Drives the store's preset import from file bytes or pasted text to either a pending import or a
 * status message, with the real parser installed behind it. The imports finish on the dispatcher,
 * so the tests drain the manual queue before they read an outcome. Files go through a scratch
 * folder made for the test and removed after it.
 */
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "ProfileFixtures.hpp"
#include "TavrixShared/Model/InputValidationError.hpp"
#include "TavrixUI/Profiles/Model/AutoEQParser.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tavrix;
namespace fs = std::filesystem;

namespace {

// The store's file and text imports with the real parser behind them.
struct StoreImport : test::ShippedBundleTest {
    // Declared ahead of the store, so it exists before the store is built and outlives it.
    dispatch::ManualDispatch manual;
    std::unique_ptr<EQStore> store = std::make_unique<EQStore>();
    fs::path dir;

    void SetUp() override {
        ShippedBundleTest::SetUp();
        // mkdtemp writes the folder's final name over the six X characters, so the string must be
        // writable and dir is taken from it afterwards.
        std::string pattern = (fs::temp_directory_path() / "tavrix-profile-import-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        dir = pattern;
        store->setPresetParser(AutoEQParser::makePresetFileParser());
    }
    void TearDown() override {
        fs::remove_all(dir);
        ShippedBundleTest::TearDown();
    }

    fs::path write(const std::string& name, const std::string& bytes) {
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before the path is returned.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    }
};

} // namespace

TEST_F(StoreImport, APublishedFileBecomesThePendingImportNamedAfterItsModel) {
    const fs::path file = write("Sennheiser HD 600 ParametricEQ.txt",
                                test::readProfileFixture("Sennheiser HD 600 ParametricEQ.txt"));
    store->importPresetFile(file);
    manual.runUntilIdle();
    ASSERT_TRUE(store->pendingAutoEQImport());
    EXPECT_EQ(store->pendingAutoEQImport()->suggestedName, "Sennheiser HD 600");
    EXPECT_EQ(store->pendingAutoEQImport()->parsedFilterCount, 10);
    EXPECT_DOUBLE_EQ(store->pendingAutoEQImport()->preset.preamp, -6.3);
    EXPECT_FALSE(store->importStatusMessage());
}

TEST_F(StoreImport, BinaryBytesStopAtTheBoundedReadAndPastedRefusalsShowTheParsersMessage) {
    // The explicit length carries the string past its zero byte; built from the literal alone it
    // would end after 16 bytes.
    store->importPresetFile(write("noise.txt", std::string("Preamp: -3 dB\n\xff\xfe\x00\x01 binary", 24)));
    manual.runUntilIdle();
    EXPECT_FALSE(store->pendingAutoEQImport());
    EXPECT_EQ(store->importStatusMessage(),
              InputValidationError::unreadableFile().localizedDescription(store->language()));

    std::string tooManyLines;
    // The inclusive bound gives 10001 lines, one more than the limit of 10000 named in the
    // expected message.
    for (int i = 0; i <= 10000; ++i)
        tooManyLines += "#\n";
    store->importPresetText(tooManyLines, std::nullopt);
    manual.runUntilIdle();
    EXPECT_FALSE(store->pendingAutoEQImport());
    EXPECT_EQ(store->importStatusMessage(),
              AutoEQImportError::lineLimitExceeded(10000).localizedMessage(store->language()));
    EXPECT_TRUE(store->importStatusIsError());
}
