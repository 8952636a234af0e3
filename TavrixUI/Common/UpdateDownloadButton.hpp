#pragma once
// The label of the update-download button, shared by the about window and the settings window's
// updates section: the download text in the system font at the caller's size, semibold.
// Main thread only.

#include "TavrixShared/Localization/AppLanguage.hpp"

#include <QFont>
#include <QString>

namespace tavrix {

struct UpdateDownloadButtonLabel {
    QString text;
    QFont font;
};

UpdateDownloadButtonLabel updateDownloadButtonLabel(double fontSize, AppLanguage lang);

} // namespace tavrix
