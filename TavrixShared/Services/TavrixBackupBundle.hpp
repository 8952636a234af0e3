#pragma once
// The backup file: the whole preset library and mixer configuration in one JSON envelope with
// a schema version, the export time, the exporting version and platform. Every bundle that is
// written or accepted is cleaned first; an imported file passes a fixed order of checks, the
// cheap ones (size, schema, band counts) before anything is built from it. Pure values; any
// thread (the UI reads and checks an import off the main thread).

#include "TavrixShared/Model/InputValidationError.hpp"
#include "TavrixShared/Model/MixerConfig.hpp"
#include "TavrixShared/Model/PresetLibrary.hpp"
#include "TavrixShared/Support/JsonDeclarations.hpp"
#include "Platform/Result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix {

struct TavrixBackupBundle {
    static constexpr int64_t currentSchemaVersion = 1;
    static constexpr std::string_view currentPlatform = "macos";
    static constexpr std::string_view fileExtension = "tavrix-backup";
    /// Most objects and arrays open at once in an accepted file; deeper files are malformed.
    static constexpr size_t maxNestingDepth = 64;

    int64_t schemaVersion = currentSchemaVersion;
    /// Informative only, never parsed.
    std::string exportedAtISO8601;
    std::string appVersion;
    /// Lower case; absent in files from before platforms were recorded.
    std::optional<std::string> sourcePlatform;
    PresetLibrary presetLibrary;
    MixerConfig mixerConfig;

    /// Both documents cleaned, the envelope's texts cut to clean lines (the current time and
    /// version where they end up empty), the platform lower-cased, the schema version 1.
    TavrixBackupBundle sanitized() const;

    /// The sanitized bundle as pretty-printed JSON with sorted keys; none when it cannot be encoded.
    static std::optional<std::string> encode(const TavrixBackupBundle& bundle);
    /// The checks of an import, in order; the first that fails decides: empty, over 2 MiB, not
    /// a JSON object of the expected shape or nested too deep, a schema other than 1, a preset (then the B slot)
    /// of more than 32 bands, a full decode failure, a non-finite number, no preset at all
    /// (also none left once presets without an id are dropped).
    static Result<TavrixBackupBundle, InputValidationError> decodeAndSanitize(std::string_view data);
    /// The file read within 2 MiB (its failures unchanged), then `decodeAndSanitize`.
    static Result<TavrixBackupBundle, InputValidationError> readAndDecode(const std::filesystem::path& file);

    /// The sanitized bundle; from another platform without the settings that only make sense
    /// on the exporting machine (device maps, hot keys, software volumes and mutes, scene rules,
    /// the focus application, and every rule but the system one, which loses its output device).
    TavrixBackupBundle adaptedForRestore(std::string_view targetPlatform) const;
    /// A source platform that is given, not blank, and not "macos" in any letter case.
    bool isForeignPlatformForMacOS() const;

    bool operator==(const TavrixBackupBundle&) const = default;
};

template <> struct json::Codec<TavrixBackupBundle> {
    static TavrixBackupBundle decode(const Value& v, const Path& p);
    static Value encode(const TavrixBackupBundle& b, const Path& p);
};

} // namespace tavrix
