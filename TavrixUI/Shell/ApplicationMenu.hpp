#pragma once
// The application menu on the editor and the Ctrl-key commands read from every key press of the
// program: the menu is built from the store's state in the chosen language, its checks and
// enabled states are read again as a menu opens, and its actions and the commands act on the
// windows through the window host. Main thread only.

#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixUI/Shell/Model/AppMenu.hpp"
#include "TavrixUI/Shell/Model/KeyboardCommand.hpp"

#include <QObject>

#include <optional>

class QEvent;
class QKeyEvent;
class QMainWindow;

namespace tavrix {

class EQStore;
class ShellWindowHost;

class ApplicationMenu final : public QObject {
public:
    explicit ApplicationMenu(ShellWindowHost& windows) : windows_(windows) {}

    void attach(EQStore& store) { store_ = &store; }

    /// Builds the menu anew in `language` (with the fonts and the toolkit's texts for it) and puts
    /// it on the editor if one is open.
    void build(AppLanguage language, QMainWindow* editor);
    /// Puts a menu bar built from the store's state on the editor.
    void install(QMainWindow& editor);
    /// The menu bar and its menus in the window's theme.
    void theme(QMainWindow& editor);
    int buildCount() const { return buildCount_; }

    void setKeyboardCommandsInstalled(bool installed) { keyboardCommandsInstalled_ = installed; }
    /// Runs a keyboard command as a Ctrl-key press would; true when it was consumed.
    bool handleKeyboardCommand(KeyboardCommand command);
    /// Runs a menu item's action.
    void performAction(const AppMenuItem& item);
    /// A key press anywhere in the program; true when a command consumed it.
    bool handleKeyEvent(QObject* watched, QEvent* event);

private:
    AppMenuState state() const;
    bool handleKeyPress(QKeyEvent& event);
    KeyboardCommand keyboardCommand(const QKeyEvent& event) const;
    /// A key pressed while a menu of ours is open.
    bool handleMenuKeyPress(QKeyEvent& event);

    ShellWindowHost& windows_;
    EQStore* store_ = nullptr;
    std::optional<AppLanguage> language_;
    int buildCount_ = 0;
    bool keyboardCommandsInstalled_ = false;
};

} // namespace tavrix
