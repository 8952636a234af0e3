#include "TavrixUI/Common/Model/ExternalLinks.hpp"

#include "TavrixShared/Services/AppIdentity.hpp"

namespace tavrix {

namespace {
workspace::Workspace* currentWorkspace = nullptr;
} // namespace

void ExternalLinks::setWorkspace(workspace::Workspace* w) { currentWorkspace = w; }

workspace::Workspace* ExternalLinks::workspace() { return currentWorkspace; }

void openExternalURL(std::string_view url) {
    if (currentWorkspace) (void)currentWorkspace->openURL(url);
}

void openExternalURL(const std::function<std::string()>& url) {
    if (url) openExternalURL(url());
}

std::string updateDownloadTarget(bool isAdHocBuild, const std::optional<std::string>& downloadURL) {
    if (isAdHocBuild) return std::string(AppIdentity::downloadPageURL);
    if (downloadURL && !downloadURL->empty()) return *downloadURL;
    return std::string(AppIdentity::downloadURL);
}

void openUpdateDownload(bool isAdHocBuild, const std::optional<std::string>& downloadURL) {
    openExternalURL(updateDownloadTarget(isAdHocBuild, downloadURL));
}

void openLogFile(const std::filesystem::path& home) {
    const std::filesystem::path log = AppIdentity::logFileURL(home);
    std::error_code ec;
    openExternalURL("file://" + (std::filesystem::exists(log, ec) ? log : log.parent_path()).string());
}

} // namespace tavrix
