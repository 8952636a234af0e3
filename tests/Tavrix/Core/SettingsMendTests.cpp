// The user's settings are never lost: whatever a settings file holds, its bytes are still on
// disk after loading and saving.

#include "SettingsSaverHarness.hpp"

#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <limits>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace tavrix {
namespace {

using testing::SettingsSaverHarness;
using testing::SettingsTestHome;
namespace fs = std::filesystem;

// Capabilities belong to the thread: without these even root obeys file modes and ownership,
// so another user's private file is unreadable to this thread and its mode cannot be changed.
void dropFileAccessOverride() {
    // Version 3 splits the capability sets into two 32-bit words, hence the array of two below.
    // The pid of 0 names the calling thread, so other threads keep their rights.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    // On failure the capabilities stay as they were, which the caller notices because its probe
    // can then open the file.
    if (::syscall(SYS_capget, &header, data) != 0) return;
    // The quotient picks the word and the remainder the bit: CAP_FOWNER is 3, so it clears bit 3
    // of data[0]. Only the effective set is reduced.
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) data[cap / 32].effective &= ~(1u << (cap % 32));
    ::syscall(SYS_capset, &header, data);
}

// Loads on a short-lived thread, so that the dropped capabilities end with it and the calling
// thread can still read the kept file afterwards. The result is written by that thread and read
// only after join, which orders the two accesses.
LoadedSettings loadWithoutAccessOverride(const SettingsTestHome& t, const fs::path& unreadable) {
    LoadedSettings out;
    std::thread([&] {
        dropFileAccessOverride();
        // Tries a plain open first. If it succeeded, the load would take the ordinary path and the
        // case would prove nothing about unreadable files.
        const int fd = ::open(unreadable.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_LT(fd, 0) << "precondition: the file must be unreadable to the loading thread";
        if (fd >= 0) ::close(fd);
        out = t.load();
    }).join();
    return out;
}

// A valid library with one user preset. The id is pasted in without JSON escaping, so it must not
// hold quotes, backslashes or control characters.
std::string library(std::string_view id) {
    return R"({"activePresetID":"x","builtInCatalogVersion":5,"presets":[{"id":")" + std::string(id) +
           R"(","name":"N","isBuiltIn":false,"preset":{"preamp":0,"bands":[]}}]})";
}

struct UnusableFileCase {
    const char* name;
    /// Plants presets.json and returns its bytes; none for an entry without bytes.
    std::function<std::optional<std::string>(const SettingsTestHome&)> plant;
    // Selects the load without capabilities, and makes the case depend on running as root.
    bool unreadable;
    // Compared in full as the end of the log line, so it must match the loader's error text
    // exactly.
    const char* reason;
};

// Makes GoogleTest print the case name as the parameter instead of a dump of the struct's bytes.
void PrintTo(const UnusableFileCase& c, std::ostream* os) {
    *os << c.name;
}

class UnusableFile : public ::testing::TestWithParam<UnusableFileCase> {};

