#pragma once
// The application menu as data: four menus of items with their localized titles, shortcuts,
// check marks and enabled states, built for the store's language and state. The toolkit side
// turns it into a menu bar and sends each chosen item's action back. Pure; main thread by use.

#include "TavrixShared/Model/AppThemeMode.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tavrix {

enum class AppMenuAction {
    openAbout, openSettings, hideApp, hideOthers, showAll, quit,
    undo, redo, cut, copy, paste, selectAll,
    selectTheme, toggleSpectrum,
    minimize, close,
};

/// A key equivalent; the command modifier (Ctrl) is always part of it.
struct AppMenuShortcut {
    char key = 0;
    bool shift = false;
    bool option = false;
    bool operator==(const AppMenuShortcut&) const = default;
};

struct AppMenuItem {
    bool isSeparator = false;
    std::string title;
    AppMenuAction action = AppMenuAction::openAbout;
    std::optional<AppMenuShortcut> shortcut;
    /// The theme of a theme item.
    std::optional<AppThemeMode> theme;
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
    static AppMenuItem separator() {
        AppMenuItem i;
        i.isSeparator = true;
        return i;
    }
};

struct AppMenuSection {
    std::string title;
    std::vector<AppMenuItem> items;
};

/// What the menu's checks and enabled states read.
struct AppMenuState {
    AppLanguage language = AppLanguage::system;
    AppThemeMode themeMode = AppThemeMode::system;
    bool spectrumEnabled = true;
    /// The editor is the key window and no text field of it has the focus.
    bool editorTakesUndo = false;
    bool canUndo = false;
    bool canRedo = false;
};

/// Application, Edit, View and Window, in that order.
std::vector<AppMenuSection> buildAppMenu(const AppMenuState& state);

} // namespace tavrix
