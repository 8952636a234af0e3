/*
 * Builds the application menu from a plain state value and checks its layout, shortcuts, check
 * marks and enabled flags. The menu is a snapshot: a changed state shows only after buildAppMenu
 * runs again. The fixture points L10n at the resources in the source tree before a test body runs,
 * because titles are compared as text.
 */
#include "TavrixUI/Shell/Model/AppMenu.hpp"
#include "TestSupport/TestPaths.hpp"

#include "TavrixShared/Localization/L10n.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tavrix;

namespace {

// Returns the first item, separators aside, whose action and theme both match, or null. The theme
// items share one action, so selectTheme needs its theme too; the other items are looked up with
// no theme. The pointer goes into the menu passed in and dies with it.
const AppMenuItem* find(const std::vector<AppMenuSection>& menu, AppMenuAction action,
                        std::optional<AppThemeMode> theme = std::nullopt) {
    for (const AppMenuSection& s : menu)
        for (const AppMenuItem& i : s.items)
            if (!i.isSeparator && i.action == action && i.theme == theme) return &i;
    return nullptr;
}

class AppMenuTest : public ::testing::Test {
protected:
    AppMenuTest() {
        L10n::setResourcesDirectoryOverride(std::filesystem::path(testpaths::sourceDir) / "Resources");
    }
    // The override is static state that would outlive the test, so it is taken back here.
    ~AppMenuTest() override { L10n::setResourcesDirectoryOverride(std::nullopt); }
};

} // namespace

TEST_F(AppMenuTest, HasFourMenusInOrderWithTheirShortcuts) {
    AppMenuState state;
    state.language = AppLanguage::en;
    const auto menu = buildAppMenu(state);
    ASSERT_EQ(menu.size(), 4u);
    EXPECT_EQ(menu[0].title, "Tavrix");
    EXPECT_EQ(menu[1].title, "Edit");
    EXPECT_EQ(menu[2].title, "View");
    EXPECT_EQ(menu[3].title, "Window");
    EXPECT_EQ(menu[0].items.size(), 9u);
    EXPECT_EQ(menu[2].items.size(), 6u);
    EXPECT_EQ(find(menu, AppMenuAction::openSettings)->shortcut, (AppMenuShortcut{','}));
    EXPECT_EQ(find(menu, AppMenuAction::hideOthers)->shortcut, (AppMenuShortcut{'h', false, true}));
    EXPECT_EQ(find(menu, AppMenuAction::redo)->shortcut, (AppMenuShortcut{'z', true}));
    EXPECT_EQ(find(menu, AppMenuAction::close)->shortcut, (AppMenuShortcut{'w'}));
    EXPECT_FALSE(find(menu, AppMenuAction::openAbout)->shortcut);
    EXPECT_EQ(find(menu, AppMenuAction::quit)->title, "Quit Tavrix");
}

TEST_F(AppMenuTest, ChecksFollowTheThemeAndTheSpectrumAndUndoNeedsTheEditor) {
    AppMenuState state;
    state.language = AppLanguage::en;
    state.themeMode = AppThemeMode::graphite;
    state.spectrumEnabled = false;
    state.canUndo = true;
    auto menu = buildAppMenu(state);
    EXPECT_TRUE(find(menu, AppMenuAction::selectTheme, AppThemeMode::graphite)->checked);
    EXPECT_FALSE(find(menu, AppMenuAction::selectTheme, AppThemeMode::system)->checked);
    EXPECT_FALSE(find(menu, AppMenuAction::toggleSpectrum)->checked);
    // canUndo alone is not enough: undo stays off until editorTakesUndo is set too.
    EXPECT_FALSE(find(menu, AppMenuAction::undo)->enabled);
    state.editorTakesUndo = true;
    menu = buildAppMenu(state);
    EXPECT_TRUE(find(menu, AppMenuAction::undo)->enabled);
    EXPECT_FALSE(find(menu, AppMenuAction::redo)->enabled);
    EXPECT_TRUE(find(menu, AppMenuAction::quit)->enabled);
}
