/*
 * Switches the tray's language and reads back the shortcut text of a freshly filled menu, so that
 * key names are seen to follow the language.
 */
#include "Tavrix/Shell/Widgets/TrayStatusBar.hpp"
#include "Tavrix/Shell/Widgets/TrayTranslations.hpp"
#include "WidgetsTestApplication.hpp"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace tavrix {
namespace {

// The text a menu draws beside its item.
std::string shownShortcut() {
    StatusMenuItem settings = StatusMenuItem::make("Settings…", StatusItemMenuAction::menuOpenSettings);
    settings.keyEquivalent = ",";
    QMenu menu;
    fillMenu(menu, {settings}, [](const StatusMenuItem&) {});
    // NativeText is the translated form; PortableText would read "Ctrl+," in German too.
    return menu.actions().front()->shortcut().toString(QKeySequence::NativeText).toStdString();
}

TEST(TrayTranslations, TheKeyBesideSettingsIsNamedInTheMenusLanguageAndFollowsItsChanges) {
    test::ensureWidgetsApplication();
    // German comes twice, so going back to a language is covered as well.
    const std::vector<std::pair<AppLanguage, std::string>> cases = {
        {AppLanguage::de, "Strg+,"}, {AppLanguage::en, "Ctrl+,"}, {AppLanguage::de, "Strg+,"}};
    for (const auto& [language, shown] : cases) {
        applyTrayTranslations(language);
        EXPECT_EQ(shownShortcut(), shown);
    }
    // The application outlives this test, so English is put back.
    applyTrayTranslations(AppLanguage::en);
}

} // namespace
} // namespace tavrix
