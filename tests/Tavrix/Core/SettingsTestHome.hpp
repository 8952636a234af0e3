/*
 * Gives each settings test its own home folder on disk and removes it afterwards. The loader
 * environment, the log and the clock come from the same object, so a loader and a saver built on
 * it share one folder, one list of lines and one time. Tests plant raw bytes, run the code, and
 * read the bytes back.
 */
#pragma once
// A temporary home folder for the settings tests: the settings folder inside it, a recorder
// of log lines, and a fixed wall clock so quarantine names are known in advance.

#include "Tavrix/Core/SettingsLoader.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Support/HomeFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tavrix::testing {

inline std::filesystem::path makeTemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrix-settings-XXXXXX").string();
    // mkdtemp replaces the X characters in place, which is why the pattern is a mutable string and
    // is itself the result.
    if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    return pattern;
}

struct SettingsTestHome {
    static constexpr int64_t fixedSeconds = 1700000000;

    // Must stay declared before the scope, which is initialised from it.
    std::filesystem::path home = makeTemporaryFolder();
    ScopedHomeDirectory scope{home};
    std::shared_ptr<std::vector<std::string>> lines = std::make_shared<std::vector<std::string>>();

    ~SettingsTestHome() {
        // The error_code form does not throw, so a failed removal cannot end the process from the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }

    std::filesystem::path folder() const { return AppIdentity::appSupportDirectory(home); }
    std::filesystem::path file(std::string_view name) const { return folder() / std::string(name); }
    /// "<stem>.corrupt.1700000000.json"
    std::filesystem::path corruptFile(std::string_view stem) const {
        return file(std::string(stem) + ".corrupt." + std::to_string(fixedSeconds) + ".json");
    }

    SettingsLogSink log() const {
        // Captures the shared pointer by value, so a sink that outlives this object still has a
        // list to write to.
        return [lines = lines](std::string_view line) { lines->emplace_back(line); };
    }
    static SettingsWallClock clock() {
        return [] { return std::chrono::system_clock::time_point(std::chrono::seconds(fixedSeconds)); };
    }
    SettingsLoader::Environment environment() const { return {home, log(), clock(), {}, std::nullopt}; }
    LoadedSettings load() const { return SettingsLoader::load(environment()); }

    void write(std::string_view name, std::string_view bytes) const {
        std::filesystem::create_directories(folder());
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the caller goes on.
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    std::optional<std::string> readAt(const std::filesystem::path& path) const {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened gives nullopt, which stays distinct from an empty file's
        // empty string.
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::optional<std::string> read(std::string_view name) const { return readAt(file(name)); }
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        // With an error code, a missing folder gives an empty list instead of an exception. The
        // names are sorted because directory order is unspecified.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder(), ec)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace tavrix::testing
