#include "Tavrix/Core/SettingsFileReader.hpp"

#include "TavrixShared/Services/BoundedRead.hpp"

#include <cerrno>
#include <sys/stat.h>

namespace tavrix::SettingsFileReader {

namespace fs = std::filesystem;

RawRead readBytes(const fs::path& file, std::chrono::system_clock::time_point now, const SettingsLogSink& log) {
    auto data = InputSanitizer::readBoundedDataFile(file, maxSettingsFileBytes);
    if (data) {
        if (data->empty()) return {};
        return {std::move(*data), false};
    }
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 && errno == ENOENT) return {};

    // Too large, not a regular file, or unreadable: whatever it holds is the user's, and the
    // save that follows every start would replace it with defaults.
    const auto moved = SettingsQuarantine::setAside(file, now);
    log("Warn: failed to read " + file.filename().string() + SettingsQuarantine::logNote(moved) + ": " + data.error().caseText());
    return {std::nullopt, !moved};
}

bool keepUndecodable(const fs::path& file, std::string_view bytes, std::string_view description,
                     std::chrono::system_clock::time_point now, const SettingsLogSink& log) {
    const auto copy = SettingsQuarantine::keepAside(file, bytes, now);
    log("Warn: failed to decode " + file.filename().string() + SettingsQuarantine::logNote(copy) + ": " + std::string(description));
    return !copy;
}

} // namespace tavrix::SettingsFileReader
