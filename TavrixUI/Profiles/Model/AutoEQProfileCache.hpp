#pragma once
// Downloaded profile texts kept as they came, so a profile fetched once opens again without
// the network: "autoeq_profiles/<SHA-256 of the path>.txt" in the cache folder, private files
// (0600 in 0700 folders, written atomically, never through a symbolic link). Files never
// expire. Unreadable files are the same as none; writing is best effort. Any thread.

#include "TavrixUI/Profiles/Model/AutoEQCatalogEntry.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix::AutoEQProfileCache {

inline constexpr std::string_view folderName = "autoeq_profiles";
inline constexpr int64_t maxProfileBytes = 65'536;

/// Where the entry's text is kept, whether or not it is there.
std::filesystem::path fileURL(const std::filesystem::path& cacheDirectory, const AutoEQCatalogEntry& entry);
/// The cached text when it is a regular file of 1 to 65,536 bytes of UTF-8.
std::optional<std::string> read(const std::filesystem::path& cacheDirectory, const AutoEQCatalogEntry& entry);
/// Writes nothing for a text over 65,536 bytes; failures are ignored.
void write(std::string_view text, const std::filesystem::path& cacheDirectory, const AutoEQCatalogEntry& entry);

} // namespace tavrix::AutoEQProfileCache
