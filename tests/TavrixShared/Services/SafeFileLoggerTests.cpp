/*
 * Runs SafeFileLogger on real files in a fresh temporary folder for each test and reads the
 * results back. The fixture holds the paths of the live log and its rotated predecessor, and
 * messages() strips the timestamps while failing on malformed lines. The tests cover message
 * cleaning, rotation, links, disabling and the default location. The last two let threads and then
 * processes write numbered lines, which numbersByWriter() sorts by writer and
 * expectLastLinesInOrder() checks for gaps.
 */
#include "TavrixShared/Services/SafeFileLogger.hpp"

#include "TavrixShared/Services/SecureFileIO.hpp"
#include "TavrixShared/Support/HomeFolder.hpp"
#include "TavrixShared/Support/Unicode.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tavrix {
namespace {

namespace fs = std::filesystem;

class SafeFileLoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs a writable string, which
        // afterwards holds the real path. The Logs folder is not made here.
        std::string pattern = (fs::temp_directory_path() / "tavrix-logger-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        logFile = root / "Logs" / "Tavrix.log";
        rotatedFile = root / "Logs" / "Tavrix.log.1";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    static void put(const fs::path& p, std::string_view text, mode_t mode = 0600) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        ::chmod(p.c_str(), mode);
    }
    // A missing file reads as an empty string too, so tests that care about existence check it
    // separately.
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    /// The message parts of the file's lines; fails the test on any line not of the log's form.
    static std::vector<std::string> messages(const fs::path& p) {
        // The dot does not match a carriage return, so one left inside a message also makes its
        // line malformed.
        static const std::regex form(R"(\[\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z\] (.*))");
        const std::string text = read(p);
        // getline would accept a last line without its newline, so the ending is checked first.
        EXPECT_TRUE(text.empty() || text.back() == '\n') << p;
        std::vector<std::string> out;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (!std::regex_match(line, m, form)) {
                ADD_FAILURE() << "malformed line in " << p << ": " << line.substr(0, 120);
                continue;
            }
            out.push_back(m[1]);
        }
        return out;
    }

    fs::path root;
    fs::path logFile;
    fs::path rotatedFile;
};

TEST_F(SafeFileLoggerTest, aMessageBecomesOneCleanLineOfAtMost1024Scalars) {
    SafeFileLogger logger(logFile);
    // Each "é" is one scalar but two bytes, so the 1024 scalars kept take 2048 bytes. A limit
    // counted in bytes would keep only half as many.
    std::string longMessage;
    for (int i = 0; i < 5000; ++i)
        longMessage += "é";
    logger.log(longMessage);
    // Runs of line breaks, tabs and the Unicode line separator each become one space, and trailing
    // spaces go. Otherwise one message could pass for several log lines.
    logger.log("first\n\n\r\nsecond\tthird\u2028fourth  ");
    // An empty message still produces a line, holding just its timestamp.
    logger.log("");

    const std::vector<std::string> got = messages(logFile);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(unicodeScalarCount(got[0]), 1024u);
    EXPECT_EQ(got[0], longMessage.substr(0, 2 * 1024));
    EXPECT_EQ(got[1], "first second third fourth");
    EXPECT_EQ(got[2], "");
}

TEST_F(SafeFileLoggerTest, rotatesOnceTheFileHoldsTheLimit) {
    struct Case {
        size_t existingBytes;
        bool rotates;
    };
    // The default limit is 262144 bytes, compared with the size before the write. At 262143 the
    // message is still appended, although the file then passes the limit; at 262144 the file is
    // moved aside first.
    for (const Case c : {Case{262143, false}, Case{262144, true}}) {
        SCOPED_TRACE(c.existingBytes);
        const std::string existing(c.existingBytes - 1, 'x');
        put(logFile, existing + "\n");
        fs::remove(rotatedFile);
        SafeFileLogger logger(logFile);

        logger.log("next");
        if (c.rotates) {
            EXPECT_EQ(read(rotatedFile), existing + "\n");
            EXPECT_EQ(messages(logFile), std::vector<std::string>{"next"});
            logger.log("after");
            EXPECT_EQ(messages(logFile), (std::vector<std::string>{"next", "after"}));
            EXPECT_EQ(SecureFileIO::posixPermissions(rotatedFile), 0600);
        } else {
            EXPECT_FALSE(fs::exists(rotatedFile));
            // messages() would fail on the filler line, which has no timestamp, so the raw text is
            // compared.
            EXPECT_EQ(read(logFile).substr(0, existing.size() + 1), existing + "\n");
            EXPECT_GT(fs::file_size(logFile), c.existingBytes);
        }
    }
}

