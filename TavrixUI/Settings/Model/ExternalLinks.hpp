#pragma once
// Opening the product's fixed web addresses and an update's download. Kept here until the
// shared helpers of the about window exist. Main thread only.

#include "TavrixShared/Services/AppLanguage.hpp"
#include "TavrixShared/Services/UpdateCheckOutcome.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace tavrix {

/// The workspace's open-URL service; its answer is ignored.
using URLOpener = std::function<bool(std::string_view url)>;

/// Opens one of the fixed web addresses.
void openExternalURL(const URLOpener& open, std::string_view url);
/// Where an available update is downloaded: the download page for an ad hoc build, else the
/// update's own address, else the download address.
std::string updateDownloadTarget(const UpdateCheckOutcome::UpdateAvailable& update);
void openUpdateDownload(const URLOpener& open, const UpdateCheckOutcome::UpdateAvailable& update);
/// The text of the download button.
std::string updateDownloadButtonLabel(AppLanguage language);

} // namespace tavrix
