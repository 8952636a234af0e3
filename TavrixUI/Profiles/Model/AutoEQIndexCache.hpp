#pragma once
// The parsed catalogue kept on disk so the index is downloaded at most once a week:
// "autoeq_index_v1.json" in the cache folder, a private file (0600 in a 0700 folder, written
// atomically, never through a symbolic link). Any problem reading it is the same as having no
// cache; writing is best effort. Any thread; overlapping writes leave one whole file.

#include "TavrixUI/Profiles/Model/AutoEQCatalogEntry.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

namespace tavrix {

struct AutoEQIndexCacheEnvelope {
    static constexpr int64_t currentSchemaVersion = 1;

    int64_t schemaVersion = currentSchemaVersion;
    /// When the index was downloaded; stored as seconds since 2001-01-01 00:00:00 UTC.
    std::chrono::system_clock::time_point fetchedAt;
    std::vector<AutoEQCatalogEntry> entries;

    bool operator==(const AutoEQIndexCacheEnvelope&) const = default;
};

template <> struct json::Codec<AutoEQIndexCacheEnvelope> {
    static AutoEQIndexCacheEnvelope decode(const Value& v, const Path& p);
    static Value encode(const AutoEQIndexCacheEnvelope& e, const Path& p);
};

namespace AutoEQIndexCache {

inline constexpr std::string_view fileName = "autoeq_index_v1.json";
inline constexpr int64_t maxFileBytes = 10'485'760;
/// 2001-01-01 00:00:00 UTC, the origin of "fetchedAt", after the Unix epoch.
inline constexpr std::chrono::seconds referenceDateOffset{978'307'200};

std::filesystem::path fileURL(const std::filesystem::path& cacheDirectory);
/// The cached envelope when the file is a regular file of at most 10 MiB that decodes, is of
/// schema 1 and holds at least one entry.
std::optional<AutoEQIndexCacheEnvelope> read(const std::filesystem::path& cacheDirectory);
/// Creates the cache folder (0700) when missing; failures are ignored.
void write(const AutoEQIndexCacheEnvelope& envelope, const std::filesystem::path& cacheDirectory);

} // namespace AutoEQIndexCache

} // namespace tavrix
