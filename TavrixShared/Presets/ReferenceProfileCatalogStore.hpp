#pragma once
// The catalogue of reference profiles, read from the bundle's "ReferenceProfiles.json",
// cleaned, and kept once per process. Any problem with the file yields the empty fallback
// catalogue, which is never cached, so later calls try the file again. Any thread: the lock
// guards only the cached value, never the reading or decoding.

#include "TavrixShared/Presets/ReferenceProfile.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tavrix::ReferenceProfileCatalogStore {

inline constexpr int64_t maxCatalogFileBytes = 262'144;

/// With an override, that file is read (the bundle's is not used then) and nothing is cached.
ReferenceProfileCatalogIndex catalog(const std::optional<std::filesystem::path>& overrideURL = std::nullopt);
/// Gives the cached catalogue's memory back; the next call reads the file again.
void clearCache();

} // namespace tavrix::ReferenceProfileCatalogStore
