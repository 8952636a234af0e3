/*
 * Reads files under a byte limit and checks texts against size and line limits. The text reader
 * builds on the data reader and adds a UTF-8 check; the bounds check works separately on text
 * already in memory. Failures come back as InputValidationError values, and no state is kept
 * between calls.
 */
#include "TavrixShared/Services/BoundedRead.hpp"

#include "TavrixShared/Model/InputSanitizerScalars.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix::InputSanitizer {

namespace {

constexpr size_t chunkBytes = 65536;

// Owns one descriptor, so every return path of the reader closes it. Copying is deleted because
// two owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

Result<std::string, InputValidationError> readBoundedDataFile(const std::filesystem::path& file, int64_t maxBytes) {
    using E = InputValidationError;
    if (file.empty()) return makeErr(E::invalidRegularFile());

    // The link itself is examined: a link is not a regular file and is never followed.
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return makeErr(E::unreadableFile());
    if (!S_ISREG(st.st_mode)) return makeErr(E::invalidRegularFile());
    if (st.st_size > maxBytes) return makeErr(E::inputTooLarge(st.st_size, maxBytes));

    // Non-blocking, so a file swapped for a pipe after the check cannot stall the open.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) return makeErr(E::unreadableFile());
    // The checks are repeated on the open descriptor because the path may have come to name
    // another file since lstat. From here on the answers concern the very file being read.
    if (::fstat(fd.get(), &st) != 0) return makeErr(E::unreadableFile());
    if (!S_ISREG(st.st_mode)) return makeErr(E::invalidRegularFile());
    if (st.st_size > maxBytes) return makeErr(E::inputTooLarge(st.st_size, maxBytes));

    // One byte past the limit is enough to tell that the file grew beyond it.
    const auto budget = static_cast<size_t>(std::max<int64_t>(
        0, maxBytes < std::numeric_limits<int64_t>::max() ? maxBytes + 1 : maxBytes));
    // A limit of 100 gives a budget of 101 bytes. At the largest int64_t the extra byte is left
    // out, since adding it would overflow.
    std::string data;
    data.reserve(std::min(static_cast<size_t>(st.st_size), budget));
    while (data.size() < budget) {
        // With a limit of 70000 the budget is 70001, so full reads ask for 65536 bytes and then
        // 4465.
        const size_t want = std::min(chunkBytes, budget - data.size());
        const size_t held = data.size();
        data.resize(held + want);
        const ssize_t got = ::read(fd.get(), data.data() + held, want);
        if (got < 0) {
            // Drops the space added for this read, so a retry after EINTR starts again at the same
            // offset.
            data.resize(held);
            if (errno == EINTR) continue;
            return makeErr(E::unreadableFile());
        }
        // A read may deliver less than asked; the string is cut to the bytes that really arrived
        // before the next round.
        data.resize(held + static_cast<size_t>(got));
        if (got == 0) break;
    }
    if (static_cast<int64_t>(data.size()) > maxBytes)
        return makeErr(E::inputTooLarge(static_cast<int64_t>(data.size()), maxBytes));
    return data;
}

Result<std::string, InputValidationError> readBoundedTextFile(const std::filesystem::path& file, int64_t maxBytes) {
    auto data = readBoundedDataFile(file, maxBytes);
    if (!data) return data;
    bool valid = true;
    // nextScalar moves `i` past each scalar and reports bad bytes through `valid`, which ends the
    // loop at the first one.
    for (size_t i = 0; i < data->size() && valid;) detail::nextScalar(*data, i, &valid);
    if (!valid) return makeErr(InputValidationError::unreadableFile());
    return data;
}

Status<InputValidationError> validateTextBounds(std::string_view text, int64_t maxBytes, int64_t maxLines,
                                                int64_t maxLineChars, bool enforceLineLength) {
    using E = InputValidationError;
    if (static_cast<int64_t>(text.size()) > maxBytes)
        return makeErr(E::inputTooLarge(static_cast<int64_t>(text.size()), maxBytes));
    // Even an empty text counts as one line, and each break adds another.
    int64_t lines = 1;
    int64_t lineChars = 0;
    for (size_t i = 0; i < text.size();) {
        const char32_t c = detail::nextScalar(text, i);
        const bool isBreak = c == U'\n' || c == U'\r' || c == 0x2028 || c == 0x2029;
        if (isBreak) {
            // CR LF is taken as a single break, so "a\r\nb" has two lines, not three.
            if (c == U'\r' && i < text.size() && text[i] == '\n') ++i;
            if (++lines > maxLines) return makeErr(E::lineLimitExceeded(maxLines));
            lineChars = 0;
        } else if (enforceLineLength && ++lineChars > maxLineChars) {
            // Reached only for characters that are not breaks, so a line's terminator never counts
            // towards its length.
            return makeErr(E::lineTooLong(maxLineChars));
        }
    }
    return Ok{};
}

} // namespace tavrix::InputSanitizer
