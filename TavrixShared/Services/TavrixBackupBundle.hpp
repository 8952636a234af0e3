#pragma once
// The envelope of a backup: the preset library and the mixer configuration with a schema
// version, the export time, the exporting version and platform.

#include "TavrixShared/Model/MixerConfig.hpp"
#include "TavrixShared/Model/PresetLibrary.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix {

struct TavrixBackupBundle {
    static constexpr int64_t currentSchemaVersion = 1;
    static constexpr std::string_view currentPlatform = "macos";
    static constexpr std::string_view fileExtension = "tavrix-backup";

    int64_t schemaVersion = currentSchemaVersion;
    /// UTC, to the second, e.g. "2026-05-01T09:30:00Z"; informative only.
    std::string exportedAtISO8601;
    std::string appVersion;
    /// Lower case; absent in older files.
    std::optional<std::string> sourcePlatform;
    PresetLibrary presetLibrary;
    MixerConfig mixerConfig;

    bool operator==(const TavrixBackupBundle&) const = default;
};

template <> struct json::Codec<TavrixBackupBundle> {
    static TavrixBackupBundle decode(const Value& v, const Path& p);
    static Value encode(const TavrixBackupBundle& b, const Path& p);
};

} // namespace tavrix
