/*
 * Manages starting at login through one .desktop file in the user's autostart directory, whose
 * presence as a regular file is the whole state. Each operation works out the path anew and
 * examines it with lstat, so a symbolic link there is seen as itself and is neither replaced nor
 * removed. Registering builds the entry's text and puts it in place by renaming a finished
 * temporary file.
 */
#include "Platform/ServiceManagement/XDGAutostartLoginItem.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix::servicemanagement {

namespace fs = std::filesystem;

namespace {

// Takes the code as an argument because building the message may itself change errno; callers save
// it first.
LoginItemError errnoError(const std::string& what, int code) {
    return {code, what + ": " + std::strerror(code)};
}

// One Exec argument: quoted, with the characters the entry format reserves inside quotes
// escaped, "%" doubled so it is no field code, and every backslash doubled once more because
// the whole value is read as an escaped string.
std::string quotedExecArgument(std::string_view argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        // "$" is written as "\\$": reading the value as a string leaves "\$", and the quoting rule
        // then leaves "$". A backslash is written as four, which become two and then one.
        if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
        if (c == '\\') quoted += "\\\\\\";
        if (c == '%') quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

Status<LoginItemError> writeAtomically(const fs::path& target, const std::string& text) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return makeErr(errnoError("create " + target.parent_path().string(), ec.value()));
    // The same directory as the target keeps the rename atomic, and the pid with a random number
    // keeps concurrent writers apart.
    const fs::path temporary = target.string() + ".tmp." + std::to_string(getpid()) + "." +
                               std::to_string(std::random_device{}());
    // O_EXCL fails if the name already exists, so an existing file is never truncated.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        const int code = errno;
        return makeErr(errnoError("open " + temporary.string(), code));
    }
    size_t written = 0;
    // write may take fewer bytes than offered, so the loop goes on from where it stopped and
    // retries after a signal.
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += size_t(n);
    }
    // EIO stands in when the loop ended early with errno at zero, so a failure does not carry the
    // code of success.
    const int writeErrno = written == text.size() ? 0 : (errno ? errno : EIO);
    const bool synced = writeErrno == 0 && fsync(fd) == 0;
    // Saved before close, which may overwrite errno.
    const int syncErrno = synced ? 0 : errno;
    close(fd);
    if (writeErrno != 0 || !synced) {
        unlink(temporary.c_str());
        return makeErr(errnoError("write " + temporary.string(), writeErrno ? writeErrno : syncErrno));
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        const int code = errno;
        unlink(temporary.c_str());
        return makeErr(errnoError("rename to " + target.string(), code));
    }
    return Ok{};
}

} // namespace

XDGAutostartLoginItem::XDGAutostartLoginItem(std::function<fs::path()> home, std::string identifier,
                                             fs::path executable)
    : home_(std::move(home)), identifier_(std::move(identifier)), executable_(std::move(executable)) {}

fs::path XDGAutostartLoginItem::entryPath(const fs::path& home, std::string_view identifier) {
    return home / ".config" / "autostart" / (std::string(identifier) + ".desktop");
}

std::optional<std::string> XDGAutostartLoginItem::entryText(const fs::path& executable) {
    const std::string path = executable.string();
    // A newline would end the Exec line and let the rest of the path be read as further keys. The
    // unsigned type matters: where char is signed, UTF-8 bytes from 0x80 up would be negative and
    // count as control characters.
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7F) return std::nullopt;
    // For "/opt/My App/x" the line reads: Exec=env TAVRIX_AUDIO=pipewire "/opt/My App/x"
    // --background
    return "[Desktop Entry]\nType=Application\nName=" + executable.filename().string() +
           "\nExec=env TAVRIX_AUDIO=pipewire " + quotedExecArgument(path) + " --background\nTerminal=false\n";
}

fs::path XDGAutostartLoginItem::entry() const { return entryPath(home_(), identifier_); }

LoginItemState XDGAutostartLoginItem::status() const {
    struct stat st {};
    if (lstat(entry().c_str(), &st) != 0) return errno == ENOENT ? LoginItemState::notRegistered : LoginItemState::notFound;
    return S_ISREG(st.st_mode) ? LoginItemState::enabled : LoginItemState::notFound;
}

Status<LoginItemError> XDGAutostartLoginItem::registerItem() {
    const fs::path target = entry();
    struct stat st {};
    // If lstat fails, registering goes on; a real obstacle then surfaces as an error from the
    // write.
    if (lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return makeErr(LoginItemError{EEXIST, "refused to replace " + target.string() + ": not a regular file"});
    if (executable_.empty() || !executable_.is_absolute())
        return makeErr(LoginItemError{ENOENT, "the program has no absolute path"});
    const auto text = entryText(executable_);
    if (!text) return makeErr(LoginItemError{EINVAL, "the program's path holds a control character"});
    return writeAtomically(target, *text);
}

Status<LoginItemError> XDGAutostartLoginItem::unregisterItem() {
    const fs::path target = entry();
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0) {
        const int code = errno;
        // A missing entry is already the wanted result, so unregistering twice succeeds.
        if (code == ENOENT) return Ok{};
        return makeErr(errnoError("examine " + target.string(), code));
    }
    if (!S_ISREG(st.st_mode))
        return makeErr(LoginItemError{EEXIST, "refused to remove " + target.string() + ": not a regular file"});
    if (unlink(target.c_str()) != 0) {
        const int code = errno;
        // The file may disappear between lstat and unlink, which again counts as success.
        if (code != ENOENT) return makeErr(errnoError("remove " + target.string(), code));
    }
    return Ok{};
}

} // namespace tavrix::servicemanagement