// Each case plants an entry that cannot be read, loads, then saves at once. The save must find the
// name free, and the planted entry must still exist under the quarantine name.
TEST_P(UnusableFile, IsSetAsideLoggedAndSurvivesTheNextSave) {
    const UnusableFileCase& c = GetParam();
    // Giving a file to another user takes root. The check stands before planting, because
    // GTEST_SKIP returns from the test.
    if (c.unreadable && ::geteuid() != 0) GTEST_SKIP() << "needs a settings file owned by another user";
    dispatch::ManualDispatch dispatch;
    SettingsTestHome t;
    const std::optional<std::string> original = c.plant(t);

    const LoadedSettings s = c.unreadable ? loadWithoutAccessOverride(t, t.file("presets.json")) : t.load();

    // The whole list is compared, so an additional line fails the test just as a wrong one does.
    EXPECT_EQ(*t.lines, std::vector<std::string>{
                            std::string("Warn: failed to read presets.json (quarantined to presets.corrupt.1700000000.json): ") +
                            c.reason});
    // The entry was set aside, so there is nothing to protect and the save below may write
    // presets.json.
    EXPECT_TRUE(s.unreadFilesWithoutCopy.empty());
    SettingsSaverHarness saver(t);
    saver.persistence.protectUnreadFiles(s.unreadFilesWithoutCopy);
    saver.persistence.savePresetLibrary(true);

    // Both sides are optionals, so a missing copy differs from the expected bytes. The FIFO is
    // checked by type alone, since opening one for reading would block until a writer appears.
    if (original)
        EXPECT_EQ(t.readAt(t.corruptFile("presets")), original);
    else
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(t.corruptFile("presets"))));
    EXPECT_TRUE(json::parse<PresetLibrary>(t.read("presets.json").value_or("")).ok())
        << "a fresh presets.json is written beside the kept file";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableFile,
    ::testing::Values(
        UnusableFileCase{"Oversized",
                         [](const SettingsTestHome& t) {
                             std::string big = library("user_big");
                             // One byte over the limit of 2097152. JSON allows trailing spaces, so
                             // the text stays valid and its size alone is the reason for refusal.
                             big.resize(2097153, ' ');
                             t.write("presets.json", big);
                             return std::optional<std::string>(big);
                         },
                         false, "inputTooLarge(2097153, 2097152)"},
        UnusableFileCase{"Unreadable",
                         [](const SettingsTestHome& t) {
                             const std::string bytes = library("user_locked");
                             t.write("presets.json", bytes);
                             // With another owner and mode 0600, a root thread without the
                             // override capabilities has no read permission. The folder keeps its
                             // owner, and renaming an entry depends on the folder's permissions,
                             // not the file's.
                             EXPECT_EQ(::chown(t.file("presets.json").c_str(), 65534, 65534), 0);
                             fs::permissions(t.file("presets.json"), fs::perms::owner_read | fs::perms::owner_write);
                             return std::optional<std::string>(bytes);
                         },
                         true, "unreadableFile"},
        UnusableFileCase{"NotARegularFile",
                         [](const SettingsTestHome& t) {
                             // The case does not go through write(), which would otherwise create
                             // the folder.
                             fs::create_directories(t.folder());
                             EXPECT_EQ(::mkfifo(t.file("presets.json").c_str(), 0600), 0);
                             // No bytes to compare, which sends the test to the check of the
                             // entry's type.
                             return std::optional<std::string>();
                         },
                         false, "invalidRegularFile"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailedQuarantineCase {
    const char* name;
    std::string bytes;
    // Only the start of the line is matched, because the error's details follow it.
    const char* linePrefix;
};

void PrintTo(const FailedQuarantineCase& c, std::ostream* os) {
    *os << c.name;
}

class FailedQuarantine : public ::testing::TestWithParam<FailedQuarantineCase> {};

// Covers a load that can neither use the file nor move it away. The same saver is used throughout:
// it refuses while the quarantine name is taken and recovers once the name is free.
TEST_P(FailedQuarantine, LeavesTheOnlyCopyInPlaceUntilItCanBeSetAside) {
    const FailedQuarantineCase& c = GetParam();
    dispatch::ManualDispatch dispatch;
    SettingsTestHome t;
    t.write("presets.json", c.bytes);
    // The fixed clock makes the name known before loading, and a file cannot be renamed onto a
    // directory.
    fs::create_directories(t.corruptFile("presets")); // takes the name of any copy

    const LoadedSettings s = t.load();

    // An assertion rather than an expectation, because front() on an empty vector is undefined.
    ASSERT_EQ(t.lines->size(), 1u);
    EXPECT_TRUE(t.lines->front().starts_with(c.linePrefix)) << t.lines->front();
    EXPECT_EQ(s.unreadFilesWithoutCopy, std::vector<fs::path>{t.file("presets.json")});

    // The saver logs into the same list as the loader, so the counts below include the line from
    // loading.
    SettingsSaverHarness saver(t);
    saver.persistence.protectUnreadFiles(s.unreadFilesWithoutCopy);
    saver.persistence.savePresetLibrary(true);
    // This save does not wait, so the queue is run before checking; its refusal must add no second
    // line.
    saver.persistence.savePresetLibrary(false);
    dispatch.runUntilIdle();
    EXPECT_EQ(t.read("presets.json"), c.bytes);
    EXPECT_EQ(t.lines->size(), 2u) << "the refusal is logged once";
    EXPECT_EQ(t.lines->back(), "Warn: not saving presets.json: it could not be read and has no copy -> left as it is");

    // Frees the name. Protection is not handed over again, so the saver must still remember the
    // file and retry the move by itself.
    fs::remove(t.corruptFile("presets"));
    saver.persistence.savePresetLibrary(true);
    EXPECT_EQ(t.readAt(t.corruptFile("presets")), c.bytes) << "set aside as soon as it can be";
    EXPECT_TRUE(json::parse<PresetLibrary>(t.read("presets.json").value_or("")).ok());
    EXPECT_EQ(t.lines->back(), "Warn: presets.json quarantined to presets.corrupt.1700000000.json before saving");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedQuarantine,
    ::testing::Values(FailedQuarantineCase{"Undecodable", "{not json", "Warn: failed to decode presets.json: "},
                      FailedQuarantineCase{"Oversized", std::string(2097153, '['),
                                           "Warn: failed to read presets.json: inputTooLarge"}),
    [](const auto& info) { return std::string(info.param.name); });

// The document here is valid JSON, so decoding alone does not reveal the loss. Without a copy, the
// built-in presets loaded in its place would overwrite the user's file at the next save.
TEST(SettingsMend, LibraryWhosePresetsAreAllRejectedIsQuarantinedBeforeTheCatalogueLoads) {
    dispatch::ManualDispatch dispatch;
    SettingsTestHome t;
    // Ids that clean to nothing: empty, and control characters only.
    const std::string bytes = R"({"activePresetID":"a","devicePresetMap":{"dac":"a"},"presets":[)"
                              R"({"id":"","name":"A","isBuiltIn":false,"preset":{"preamp":0,"bands":[]}},)"
                              R"({"id":"\u0007\u0008","name":"B","isBuiltIn":false,"preset":{"preamp":0,"bands":[]}}]})";
    t.write("presets.json", bytes);

    const LoadedSettings s = t.load();

    EXPECT_EQ(s.presets, PresetSettings::freshInstall());
    EXPECT_EQ(*t.lines, std::vector<std::string>{"Warn: no usable preset in presets.json (quarantined to "
                                                 "presets.corrupt.1700000000.json) -> built-in presets loaded"});
    SettingsSaverHarness saver(t);
    saver.persistence.protectUnreadFiles(s.unreadFilesWithoutCopy);
    saver.persistence.savePresetLibrary(true);
    // The copy holds the original bytes, including the device map that the loaded settings no
    // longer carry.
    EXPECT_EQ(t.readAt(t.corruptFile("presets")), bytes);
}

TEST(SettingsMend, EncodeFailureIsLoggedAndTheFileOnDiskIsKept) {
    dispatch::ManualDispatch dispatch;
    SettingsTestHome t;
    const std::string stored = R"({"configVersion":2,"rules":{}})";
    t.write("mixer.json", stored);
    SettingsSaverHarness saver(t);
    // JSON has no way to write NaN, so encoding fails before there is any text to store.
    saver.mixer.duckingDepthDB = std::numeric_limits<double>::quiet_NaN();

    saver.persistence.saveMixerConfig(true);

    // The old document must survive whole: a file emptied or truncated before encoding would fail
    // here.
    EXPECT_EQ(t.read("mixer.json"), stored);
    ASSERT_EQ(t.lines->size(), 1u);
    EXPECT_TRUE(t.lines->front().starts_with("Error encoding mixer.json: ")) << t.lines->front();
}

} // namespace
} // namespace tavrix
