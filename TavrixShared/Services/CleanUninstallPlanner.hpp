#pragma once
// What a clean uninstall removes from the user's home, and the removal itself. The plan lists
// every per-user artefact the system writes: its Application Support, Logs and Caches folders,
// its preference files and launch-agent file under Library, and the login item, which here is
// the XDG autostart entry in .config/autostart. Only paths that are strictly the system's own
// are ever deleted; the application bundle never is.
//
// Preference domains: this platform has no defaults system. The system's preferences are its
// own files, the Preferences/com.tavrix.*.plist files of the plan, so clearing the domains
// means deleting those files, which every cleanup does; `clearUserDefaultsDomains` asks for
// nothing beyond that.
//
// Stateless and synchronous; the core calls it on the main thread after its writers stopped.

#include "TavrixShared/Support/HomeFolder.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

struct CleanUninstallCleanupReport {
    std::vector<std::string> removedPaths; ///< in the order handled
    std::vector<std::string> failedPaths;  ///< present and owned, but not deleted

    bool operator==(const CleanUninstallCleanupReport&) const = default;
};

namespace CleanUninstallPlanner {

/// home/Library/Preferences/<bundleID>.plist
std::filesystem::path preferencesFileURL(std::string_view bundleID, const std::filesystem::path& homeDirectory);
/// home/Library/LaunchAgents/<bundleID>.plist
std::filesystem::path launchAgentFileURL(std::string_view bundleID, const std::filesystem::path& homeDirectory);
/// The core's login item: home/.config/autostart/com.tavrix.app.desktop
std::filesystem::path loginItemEntryURL(const std::filesystem::path& homeDirectory);

/// The three folders, the two preference files, the core's launch-agent file, the login item
/// entry, then every com.tavrix.*.plist the Preferences folder lists (hidden ones included, no
/// sub-folders) that is not already planned. An unlistable folder leaves the fixed entries.
std::vector<std::filesystem::path> enumerateAllUserArtifacts(const std::filesystem::path& homeDirectory);

/// After dot segments are removed: exactly Library/Application Support/Tavrix, Library/Logs/Tavrix,
/// Library/Caches/Tavrix, Library/LaunchAgents/com.tavrix.app.plist, a
/// Library/Preferences/com.tavrix.*.plist directly in that folder, or the login item entry.
/// Case-sensitive; a relative remainder holding ".." is never owned.
bool isStrictlyOwnedArtifactPath(const std::filesystem::path& candidate, const std::filesystem::path& homeDirectory);

/// Deletes a folder with all it holds, or a file, or a symbolic link itself (never its target).
bool removeItem(const std::filesystem::path& path);

/// Deletes every owned artefact of the plan that is present (a dangling symbolic link is
/// present) and reports each. `remove` is how an item is deleted.
CleanUninstallCleanupReport performUserDataCleanup(
    const std::filesystem::path& homeDirectory, bool clearUserDefaultsDomains,
    const std::function<bool(const std::filesystem::path&)>& remove = removeItem);

/// The application bundle around a bundle: Tavrix.app for its nested TavrixUI.app, the bundle
/// itself when it is an .app, else an installed home/Applications/Tavrix.app, else
/// /Applications/Tavrix.app; none when nothing is found.
std::optional<std::filesystem::path> resolveMainAppBundleURL(const std::filesystem::path& bundle,
                                                             const std::filesystem::path& home = homeDirectory());

} // namespace CleanUninstallPlanner

} // namespace tavrix
