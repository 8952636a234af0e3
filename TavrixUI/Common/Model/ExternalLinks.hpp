#pragma once
// Opening web pages and showing the log from the windows: the about window, the legal sheet,
// the settings window and the diagnostics window all go through these. The program hands in
// the desktop's workspace once; until then (and in tests that set none) nothing opens. An open
// the desktop did not take (no handler for the address) is told with a toast, as a click that
// does nothing would leave the user guessing. Main thread only.

#include "Platform/Workspace/Workspace.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixUI/Store/ScreenSet.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix {

class HUDToast;

namespace ExternalLinks {
/// The workspace every open goes through; none opens nothing.
void setWorkspace(workspace::Workspace* workspace);
workspace::Workspace* workspace();
/// Where a failed open is told, in the language given when it fails, over the window that asked
/// (`askingWindow`: its frame in points, bottom-left origin; none: the screen's top); no toast:
/// it is not told.
void setFailureToast(HUDToast* toast, std::function<AppLanguage()> language,
                     std::function<std::optional<ScreenRect>()> askingWindow = nullptr);
} // namespace ExternalLinks

/// Reads the URL from its provider and opens it with the default browser; false when nothing
/// opened it.
bool openExternalURL(const std::function<std::string()>& url);
bool openExternalURL(std::string_view url);

/// The page the download button leads to: the home page's download section for a build without
/// a team identifier (the feed's archive would not pass the platform's checks), else the feed's
/// download link, else the site's download page.
std::string updateDownloadTarget(bool isAdHocBuild, const std::optional<std::string>& downloadURL);
void openUpdateDownload(bool isAdHocBuild, const std::optional<std::string>& downloadURL);

/// The log file opened with the desktop's handler, as links are, or its folder when there is
/// no log yet. (A file manager asked to select a file shows nothing on many desktops.) A failure
/// says where the log is.
bool openLogFile(const std::filesystem::path& homeDirectory);

} // namespace tavrix
