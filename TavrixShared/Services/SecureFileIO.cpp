#include "TavrixShared/Services/SecureFileIO.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace tavrix::SecureFileIO {

namespace fs = std::filesystem;
using Error = SecureFileIOError;

namespace {

constexpr int kTemporaryNameAttempts = 8;
constexpr int kInspectFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& o) noexcept : fd_(o.release()) {}
    Descriptor& operator=(Descriptor&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = o.release();
        }
        return *this;
    }
    ~Descriptor() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset() {
        if (fd_ >= 0) ::close(release());
    }

private:
    int fd_;
};

// "a/b/" names the folder b: a trailing separator would also make the kernel follow a link
// where O_NOFOLLOW is meant to refuse it.
fs::path normalized(const fs::path& p) {
    fs::path n = p.lexically_normal();
    if (!n.has_filename() && n.has_relative_path()) n = n.parent_path();
    return n;
}

std::string lastComponent(const fs::path& p) { return normalized(p).filename().string(); }

fs::path parentOf(const fs::path& target) {
    fs::path parent = normalized(target).parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

bool isSymlinkAt(int dirfd, const std::string& name) {
    struct stat st {};
    return ::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

uint64_t random64() {
    uint64_t r = 0;
    if (::getrandom(&r, sizeof r, 0) == static_cast<ssize_t>(sizeof r)) return r;
    std::random_device device;
    return (uint64_t(device()) << 32) | device();
}

Status<Error> writeAll(int fd, std::string_view data) {
    size_t offset = 0;
    while (offset < data.size()) {
        ssize_t n = ::write(fd, data.data() + offset, data.size() - offset);
        if (n > 0) {
            offset += size_t(n);
        } else if (n == 0) {
            return makeErr(Error::writeFailed{EIO});
        } else if (errno != EINTR) {
            return makeErr(Error::writeFailed{errno});
        }
    }
    return Ok{};
}

// Creates each missing folder of the path with `mode` at creation; 0 or the errno of the failure.
int makeDirectories(const fs::path& dir, mode_t mode) {
    fs::path partial;
    for (const fs::path& piece : dir) {
        partial /= piece;
        if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) return errno != 0 ? errno : EIO;
    }
    return 0;
}

Result<Descriptor, Error> openPrivateDirectory(const fs::path& path) {
    const fs::path dir = normalized(path);
    Descriptor fd(::open(dir.c_str(), kDirectoryFlags));
    if (!fd.valid()) {
        const int e = errno;
        switch (e) {
        case ENOENT: {
            if (int created = makeDirectories(dir, privateDirMode); created != 0)
                return makeErr(Error::directoryCreationFailed{created});
            fd = Descriptor(::open(dir.c_str(), kDirectoryFlags));
            if (!fd.valid()) {
                if (errno == ELOOP) return makeErr(Error::symlinkTargetRejected{lastComponent(dir)});
                return makeErr(Error::directoryCreationFailed{errno});
            }
            break;
        }
        case ENOTDIR: {
            struct stat st {};
            if (::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
                return makeErr(Error::symlinkTargetRejected{lastComponent(dir)});
            return makeErr(Error::directoryCreationFailed{ENOTDIR});
        }
        case ELOOP:
            return makeErr(Error::symlinkTargetRejected{lastComponent(dir)});
        default:
            return makeErr(Error::directoryCreationFailed{e});
        }
    }
    if (::fchmod(fd.get(), privateDirMode) != 0) return makeErr(Error::chmodFailed{errno});
    return fd;
}

// The parent folder, held open so that every later step works inside the very folder that was
// checked, even if its path is swapped meanwhile.
Result<Descriptor, Error> openParent(const fs::path& target, bool enforceParentDir0700) {
    const fs::path parent = parentOf(target);
    if (enforceParentDir0700) return openPrivateDirectory(parent);
    std::error_code ignored;
    fs::create_directories(parent, ignored);
    Descriptor fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return makeErr(Error::openFailed{errno});
    return fd;
}

// Removes the temporary file unless the rename consumed it.
class TemporaryFile {
public:
    TemporaryFile(int dirfd, std::string name) : dirfd_(dirfd), name_(std::move(name)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!consumed_) ::unlinkat(dirfd_, name_.c_str(), 0);
    }
    const std::string& name() const { return name_; }
    void consumed() { consumed_ = true; }

private:
    int dirfd_;
    std::string name_;
    bool consumed_ = false;
};

Status<Error> writePrivateAt(int dirfd, const std::string& name, std::string_view data) {
    if (isSymlinkAt(dirfd, name)) return makeErr(Error::symlinkTargetRejected{name});

    const std::string prefix = "." + name + ".tmp." + std::to_string(::getpid()) + ".";
    std::string tempName;
    Descriptor fd;
    for (int attempt = 1;; ++attempt) {
        char hex[17];
        auto end = std::to_chars(hex, hex + sizeof hex, random64(), 16).ptr;
        tempName = prefix + std::string(hex, end);
        fd = Descriptor(::openat(dirfd, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 privateFileMode));
        if (fd.valid()) break;
        if (errno != EEXIST || attempt == kTemporaryNameAttempts) return makeErr(Error::openFailed{errno});
    }
    TemporaryFile temp(dirfd, tempName);

    if (::fchmod(fd.get(), privateFileMode) != 0) return makeErr(Error::chmodFailed{errno});
    if (auto written = writeAll(fd.get(), data); !written) return written;
    if (::fsync(fd.get()) != 0) return makeErr(Error::fsyncFailed{errno});
    if (::close(fd.release()) != 0) return makeErr(Error::writeFailed{errno});
    if (::renameat(dirfd, temp.name().c_str(), dirfd, name.c_str()) != 0)
        return makeErr(Error::renameFailed{errno});
    temp.consumed();

    // Without this the rename may be lost on power failure, leaving the old file or none.
    // EINVAL: the file system cannot flush folders, and there is nothing more to do.
    if (::fsync(dirfd) != 0 && errno != EINVAL) return makeErr(Error::fsyncFailed{errno});
    return Ok{};
}

void setRegularFileMode(int fd, mode_t mode) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0777) != mode) ::fchmod(fd, mode);
}

} // namespace

