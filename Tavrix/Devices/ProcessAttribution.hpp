#pragma once
// Which application a user would name for an audio process: a snapshot of the running
// applications indexed by process id, bundle identifier and bundle path, the lookups that walk
// from a helper to the application that owns it, bundle-identifier and installed-path lookups
// with their bounded caches, and the fallback that names processes no regular application
// claims (call services, menu-bar utilities, command-line players). Main thread only.

#include "Platform/Process/ProcessInformation.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "TavrixShared/Model/AppMixerRule.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrix {

using workspace::RunningApplication;

/// One half (regular or accessory) of the running applications, indexed three ways. When two
/// applications share a key the later one in the workspace's order wins.
struct RunningAppsIndex {
    std::vector<RunningApplication> apps;
    std::unordered_map<std::int32_t, RunningApplication> byPID;
    /// Lower-case bundle identifier (non-empty only).
    std::unordered_map<std::string, RunningApplication> byBundleID;
    /// Lower-case bundle path and lower-case canonical bundle path.
    std::unordered_map<std::string, RunningApplication> byBundlePath;
};

/// Taken once per application-list build.
struct RunningAppsContext {
    RunningAppsIndex regular;
    RunningAppsIndex accessory;
};

/// The application a process object is listed under.
struct ResolvedAppIdentity {
    std::string appKey;
    std::string displayName;
    std::optional<std::string> bundlePath;
    bool operator==(const ResolvedAppIdentity&) const = default;
};

/// The platform the lookups read. Every member is required.
struct ProcessAttributionSources {
    std::shared_ptr<const workspace::Workspace> workspace;
    std::shared_ptr<const process::ProcessInformation> processes;
    /// The identifier of the bundle at a path; none when there is no bundle or no identifier.
    std::function<std::optional<std::string>(const std::string& bundlePath)> bundleIdentifierAtPath;
    std::function<bool(const std::string& path)> fileExists;

    /// The workspace and process table given, bundles and files read from disk.
    static ProcessAttributionSources standard(std::shared_ptr<const workspace::Workspace> workspace,
                                              std::shared_ptr<const process::ProcessInformation> processes);
};

class ProcessAttribution {
public:
    static constexpr std::size_t cacheLimit = 127;
    static constexpr int maxAncestorWalk = 8;
    static constexpr std::string_view faceTimeAppKey = "com.apple.FaceTime";
    static constexpr std::string_view faceTimeDisplayName = "FaceTime";
    static constexpr std::string_view faceTimeDefaultBundlePath = "/System/Applications/FaceTime.app";
    static constexpr std::string_view cliAppKeyPrefix = "cli.";

    explicit ProcessAttribution(ProcessAttributionSources sources);

    RunningAppsContext makeRunningAppsContext() const;

    /// The process or one of its ancestors (8 ids in all) when it is a running regular
    /// (accessory) application.
    std::optional<RunningApplication> regularApplication(std::int32_t pid, const RunningAppsContext& context) const;
    std::optional<RunningApplication> accessoryApplication(std::int32_t pid, const RunningAppsContext& context) const;
    /// The running regular application whose bundle holds the process's executable.
    std::optional<RunningApplication> regularApplicationForExecutableOf(std::int32_t pid,
                                                                        const RunningAppsContext& context);
    /// The process responsible for `pid`, when the lookup exists and names another process above 1.
    std::optional<std::int32_t> responsibleProcess(std::int32_t pid) const;
    /// Whether the system can name responsible processes at all.
    bool hasResponsibilityLookup() const;

    /// The outermost X.app folder on the path.
    static std::optional<std::string> enclosingAppBundlePath(const std::string& path);
    /// The standardized path with symbolic links resolved, in lower case.
    static std::string canonicalPath(const std::string& path);
    static bool isIgnoredSystemBundleID(std::string_view bundleID);

    /// Non-empty or none; answers (negative ones too) are cached by canonical path.
    std::optional<std::string> bundleIdentifier(const std::string& bundlePath);
    /// Non-empty or none; answers are cached by identifier.
    std::optional<std::string> pinnedBundlePath(const std::string& bundleID);

    /// Names a process that no regular application claimed, or none (it goes to the System row).
    std::optional<ResolvedAppIdentity> resolveFallbackIdentity(std::int32_t pid, const std::string& bundleID, bool isActive,
                                                        const std::map<std::string, AppMixerRule>& rules,
                                                        const RunningAppsContext& context);

    void clearCaches();

private:
    std::optional<RunningApplication> applicationWalk(std::int32_t pid, const RunningAppsIndex& index,
                                                      workspace::ActivationPolicy policy) const;
    std::optional<std::string> executablePath(std::int32_t pid) const;
    std::optional<RunningApplication> lookUpByBundle(const std::string& bundlePath, const RunningAppsIndex& index);
    ResolvedAppIdentity faceTimeIdentity(const RunningAppsContext& context) const;
    /// A bundle identifier that may name a row: non-empty, not ours, not a system component.
    static bool isListableBundleID(const std::string& bundleID);

    ProcessAttributionSources sources_;
    std::unordered_map<std::string, std::string> appBundleIDCache_;
    std::unordered_map<std::string, std::string> pinnedBundlePathCache_;
};

} // namespace tavrix
