/*
 * Exercises the private file operations on real folders and checks contents, modes and exact
 * errors. The fixture gives each test its own root and the helpers put(), read(), namesIn() and
 * mode(). Successful writes must end with a 0600 file and, when asked for, a 0700 folder; refused
 * ones must leave the existing files as they were and no temporary file behind. Further tests
 * cover the log's rotation limit, links and FIFOs, copies of corrupt JSON files and the repair of
 * existing modes.
 */
#include "TavrixShared/Services/SecureFileIO.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrix {
namespace {

namespace fs = std::filesystem;
using Error = SecureFileIOError;

class SecureFileIOTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tavrix-secureio-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // Others may traverse it, so a child running without privileges can reach its folders.
        fs::permissions(root, fs::perms(0755));
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // The default mode is deliberately too open, so a later 0600 must come from the code under
    // test.
    static void put(const fs::path& p, std::string_view text, mode_t mode = 0644) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        ::chmod(p.c_str(), mode);
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Every name in the folder, to see that a failure leaves nothing behind.
    static std::vector<std::string> namesIn(const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // 0xFFFF stands for unreadable permissions. It equals no mode the tests expect, so a missing
    // file fails the comparison.
    static uint16_t mode(const fs::path& p) { return SecureFileIO::posixPermissions(p).value_or(0xFFFF); }

    fs::path root;
};

TEST_F(SecureFileIOTest, ErrorDescriptionsAreTheFixedTexts) {
    // A rejected link is reported by its last path component, the other failures by their errno
    // value.
    const std::pair<Error, std::string> cases[] = {
        {Error::symlinkTargetRejected{"mixer.json"}, "Refused to write through symbolic link 'mixer.json'."},
        {Error::directoryCreationFailed{20}, "Could not create private directory (errno=20)."},
        {Error::openFailed{17}, "Could not create private file (errno=17)."},
        {Error::chmodFailed{1}, "Could not enforce private file permissions (errno=1)."},
        {Error::writeFailed{5}, "Could not write private file data (errno=5)."},
        {Error::fsyncFailed{28}, "Could not flush private file to disk (errno=28)."},
        {Error::renameFailed{21}, "Could not atomically replace private file (errno=21)."},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(error.errorDescription(), text);
}

TEST_F(SecureFileIOTest, WritesA0600FileIntoA0700FolderAndRepairsAnOpenFolder) {
    // Neither "new" nor "nested" exists yet, so the write has to create both levels.
    const fs::path fresh = root / "new" / "nested" / "presets.json";
    ASSERT_TRUE(SecureFileIO::writePrivate("{\"a\":1}", fresh, true));
    EXPECT_EQ(read(fresh), "{\"a\":1}");
    EXPECT_EQ(mode(fresh), 0600);
    EXPECT_EQ(mode(fresh.parent_path()), 0700);
    EXPECT_EQ(mode(root / "new"), 0700) << "ancestors are created private as well";

    const fs::path open = root / "open" / "mixer.json";
    put(open, "old", 0644);
    fs::permissions(open.parent_path(), fs::perms(0755));
    // Empty content is a valid write: it replaces "old" with an empty file. The replacement also
    // gets 0600 instead of inheriting 0644.
    ASSERT_TRUE(SecureFileIO::writePrivate("", open, true));
    EXPECT_EQ(read(open), "");
    EXPECT_EQ(mode(open), 0600);
    EXPECT_EQ(mode(open.parent_path()), 0700);
    EXPECT_EQ(namesIn(open.parent_path()), std::vector<std::string>{"mixer.json"});
}

// Each row plants something at the paths of a write; the write must fail with the given error,
// leave no temporary file and change nothing that was there.
TEST_F(SecureFileIOTest, RefusedWritesLeaveEverythingAsItWas) {
    struct Case {
        const char* what;
        // The folder passed in does not exist yet, so each function creates what it needs before
        // returning the path to write to.
        std::function<fs::path(const fs::path& dir)> plant; // returns the target
        bool enforce;
        Error expected;
    };
    const Case cases[] = {
        {"symlink to a file at the target",
         [](const fs::path& d) {
             put(d / "elsewhere.json", "precious");
             fs::create_symlink(d / "elsewhere.json", d / "mixer.json");
             return d / "mixer.json";
         },
         true, Error::symlinkTargetRejected{"mixer.json"}},
        {"dangling symlink at the target",
         [](const fs::path& d) {
             fs::create_directories(d);
             // A check that follows links would report this target as absent. The link itself has
             // to be examined, even when it points nowhere.
             fs::create_symlink(d / "missing.json", d / "mixer.json");
             return d / "mixer.json";
         },
         false, Error::symlinkTargetRejected{"mixer.json"}},
        {"symlink in place of the private folder",
         [](const fs::path& d) {
             fs::create_directories(d / "real");
             // Here the link is the parent folder, so the error names "Tavrix" and not the file
             // inside it.
             fs::create_symlink(d / "real", d / "Tavrix");
             return d / "Tavrix" / "mixer.json";
         },
         true, Error::symlinkTargetRejected{"Tavrix"}},
        {"ordinary file in place of the private folder",
         [](const fs::path& d) {
             put(d / "Tavrix", "not a folder");
             return d / "Tavrix" / "mixer.json";
         },
         true, Error::directoryCreationFailed{ENOTDIR}},
        {"ordinary file in place of an unenforced folder",
         [](const fs::path& d) {
             // The same obstacle as in the row above, but without enforcement the folder is not
             // prepared first, so the failure appears when the file is opened.
             put(d / "Tavrix", "not a folder");
             return d / "Tavrix" / "mixer.json";
         },
         false, Error::openFailed{ENOTDIR}},
        {"folder at the target: the rename fails after the data was written",
         [](const fs::path& d) {
             // A file cannot be renamed over a folder. By then the temporary file has been
             // written, so this row also checks that it is removed.
             put(d / "mixer.json" / "inside", "kept");
             return d / "mixer.json";
         },
         true, Error::renameFailed{EISDIR}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // c refers to an element of the array, so the subtraction gives its index and each row
        // works in its own folder, from 0 upwards.
        const fs::path dir = root / std::to_string(&c - cases);
        const fs::path target = c.plant(dir);
        std::map<std::string, std::string> before;
        // Links are recorded by where they point and files by their contents, keyed by path. A
        // replaced link, a changed file or a leftover temporary file would all make the two maps
        // differ.
        for (const auto& e : fs::recursive_directory_iterator(dir))
            before[e.path().string()] = e.is_symlink() ? fs::read_symlink(e).string() : read(e.path());

        auto result = SecureFileIO::writePrivate("new content", target, c.enforce);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.expected) << result.error().errorDescription();

        std::map<std::string, std::string> after;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            after[e.path().string()] = e.is_symlink() ? fs::read_symlink(e).string() : read(e.path());
        EXPECT_EQ(after, before);
    }
}

// Root ignores permission bits, so a child that dropped to an unprivileged user makes the write.
TEST_F(SecureFileIOTest, AWriteIntoAReadOnlyFolderFailsAndKeepsTheOldFile) {
    const fs::path dir = root / "locked";
    const fs::path target = dir / "presets.json";
    put(target, "old settings", 0644);
    // Replacing a file needs a new name in its folder, so removing write permission from the
    // folder is enough to stop the write.
    fs::permissions(dir, fs::perms(0555));

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        // The outcome travels through the pipe as text, because a test failure recorded in the
        // child would never reach the parent.
        std::string outcome;
        // The group is dropped before the user, since the process may no longer change its group
        // once it has given up root.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            outcome = "cannot drop privileges";
        } else {
            // Enforcement is off because it would set the folder to 0700. When the tests run as an
            // ordinary user, the child owns the folder, and that repair would let the write
            // succeed.
            auto r = SecureFileIO::writePrivate("new settings", target, false);
            outcome = r ? "written" : r.error().errorDescription();
        }
        (void)!::write(pipeFds[1], outcome.data(), outcome.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string outcome;
    char buf[256];
    // The loop ends when the child exits, which works only because the parent has closed its own
    // write end.
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) outcome.append(buf, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Write permission returns before any check can leave the test, so that TearDown can delete
    // the folder.
    fs::permissions(dir, fs::perms(0755));
    if (outcome == "cannot drop privileges") GTEST_SKIP() << outcome;

    // Error 13 is EACCES on Linux, here from creating the new file next to the old one.
    EXPECT_EQ(outcome, "Could not create private file (errno=13).");
    EXPECT_EQ(read(target), "old settings");
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"presets.json"});
}

