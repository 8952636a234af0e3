#include "TavrixUI/Common/Model/ExternalLinks.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixUI/Store/HUDToast.hpp"

namespace tavrix {

namespace {
workspace::Workspace* currentWorkspace = nullptr;
HUDToast* failureToast = nullptr;
std::function<AppLanguage()> failureLanguage;

bool open(std::string_view url, L10nKey failureText) {
    if (currentWorkspace && currentWorkspace->openURL(url)) return true;
    if (failureToast) {
        const AppLanguage lang = failureLanguage ? failureLanguage() : AppLanguage::en;
        failureToast->showMessage("exclamationmark.triangle.fill",
                                  L10n::tr(failureText, lang),
                                  HUDTintName::orange);
    }
    return false;
}
} // namespace

void ExternalLinks::setWorkspace(workspace::Workspace* w) { currentWorkspace = w; }

workspace::Workspace* ExternalLinks::workspace() { return currentWorkspace; }

void ExternalLinks::setFailureToast(HUDToast* toast, std::function<AppLanguage()> language) {
    failureToast = toast;
    failureLanguage = std::move(language);
}

bool openExternalURL(std::string_view url) { return open(url, L10nKey::linkOpenFailedToast); }

bool openExternalURL(const std::function<std::string()>& url) { return url && openExternalURL(url()); }

std::string updateDownloadTarget(bool isAdHocBuild, const std::optional<std::string>& downloadURL) {
    if (isAdHocBuild) return std::string(AppIdentity::downloadPageURL);
    if (downloadURL && !downloadURL->empty()) return *downloadURL;
    return std::string(AppIdentity::downloadURL);
}

void openUpdateDownload(bool isAdHocBuild, const std::optional<std::string>& downloadURL) {
    (void)openExternalURL(updateDownloadTarget(isAdHocBuild, downloadURL));
}

bool openLogFile(const std::filesystem::path& home) {
    const std::filesystem::path log = AppIdentity::logFileURL(home);
    std::error_code ec;
    return open("file://" + (std::filesystem::exists(log, ec) ? log : log.parent_path()).string(), L10nKey::logOpenFailedToast);
}

} // namespace tavrix
