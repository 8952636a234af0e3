/*
 * Builds the menus afresh from one state value and keeps nothing between calls. Two local helpers
 * look up titles and fill in items; the sections are then put together in order and returned by
 * value. Checks and enabled flags are fixed at build time, so a change of language, theme,
 * spectrum or undo state shows only after another call.
 */
#include "TavrixUI/Shell/Model/AppMenu.hpp"

#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Localization/L10n.hpp"

#include <array>

namespace tavrix {

std::vector<AppMenuSection> buildAppMenu(const AppMenuState& state) {
    // A key with no translation becomes the title itself, so a missing string still gives an item
    // with text.
    auto text = [&](std::string_view key) { return L10n::trRaw(key, state.language).value_or(std::string(key)); };
    auto item = [&](std::string_view key, AppMenuAction action, std::optional<AppMenuShortcut> shortcut = std::nullopt) {
        AppMenuItem i;
        i.title = text(key);
        i.action = action;
        i.shortcut = shortcut;
        return i;
    };
    using A = AppMenuAction;

    // The program's name is not looked up as a translation. Separators keep the default openAbout
    // action, so a reader must test isSeparator before it looks at the action.
    AppMenuSection app{std::string(AppIdentity::appName),
                       {item("aboutMenuItem", A::openAbout), AppMenuItem::separator(),
                        item("settingsMenuItem", A::openSettings, AppMenuShortcut{','}), AppMenuItem::separator(),
                        item("menuHideApp", A::hideApp, AppMenuShortcut{'h'}),
                        item("menuHideOthers", A::hideOthers, AppMenuShortcut{'h', false, true}),
                        item("menuShowAll", A::showAll), AppMenuItem::separator(),
                        item("quitItem", A::quit, AppMenuShortcut{'q'})}};

    AppMenuItem undo = item("menuUndo", A::undo, AppMenuShortcut{'z'});
    // Both conditions must hold: while a text field has the focus, editorTakesUndo is false and
    // the item is disabled even if canUndo is true.
    undo.enabled = state.editorTakesUndo && state.canUndo;
    AppMenuItem redo = item("menuRedo", A::redo, AppMenuShortcut{'z', true});
    redo.enabled = state.editorTakesUndo && state.canRedo;
    AppMenuSection edit{text("menuEdit"),
                        {undo, redo, AppMenuItem::separator(), item("menuCut", A::cut, AppMenuShortcut{'x'}),
                         item("menuCopy", A::copy, AppMenuShortcut{'c'}), item("menuPaste", A::paste, AppMenuShortcut{'v'}),
                         item("menuSelectAll", A::selectAll, AppMenuShortcut{'a'})}};

    AppMenuSection view{text("menuView"), {}};
    constexpr std::array<std::pair<AppThemeMode, std::string_view>, 4> themes{{{AppThemeMode::system, "themeSystem"},
                                                                                {AppThemeMode::light, "themeLight"},
                                                                                {AppThemeMode::dark, "themeDark"},
                                                                                {AppThemeMode::graphite, "themeGraphite"}}};
    for (const auto& [theme, key] : themes) {
        // The theme items share one action, and the theme field tells them apart. Their modes
        // differ, so at most one of them is checked.
        AppMenuItem t = item(key, A::selectTheme);
        t.theme = theme;
        t.checkable = true;
        t.checked = state.themeMode == theme;
        view.items.push_back(t);
    }
    view.items.push_back(AppMenuItem::separator());
    AppMenuItem spectrum = item("rtaLabel", A::toggleSpectrum);
    spectrum.checkable = true;
    spectrum.checked = state.spectrumEnabled;
    view.items.push_back(spectrum);

    AppMenuSection window{text("menuWindow"),
                          {item("menuMinimize", A::minimize, AppMenuShortcut{'m'}),
                           item("menuClose", A::close, AppMenuShortcut{'w'})}};
    return {app, edit, view, window};
}

} // namespace tavrix