TEST_F(SecureFileIOTest, RotationHappensAtExactlyTheLimit) {
    const uint64_t limit = 16;
    struct Case {
        size_t existingSize;
        bool rotates;
    };
    // Only the existing size counts. With 15 bytes and a limit of 16 the 9 new bytes are appended,
    // giving 24; with 16 the old file is moved aside first. An empty log is not rotated either.
    for (const Case c : {Case{limit, true}, Case{limit - 1, false}, Case{limit + 5, true}, Case{0, false}}) {
        SCOPED_TRACE(c.existingSize);
        const fs::path dir = root / std::to_string(c.existingSize);
        const fs::path log = dir / "Tavrix.log";
        const std::string existing(c.existingSize, 'x');
        put(log, existing, 0644);
        put(dir / "Tavrix.log.1", "older generation");

        ASSERT_TRUE(SecureFileIO::appendPrivateLog("new line\n", log, limit, true));
        if (c.rotates) {
            EXPECT_EQ(read(log), "new line\n");
            // The previous "older generation" is overwritten, so a single rotated file is kept.
            EXPECT_EQ(read(dir / "Tavrix.log.1"), existing);
            EXPECT_EQ(mode(dir / "Tavrix.log.1"), 0600);
        } else {
            EXPECT_EQ(read(log), existing + "new line\n");
            EXPECT_EQ(read(dir / "Tavrix.log.1"), "older generation");
        }
        EXPECT_EQ(mode(log), 0600);
        EXPECT_EQ(mode(dir), 0700);
    }
}

