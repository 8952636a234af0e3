/*
 * Turns the store's state into the editor's menu bar, and menu choices and key presses into calls
 * on the store and the window host. A chosen item goes through performAction(), while a key press
 * goes from handleKeyEvent() through keyboardCommand() to handleKeyboardCommand(). Menu contents
 * come from buildAppMenu(state()), which runs again when a menu opens or an item is chosen, so
 * section and item indexes tie the live actions to the fresh data. attach() has to come before
 * build() or install(), because state() reads the store, and key presses have no effect until
 * setKeyboardCommandsInstalled(true).
 */
#include "TavrixUI/Shell/ApplicationMenu.hpp"

#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Shell/Model/SurfaceTheme.hpp"
#include "TavrixUI/Shell/ScriptFonts.hpp"
#include "TavrixUI/Shell/ShellWindowHost.hpp"
#include "TavrixUI/Shell/SystemAppearance.hpp"
#include "TavrixUI/Shell/ToolkitTranslations.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tavrix {

namespace {

// A null widget gives false, so the result of QApplication::focusWidget() can be passed straight
// in.
bool isTextView(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

/// A sheet here is a window-modal dialog: attached to the key window, or the key window itself.
bool hasSheet(const QWidget& window) {
    if (qobject_cast<const QDialog*>(&window)) return true;
    // The search goes through all descendants, and hidden dialogs do not count: one kept for reuse
    // must not block the commands.
    for (const QDialog* d : window.findChildren<QDialog*>())
        if (d->isVisible()) return true;
    return false;
}

QKeySequence keySequence(const AppMenuShortcut& s) {
    // Qt's letter keys have the codes of the capitals, so the character is upper-cased first: 'z'
    // (0x7A) becomes 0x5A, which is Qt::Key_Z. This combination just carries the key; the
    // modifiers are gathered in `mods`, so 'z' with shift ends as Ctrl+Shift+Z.
    QKeyCombination combo(Qt::ControlModifier, Qt::Key(QChar(s.key).toUpper().unicode()));
    Qt::KeyboardModifiers mods = Qt::ControlModifier;
    if (s.shift) mods |= Qt::ShiftModifier;
    if (s.option) mods |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(mods, combo.key()));
}

/// Ctrl-keys the command filter or the focused text field handle: shown in the menu only.
bool isShownOnly(AppMenuAction a) {
    switch (a) {
    case AppMenuAction::undo:
    case AppMenuAction::redo:
    case AppMenuAction::openSettings:
    case AppMenuAction::close:
    case AppMenuAction::cut:
    case AppMenuAction::copy:
    case AppMenuAction::paste:
    case AppMenuAction::selectAll: return true;
    default: return false;
    }
}

} // namespace

AppMenuState ApplicationMenu::state() const {
    AppMenuState state;
    // The language of the last build wins over the store's, so data made afresh for an existing
    // menu bar is in the language that bar was built in. Before the first build the store's
    // language is used.
    state.language = language_.value_or(store_->language());
    state.themeMode = store_->themeMode();
    state.spectrumEnabled = store_->spectrumEnabled();
    // False while a text field has the focus, even in the editor, so that undo there is not taken
    // for the store's undo.
    state.editorTakesUndo = windows_.isEditorKeyWindow() && !isTextView(QApplication::focusWidget());
    state.canUndo = store_->canUndo();
    state.canRedo = store_->canRedo();
    return state;
}

void ApplicationMenu::build(AppLanguage language, QMainWindow* editor) {
    applyWindowScriptFonts(language);
    applyToolkitTranslations(language);
    // Has to be set before install(), which reads it through state() for the titles. The count
    // below goes up even with no editor open; an editor opened later gets its bar from install().
    language_ = language;
    ++buildCount_;
    if (editor) install(*editor);
}

