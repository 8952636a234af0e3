#include "TavrixShared/Services/SafeFileLogger.hpp"

#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/PrivacyRedactor.hpp"
#include "TavrixShared/Services/SecureFileIO.hpp"
#include "TavrixShared/Support/ISO8601.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tavrix {

namespace fs = std::filesystem;

namespace {

class FolderLock {
public:
    // Refuses a symbolic link in place of the folder when it must be private.
    FolderLock(const fs::path& folder, bool refuseLink)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (refuseLink ? O_NOFOLLOW : 0))) {
        if (fd_ < 0) return;
        // Where the file system has no advisory locks the in-process lock still orders this
        // process's own lines; only the other program's may then meet a rotation.
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_); // releases the advisory lock with it
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool opened() const { return fd_ >= 0; }
    int fd() const { return fd_; }

private:
    int fd_;
};

fs::path rotatedURL(const fs::path& logURL) {
    return fs::path(logURL.string() + ".1");
}

fs::path folderOf(const fs::path& logURL) {
    fs::path folder = logURL.lexically_normal().parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

} // namespace

SafeFileLogger::SafeFileLogger(std::optional<fs::path> logURL, uint64_t maxLogFileSizeBytes,
                               std::optional<bool> enforceParentDir0700)
    : maxLogFileSizeBytes_(maxLogFileSizeBytes) {
    if (logURL) {
        logURL_ = std::move(*logURL);
        enforceParentDir0700_ = enforceParentDir0700.value_or(false);
    } else {
        const fs::path home = homeDirectory();
        logURL_ = AppIdentity::logFileURL(home);
        enforceParentDir0700_ = enforceParentDir0700.value_or(true);
        (void)SecureFileIO::ensurePrivateDirectory(AppIdentity::logDirectory(home));
    }
    SecureFileIO::hardenExistingPermissions(enforceParentDir0700_ ? std::optional(folderOf(logURL_))
                                                                  : std::nullopt,
                                            {logURL_, rotatedURL(logURL_)});
}

SafeFileLogger& SafeFileLogger::shared() {
    static SafeFileLogger instance;
    return instance;
}

void SafeFileLogger::log(std::string_view message) {
    const std::lock_guard guard(lock_);
    if (disabled_) return;
    // Redaction first: it must see the whole message before the cut.
    const std::string cleaned =
        InputSanitizer::sanitizeLogLine(PrivacyRedactor::redactForDiskLog(message), maxMessageScalars);
    std::string line;
    line.reserve(cleaned.size() + 24);
    line.append("[")
        .append(iso8601UTC(std::chrono::system_clock::now()))
        .append("] ")
        .append(cleaned)
        .append("\n");
    append(line);
}

// Under the folder lock nobody else appends or rotates, so the size seen here is the size the
// append meets, and a rotation cannot move a file that another writer has just started.
void SafeFileLogger::append(std::string_view line) const {
    const fs::path folder = folderOf(logURL_);
    if (enforceParentDir0700_) {
        if (!SecureFileIO::ensurePrivateDirectory(folder)) return;
    } else {
        std::error_code ignored;
        fs::create_directories(folder, ignored);
    }
    const FolderLock folderLock(folder, enforceParentDir0700_);
    if (!folderLock.opened()) return;

    const std::string name = logURL_.filename().string();
    const std::string rotatedName = name + ".1";
    struct stat live {};
    struct stat rotated {};
    const bool liveExists = ::fstatat(folderLock.fd(), name.c_str(), &live, AT_SYMLINK_NOFOLLOW) == 0;
    if (liveExists && S_ISLNK(live.st_mode)) return;
    if (::fstatat(folderLock.fd(), rotatedName.c_str(), &rotated, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(rotated.st_mode))
        return;

    if (liveExists && S_ISREG(live.st_mode) &&
        uint64_t(std::max<off_t>(live.st_size, 0)) >= maxLogFileSizeBytes_) {
        // A rename that fails leaves the full log as it is and drops this line: truncating it
        // would lose what it holds, and appending would let it grow without bound.
        if (::renameat(folderLock.fd(), name.c_str(), folderLock.fd(), rotatedName.c_str()) != 0) return;
        SecureFileIO::hardenExistingPermissions(std::nullopt, {rotatedURL(logURL_)});
        (void)SecureFileIO::writePrivate(line, logURL_, enforceParentDir0700_);
        return;
    }
    // The rotation was decided above, so the append itself must never rotate.
    (void)SecureFileIO::appendPrivateLog(line, logURL_, std::numeric_limits<uint64_t>::max(),
                                         enforceParentDir0700_);
}

void SafeFileLogger::disable() {
    const std::lock_guard guard(lock_);
    disabled_ = true;
}

void SafeFileLogger::disableShared() {
    shared().disable();
}

bool SafeFileLogger::isDisabled() const {
    const std::lock_guard guard(lock_);
    return disabled_;
}

void logMsg(std::string_view message) {
    SafeFileLogger::shared().log(message);
}

} // namespace tavrix
