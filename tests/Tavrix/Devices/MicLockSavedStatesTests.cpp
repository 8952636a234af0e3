/*
 * Checks the JSON file that keeps microphone states across a restart: a complete file must survive
 * load() and save() unchanged, and an incomplete one must be refused with an error that says
 * where. Each test works in its own temporary directory, which the fixture creates and removes.
 */
#include "Tavrix/Devices/MicLockSavedStates.hpp"

#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tavrix {
namespace {

namespace fs = std::filesystem;

// Read in binary mode so the comparison sees the exact bytes. A file that cannot be opened gives
// an empty string, which is why the caller checks for that first.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class MicLockSavedStatesFile : public testing::Test {
protected:
    MicLockSavedStatesFile() {
        // Process id and test name together keep tests running at the same time apart. The
        // directory is cleared first because an aborted run may have left one under the same name.
        dir_ = fs::temp_directory_path() /
               ("tavrix-saved-states-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~MicLockSavedStatesFile() override { fs::remove_all(dir_); }

    fs::path file(std::string_view name) const { return dir_ / name; }

    fs::path dir_;
};

TEST_F(MicLockSavedStatesFile, AFileNamingEveryFieldIsReadAndWrittenBackByteForByte) {
    const std::string original =
        contents(fs::path(testpaths::sourceDir) / "tests/Tavrix/Devices/fixtures/mic-lock-saved-states.json");
    ASSERT_FALSE(original.empty());
    // The temporary stream closes at the end of this statement, so the data is on file before
    // load() opens it.
    std::ofstream(file("in.json"), std::ios::binary) << original;

    const auto states = MicLockSavedStates(file("in.json")).load();
    ASSERT_TRUE(states) << states.error();
    // Each state holds hasMute, the mute, hasVolume and the volume, keyed by element. A control
    // that is absent has nullopt as its value.
    const SavedDeviceStates expected = {
        {"BuiltInMicrophoneDevice",
         {{0, {true, 1u, true, 0.25f}}, {2, {false, std::nullopt, true, 0.5f}}}},
        {"usb-headset", {{1, {true, 0u, false, std::nullopt}}}},
    };
    EXPECT_EQ(*states, expected);

    // A field read or written under another key, or not at all, leaves the file changed.
    ASSERT_TRUE(MicLockSavedStates(file("out.json")).save(*states));
    EXPECT_EQ(contents(file("out.json")), original);
}

TEST_F(MicLockSavedStatesFile, AnEntryLackingAFieldIsRefusedNamingTheFirstFieldListed) {
    // Errors start with the path to the field, counting entries from 0. In the third case the
    // second entry lacks both "element" and "state", and only entries[1].element is named.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {R"({})", R"(entries: No value associated with key "entries".)"},
        {R"({"entries":[{"element":0,"state":{"hasMute":false,"hasVolume":false}}]})",
         R"(entries[0].deviceUID: No value associated with key "deviceUID".)"},
        {R"({"entries":[{"deviceUID":"mic","element":0,"state":{"hasMute":false,"hasVolume":false}},)"
         R"({"deviceUID":"mic"}]})",
         R"(entries[1].element: No value associated with key "element".)"},
        {R"({"entries":[{"deviceUID":"mic","element":3}]})",
         R"(entries[0].state: No value associated with key "state".)"},
    };
    for (const auto& c : cases) {
        std::ofstream(file("bad.json"), std::ios::binary) << c.text;
        const auto states = MicLockSavedStates(file("bad.json")).load();
        ASSERT_FALSE(states) << c.text;
        EXPECT_EQ(states.error(), c.error) << c.text;
    }
}

} // namespace
} // namespace tavrix
