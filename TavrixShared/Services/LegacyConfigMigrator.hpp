#pragma once
// The one-time carry-over of the earlier product's settings and launch agent. The old folder
// (Library/Application Support/Corvane) and its files are only read; the old launch agent's
// property list is unloaded and moved into the new Application Support folder.
//
// What the migrator remembers lives in marker files in the destination folder. The final
// marker is written only when every step that could run has succeeded. A migration that
// wrote some files and then failed leaves a pending marker naming the steps already done, and
// the next start finishes exactly the steps still missing, even over the default files the
// core wrote meanwhile; a login item that was not turned on is turned on at the next start.
//
// Stateless; both operations block the caller while files are read and written. The core
// calls each once per launch on its main thread.


#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace tavrix {

struct LegacyMigrationOutcome {
    /// The final marker was written; the flags say what was migrated, now or by an earlier
    /// start that failed later.
    struct Migrated {
        bool presetsMigrated = false;
        bool bandsFallbackMigrated = false;
        bool mixerMigrated = false;
        bool operator==(const Migrated&) const = default;
    };
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    struct SkippedAlreadyMigrated {
        bool operator==(const SkippedAlreadyMigrated&) const = default;
    };
    struct SkippedDestinationExists {
        bool operator==(const SkippedDestinationExists&) const = default;
    };
    struct SkippedNoLegacyConfig {
        bool operator==(const SkippedNoLegacyConfig&) const = default;
    };

    using Case = std::variant<Migrated, Failed, SkippedAlreadyMigrated, SkippedDestinationExists,
                              SkippedNoLegacyConfig>;
    Case value;

    template <class C, class = std::enable_if_t<std::is_constructible_v<Case, C&&>>>
    LegacyMigrationOutcome(C&& c) : value(std::forward<C>(c)) {}
    template <class C> bool is() const { return std::holds_alternative<C>(value); }
    bool operator==(const LegacyMigrationOutcome&) const = default;
};

struct LegacyLoginItemMigrationOutcome {
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    struct SkippedAlreadyMigrated {
        bool operator==(const SkippedAlreadyMigrated&) const = default;
    };
    struct SkippedNoLegacyLoginItem {
        bool operator==(const SkippedNoLegacyLoginItem&) const = default;
    };
    struct MigratedToCurrentLoginItem {
        bool operator==(const MigratedToCurrentLoginItem&) const = default;
    };

    using Case = std::variant<Failed, SkippedAlreadyMigrated, SkippedNoLegacyLoginItem, MigratedToCurrentLoginItem>;
    Case value;

    template <class C, class = std::enable_if_t<std::is_constructible_v<Case, C&&>>>
    LegacyLoginItemMigrationOutcome(C&& c) : value(std::forward<C>(c)) {}
    template <class C> bool is() const { return std::holds_alternative<C>(value); }
    bool operator==(const LegacyLoginItemMigrationOutcome&) const = default;
};

namespace LegacyConfigMigrator {

inline constexpr std::string_view migrationMarkerFileName = ".migrated_v1";
inline constexpr std::string_view migrationPendingFileName = ".migration_pending_v1";
inline constexpr std::string_view loginMigrationMarkerFileName = ".login_migrated_v1";
inline constexpr std::string_view loginMigrationPendingFileName = ".login_migration_pending_v1";
inline constexpr std::string_view legacyCorvaneLaunchAgentPlistName = "com.corvane.app.plist";
inline constexpr std::string_view archivedLaunchAgentPrefix = ".legacy_launchagent_disabled_";
/// The largest old settings file read.
inline constexpr int64_t maxLegacyFileBytes = 2097152;

const std::vector<std::string>& defaultLegacyLaunchAgentPlistNames();
/// home/Library/Application Support/Corvane
std::filesystem::path defaultCorvaneLegacyConfigDirectory(const std::filesystem::path& homeDirectory);
std::vector<std::filesystem::path> defaultPrioritizedLegacyConfigDirectories(const std::filesystem::path& homeDirectory);
/// home/Library/LaunchAgents
std::filesystem::path defaultLaunchAgentsDirectory(const std::filesystem::path& homeDirectory);

/// Presets (or, when they cannot be migrated, the old single set of bands as "Custom") and
/// the mixer settings of the first old folder that holds any, cleaned and in the current
/// formats, into `destinationDir`. Old folders, files and property lists that are symbolic
/// links count as absent. Never throws.
LegacyMigrationOutcome migrateIfNeeded(const std::vector<std::filesystem::path>& legacyDirs,
                                       const std::filesystem::path& destinationDir);
LegacyMigrationOutcome migrateIfNeeded(const std::filesystem::path& legacyDir,
                                       const std::filesystem::path& destinationDir);

using BootoutHandler = std::function<void(const std::string& domain, const std::string& plistPath)>;
/// Turns the current login item on; true when it is on or waits for the user's approval.
using LoginItemEnabler = std::function<bool()>;

/// Unloads and archives the old launch agents, then turns the current login item on. Never
/// throws.
LegacyLoginItemMigrationOutcome migrateLoginItemIfNeeded(const std::filesystem::path& launchAgentsDir,
                                                         const std::filesystem::path& destinationDir,
                                                         const std::vector<std::string>& legacyPlistNames,
                                                         const BootoutHandler& bootoutHandler,
                                                         const LoginItemEnabler& enableNewLoginItem);

/// Runs /bin/launchctl bootout <domain> <path> with its output discarded and waits for it; a
/// program that cannot be started and its exit status are ignored.
void defaultLaunchctlBootout(const std::string& domain, const std::string& plistPath);

} // namespace LegacyConfigMigrator

} // namespace tavrix