Status<Error> writePrivate(std::string_view data, const fs::path& target, bool enforceParentDir0700) {
    auto parent = openParent(target, enforceParentDir0700);
    if (!parent) return makeErr(parent.error());
    return writePrivateAt(parent->get(), lastComponent(target), data);
}

Status<Error> appendPrivateLog(std::string_view data, const fs::path& target, uint64_t maxFileSizeBytes,
                               bool enforceParentDir0700) {
    auto parent = openParent(target, enforceParentDir0700);
    if (!parent) return makeErr(parent.error());
    const int dirfd = parent->get();
    const std::string name = lastComponent(target);

    Descriptor existing(::openat(dirfd, name.c_str(), kInspectFlags));
    if (!existing.valid() && errno == ELOOP) return makeErr(Error::symlinkTargetRejected{name});
    if (existing.valid()) {
        struct stat st {};
        const bool full = ::fstat(existing.get(), &st) == 0 && S_ISREG(st.st_mode) &&
                          uint64_t(std::max<off_t>(st.st_size, 0)) >= maxFileSizeBytes;
        if (full) {
            ::fchmod(existing.get(), privateFileMode);
            existing.reset();
            const std::string rotated = name + ".1";
            if (isSymlinkAt(dirfd, rotated)) return makeErr(Error::symlinkTargetRejected{rotated});
            // A failed rename keeps the full log untouched and drops this one line: writing the
            // fresh file anyway would throw away the whole log it was meant to keep.
            if (::renameat(dirfd, name.c_str(), dirfd, rotated.c_str()) != 0)
                return makeErr(Error::renameFailed{errno});
            Descriptor old(::openat(dirfd, rotated.c_str(), kInspectFlags));
            if (old.valid()) setRegularFileMode(old.get(), privateFileMode);
            return writePrivateAt(dirfd, name, data);
        }
        existing.reset();
    }

    // O_NONBLOCK: a FIFO planted at the log path must fail the open, not hang the logger.
    Descriptor fd(::openat(dirfd, name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                           privateFileMode));
    if (!fd.valid()) {
        if (errno == ELOOP) return makeErr(Error::symlinkTargetRejected{name});
        return makeErr(Error::openFailed{errno});
    }
    ::fchmod(fd.get(), privateFileMode);
    auto written = writeAll(fd.get(), data);
    fd.reset();
    return written;
}

Status<Error> ensurePrivateDirectory(const fs::path& directory) {
    auto fd = openPrivateDirectory(directory);
    if (!fd) return makeErr(fd.error());
    return Ok{};
}

void hardenExistingPermissions(const std::optional<fs::path>& directory, const std::vector<fs::path>& files) {
    if (directory) {
        Descriptor fd(::open(normalized(*directory).c_str(), kDirectoryFlags));
        struct stat st {};
        if (fd.valid() && ::fstat(fd.get(), &st) == 0 && (st.st_mode & 0777) != privateDirMode)
            ::fchmod(fd.get(), privateDirMode);
    }
    for (const fs::path& file : files) {
        Descriptor fd(::open(normalized(file).c_str(), kInspectFlags));
        if (fd.valid()) setRegularFileMode(fd.get(), privateFileMode);
    }
}

std::optional<uint16_t> posixPermissions(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return uint16_t(st.st_mode & 0777);
}

std::optional<fs::path> quarantineCorruptJSONFile(const fs::path& file, std::string_view corruptData,
                                                  std::chrono::system_clock::time_point now) {
    if (corruptData.empty()) return std::nullopt;
    const fs::path name = normalized(file).filename();
    const std::string stem = name.has_extension() ? name.stem().string() : name.string();
    if (stem.empty()) return std::nullopt;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    const fs::path copy = parentOf(file) / (stem + ".corrupt." + std::to_string(seconds) + ".json");
    if (!writePrivate(corruptData, copy, false)) return std::nullopt;
    return copy;
}

} // namespace tavrix::SecureFileIO
