#pragma once
// Every file the system keeps for the user goes through here:
//  - privacy: files 0600, folders 0700, and the bits of existing files repaired;
//  - atomicity: new content goes to a temporary file in the same folder, is flushed, renamed
//    over the target, and the folder is flushed so the new name survives a power loss;
//  - no redirection: a symbolic link at a target, at the rotated log or in place of a private
//    folder is refused, never followed.
// Stateless and lock-free, callable from any thread; concurrent atomic writes to one target are
// safe (the last rename wins). Appends to one log are not serialized here: the caller must.
// Every descriptor is opened close-on-exec and closed before the call returns.

#include "TavrixShared/Services/SecureFileIOError.hpp"
#include "Platform/Result.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tavrix::SecureFileIO {

inline constexpr uint16_t privateDirMode = 0700;
inline constexpr uint16_t privateFileMode = 0600;

/// Replaces `target` with `data` atomically. With `enforceParentDir0700` the parent folder is made
/// private first (and refused when it is a symbolic link); otherwise it is created if missing.
/// On failure the target keeps its previous content and no temporary file remains.
Status<SecureFileIOError> writePrivate(std::string_view data, const std::filesystem::path& target,
                                       bool enforceParentDir0700);

/// Appends `data` to a log file. A log that already holds `maxFileSizeBytes` or more is first
/// moved to "<name>.1" (replacing the previous one) and `data` starts a fresh file.
Status<SecureFileIOError> appendPrivateLog(std::string_view data, const std::filesystem::path& target,
                                           uint64_t maxFileSizeBytes, bool enforceParentDir0700);

/// Creates the folder with any missing ancestors at 0700, or sets an existing one to 0700.
Status<SecureFileIOError> ensurePrivateDirectory(const std::filesystem::path& directory);

/// Sets the folder to 0700 and each regular file to 0600 where they differ. Missing files and
/// symbolic links are skipped; nothing is created and nothing is reported.
void hardenExistingPermissions(const std::optional<std::filesystem::path>& directory,
                               const std::vector<std::filesystem::path>& files);

/// The low nine mode bits of the path itself (a link's own bits); none when it cannot be examined.
std::optional<uint16_t> posixPermissions(const std::filesystem::path& path);

/// Keeps a copy of an unreadable settings file beside it as "<stem>.corrupt.<seconds>.json".
/// The file itself is left alone. None when the bytes are empty or the copy could not be written.
std::optional<std::filesystem::path> quarantineCorruptJSONFile(const std::filesystem::path& file,
                                                               std::string_view corruptData,
                                                               std::chrono::system_clock::time_point now);

} // namespace tavrix::SecureFileIO
