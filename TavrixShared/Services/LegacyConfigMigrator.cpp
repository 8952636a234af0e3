#include "TavrixShared/Services/LegacyConfigMigrator.hpp"
#include "TavrixShared/Support/TextJoin.hpp"

#include "TavrixShared/Model/EQPreset.hpp"
#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Model/MixerConfig.hpp"
#include "TavrixShared/Model/NamedPreset.hpp"
#include "TavrixShared/Model/PresetLibrary.hpp"
#include "TavrixShared/Services/BoundedRead.hpp"
#include "TavrixShared/Services/ImportedSettingsSanitizer.hpp"
#include "TavrixShared/Services/SecureFileIO.hpp"
#include "TavrixShared/Support/ISO8601.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tavrix::LegacyConfigMigrator {

namespace fs = std::filesystem;
using Outcome = LegacyMigrationOutcome;
using LoginOutcome = LegacyLoginItemMigrationOutcome;

namespace {

constexpr int64_t kMaxMarkerBytes = 65536;

bool isRegularFileNoFollow(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDirectoryNoFollow(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool existsNoFollow(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Exactly one file-exists test, which follows links, as the markers and destinations use.
bool fileExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::string now() { return iso8601UTC(std::chrono::system_clock::now()); }
const char* text(bool b) { return b ? "true" : "false"; }

// Compact JSON with the keys of every object sorted.
template <class T> std::optional<std::string> encodeSorted(const T& value) {
    try {
        const nlohmann::json sorted(json::encodeValue(value));
        return sorted.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const json::EncodeError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

template <class T> std::optional<T> readLegacy(const fs::path& file) {
    auto bytes = InputSanitizer::readBoundedDataFile(file, maxLegacyFileBytes);
    if (!bytes) return std::nullopt;
    auto decoded = json::parse<T>(*bytes);
    if (!decoded) return std::nullopt;
    return std::move(decoded).value();
}

Status<SecureFileIOError> writePrivate(const std::string& data, const fs::path& target) {
    return SecureFileIO::writePrivate(data, target, /*enforceParentDir0700=*/true);
}

// "key=value" lines of a small marker file; none when it is missing or unreadable.
std::optional<std::vector<std::pair<std::string, std::string>>> readMarker(const fs::path& file) {
    auto bytes = InputSanitizer::readBoundedDataFile(file, kMaxMarkerBytes);
    if (!bytes) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> lines;
    std::string_view rest = *bytes;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        if (const size_t equals = line.find('='); equals != std::string_view::npos)
            lines.emplace_back(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return lines;
}

std::string markerValue(const std::vector<std::pair<std::string, std::string>>& lines, std::string_view key) {
    for (const auto& [k, v] : lines)
        if (k == key) return v;
    return {};
}

struct Progress {
    bool presets = false;
    bool bands = false;
    bool mixer = false;
    bool any() const { return presets || bands || mixer; }
};

std::string progressLines(const Progress& p) {
    return std::string("presets=") + text(p.presets) + "\nbands=" + text(p.bands) + "\nmixer=" + text(p.mixer) + "\n";
}

PresetLibrary customBandsLibrary(const EQPreset& bands) {
    const EQPreset clamped = InputSanitizer::sanitizePreset(bands, -24, 12, -24, 24, 0.1, 20);
    PresetLibrary library;
    library.activePresetID = "user_main";
    library.presets.push_back(NamedPreset{"user_main", "Custom", false, clamped});
    for (NamedPreset& builtIn : NamedPreset::builtInFactoryPresets()) library.presets.push_back(std::move(builtIn));
    library.autoDeviceProfiles = true;
    library.devicePresetMap = std::map<std::string, std::string>{};
    library.slotBPreset = EQPreset::flat();
    library.spectrumEnabled = true;
    library.builtInCatalogVersion = NamedPreset::currentCatalogVersion;
    return library;
}

// One old folder's steps. Each successful write is recorded in the pending marker before
// the next step runs, so a failure later leaves exactly the missing steps for the next start.
class FolderMigration {
public:
    FolderMigration(const fs::path& legacyDir, const fs::path& destinationDir, Progress done)
        : legacy_(legacyDir), destination_(destinationDir), done_(done) {}

    std::optional<Outcome> run() {
        if (auto failed = recordPending()) return failed;
        if (!done_.presets && !done_.bands) {
            if (auto failed = migratePresets()) return failed;
            if (!done_.presets)
                if (auto failed = migrateBands()) return failed;
        }
        if (!done_.mixer)
            if (auto failed = migrateMixer()) return failed;
        return std::nullopt;
    }

    const Progress& done() const { return done_; }

private:
    std::optional<Outcome> recordPending() {
        const std::string marker =
            "pending_since=" + now() + "\nsource=" + legacy_.filename().string() + "\n" + progressLines(done_);
        if (auto written = writePrivate(marker, destination_ / migrationPendingFileName); !written)
            return Outcome::Failed{"write marker: " + written.error().errorDescription()};
        return std::nullopt;
    }

    // A failed write ends the migration; a file that cannot be read, decoded or encoded only
    // leaves its step not done.
    std::optional<Outcome> write(const std::optional<std::string>& data, const char* name, const char* prefix,
                                 bool& flag) {
        if (!data) return std::nullopt;
        if (auto written = writePrivate(*data, destination_ / name); !written)
            return Outcome::Failed{prefix + written.error().errorDescription()};
        flag = true;
        return recordPending();
    }

    std::optional<Outcome> migratePresets() {
        const fs::path file = legacy_ / "presets.json";
        if (!isRegularFileNoFollow(file)) return std::nullopt;
        const auto library = readLegacy<PresetLibrary>(file);
        if (!library) return std::nullopt;
        const PresetLibrary cleaned = InputSanitizer::sanitizePresetLibrary(*library);
        if (cleaned.presets.empty()) return std::nullopt;
        return write(encodeSorted(cleaned), "presets.json", "write presets.json: ", done_.presets);
    }

    std::optional<Outcome> migrateBands() {
        const fs::path file = legacy_ / "bands.json";
        if (!isRegularFileNoFollow(file)) return std::nullopt;
        const auto bands = readLegacy<EQPreset>(file);
        if (!bands) return std::nullopt;
        const PresetLibrary library = InputSanitizer::sanitizePresetLibrary(customBandsLibrary(*bands));
        return write(encodeSorted(library), "presets.json", "write migrated bands->presets.json: ", done_.bands);
    }

    std::optional<Outcome> migrateMixer() {
        const fs::path file = legacy_ / "mixer.json";
        if (!isRegularFileNoFollow(file)) return std::nullopt;
        const auto config = readLegacy<MixerConfig>(file);
        if (!config) return std::nullopt;
        MixerConfig cleaned = InputSanitizer::sanitizeMixerConfig(*config);
        cleaned.onboardingCompleted = std::nullopt;
        return write(encodeSorted(cleaned), "mixer.json", "write mixer.json: ", done_.mixer);
    }

    fs::path legacy_;
    fs::path destination_;
    Progress done_;
};

std::optional<Progress> pendingProgress(const fs::path& destinationDir) {
    const auto lines = readMarker(destinationDir / migrationPendingFileName);
    if (!lines) return std::nullopt;
    return Progress{markerValue(*lines, "presets") == "true", markerValue(*lines, "bands") == "true",
                    markerValue(*lines, "mixer") == "true"};
}

std::string errnoText(int code) { return std::strerror(code); }

// Moves without replacing anything at the target; across file systems by copy and delete.
std::optional<std::string> moveItem(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return std::nullopt;
    const int code = errno;
    if (code != EXDEV) return "Could not move " + from.filename().string() + ": " + errnoText(code);
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::none, ec);
    if (ec) return "Could not move " + from.filename().string() + ": " + ec.message();
    fs::remove(from, ec);
    if (ec) return "Could not move " + from.filename().string() + ": " + ec.message();
    return std::nullopt;
}

std::vector<std::string> split(std::string_view list) {
    std::vector<std::string> out;
    while (!list.empty()) {
        const size_t comma = list.find(',');
        if (comma != 0) out.emplace_back(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return out;
}

} // namespace

const std::vector<std::string>& defaultLegacyLaunchAgentPlistNames() {
    static const std::vector<std::string> names = {std::string(legacyCorvaneLaunchAgentPlistName)};
    return names;
}

fs::path defaultCorvaneLegacyConfigDirectory(const fs::path& homeDirectory) {
    return homeDirectory / "Library" / "Application Support" / "Corvane";
}

std::vector<fs::path> defaultPrioritizedLegacyConfigDirectories(const fs::path& homeDirectory) {
    return {defaultCorvaneLegacyConfigDirectory(homeDirectory)};
}

fs::path defaultLaunchAgentsDirectory(const fs::path& homeDirectory) {
    return homeDirectory / "Library" / "LaunchAgents";
}

Outcome migrateIfNeeded(const fs::path& legacyDir, const fs::path& destinationDir) {
    return migrateIfNeeded(std::vector<fs::path>{legacyDir}, destinationDir);
}

Outcome migrateIfNeeded(const std::vector<fs::path>& legacyDirs, const fs::path& destinationDir) {
    if (fileExists(destinationDir / migrationMarkerFileName)) return Outcome::SkippedAlreadyMigrated{};
    // After a failed start the core has written its own default files; only the steps the
    // pending marker lacks are left, and they go over those defaults.
    const std::optional<Progress> pending = pendingProgress(destinationDir);
    if (!pending &&
        (fileExists(destinationDir / "presets.json") || fileExists(destinationDir / "mixer.json")))
        return Outcome::SkippedDestinationExists{};

    std::optional<std::string> rememberedFailure;
    for (const fs::path& legacyDir : legacyDirs) {
        if (!isDirectoryNoFollow(legacyDir)) continue;
        if (!isRegularFileNoFollow(legacyDir / "presets.json") && !isRegularFileNoFollow(legacyDir / "bands.json") &&
            !isRegularFileNoFollow(legacyDir / "mixer.json"))
            continue;
        if (auto made = SecureFileIO::ensurePrivateDirectory(destinationDir); !made)
            return Outcome::Failed{"ensurePrivateDirectory: " + made.error().errorDescription()};

        FolderMigration migration(legacyDir, destinationDir, pending.value_or(Progress{}));
        if (auto failed = migration.run()) return *failed;
        const Progress& done = migration.done();
        if (!done.any()) {
            // Nothing here can be retried: the old files stay as unreadable as they are now.
            std::error_code ec;
            fs::remove(destinationDir / migrationPendingFileName, ec);
            rememberedFailure = "no valid legacy configuration files could be decoded";
            continue;
        }
        const std::string marker =
            "migrated_at=" + now() + "\nsource=" + legacyDir.filename().string() + "\n" + progressLines(done);
        if (auto written = writePrivate(marker, destinationDir / migrationMarkerFileName); !written)
            return Outcome::Failed{"write marker: " + written.error().errorDescription()};
        std::error_code ec;
        fs::remove(destinationDir / migrationPendingFileName, ec);
        return Outcome::Migrated{done.presets, done.bands, done.mixer};
    }
    if (rememberedFailure) return Outcome::Failed{*rememberedFailure};
    return Outcome::SkippedNoLegacyConfig{};
}

LoginOutcome migrateLoginItemIfNeeded(const fs::path& launchAgentsDir, const fs::path& destinationDir,
                                      const std::vector<std::string>& legacyPlistNames,
                                      const BootoutHandler& bootoutHandler,
                                      const LoginItemEnabler& enableNewLoginItem) {
    if (fileExists(destinationDir / loginMigrationMarkerFileName)) return LoginOutcome::SkippedAlreadyMigrated{};

    // Property lists archived by a start whose login item was not turned on.
    std::vector<std::string> archived;
    const fs::path pendingFile = destinationDir / loginMigrationPendingFileName;
    const bool pending = isRegularFileNoFollow(pendingFile);
    if (pending)
        if (const auto lines = readMarker(pendingFile)) archived = split(markerValue(*lines, "archived"));

    std::vector<std::string> found;
    for (const std::string& name : legacyPlistNames)
        if (isRegularFileNoFollow(launchAgentsDir / name)) found.push_back(name);
    if (found.empty() && !pending) return LoginOutcome::SkippedNoLegacyLoginItem{};

    if (auto made = SecureFileIO::ensurePrivateDirectory(destinationDir); !made)
        return LoginOutcome::Failed{made.error().errorDescription()};

    const std::string domain = "gui/" + std::to_string(::getuid());
    for (const std::string& name : found) {
        const fs::path plist = launchAgentsDir / name;
        bootoutHandler(domain, plist.string());
        fs::path archive = destinationDir / (std::string(archivedLaunchAgentPrefix) + name);
        if (existsNoFollow(archive)) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
            archive = destinationDir / (std::string(archivedLaunchAgentPrefix) + std::to_string(seconds) + "_" + name);
        }
        if (auto failed = moveItem(plist, archive)) return LoginOutcome::Failed{*failed};
        ::chmod(archive.c_str(), 0600);
        archived.push_back(name);
    }

    if (!enableNewLoginItem()) {
        // The old agents are gone from the launch-agents folder; without this record the next
        // start would find nothing to migrate and the login item would stay off.
        const std::string record = "pending_since=" + now() + "\narchived=" + joined(archived, ",") + "\n";
        if (auto written = writePrivate(record, pendingFile); !written)
            return LoginOutcome::Failed{written.error().errorDescription()};
        return LoginOutcome::Failed{"The current login item could not be turned on."};
    }
    const std::string marker = "login_migrated_at=" + now() + "\narchived=" + joined(archived, ",") + "\n";
    if (auto written = writePrivate(marker, destinationDir / loginMigrationMarkerFileName); !written)
        return LoginOutcome::Failed{written.error().errorDescription()};
    std::error_code ec;
    fs::remove(pendingFile, ec);
    return LoginOutcome::MigratedToCurrentLoginItem{};
}

void defaultLaunchctlBootout(const std::string& domain, const std::string& plistPath) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return;
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    std::string program = "/bin/launchctl";
    std::string verb = "bootout";
    std::string domainArgument = domain;
    std::string pathArgument = plistPath;
    char* argv[] = {program.data(), verb.data(), domainArgument.data(), pathArgument.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace tavrix::LegacyConfigMigrator
