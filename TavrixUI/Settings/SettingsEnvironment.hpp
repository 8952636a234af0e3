#pragma once
// What the settings window needs of the world outside the store: where applications are
// installed and what they look like, the clipboard, opening URLs and modal alerts. The program
// uses the shared environment; tests give their own. Main thread only.

#include "TavrixShared/Presets/AppSceneCatalog.hpp"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace tavrix {

struct PillMenuEnvironment;

/// A destructive confirmation: the cancel button first, the confirming one destructive.
struct SettingsAlert {
    QString title;
    QString message;
    QString cancelText;
    QString confirmText;
};

struct SettingsEnvironment {
    AppLocationResolver locateApplication;
    /// An image file showing the application at this bundle path.
    std::function<std::optional<std::string>(std::string_view bundlePath)> applicationIconPath;
    /// Where the application picker opens.
    std::function<std::optional<std::string>()> applicationsFolder;
    std::function<void(const std::string& text)> setClipboardText;
    /// False when nothing could take the URL.
    std::function<bool(std::string_view url)> openURL;
    /// Runs the alert modally on the window; true when the confirming button closed it.
    std::function<bool(QWidget* window, const SettingsAlert& alert)> confirm;
    /// Where the add-rule pill presents its menu; null: the program's.
    PillMenuEnvironment* menus = nullptr;

    /// The program's: the system workspace, the application clipboard and message boxes.
    static SettingsEnvironment& shared();
};

/// A message box with the cancel button first (cancel role) and the destructive button.
bool confirmWithMessageBox(QWidget* window, const SettingsAlert& alert);

} // namespace tavrix