TEST_F(SafeFileLoggerTest, aFailedRotationKeepsTheFullLogIntact) {
    const std::string full(4096, 'x');
    put(logFile, full);
    // A folder at the rotated path makes the rename fail. The file already holds its limit of 4096
    // bytes, so the new message is given up and the old lines are kept.
    put(rotatedFile / "occupied", "a folder where the rotated log would go");
    SafeFileLogger logger(logFile, 4096);
    logger.log("dropped");
    EXPECT_EQ(read(logFile), full);
}

TEST_F(SafeFileLoggerTest, neverWritesThroughASymbolicLink) {
    const fs::path elsewhere = root / "elsewhere.txt";
    for (const fs::path& link : {logFile, rotatedFile}) {
        SCOPED_TRACE(link.filename());
        // The link from the previous round must go first, because create_symlink throws when its
        // path exists.
        fs::remove_all(root / "Logs");
        put(elsewhere, "keep");
        fs::create_directories(link.parent_path());
        fs::create_symlink(elsewhere, link);
        // With a limit of 1 byte, any line written by the first call would make the second call
        // rotate, so two calls reach both paths.
        SafeFileLogger logger(logFile, 1);
        logger.log("secret");
        logger.log("secret");
        EXPECT_EQ(read(elsewhere), "keep");
        EXPECT_TRUE(fs::is_symlink(link));
        // A link at the rotated path blocks even the first message, when there is nothing to
        // rotate yet, so no live log appears.
        if (link == rotatedFile) {
            EXPECT_FALSE(fs::exists(logFile));
        }
    }
}

TEST_F(SafeFileLoggerTest, aPrivateLogFolderThatIsALinkIsRefused) {
    const fs::path real = root / "real";
    fs::create_directories(real);
    fs::create_symlink(real, root / "Logs");
    // The third argument demands a private folder. The link is then refused as a whole, and
    // nothing is created in the folder behind it.
    SafeFileLogger logger(logFile, 262144, true);
    logger.log("secret");
    EXPECT_TRUE(fs::is_empty(real));
}

TEST_F(SafeFileLoggerTest, disabledWritesNothingForGood) {
    SafeFileLogger logger(logFile);
    logger.log("before");
    EXPECT_FALSE(logger.isDisabled());
    logger.disable();
    logger.log("after");
    EXPECT_TRUE(logger.isDisabled());
    EXPECT_EQ(messages(logFile), std::vector<std::string>{"before"});
}

TEST_F(SafeFileLoggerTest, theDefaultLocationIsPrivateAndHomePathsAreRedacted) {
    const ScopedHomeDirectory home(root);
    const fs::path folder = root / "Library" / "Logs" / "Tavrix";
    // Modes are loosened before the logger exists, because its constructor must repair the folder
    // and both files before any message is logged.
    put(folder / "Tavrix.log", "", 0644);
    put(folder / "Tavrix.log.1", "", 0644);
    ::chmod(folder.c_str(), 0755);

    SafeFileLogger logger;
    EXPECT_EQ(logger.logURL(), folder / "Tavrix.log");
    EXPECT_EQ(SecureFileIO::posixPermissions(folder), 0700);
    EXPECT_EQ(SecureFileIO::posixPermissions(folder / "Tavrix.log"), 0600);
    EXPECT_EQ(SecureFileIO::posixPermissions(folder / "Tavrix.log.1"), 0600);

    logger.log("Info: saved " + (root / "Music" / "x.json").string() + " from /home/bob/y");
    EXPECT_EQ(messages(folder / "Tavrix.log"),
              std::vector<std::string>{"Info: saved ~/Music/x.json from ~/y"});
}

// For writer 'a' and 7 this gives "a7" followed by 150 more a's. The letter after the number marks
// where it ends, and the length makes torn or mixed lines easy to detect.
std::string numbered(char writer, int i) {
    return std::string(1, writer) + std::to_string(i) + std::string(150, writer);
}

/// Each writer's line numbers in the lines, failing on any line that is not a writer's whole line.
std::map<char, std::vector<int>> numbersByWriter(const std::vector<std::string>& got,
                                                 std::string_view writers) {
    std::map<char, std::vector<int>> out;
    for (const std::string& m : got) {
        if (m.empty() || writers.find(m[0]) == writers.npos) {
            ADD_FAILURE() << "not a writer's line: " << m.substr(0, 40);
            continue;
        }
        // atoi starts after the writer's letter and stops at the filler. Rebuilding the line from
        // that number then exposes a cut, merged or altered line.
        const int i = std::atoi(m.c_str() + 1);
        EXPECT_EQ(m, numbered(m[0], i)) << "broken line";
        out[m[0]].push_back(i);
    }
    return out;
}

