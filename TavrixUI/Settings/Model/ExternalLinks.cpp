/*
 * Picks the address an available update is downloaded from and hands it to the caller's opener; an
 * empty opener makes every request a no-op.
 */
#include "TavrixUI/Settings/Model/ExternalLinks.hpp"

#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/L10n.hpp"

namespace tavrix {

void openExternalURL(const URLOpener& open, std::string_view url) {
    if (open) open(url);
}

std::string updateDownloadTarget(const UpdateCheckOutcome::UpdateAvailable& update) {
    // Tested first, so an ad hoc build goes to the page even when the update carries its own
    // address.
    if (update.isAdHocBuild) return std::string(AppIdentity::downloadPageURL);
    return update.downloadURL.value_or(std::string(AppIdentity::downloadURL));
}

void openUpdateDownload(const URLOpener& open, const UpdateCheckOutcome::UpdateAvailable& update) {
    openExternalURL(open, updateDownloadTarget(update));
}

std::string updateDownloadButtonLabel(AppLanguage language) { return L10n::tr(L10nKey::updatesDownloadButton, language); }

} // namespace tavrix
