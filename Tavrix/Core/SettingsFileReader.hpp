#pragma once
// Reads one settings file and decodes it, keeping aside whatever it cannot use:
//  - missing, or zero bytes: nothing, silently (there is nothing to keep);
//  - too large, not a regular file or unreadable: the file is set aside under its corrupt
//    name, and one "Warn: failed to read <name>" line is logged;
//  - undecodable: its bytes are copied beside it (or it is set aside), and one
//    "Warn: failed to decode <name>" line is logged.
// When nothing could be kept, the result says the file must not be overwritten: it is then
// the only copy of the user's settings.
// Main thread during construction; blocks while the file is read.

#include "Tavrix/Core/SettingsQuarantine.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace tavrix {

template <class T> struct SettingsFileRead {
    std::optional<T> record;
    /// The bytes the record was decoded from, so a caller that cannot use the record can
    /// still keep them.
    std::string bytes;
    /// The file was not read or not decoded and no copy of it could be made.
    bool mustNotOverwrite = false;
};

namespace SettingsFileReader {

/// Files of settings are never larger than this; a larger one is not read.
inline constexpr int64_t maxSettingsFileBytes = 2097152;

struct RawRead {
    std::optional<std::string> bytes; // none: nothing to decode
    bool mustNotOverwrite = false;
};

/// The bounded read and its quarantine; non-empty bytes when there is something to decode.
RawRead readBytes(const std::filesystem::path& file, std::chrono::system_clock::time_point now,
                  const SettingsLogSink& log);

/// Keeps undecodable bytes and logs the decode warning; true when nothing could be kept.
bool keepUndecodable(const std::filesystem::path& file, std::string_view bytes, std::string_view description,
                     std::chrono::system_clock::time_point now, const SettingsLogSink& log);

template <class T>
SettingsFileRead<T> read(const std::filesystem::path& file, std::chrono::system_clock::time_point now,
                         const SettingsLogSink& log) {
    SettingsFileRead<T> out;
    RawRead raw = readBytes(file, now, log);
    out.mustNotOverwrite = raw.mustNotOverwrite;
    if (!raw.bytes) return out;
    auto decoded = json::parse<T>(*raw.bytes);
    if (!decoded) {
        out.mustNotOverwrite = keepUndecodable(file, *raw.bytes, decoded.error().description(), now, log);
        return out;
    }
    out.record = std::move(*decoded);
    out.bytes = std::move(*raw.bytes);
    return out;
}

} // namespace SettingsFileReader

} // namespace tavrix