/// Each writer's latest lines (`count` of them when given), in order, none missing.
void expectLastLinesInOrder(const std::map<char, std::vector<int>>& numbers, std::string_view writers,
                            int total, std::optional<size_t> count = std::nullopt) {
    for (char w : writers) {
        SCOPED_TRACE(w);
        const auto found = numbers.find(w);
        // Without a count a writer may be missing altogether, since rotation can discard all its
        // lines.
        if (count) {
            ASSERT_NE(found, numbers.end());
            EXPECT_EQ(found->second.size(), *count);
        }
        if (found == numbers.end()) continue;
        const std::vector<int>& got = found->second;
        // The lines kept must run up to the writer's last one. With a total of 500 and three lines
        // left, they must be 497, 498 and 499, so a gap or a lost final line fails.
        for (size_t k = 0; k < got.size(); ++k)
            ASSERT_EQ(got[k], total - int(got.size()) + int(k));
    }
}

TEST_F(SafeFileLoggerTest, linesOfTwoThreadsNeverInterleave) {
    // Both threads share this logger. A line takes at most 178 bytes, so 800 lines stay below
    // 142401 bytes and the default limit causes no rotation.
    SafeFileLogger logger(logFile);
    constexpr int perThread = 400;
    auto writer = [&](char w) {
        for (int i = 0; i < perThread; ++i)
            logger.log(numbered(w, i));
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();
    const auto got = messages(logFile);
    expectLastLinesInOrder(numbersByWriter(got, "ab"), "ab", perThread, perThread);
}

TEST_F(SafeFileLoggerTest, twoProcessesAppendingAndRotatingKeepEveryLineWhole) {
    struct Case {
        uint64_t maxBytes;
        bool everyLineKept;
    };
    constexpr int perProcess = 500;
    for (const Case c : {Case{1u << 30, true}, Case{2048, false}}) {
        SCOPED_TRACE(c.maxBytes);
        fs::remove_all(root / "Logs");
        // Both children wait until the pipe closes, so their writing overlaps.
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        std::vector<pid_t> children;
        for (char w : {'p', 'q'}) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(start[1]);
                char ignored;
                // read returns 0 only once every copy of the write end is closed, so each child
                // closes its own before waiting here, and the parent closes the last one after
                // both forks.
                while (::read(start[0], &ignored, 1) > 0) {
                }
                // Each child builds its own logger, so no lock in memory can order the two
                // writers; they meet only at the files.
                SafeFileLogger logger(logFile, c.maxBytes);
                for (int i = 0; i < perProcess; ++i)
                    logger.log(numbered(w, i));
                ::_exit(0);
            }
            children.push_back(pid);
        }
        ::close(start[0]);
        ::close(start[1]);
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }

        // The rotated file is read first because its lines are older, which the order check relies
        // on.
        std::vector<std::string> lines =
            fs::exists(rotatedFile) ? messages(rotatedFile) : std::vector<std::string>{};
        if (!c.everyLineKept) {
            EXPECT_FALSE(lines.empty());
        }
        for (std::string& m : messages(logFile))
            lines.push_back(std::move(m));
        // The predecessor and the live file together end with each writer's latest lines, none lost.
        expectLastLinesInOrder(numbersByWriter(lines, "pq"), "pq", perProcess,
                               c.everyLineKept ? std::optional<size_t>(perProcess) : std::nullopt);
        if (!c.everyLineKept) {
            // A second rotation of the same full file would leave a short predecessor.
            const uint64_t lineBytes = 1 + 20 + 2 + numbered('p', 0).size() + 3 + 1;
            // A line needs at most 1 + 20 + 2 + 152 + 3 + 1 = 179 bytes by this bound. Rotation
            // waits until the file holds 2048 bytes, and the line that gets it there starts below
            // that, so each file stays under 2227.
            EXPECT_GE(fs::file_size(rotatedFile), c.maxBytes);
            EXPECT_LT(fs::file_size(rotatedFile), c.maxBytes + lineBytes);
            EXPECT_LT(fs::file_size(logFile), c.maxBytes + lineBytes);
        }
    }
}

} // namespace
} // namespace tavrix
