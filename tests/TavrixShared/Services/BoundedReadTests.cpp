/*
 * Checks the reading of files under a byte limit and the limits on text size, line count and line
 * length. File tests write into a fresh temporary folder, read back through the bounded readers
 * and turn the result into a short text, so success and the various errors are compared in one
 * way. The text limits are tested on strings in memory, with no file involved.
 */
#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Services/BoundedRead.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace tavrix {
namespace {

namespace fs = std::filesystem;
namespace S = InputSanitizer;
using E = InputValidationError;

// The error text carries its numbers, as in "inputTooLarge(6, 5)", so comparing it checks them
// too. The value of a success is dropped; tests that care about the content compare it separately.
template <class T> std::string describe(const Result<T, E>& r) { return r.ok() ? "success" : r.error().caseText(); }

// The directory iterator holds a descriptor of its own while counting. It adds the same one to
// every count, so two counts can still be compared.
size_t openDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

class BoundedReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs the string's writable buffer.
        // root is set only after that has succeeded.
        std::string pattern = (fs::temp_directory_path() / "tavrix-bounded-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    // Binary mode keeps the bytes as given, and the stream is closed before the path is returned,
    // so a reader sees the full size.
    fs::path put(const std::string& name, const std::string& bytes) const {
        std::ofstream(root / name, std::ios::binary) << bytes;
        return root / name;
    }

    fs::path root;
};

TEST_F(BoundedReadTest, OnlyRegularFilesAreRead) {
    // Nobody writes to this pipe, so a plain blocking open for reading would hang the test instead
    // of failing it.
    const fs::path fifo = root / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path target = put("target.json", "{}");
    fs::create_symlink(target, root / "link.json");
    fs::create_directory(root / "folder");

    // A link is refused even though its target is a regular file, and an empty path counts as not
    // regular. A path that does not exist gets a different error, unreadable.
    const std::pair<fs::path, E> rows[] = {
        {fifo, E::invalidRegularFile()},
        {root / "folder", E::invalidRegularFile()},
        {"/dev/null", E::invalidRegularFile()},
        {root / "link.json", E::invalidRegularFile()},
        {fs::path(), E::invalidRegularFile()},
        {root / "missing.json", E::unreadableFile()},
    };
    // Counted ahead of the refusals, so a descriptor left open on one of those paths shows up in
    // the comparison at the end.
    const size_t before = openDescriptors();
    for (const auto& [path, error] : rows) {
        const auto r = S::readBoundedDataFile(path, 1024);
        EXPECT_EQ(describe(r), error.caseText()) << path;
    }
    // The link's target is readable under its own name, so the refusal above was due to the link.
    EXPECT_EQ(S::readBoundedDataFile(target, 1024).valueOr(""), "{}");
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(BoundedReadTest, TheLimitIsInclusiveAndTheSizeIsTakenFromTheFileSystem) {
    const std::string exact(S::maxImportBytes, 'x');
    const auto whole = S::readBoundedDataFile(put("exact", exact), S::maxImportBytes);
    // This has to stop the test on failure, because the next line dereferences the result.
    ASSERT_TRUE(whole.ok()) << describe(whole);
    EXPECT_EQ(*whole, exact);

    EXPECT_EQ(describe(S::readBoundedDataFile(put("over", exact + "y"), S::maxImportBytes)),
              E::inputTooLarge(2097153, 2097152).caseText());

    // A sparse file of 64 GiB is refused with its own size: it was never read.
    const fs::path huge = root / "huge";
    std::ofstream(huge).close();
    // Resizing needs an existing file, hence the empty one made first. The shift is done in 64
    // bits, since 64 << 30 is 68719476736 and does not fit an int.
    fs::resize_file(huge, uint64_t{64} << 30);
    EXPECT_EQ(describe(S::readBoundedDataFile(huge, S::maxImportBytes)),
              E::inputTooLarge(int64_t{64} << 30, S::maxImportBytes).caseText());
}

TEST_F(BoundedReadTest, AFileLongerThanItsReportedSizeIsCutOffOneBytePastTheLimit) {
    // The kernel reports a size of 0 for its status file, then delivers more.
    const auto r = S::readBoundedDataFile("/proc/self/status", 10);
    EXPECT_EQ(describe(r), E::inputTooLarge(11, 10).caseText());
}

TEST_F(BoundedReadTest, TextFilesMustBeUTF8) {
    EXPECT_EQ(S::readBoundedTextFile(put("ok.txt", "Preamp: -3 dB\nFilter 1: ON PK Fc 100 Hz"), 1024).valueOr(""),
              "Preamp: -3 dB\nFilter 1: ON PK Fc 100 Hz");
    // The byte E9 is a whole letter in Latin-1, but in UTF-8 it opens a three-byte sequence that
    // never follows. The next file ends after two bytes of such a sequence.
    EXPECT_EQ(describe(S::readBoundedTextFile(put("latin1.txt", "caf\xe9"), 1024)), E::unreadableFile().caseText());
    EXPECT_EQ(describe(S::readBoundedTextFile(put("cut.txt", "\xe2\x82"), 1024)), E::unreadableFile().caseText());
    // Errors of the underlying read come through as they are and are not turned into an encoding
    // error.
    EXPECT_EQ(describe(S::readBoundedTextFile(root, 1024)), E::invalidRegularFile().caseText());
    EXPECT_EQ(describe(S::readBoundedTextFile(put("big.txt", "12345"), 4)), E::inputTooLarge(5, 4).caseText());
}

// A final line break opens one more, empty line, so "one line\n" exceeds a limit of 1. \r\n is one
// break but \r\r is two, and U+2028 and U+2029 break lines as well. Empty text passes even with
// limits of 0. Where two limits are passed, the earlier place decides: in "abcd\n\n\n" the long
// first line, in "ab\n\n\nabcd" the second break, which starts a third line.
TEST(ValidateTextBounds, ReportsTheFirstLimitPassedInTextOrder) {
    struct Row {
        std::string text;
        int64_t maxBytes, maxLines, maxLineChars;
        // When false, the line length is not checked: "abcd" passes a limit of 3.
        bool enforce;
        std::string expected;
    } rows[] = {
        {"one line", 100, 1, 100, true, "success"},
        {"one line\n", 100, 1, 100, true, "lineLimitExceeded(1)"},
        {"a\r\nb", 100, 2, 100, true, "success"},
        {"a\r\rb", 100, 2, 100, true, "lineLimitExceeded(2)"},
        {"a\u2028b\u2029c", 100, 2, 100, true, "lineLimitExceeded(2)"},
        {"", 100, 0, 0, true, "success"},
        {"abcd\nab", 100, 5, 3, true, "lineTooLong(3)"},
        {"abcd\nab", 100, 5, 3, false, "success"},
        {"ééé\n", 100, 5, 3, true, "success"}, // scalars, not bytes
        {"abcd\n\n\n", 100, 2, 3, true, "lineTooLong(3)"},
        {"ab\n\n\nabcd", 100, 2, 3, true, "lineLimitExceeded(2)"},
        {"ééé", 5, 5, 5, true, "inputTooLarge(6, 5)"},
    };
    for (const auto& r : rows) {
        const auto s = S::validateTextBounds(r.text, r.maxBytes, r.maxLines, r.maxLineChars, r.enforce);
        EXPECT_EQ(describe(s), r.expected) << r.text;
    }
    // This text is over both the byte limit and the limit of one line. The size must be the error
    // reported, so it is checked ahead of the lines.
    const std::string big(2097153, '\n');
    EXPECT_EQ(describe(S::validateTextBounds(big, S::maxImportBytes, 1, 1, true)),
              E::inputTooLarge(2097153, 2097152).caseText());
}

} // namespace
} // namespace tavrix
