#pragma once
// What the settings window needs of the world outside the store: where applications are
// installed and what they look like, the clipboard and modal alerts (web pages open through
// the shared external links). The program uses the shared environment; tests give their own.
// Main thread only.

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
    /// Runs the alert modally on the window; true when the confirming button closed it.
    std::function<bool(QWidget* window, const SettingsAlert& alert)> confirm;
    /// Where the add-rule pill presents its menu; null: the program's.
    PillMenuEnvironment* menus = nullptr;
    /// The desktop's display accessibility settings, where the desktop has an address for them.
    std::optional<std::string> displayAccessibilitySettingsURL;
    /// The legal sheet on the window, opaque where the window's theme reduces transparency;
    /// `onDismiss` runs when it closes. Unset: no sheet shows.
    std::function<void(QWidget* window, bool reduceTransparency, std::function<void()> onDismiss)> presentLegalSheet;
    /// The about and diagnostics windows; an unset one has no button.
    std::function<void()> openAbout;
    std::function<void()> openDiagnostics;

    /// The program's: the system workspace, the application clipboard and message boxes.
    static SettingsEnvironment& shared();
};

/// A message box with the cancel button first (cancel role) and the destructive button.
bool confirmWithMessageBox(QWidget* window, const SettingsAlert& alert);

} // namespace tavrix