void ApplicationMenu::install(QMainWindow& editor) {
    auto* bar = new QMenuBar(&editor);
    // Keeps the bar inside the window, where the palette set by theme() reaches it; a native bar
    // is drawn by the platform.
    bar->setNativeMenuBar(false);
    const std::vector<AppMenuSection> sections = buildAppMenu(state());
    for (std::size_t s = 0; s < sections.size(); ++s) {
        QMenu* menu = bar->addMenu(QString::fromStdString(sections[s].title));
        // The themes are one choice: each shows as a radio item and one check moves among them.
        QActionGroup* themes = nullptr;
        for (std::size_t i = 0; i < sections[s].items.size(); ++i) {
            const AppMenuItem& item = sections[s].items[i];
            if (item.isSeparator) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromStdString(item.title));
            if (item.shortcut) {
                action->setShortcut(keySequence(*item.shortcut));
                // A widget shortcut on a menu's action does not fire while the focus is elsewhere
                // in the window. The key press then stays free for the focused field or for
                // handleKeyEvent(), while the menu still prints the key beside the title. The
                // other shortcuts work in any window of the program.
                action->setShortcutContext(isShownOnly(item.action) ? Qt::WidgetShortcut : Qt::ApplicationShortcut);
            }
            action->setCheckable(item.checkable);
            if (item.action == AppMenuAction::selectTheme) {
                // Made at the first theme item and owned by the menu. A QActionGroup is exclusive
                // by default, which is what moves the check.
                if (!themes) themes = new QActionGroup(menu);
                themes->addAction(action);
            }
            // Nothing here hides other programs or shows them again.
            if (item.action == AppMenuAction::hideOthers || item.action == AppMenuAction::showAll)
                action->setEnabled(false);
            // Captures the indexes and not the item, so the choice runs with the state of that
            // moment, such as whether undo is still enabled. This relies on buildAppMenu() giving
            // the same sections and items in the same order for every state; an item that comes
            // and goes would make an index point at its neighbour.
            QObject::connect(action, &QAction::triggered, this, [this, s, i] {
                const auto fresh = buildAppMenu(state());
                performAction(fresh[s].items[i]);
            });
        }
        // Checks and enabled states are read when the menu opens.
        QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu, s] {
            const auto fresh = buildAppMenu(state());
            const QList<QAction*> actions = menu->actions();
            // A separator is a QAction too, so positions in the menu match positions in the items:
            // for title, separator, title the second title is index 2 in both. Skipping separators
            // when counting would shift everything after them.
            for (qsizetype i = 0; i < actions.size() && std::size_t(i) < fresh[s].items.size(); ++i) {
                const AppMenuItem& item = fresh[s].items[std::size_t(i)];
                if (item.isSeparator) continue;
                actions[i]->setChecked(item.checked);
                // These two were disabled in install() and must not be enabled again by the fresh
                // data.
                if (item.action != AppMenuAction::hideOthers && item.action != AppMenuAction::showAll)
                    actions[i]->setEnabled(item.enabled);
            }
        });
    }
    // The editor takes ownership of the bar and drops an earlier one. theme() comes after this
    // because it finds the bar through the editor.
    editor.setMenuBar(bar);
    theme(editor);
}

