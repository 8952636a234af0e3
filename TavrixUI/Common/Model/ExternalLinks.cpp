/*
 * Opens web links and the log through the registered workspace, and reports a failure in a toast.
 * The workspace, toast, language and window callbacks are file-wide state set through
 * ExternalLinks, and each request ends in the local open(). Without a workspace a request counts
 * as failed; without a toast it fails silently, leaving only the false result.
 */
#include "TavrixUI/Common/Model/ExternalLinks.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixUI/Store/HUDToast.hpp"

namespace tavrix {

namespace {
// Neither this pointer nor the toast is owned here: whoever registers them must keep them alive or
// set null before they go.
workspace::Workspace* currentWorkspace = nullptr;
HUDToast* failureToast = nullptr;
std::function<AppLanguage()> failureLanguage;
std::function<std::optional<ScreenRect>()> askingWindowFrame;

/// `failureText` in the UI's language, given it.
bool open(std::string_view url, const std::function<std::string(AppLanguage)>& failureText) {
    if (currentWorkspace && currentWorkspace->openURL(url)) return true;
    if (failureToast) {
        // The language and window are asked for at the moment of failure, so the toast follows
        // their current values. English stands in when no language callback is set.
        const AppLanguage lang = failureLanguage ? failureLanguage() : AppLanguage::en;
        const std::string text = failureText(lang);
        const char* icon = "exclamationmark.triangle.fill";
        if (const std::optional<ScreenRect> window = askingWindowFrame ? askingWindowFrame() : std::nullopt)
            failureToast->showMessageOver(*window, icon, text, HUDTintName::orange);
        else
            failureToast->showMessage(icon, text, HUDTintName::orange);
    }
    return false;
}
} // namespace

void ExternalLinks::setWorkspace(workspace::Workspace* w) { currentWorkspace = w; }

workspace::Workspace* ExternalLinks::workspace() { return currentWorkspace; }

void ExternalLinks::setFailureToast(HUDToast* toast, std::function<AppLanguage()> language,
                                    std::function<std::optional<ScreenRect>()> askingWindow) {
    failureToast = toast;
    failureLanguage = std::move(language);
    askingWindowFrame = std::move(askingWindow);
}

bool openExternalURL(std::string_view url) {
    return open(url, [](AppLanguage lang) { return L10n::tr(L10nKey::linkOpenFailedToast, lang); });
}

// An empty function gives false without a toast, since no open is tried.
bool openExternalURL(const std::function<std::string()>& url) { return url && openExternalURL(url()); }

std::string updateDownloadTarget(bool isAdHocBuild, const std::optional<std::string>& downloadURL) {
    // An ad hoc build goes to the download page even when a URL is given; otherwise a missing or
    // empty URL falls back to the fixed one.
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
    // Before a log exists its folder is opened instead. The error code overload reports a failed
    // lookup as false rather than throwing, so that case opens the folder too.
    const std::string target = (std::filesystem::exists(log, ec) ? log : log.parent_path()).string();
    return open("file://" + target, [&](AppLanguage lang) {
        return formatLocalized(L10nKey::logOpenFailedToast, lang, log.string());
    });
}

} // namespace tavrix
