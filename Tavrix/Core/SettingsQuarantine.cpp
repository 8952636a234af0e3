/*
 * Gives an unusable settings file a second name in its own folder, by copy or by rename.
 * corruptPath derives that name from the file and the time alone, so both ways aim at the same
 * target. Failures come back as an empty optional, and the caller decides what to log.
 */
#include "Tavrix/Core/SettingsQuarantine.hpp"

#include "TavrixShared/Services/SafeFileLogger.hpp"
#include "TavrixShared/Services/SecureFileIO.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace tavrix {

SettingsLogSink programLog() {
    return [](std::string_view line) { logMsg(line); };
}

std::chrono::system_clock::time_point systemNow() { return std::chrono::system_clock::now(); }

namespace SettingsQuarantine {

namespace fs = std::filesystem;

// For example, presets.json at 1700000000.9 s becomes presets.corrupt.1700000000.json; a second
// call within that second yields the same name.
fs::path corruptPath(const fs::path& file, std::chrono::system_clock::time_point now) {
    const fs::path name = file.filename();
    const std::string stem = name.has_extension() ? name.stem().string() : name.string();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    return file.parent_path() / (stem + ".corrupt." + std::to_string(seconds) + ".json");
}

std::optional<fs::path> setAside(const fs::path& file, std::chrono::system_clock::time_point now) {
    const fs::path target = corruptPath(file, now);
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
    // These two errors mean that the flag is not supported; others, such as EEXIST for a taken
    // name, end the attempt.
    if (errno != EINVAL && errno != ENOSYS) return std::nullopt;
    // A file system without no-replace renames: check first; the window is the same folder's.
    struct stat st {};
    // lstat also sees a dangling link as a taken name, and only ENOENT counts as free.
    if (::lstat(target.c_str(), &st) == 0 || errno != ENOENT) return std::nullopt;
    if (::rename(file.c_str(), target.c_str()) != 0) return std::nullopt;
    return target;
}

std::optional<fs::path> keepAside(const fs::path& file, std::string_view bytes,
                                  std::chrono::system_clock::time_point now) {
    // The copy would replace an earlier copy of the same second; then only a move may do.
    struct stat st {};
    const bool nameTaken = ::lstat(corruptPath(file, now).c_str(), &st) == 0;
    if (!nameTaken)
        if (auto copy = SecureFileIO::quarantineCorruptJSONFile(file, bytes, now)) return copy;
    return setAside(file, now);
}

// The leading space lets callers append the note directly to a log line.
std::string logNote(const std::optional<fs::path>& copy) {
    return copy ? " (quarantined to " + copy->filename().string() + ")" : std::string();
}

} // namespace SettingsQuarantine

} // namespace tavrix