void ApplicationMenu::theme(QMainWindow& editor) {
    QMenuBar* bar = editor.menuBar();
    if (!bar || !store_) return;
    const MenuBarColors c =
        menuBarColors(store_->themeMode(), SystemAppearance::isDark(), SystemAppearance::reduceTransparency());
    QPalette palette = bar->palette();
    // A palette keeps separate colours for the active, inactive and disabled groups. Setting one
    // group alone would let the bar change colours when the window loses the focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, toQColor(c.background));
        palette.setColor(group, QPalette::Button, toQColor(c.background));
        palette.setColor(group, QPalette::Base, toQColor(c.menuBackground));
        palette.setColor(group, QPalette::Highlight, toQColor(c.highlight));
        palette.setColor(group, QPalette::HighlightedText, toQColor(c.highlightedText));
        const QColor text = toQColor(group == QPalette::Disabled ? c.disabledText : c.text);
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            palette.setColor(group, role, text);
    }
    bar->setPalette(palette);
    // Makes Qt fill the bar with its palette's Window colour before it paints.
    bar->setAutoFillBackground(true);
    // The menus are windows of their own and take no palette from the bar.
    QPalette menus = palette;
    // The copy already has the text and highlight colours; just the two ground roles change from
    // the bar's colour to the menus'.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        menus.setColor(group, QPalette::Window, toQColor(c.menuBackground));
        menus.setColor(group, QPalette::Button, toQColor(c.menuBackground));
    }
    // Reaches the menus that exist now, so install() calls theme() after it has added them.
    for (QMenu* menu : bar->findChildren<QMenu*>()) menu->setPalette(menus);
}

void ApplicationMenu::performAction(const AppMenuItem& item) {
    QWidget* focus = QApplication::focusWidget();
    // The three text classes share no base class with these slots, so the slot is called by name
    // through the meta-object. With any other focus, or none, the edit command does nothing.
    auto editFocused = [&](const char* slot) {
        if (isTextView(focus)) QMetaObject::invokeMethod(focus, slot);
    };
    switch (item.action) {
    case AppMenuAction::openAbout: windows_.showAboutWindow(); break;
    case AppMenuAction::openSettings: windows_.showSettingsWindow(windows_.settingsTab(), std::nullopt, true); break;
    case AppMenuAction::hideApp: windows_.minimizeWindows(); break;
    case AppMenuAction::hideOthers:
    case AppMenuAction::showAll: break;
    case AppMenuAction::quit: store_->quitApplication(); break;
    case AppMenuAction::undo:
    case AppMenuAction::redo:
        // The item was built when it was chosen, so this drops an undo or redo that was possible
        // when the menu opened but no longer is.
        if (!item.enabled) break;
        if (item.action == AppMenuAction::undo) store_->undo();
        else store_->redo();
        break;
    case AppMenuAction::cut: editFocused("cut"); break;
    case AppMenuAction::copy: editFocused("copy"); break;
    case AppMenuAction::paste: editFocused("paste"); break;
    case AppMenuAction::selectAll: editFocused("selectAll"); break;
    case AppMenuAction::selectTheme:
        if (item.theme) store_->setThemeMode(*item.theme);
        break;
    case AppMenuAction::toggleSpectrum: store_->toggleSpectrum(); break;
    case AppMenuAction::minimize:
        if (QWidget* active = QApplication::activeWindow()) active->showMinimized();
        break;
    case AppMenuAction::close:
        if (QWidget* active = QApplication::activeWindow()) active->close();
        break;
    }
}

bool ApplicationMenu::handleKeyboardCommand(KeyboardCommand command) {
    // Returning false from here on means the key was not consumed and goes on to its normal
    // receiver.
    if (command == KeyboardCommand::none) return false;
    // While a hot key is being recorded, the combination belongs to the recorder, even when it is
    // also a command.
    if (windows_.isRecordingHotKey()) return false;
    QWidget* key = QApplication::activeWindow();
    if (!key || !key->isVisible()) return false;
    // A pop-up's field (the numeric entry) has the keys while the window under it stays the key
    // window.
    const bool textFocused = isTextView(QApplication::focusWidget()) || isTextView(key->focusWidget());
    const bool isEditor = key == windows_.window(UIWindowKind::editor);
    switch (command) {
    case KeyboardCommand::undo:
    case KeyboardCommand::redo:
        // Undo belongs to the editor's own content: a focused text field keeps the key for its own
        // history, and an open sheet blocks the command.
        if (textFocused || !isEditor || hasSheet(*key)) return false;
        if (command == KeyboardCommand::undo && store_->canUndo()) store_->undo();
        if (command == KeyboardCommand::redo && store_->canRedo()) store_->redo();
        // Consumed even when there was nothing to do: Ctrl+Z with an empty history runs no undo
        // but still goes no further.
        return true;
    case KeyboardCommand::openSettings:
        // No test for the editor or for a text field, so this command also works while typing and
        // from other windows.
        if (hasSheet(*key)) return false;
        windows_.showSettingsWindow(windows_.settingsTab(), std::nullopt, true);
        return true;
    case KeyboardCommand::closeWindow:
        // Tested before the sheet check, so a dialog does not hold this panel open, and closed
        // through the window host instead of directly.
        if (key == windows_.mixerPanel()) {
            windows_.closeMixerPanel();
            return true;
        }
        // hasSheet() is also true when the key window is itself a dialog, so this command closes
        // neither a dialog nor the window beneath it.
        if (hasSheet(*key)) return false;
        key->close();
        return true;
    case KeyboardCommand::openProfileLibrary:
        if (textFocused || !isEditor || hasSheet(*key)) return false;
        store_->openProfileLibrary();
        return true;
    case KeyboardCommand::none: return false;
    }
    return false;
}

