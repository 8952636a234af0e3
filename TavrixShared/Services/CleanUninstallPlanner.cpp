/*
 * Plans and carries out the removal of the per-user files, and finds the application bundle. The
 * cleanup takes the enumerated plan, passes each path through the ownership check, skips what is
 * absent and hands the rest to the remover, sorting the paths by its answer. Plan and check are
 * written separately, so a new kind of artefact must be added to both or the cleanup passes over
 * it.
 */
#include "TavrixShared/Services/CleanUninstallPlanner.hpp"

#include "Platform/ServiceManagement/XDGAutostartLoginItem.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace tavrix::CleanUninstallPlanner {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPreferencePrefix = "com.tavrix.";
constexpr std::string_view kPlist = ".plist";

// The path with dot segments removed and no trailing separator, as a folder URL's path reads.
std::string standardized(const fs::path& path) {
    // Works on the text alone, so symbolic links are not resolved.
    // "/home/a/Library/./Logs/Tavrix/" becomes "/home/a/Library/Logs/Tavrix", while the root "/"
    // keeps its slash.
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

bool isOwnedPreferenceName(std::string_view name) {
    return name.starts_with(kPreferencePrefix) && name.ends_with(kPlist);
}

} // namespace

fs::path preferencesFileURL(std::string_view bundleID, const fs::path& homeDirectory) {
    return homeDirectory / "Library" / "Preferences" / (std::string(bundleID) + std::string(kPlist));
}

fs::path launchAgentFileURL(std::string_view bundleID, const fs::path& homeDirectory) {
    return homeDirectory / "Library" / "LaunchAgents" / (std::string(bundleID) + std::string(kPlist));
}

fs::path loginItemEntryURL(const fs::path& homeDirectory) {
    // Uses the core's fixed identifier, so the path is the same whichever program asks.
    return servicemanagement::XDGAutostartLoginItem::entryPath(homeDirectory, AppIdentity::defaultBundleIdentifier);
}

std::vector<fs::path> enumerateAllUserArtifacts(const fs::path& homeDirectory) {
    std::vector<fs::path> plan = {
        AppIdentity::appSupportDirectory(homeDirectory),
        AppIdentity::logDirectory(homeDirectory),
        AppIdentity::cachesDirectory(homeDirectory),
        preferencesFileURL(AppIdentity::defaultBundleIdentifier, homeDirectory),
        preferencesFileURL(AppIdentity::uiHelperBundleIdentifier, homeDirectory),
        launchAgentFileURL(AppIdentity::defaultBundleIdentifier, homeDirectory),
        loginItemEntryURL(homeDirectory),
    };
    std::error_code ec;
    // A missing or unreadable folder sets `ec` and the loop never starts. An error while advancing
    // ends the listing but keeps what was already planned.
    fs::directory_iterator listing(homeDirectory / "Library" / "Preferences", ec);
    for (; !ec && listing != fs::directory_iterator(); listing.increment(ec)) {
        const fs::path& entry = listing->path();
        if (!isOwnedPreferenceName(entry.filename().string())) continue;
        // The listing can meet the two fixed preference files again; comparing with the plan keeps
        // each from being handled twice.
        const bool planned = std::any_of(plan.begin(), plan.end(),
                                         [&](const fs::path& p) { return p.string() == entry.string(); });
        if (!planned) plan.push_back(entry);
    }
    return plan;
}

bool isStrictlyOwnedArtifactPath(const fs::path& candidate, const fs::path& homeDirectory) {
    const std::string path = standardized(candidate);
    // Tested first because the login item lies outside Library and would fail the prefix test
    // below.
    if (path == standardized(loginItemEntryURL(homeDirectory))) return true;
    // The closing slash makes the prefix end at a folder boundary, so a sibling such as
    // "LibraryOld" does not match.
    const std::string library = standardized(homeDirectory / "Library") + "/";
    if (!path.starts_with(library)) return false;
    const std::string_view relative = std::string_view(path).substr(library.size());
    // This is a plain text search, so it also refuses a file name that merely contains two dots in
    // a row, such as "com.tavrix.a..b.plist".
    if (relative.find("..") != std::string_view::npos) return false;
    if (relative == "Application Support/Tavrix" || relative == "Logs/Tavrix" || relative == "Caches/Tavrix")
        return true;
    constexpr std::string_view preferences = "Preferences/";
    if (relative.starts_with(preferences)) {
        const std::string_view name = relative.substr(preferences.size());
        // Without the slash test, "com.tavrix.x/y.plist" would pass as a name although it lies in
        // a sub-folder.
        return isOwnedPreferenceName(name) && name.find('/') == std::string_view::npos;
    }
    return relative == "LaunchAgents/com.tavrix.app.plist";
}

bool removeItem(const fs::path& path) {
    std::error_code ec;
    // remove_all reports no error for a path that does not exist, so an item already gone counts
    // as removed.
    fs::remove_all(path, ec);
    return !ec;
}

CleanUninstallCleanupReport performUserDataCleanup(const fs::path& homeDirectory, bool /*clearUserDefaultsDomains*/,
                                                   const std::function<bool(const fs::path&)>& remove) {
    CleanUninstallCleanupReport report;
    for (const fs::path& item : enumerateAllUserArtifacts(homeDirectory)) {
        // An item that fails the ownership check is left alone and appears in neither list of the
        // report.
        if (!isStrictlyOwnedArtifactPath(item, homeDirectory)) continue;
        std::error_code ec;
        // The link's own status: a symbolic link whose target is gone is still there to delete.
        if (fs::symlink_status(item, ec).type() == fs::file_type::not_found || ec) continue;
        (remove(item) ? report.removedPaths : report.failedPaths).push_back(item.string());
    }
    return report;
}

std::optional<fs::path> resolveMainAppBundleURL(const fs::path& bundle, const fs::path& home) {
    auto isApp = [](const fs::path& p) {
        std::string extension = p.extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        return extension == ".app";
    };
    const fs::path standard = standardized(bundle);
    if (standard.filename() == "TavrixUI.app") {
        // Three steps up from Tavrix.app/Contents/X/TavrixUI.app lead to Tavrix.app. If that
        // folder is no .app, the helper is not nested and the next test returns the helper bundle
        // itself.
        const fs::path outer = standard.parent_path().parent_path().parent_path();
        if (isApp(outer)) return outer;
    }
    if (isApp(standard)) return standard;
    // The copy in the user's home is preferred to the one shared by all users.
    for (const fs::path& installed : {home / "Applications" / "Tavrix.app", fs::path("/Applications/Tavrix.app")}) {
        std::error_code ec;
        if (fs::exists(installed, ec)) return installed;
    }
    return std::nullopt;
}

} // namespace tavrix::CleanUninstallPlanner
