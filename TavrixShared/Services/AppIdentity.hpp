#pragma once
// The names the system gives itself and the platform: product and program names, bundle
// identifiers, queue labels, device and tap names, window identifiers, folders and files under
// the home folder, web addresses, and the version values read from the main bundle.
// Everything may be used from any thread; the bundle values are read anew on every call.

#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixShared/Support/HomeFolder.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix::AppIdentity {

inline constexpr std::string_view appName = "Tavrix";
inline constexpr std::string_view uiHelperName = "TavrixUI";
inline constexpr std::string_view defaultBundleIdentifier = "com.tavrix.app";
inline constexpr std::string_view uiHelperBundleIdentifier = "com.tavrix.app.ui";
inline constexpr std::string_view urlScheme = "tavrix";
inline constexpr std::string_view urlPrefix = "tavrix://";
inline constexpr std::string_view localIPCSocketFileName = ".ipc.sock";
inline constexpr std::string_view aggregateUIDPrefix = "com.tavrix.agg";
inline constexpr std::string_view routeAggregateUIDPrefix = "com.tavrix.route";
inline constexpr std::string_view mainAggregateName = "Tavrix Aggregate";
inline constexpr std::string_view routeAggregateName = "TavrixRoute Aggregate";
inline constexpr std::string_view mixTapNamePrefix = "TavrixMix_";
inline constexpr std::string_view routeTapNamePrefix = "TavrixRoute_";
inline constexpr std::string_view restTapName = "TavrixRestTap";
inline constexpr std::string_view probeTapName = "TavrixPermissionProbe";
inline constexpr std::string_view persistenceQueueLabel = "com.tavrix.app.persistence";
inline constexpr std::string_view audioLifecycleQueueLabel = "com.tavrix.audio.lifecycle";
inline constexpr std::string_view halEventQueueLabel = "com.tavrix.audio.hal-events";
inline constexpr std::string_view mainWindowAutosaveName = "TavrixMainWindow";
inline constexpr std::string_view settingsWindowAutosaveName = "TavrixSettingsWindow";
inline constexpr std::string_view diagnosticsWindowAutosaveName = "TavrixDiagnosticsWindow";
inline constexpr std::string_view aboutWindowAutosaveName = "TavrixAboutWindow";
inline constexpr std::string_view onboardingWindowAutosaveName = "TavrixOnboardingWindow";
inline constexpr std::string_view graphPlotSpaceName = "TavrixGraphPlotSpace";
inline constexpr std::string_view shmFilePrefix = ".tavrix.shm";
inline constexpr std::string_view appSupportDirName = "Tavrix";
inline constexpr std::string_view logDirName = "Tavrix";
inline constexpr std::string_view logFileName = "Tavrix.log";
/// The four characters "TAVR".
inline constexpr uint32_t hotKeySignature = 0x54415652;
inline constexpr std::string_view fallbackVersion = "1.0.0";
inline constexpr std::string_view fallbackBuildNumber = "100";
inline constexpr std::string_view copyright = "Copyright © 2026 The Tavrix developers. All rights reserved.";

inline constexpr std::string_view websiteURL = "https://tavrix.app/";
inline constexpr std::string_view downloadURL = "https://tavrix.app/download";
inline constexpr std::string_view downloadPageURL = "https://tavrix.app/#download";
inline constexpr std::string_view supportURL = "https://tavrix.app/support";
inline constexpr std::string_view privacyURL = "https://tavrix.app/privacy";
inline constexpr std::string_view termsURL = "https://tavrix.app/terms";
inline constexpr std::string_view autoEQWebURL = "https://autoeq.app/";
inline constexpr std::string_view plotwellLinkWebURL = "https://squig.link/";
inline constexpr std::string_view defaultSparkleFeedURLString = "https://updates.tavrix.app/appcast.xml";
/// A one-line shell command that downloads the installer (/install.sh of the web site) and the
/// SHA-256 published beside it (/install.sh.sha256) and runs the installer only when its
/// digest matches; nothing downloaded is run unchecked.
extern const std::string_view oneLineUpdateCommand;

/// The main bundle's identifier when it has a non-empty one, else `defaultBundleIdentifier`.
std::string bundleIdentifier();
/// `bundleIdentifier`, except `defaultBundleIdentifier` inside the UI program, so both
/// programs name the core alike.
std::string coreBundleIdentifier();
/// "CFBundleShortVersionString" / "CFBundleVersion", trimmed; the fallbacks when missing, not
/// a text or blank.
std::string version();
std::string buildNumber();
/// The localized information's "NSHumanReadableCopyright", else the plain information's, each
/// only when not blank and then untrimmed; else `copyright`.
std::string localizedCopyright();
/// The notice from the "InfoPlist" table of a language (English as fallback) when not blank,
/// untrimmed; else `localizedCopyright()`.
std::string localizedCopyright(AppLanguage lang);

std::filesystem::path appSupportDirectory(const std::filesystem::path& home = homeDirectory());
std::filesystem::path logDirectory(const std::filesystem::path& home = homeDirectory());
std::filesystem::path cachesDirectory(const std::filesystem::path& home = homeDirectory());
std::filesystem::path presetsFileURL(const std::filesystem::path& home = homeDirectory());
std::filesystem::path mixerFileURL(const std::filesystem::path& home = homeDirectory());
std::filesystem::path localIPCSocketURL(const std::filesystem::path& home = homeDirectory());
std::filesystem::path logFileURL(const std::filesystem::path& home = homeDirectory());

/// A resource of the main bundle: its own lookup first, then Contents/Resources/<name>.<ext>
/// (the bare name when `ext` is empty); none when neither exists.
std::optional<std::filesystem::path> bundledResourceURL(std::string_view name, std::string_view ext);

/// Whether a bundle identifier is one of this system's own programs (exact, case-sensitive).
bool isSelfBundleIdentifier(std::string_view identifier);
/// Whether an audio device is one of the aggregate devices the engine creates.
bool isInternalAggregate(std::string_view uid, std::string_view name);

std::string urlExample(std::string_view commandWord);
std::string mixTapName(std::string_view appKey);
std::string routeTapName(std::string_view appKey);

} // namespace tavrix::AppIdentity
