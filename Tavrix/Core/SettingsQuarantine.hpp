#pragma once
// Keeps a settings file that could not be used, so that no later save can destroy the only
// copy of the user's settings. Either the bytes are copied beside the file, or the file itself
// is moved aside; both end up as "<stem>.corrupt.<seconds since 1970>.json" in the same folder.
// Any thread; each call blocks while it touches the file system.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix {

/// Where settings code writes its log lines; `logMsg` in the program, a recorder in tests.
using SettingsLogSink = std::function<void(std::string_view)>;
/// `logMsg`.
SettingsLogSink programLog();
/// The system clock.
std::chrono::system_clock::time_point systemNow();
/// The wall clock that names quarantine copies.
using SettingsWallClock = std::function<std::chrono::system_clock::time_point()>;

namespace SettingsQuarantine {

std::filesystem::path corruptPath(const std::filesystem::path& file, std::chrono::system_clock::time_point now);

/// Renames the entry at `file`, whatever it is (a link is moved as a link, never followed), to
/// its corrupt name. Never replaces an existing entry. The new path, or none.
std::optional<std::filesystem::path> setAside(const std::filesystem::path& file,
                                              std::chrono::system_clock::time_point now);

/// A private copy of `bytes` under the corrupt name; when that cannot be written, the file
/// itself set aside. None when neither worked: the file is then the only copy.
std::optional<std::filesystem::path> keepAside(const std::filesystem::path& file, std::string_view bytes,
                                               std::chrono::system_clock::time_point now);

/// " (quarantined to <copy's file name>)" for the log lines, empty without a copy.
std::string logNote(const std::optional<std::filesystem::path>& copy);

} // namespace SettingsQuarantine

} // namespace tavrix