bool ApplicationMenu::handleKeyPress(QKeyEvent& event) {
    if (!keyboardCommandsInstalled_) return false;
    return handleKeyboardCommand(keyboardCommand(event));
}

KeyboardCommand ApplicationMenu::keyboardCommand(const QKeyEvent& event) const {
    KeyInput key;
    const int code = event.key();
    // Keys from 0x20 up to 0x00FFFFFF are character codes; Qt's special keys start at 0x01000000.
    // Ctrl+, arrives as 0x2C and gives ",", while Escape (0x01000000) leaves the characters empty.
    if (code >= 0x20 && code < 0x01000000)
        key.characters = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1).toStdString();
    // Zero means the event carries no scan code, as with a synthesized one, so the physical key
    // stays unset instead of being taken for key 0.
    if (event.nativeScanCode() != 0) key.physicalKey = event.nativeScanCode();
    const Qt::KeyboardModifiers mods = event.modifiers();
    // Qt's Control modifier plays the command role, in line with keySequence(), and the Meta
    // modifier takes the control role.
    key.command = mods.testFlag(Qt::ControlModifier);
    key.control = mods.testFlag(Qt::MetaModifier);
    key.option = mods.testFlag(Qt::AltModifier);
    key.shift = mods.testFlag(Qt::ShiftModifier);
    return classifyKeyboardCommand(key);
}

bool ApplicationMenu::handleMenuKeyPress(QKeyEvent& event) {
    if (!keyboardCommandsInstalled_) return false;
    const KeyboardCommand command = keyboardCommand(event);
    // Other keys are left to the open menu, for moving through it or choosing an item.
    if (command != KeyboardCommand::openSettings && command != KeyboardCommand::closeWindow) return false;
    // Checked before the pop-ups close, since handleKeyboardCommand() would refuse the command
    // anyway and the menu would have closed for nothing. The loop below is needed for nested
    // menus: closing one makes the next the active pop-up.
    if (windows_.isRecordingHotKey()) return false;
    // The menu goes first, as after a choice, and the command acts on the window under it.
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    return handleKeyboardCommand(command);
}

bool ApplicationMenu::handleKeyEvent(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    // The cast is valid because the type was checked just above.
    auto& key = *static_cast<QKeyEvent*>(event);
    // An open menu holds the keyboard: Ctrl+, and Ctrl+W still reach the program.
    if (qobject_cast<QMenu*>(watched) && watched == QApplication::activePopupWidget() && handleMenuKeyPress(key))
        return true;
    // A key press is delivered to the focus widget and then up its parents: act on the first.
    if (watched == QApplication::focusWidget() && handleKeyPress(key)) return true;
    if (!QApplication::focusWidget() && qobject_cast<QWidget*>(watched)->isWindow() && handleKeyPress(key))
        return true;
    return false;
}

} // namespace tavrix