TEST_F(SecureFileIOTest, AppendRefusesLinksAndDoesNotHangOnAFifo) {
    const fs::path elsewhere = root / "elsewhere.log";
    put(elsewhere, "victim");

    const fs::path linkedLog = root / "a" / "Tavrix.log";
    fs::create_directories(linkedLog.parent_path());
    fs::create_symlink(elsewhere, linkedLog);
    auto r = SecureFileIO::appendPrivateLog("x", linkedLog, 1024, true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), Error{Error::symlinkTargetRejected{"Tavrix.log"}});

    const fs::path fullLog = root / "b" / "Tavrix.log";
    // The log already holds its limit of 64 bytes, so the append has to rotate and meets the link
    // at the rotated path.
    put(fullLog, std::string(64, 'x'));
    fs::create_symlink(elsewhere, root / "b" / "Tavrix.log.1");
    r = SecureFileIO::appendPrivateLog("x", fullLog, 64, true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), Error{Error::symlinkTargetRejected{"Tavrix.log.1"}});
    EXPECT_EQ(read(fullLog), std::string(64, 'x')) << "the oversized log stays in place";
    EXPECT_EQ(read(elsewhere), "victim");

    // A rotation whose rename fails keeps the full log rather than replacing it.
    const fs::path stuckLog = root / "d" / "Tavrix.log";
    put(stuckLog, std::string(64, 'y'));
    fs::create_directories(root / "d" / "Tavrix.log.1" / "occupied");
    r = SecureFileIO::appendPrivateLog("x", stuckLog, 64, true);
    ASSERT_FALSE(r);
    // Only the kind of error is compared here; its errno value is left open.
    EXPECT_TRUE(std::holds_alternative<Error::renameFailed>(r.error().value));
    EXPECT_EQ(read(stuckLog), std::string(64, 'y'));

    const fs::path fifo = root / "c" / "Tavrix.log";
    fs::create_directories(fifo.parent_path());
    // Opening a FIFO for writing normally blocks until a reader appears. ENXIO is the answer to a
    // non-blocking open without a reader, so this error also shows that the append cannot hang
    // there.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    r = SecureFileIO::appendPrivateLog("x", fifo, 1024, true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), Error{Error::openFailed{ENXIO}});
}

TEST_F(SecureFileIOTest, QuarantineCopyIsNamedAfterTheStemAndTheWholeSeconds) {
    using namespace std::chrono;
    const fs::path mixer = root / "Tavrix" / "mixer.json";
    put(mixer, "{broken");
    // The fraction of 0.7 shows that the time is cut to whole seconds; rounding would put
    // 1700000001 into the name.
    const auto now = system_clock::time_point(duration_cast<system_clock::duration>(duration<double>(1700000000.7)));

    // The caller passes in the contents it could not parse. The copy's name is the stem,
    // "corrupt", the seconds and the original extension.
    auto copy = SecureFileIO::quarantineCorruptJSONFile(mixer, "{broken", now);
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, root / "Tavrix" / "mixer.corrupt.1700000000.json");
    EXPECT_EQ(read(*copy), "{broken");
    EXPECT_EQ(mode(*copy), 0600);
    EXPECT_EQ(read(mixer), "{broken") << "the unreadable file is left in place";

    // Empty contents for a file that does not exist produce no copy, and the folder gains no new
    // name.
    EXPECT_FALSE(SecureFileIO::quarantineCorruptJSONFile(root / "Tavrix" / "presets.json", "", now));
    EXPECT_EQ(namesIn(root / "Tavrix"), (std::vector<std::string>{"mixer.corrupt.1700000000.json", "mixer.json"}));
}

TEST_F(SecureFileIOTest, HardeningRepairsModesAndSkipsLinksAndMissingFiles) {
    const fs::path dir = root / "Support";
    put(dir / "presets.json", "p", 0644);
    put(dir / "mixer.json", "m", 0600);
    put(root / "outside.json", "o", 0644);
    // An ordinary chmod follows links, so without a check for them the file outside the folder
    // would be changed.
    fs::create_symlink(root / "outside.json", dir / "bands.json");
    fs::permissions(dir, fs::perms(0755));

    // The list mixes a mode to repair, one already right, a link and a missing path. The last two
    // are passed over, and the missing file is not created.
    SecureFileIO::hardenExistingPermissions(dir, {dir / "presets.json", dir / "mixer.json", dir / "bands.json",
                                                  dir / "missing.json"});
    EXPECT_EQ(mode(dir), 0700);
    EXPECT_EQ(mode(dir / "presets.json"), 0600);
    EXPECT_EQ(mode(dir / "mixer.json"), 0600);
    EXPECT_EQ(mode(root / "outside.json"), 0644) << "a link is not followed";
    EXPECT_FALSE(fs::exists(dir / "missing.json"));
}

} // namespace
} // namespace tavrix
