/*
 * Looks the text up in the requested language on each call, so a language change needs a new
 * label.
 */
#include "TavrixUI/Common/UpdateDownloadButton.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"

namespace tavrix {

UpdateDownloadButtonLabel updateDownloadButtonLabel(double fontSize, AppLanguage lang) {
    return {QString::fromStdString(L10n::tr(L10nKey::updatesDownloadButton, lang)), uiFont(fontSize, QFont::DemiBold)};
}

} // namespace tavrix
