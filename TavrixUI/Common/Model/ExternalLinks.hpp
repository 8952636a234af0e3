#pragma once
// Opening web pages and showing the log from the windows: the about window, the legal sheet,
// the settings window and the diagnostics window all go through these. The program hands in
// the desktop's workspace once; until then (and in tests that set none) nothing opens. The
// result of an open is ignored: there is nothing a window could do about a browser that did
// not start. Main thread only.

#include "Platform/Workspace/Workspace.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix {


namespace ExternalLinks {
/// The workspace every open goes through; none opens nothing.
void setWorkspace(workspace::Workspace* workspace);
workspace::Workspace* workspace();
} // namespace ExternalLinks

/// Reads the URL from its provider and opens it with the default browser.
void openExternalURL(const std::function<std::string()>& url);
void openExternalURL(std::string_view url);

/// The page the download button leads to: the home page's download section for a build without
/// a team identifier (the feed's archive would not pass the platform's checks), else the feed's
/// download link, else the site's download page.
std::string updateDownloadTarget(bool isAdHocBuild, const std::optional<std::string>& downloadURL);
void openUpdateDownload(bool isAdHocBuild, const std::optional<std::string>& downloadURL);

/// The log file opened with the desktop's handler, as links are, or its folder when there is
/// no log yet. (A file manager asked to select a file shows nothing on many desktops.)
void openLogFile(const std::filesystem::path& homeDirectory);

} // namespace tavrix
