/*
 * Works out which application an audio process belongs to. A caller first takes a snapshot with
 * makeRunningAppsContext and passes it to the lookups, so the application list is indexed once per
 * pass. The walks climb parent processes, the bundle lookups go from an executable to its .app
 * folder and identifier, and resolveFallbackIdentity chains both over the accessory half for
 * processes the regular half did not claim. Both caches are changed by the lookups without a lock.
 */
#include "Tavrix/Devices/ProcessAttribution.hpp"

#include "Platform/Bundle/Bundle.hpp"
#include "Platform/Text/ValidUTF8.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Support/Unicode.hpp"

#include <array>
#include <filesystem>
#include <system_error>

namespace tavrix {

namespace fs = std::filesystem;

namespace {

// Compared as prefixes with a lower-cased identifier, so entries must be lower case. The entry
// com.apple.dock also covers com.apple.dock.extra.
constexpr std::array<std::string_view, 17> ignoredSystemBundleIDPrefixes = {
    "com.apple.coreaudio",      "com.apple.audio.",        "com.apple.systemuiserver",
    "com.apple.controlcenter",  "com.apple.notificationcenterui", "com.apple.dock",
    "com.apple.windowserver",   "com.apple.siri",          "com.apple.soundanalysis",
    "com.apple.accessibility",  "com.apple.voiced",        "com.apple.speech",
    "com.apple.loginwindow",    "com.apple.finder",        "com.apple.spotlight",
    "com.apple.screencaptureui", "com.apple.airplayuiagent",
};

// Compared as whole lower-case identifiers, unlike the prefixes above. A match is listed under
// FaceTime, not under the service itself.
constexpr std::array<std::string_view, 3> faceTimeServiceBundleIDs = {
    "com.apple.avconferenced", "com.apple.telephonyutilities.callservicesd", "com.apple.facetime.avconferenced"};

constexpr std::array<std::string_view, 2> faceTimeServiceProcessNames = {"avconferenced", "callservicesd"};

// Lower-case executable names that qualify for a row wherever the file lies.
constexpr std::array<std::string_view, 15> knownCLIAudioPlayers = {
    "mpv", "ffplay", "ffmpeg", "sox", "play", "afplay", "vlc", "cmus",
    "ncspot", "spotify_player", "mpg123", "ogg123", "flac", "mplayer", "audacious"};

// An executable below one of these folders qualifies whatever its name. The entries are lower case
// because the path is lowered before the comparison.
constexpr std::array<std::string_view, 3> cliToolFolders = {"/opt/homebrew/", "/usr/local/bin/", "/applications/"};

template <std::size_t N> bool contains(const std::array<std::string_view, N>& table, std::string_view s) {
    for (auto e : table)
        if (e == s) return true;
    return false;
}

std::string lower(std::string_view s) { return unicodeLowercased(s); }

const RunningApplication* find(const std::unordered_map<std::string, RunningApplication>& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

/// The file-URL standardization: `.` and `..` resolved by name, no trailing slash.
fs::path standardized(const std::string& path) {
    fs::path p = fs::path(path).lexically_normal();
    // A trailing slash leaves an empty last component after normalizing, and taking the parent
    // drops it: /A/B.app/ becomes /A/B.app. The root has no relative part and is left alone.
    if (p.has_relative_path() && !p.has_filename()) p = p.parent_path();
    return p;
}

template <class Map> void boundedInsert(Map& cache, const std::string& key, const std::string& value) {
    // The test comes before the insert, so a cache can reach 128 entries, and the next insert
    // empties it whole. That costs only repeated lookups, since the entries can be fetched again.
    if (cache.size() > ProcessAttribution::cacheLimit) cache.clear();
    cache[key] = value;
}

bool customized(const std::map<std::string, AppMixerRule>& rules, const std::string& key) {
    auto it = rules.find(key);
    return it != rules.end() && it->second.isCustomized();
}

} // namespace

ProcessAttributionSources ProcessAttributionSources::standard(std::shared_ptr<const workspace::Workspace> workspace,
                                                              std::shared_ptr<const process::ProcessInformation> processes) {
    ProcessAttributionSources s;
    s.workspace = std::move(workspace);
    s.processes = std::move(processes);
    s.bundleIdentifierAtPath = [](const std::string& path) -> std::optional<std::string> {
        // With an error code the file-system calls report failure instead of throwing, so a path
        // that cannot be examined counts as having no bundle.
        std::error_code ec;
        if (!fs::is_directory(path, ec)) return std::nullopt;
        return Bundle(path).bundleIdentifier();
    };
    s.fileExists = [](const std::string& path) {
        std::error_code ec;
        return fs::exists(path, ec);
    };
    return s;
}

ProcessAttribution::ProcessAttribution(ProcessAttributionSources sources) : sources_(std::move(sources)) {}

RunningAppsContext ProcessAttribution::makeRunningAppsContext() const {
    RunningAppsContext context;
    for (const auto& app : sources_.workspace->runningApplications()) {
        if (app.isTerminated) continue;
        // Applications with any other activation policy go into neither half.
        RunningAppsIndex* half = app.activationPolicy == workspace::ActivationPolicy::regular     ? &context.regular
                                 : app.activationPolicy == workspace::ActivationPolicy::accessory ? &context.accessory
                                                                                                  : nullptr;
        if (!half) continue;
        half->apps.push_back(app);
        half->byPID[app.pid] = app;
        if (app.bundleIdentifier) {
            auto id = lower(*app.bundleIdentifier);
            if (!id.empty()) half->byBundleID[id] = app;
        }
        if (app.bundlePath) {
            // Both spellings become keys, so the application is found by the path it was reported
            // under and by the one with symbolic links resolved.
            half->byBundlePath[lower(*app.bundlePath)] = app;
            half->byBundlePath[canonicalPath(*app.bundlePath)] = app;
        }
    }
    return context;
}

// Looks up each id in the snapshot first and then asks the workspace, which can know an
// application that started after the snapshot was taken. The walk ends at ids of 1 or below, at an
// unknown parent and at a process that is its own parent. The step limit ends longer cycles: pid
// itself and up to seven ancestors are examined.
std::optional<RunningApplication> ProcessAttribution::applicationWalk(std::int32_t pid, const RunningAppsIndex& index,
                                                                      workspace::ActivationPolicy policy) const {
    std::int32_t current = pid;
    for (int step = 0; step < maxAncestorWalk; ++step) {
        if (current <= 1) return std::nullopt;
        if (auto it = index.byPID.find(current); it != index.byPID.end()) return it->second;
        if (auto app = sources_.workspace->runningApplication(current);
            app && app->activationPolicy == policy && !app->isTerminated)
            return app;
        auto parent = sources_.processes->parentPID(current);
        if (!parent || *parent == current) return std::nullopt;
        current = *parent;
    }
    return std::nullopt;
}

std::optional<RunningApplication> ProcessAttribution::regularApplication(std::int32_t pid,
                                                                         const RunningAppsContext& context) const {
    return applicationWalk(pid, context.regular, workspace::ActivationPolicy::regular);
}

std::optional<RunningApplication> ProcessAttribution::accessoryApplication(std::int32_t pid,
                                                                           const RunningAppsContext& context) const {
    return applicationWalk(pid, context.accessory, workspace::ActivationPolicy::accessory);
}

// An empty path is turned into none, so callers may take a present path as non-empty.
std::optional<std::string> ProcessAttribution::executablePath(std::int32_t pid) const {
    if (pid <= 1) return std::nullopt;
    auto path = sources_.processes->executablePath(pid);
    if (!path || path->empty()) return std::nullopt;
    return path;
}

// Tries the cheapest key first: the lowered path, then the canonical path, which touches the file
// system, then the identifier, for which the bundle may have to be read. The last also matches
// when the same application runs from a different folder.
std::optional<RunningApplication> ProcessAttribution::lookUpByBundle(const std::string& bundlePath,
                                                                     const RunningAppsIndex& index) {
    if (const auto* app = find(index.byBundlePath, lower(bundlePath))) return *app;
    if (const auto* app = find(index.byBundlePath, canonicalPath(bundlePath))) return *app;
    if (auto id = bundleIdentifier(bundlePath))
        if (const auto* app = find(index.byBundleID, lower(*id))) return *app;
    return std::nullopt;
}

std::optional<RunningApplication> ProcessAttribution::regularApplicationForExecutableOf(
    std::int32_t pid, const RunningAppsContext& context) {
    auto path = executablePath(pid);
    if (!path) return std::nullopt;
    auto bundle = enclosingAppBundlePath(*path);
    if (!bundle) return std::nullopt;
    return lookUpByBundle(*bundle, context.regular);
}

bool ProcessAttribution::hasResponsibilityLookup() const { return sources_.processes->hasResponsibilityLookup(); }

std::optional<std::int32_t> ProcessAttribution::responsibleProcess(std::int32_t pid) const {
    if (!hasResponsibilityLookup()) return std::nullopt;
    auto r = sources_.processes->responsiblePID(pid);
    if (!r || *r <= 1 || *r == pid) return std::nullopt;
    return r;
}

// Rebuilds the path one component at a time and stops at the first .app folder, so a nested helper
// leads to its owner: /Applications/X.app/Contents/Frameworks/Y.app/Contents/MacOS/Y gives
// /Applications/X.app. The result keeps the case of the path; only the suffix test is lowered.
std::optional<std::string> ProcessAttribution::enclosingAppBundlePath(const std::string& path) {
    const fs::path p = standardized(path);
    std::string built;
    for (const auto& component : p) {
        const std::string name = component.string();
        if (name.empty()) continue;
        if (built.empty() && component == p.root_directory()) {
            built = "/";
            continue;
        }
        if (!built.empty() && built.back() != '/') built += '/';
        built += name;
        if (lower(name).ends_with(".app")) return built;
    }
    return std::nullopt;
}

std::string ProcessAttribution::canonicalPath(const std::string& path) {
    std::error_code ec;
    // weakly_canonical resolves links in the part of the path that exists and accepts a missing
    // tail. If it still fails, the standardized path serves as the key.
    fs::path p = fs::weakly_canonical(standardized(path), ec);
    if (ec) p = standardized(path);
    return lower(p.string());
}

bool ProcessAttribution::isIgnoredSystemBundleID(std::string_view bundleID) {
    const std::string id = lower(bundleID);
    if (id.empty()) return false;
    for (auto prefix : ignoredSystemBundleIDPrefixes)
        if (id.starts_with(prefix)) return true;
    return false;
}

bool ProcessAttribution::isListableBundleID(const std::string& bundleID) {
    return !bundleID.empty() && !AppIdentity::isSelfBundleIdentifier(bundleID) && !isIgnoredSystemBundleID(bundleID);
}

std::optional<std::string> ProcessAttribution::bundleIdentifier(const std::string& bundlePath) {
    const std::string key = canonicalPath(bundlePath);
    auto it = appBundleIDCache_.find(key);
    std::string value;
    if (it != appBundleIDCache_.end()) {
        value = it->second;
    } else {
        value = sources_.bundleIdentifierAtPath(bundlePath).value_or("");
        // The key is canonical, so different spellings of one bundle path share an entry and the
        // bundle is read once.
        boundedInsert(appBundleIDCache_, key, value);
    }
    if (value.empty()) return std::nullopt;
    return value;
}

std::optional<std::string> ProcessAttribution::pinnedBundlePath(const std::string& bundleID) {
    auto it = pinnedBundlePathCache_.find(bundleID);
    std::string value;
    if (it != pinnedBundlePathCache_.end()) {
        value = it->second;
    } else {
        // A miss is cached too, as an empty value that the test below turns back into none. An
        // application installed later is therefore not found until the entry is dropped by
        // clearCaches or by the size limit.
        value = sources_.workspace->applicationPath(bundleID).value_or("");
        boundedInsert(pinnedBundlePathCache_, bundleID, value);
    }
    if (value.empty()) return std::nullopt;
    return value;
}

// Takes key, name and path from the running application and fills each gap from the constants, so
// key and name are present even when only the service runs. The path may stay none, when the
// default bundle is not on disk.
ResolvedAppIdentity ProcessAttribution::faceTimeIdentity(const RunningAppsContext& context) const {
    const RunningApplication* app = find(context.regular.byBundleID, "com.apple.facetime");
    std::optional<std::string> path = app ? app->bundlePath : std::nullopt;
    if (!path && sources_.fileExists(std::string(faceTimeDefaultBundlePath))) path = std::string(faceTimeDefaultBundlePath);
    if (!app) return {std::string(faceTimeAppKey), std::string(faceTimeDisplayName), path};
    std::string key = app->bundleIdentifier.value_or("");
    if (key.empty()) key = faceTimeAppKey;
    std::string name = app->localizedName.value_or("");
    if (name.empty()) name = faceTimeDisplayName;
    return {key, name, path};
}

// Tries three kinds of owner in turn: FaceTime for its call services, an accessory application,
// then a command-line tool. The last two need the process to be active or a customized rule for
// their key, which keeps silent background processes out of the list.
std::optional<ResolvedAppIdentity> ProcessAttribution::resolveFallbackIdentity(
    std::int32_t pid, const std::string& bundleID, bool isActive, const std::map<std::string, AppMixerRule>& rules,
    const RunningAppsContext& context) {
    const std::string b = lower(bundleID);
    const std::optional<std::string> path = pid >= 2 ? executablePath(pid) : std::nullopt;
    // The name is empty whenever there is no path. The command-line part below relies on this:
    // once the name is known to be non-empty, the path can be dereferenced.
    const std::string name = path ? lower(standardized(*path).filename().string()) : std::string();

    if (contains(faceTimeServiceBundleIDs, b) || contains(faceTimeServiceProcessNames, name))
        return faceTimeIdentity(context);
    if (isIgnoredSystemBundleID(b)) return std::nullopt;

    // The search goes from process evidence to mere naming: the process and its ancestors, the
    // responsible process, the bundle around the executable, and last the reported identifier.
    std::optional<RunningApplication> accessory = accessoryApplication(pid, context);
    if (!accessory)
        if (auto r = responsibleProcess(pid)) accessory = accessoryApplication(*r, context);
    if (!accessory && path)
        if (auto bp = enclosingAppBundlePath(*path)) accessory = lookUpByBundle(*bp, context.accessory);
    if (!accessory && !b.empty())
        if (const auto* app = find(context.accessory.byBundleID, b)) accessory = *app;

    // An accessory that may not be listed, or that is silent and has no customized rule, does not
    // end the search; the process can still qualify as a command-line tool.
    if (accessory) {
        const std::string a = accessory->bundleIdentifier.value_or("");
        if (isListableBundleID(a) && (isActive || customized(rules, a))) {
            std::string display = accessory->localizedName.value_or("");
            if (display.empty()) display = a;
            return ResolvedAppIdentity{a, display, accessory->bundlePath};
        }
    }

    if (name.empty()) return std::nullopt;
    const std::string cliKey = std::string(cliAppKeyPrefix) + name;
    const std::string lowerPath = lower(*path);
    bool qualifies = contains(knownCLIAudioPlayers, name);
    // A tool such as /opt/homebrew/bin/foo qualifies by its folder although foo is in no table.
    for (auto folder : cliToolFolders) qualifies = qualifies || lowerPath.starts_with(folder);
    if (!qualifies || !(isActive || customized(rules, cliKey))) return std::nullopt;

    // A tool inside an application bundle is listed under that bundle. Otherwise the key uses the
    // lowered name and the display name keeps its case: /usr/local/bin/MPV gives the key cli.mpv
    // and the name MPV.
    if (auto bp = enclosingAppBundlePath(*path)) {
        if (auto id = bundleIdentifier(*bp); id && isListableBundleID(*id))
            return ResolvedAppIdentity{*id, text::validUTF8(fs::path(*bp).stem().string()), *bp};
    }
    return ResolvedAppIdentity{cliKey, text::validUTF8(standardized(*path).filename().string()), std::nullopt};
}

void ProcessAttribution::clearCaches() {
    appBundleIDCache_.clear();
    pinnedBundlePathCache_.clear();
}

} // namespace tavrix
