/*
 * Checks the two parts of single-instance start-up: picking the URL argument to forward, and the
 * file lock that one holder can have at a time. The lock tests work on real files below a fresh
 * temporary folder per test, so they neither meet a running instance's lock nor each other's.
 */
#include "Tavrix/Shell/SingleInstanceGuard.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace tavrix {
namespace {

namespace fs = std::filesystem;

TEST(SingleInstanceGuard, TheFirstArgumentAfterTheProgramThatBeginsWithTheSchemeInAnyCaseIsForwardedUnchanged) {
    const std::string oversized = "tavrix://preset?name=" + std::string(3000, 'x');
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> forwarded;
    } cases[] = {
        {{"tavrix://eq-off"}, std::nullopt},
        {{"Tavrix", "--background"}, std::nullopt},
        {{"Tavrix", "--background", "TAVRIX://EQ-OFF", "tavrix://eq-on"}, "TAVRIX://EQ-OFF"},
        {{"Tavrix", "tavrix:/", "xtavrix://eq-on", "TaVrIx://open-mixer"}, "TaVrIx://open-mixer"},
        {{"Tavrix", oversized, "tavrix://eq-on"}, oversized},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstForwardableURL(c.arguments), c.forwarded) << c.arguments.size();
}

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tavrix-lock-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters in place, so it needs the string's
        // own mutable buffer, and root can be set only afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
};

TEST_F(InstanceLockTest, OneHolderAtATimeAndTheLockIsFreeAgainOnceReleased) {
    // None of these folders exists yet, so tryAcquire has to create the whole path as well as the
    // lock file.
    const fs::path folder = root / "Library/Application Support/Tavrix";
    auto first = InstanceLock::tryAcquire(folder);
    ASSERT_TRUE(first);
    EXPECT_FALSE(InstanceLock::tryAcquire(folder)) << "a second descriptor of the same file is refused";
    struct stat st {};
    ASSERT_EQ(::stat((folder / InstanceLock::fileName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    first.reset();
    EXPECT_TRUE(InstanceLock::tryAcquire(folder));
}

TEST_F(InstanceLockTest, ALinkAtTheLockFileIsNeverFollowed) {
    const fs::path folder = root / "support";
    fs::create_directories(folder);
    const fs::path target = root / "elsewhere";
    // The link dangles on purpose: opening it for creation would make the target appear, so the
    // target's absence shows that the link was not followed.
    fs::create_symlink(target, folder / InstanceLock::fileName);
    EXPECT_FALSE(InstanceLock::tryAcquire(folder));
    EXPECT_FALSE(fs::exists(target));
}

} // namespace
} // namespace tavrix
