/*
 * Connects the settings window to the real desktop: it finds applications and their icons, writes
 * to the clipboard and asks for confirmation in a message box. The shared environment is put
 * together on the first call and handed out by reference from then on. Members it doesn't set keep
 * their empty defaults.
 */
#include "TavrixUI/Settings/SettingsEnvironment.hpp"

#include "Platform/Workspace/SystemWorkspace.hpp"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>

namespace tavrix {

bool confirmWithMessageBox(QWidget* window, const SettingsAlert& alert) {
    QMessageBox box(window);
    box.setIcon(QMessageBox::Warning);
    box.setText(alert.title);
    box.setInformativeText(alert.message);
    QPushButton* cancel = box.addButton(alert.cancelText, QMessageBox::RejectRole);
    QPushButton* confirm = box.addButton(alert.confirmText, QMessageBox::DestructiveRole);
    // Return and Escape both cancel, so the destructive action takes a deliberate choice of its
    // button. Closing the box in another way also gives false.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == confirm;
}

SettingsEnvironment& SettingsEnvironment::shared() {
    static SettingsEnvironment env = [] {
        // Static because the lambdas use it without capturing it. It is completed before env, so
        // it is destroyed after it.
        static workspace::SystemWorkspace workspace;
        SettingsEnvironment e;
        e.locateApplication = [](std::string_view id) { return workspace.applicationPath(id); };
        e.applicationIconPath = [](std::string_view path) { return workspace.iconPath(path); };
        // The workspace looks in the home folder's Applications first.
        e.applicationsFolder = []() -> std::optional<std::string> {
            std::error_code ec;
            if (const char* home = std::getenv("HOME")) {
                const std::filesystem::path folder = std::filesystem::path(home) / "Applications";
                // The error_code overload reports a failed lookup as false instead of throwing,
                // and the system folder is used then.
                if (std::filesystem::is_directory(folder, ec)) return folder.string();
            }
            return std::string("/Applications");
        };
        e.setClipboardText = [](const std::string& text) {
            QApplication::clipboard()->setText(QString::fromStdString(text));
        };
        e.confirm = confirmWithMessageBox;
        return e;
    }();
    return env;
}

} // namespace tavrix
