/*
 * Checks the status bar adapter for Qt without a real tray: the offscreen platform offers none, so
 * the tests work on the parts that need no icon on screen. A menu model goes through fillMenu into
 * a QMenu, and the callback given there reports the chosen item back. Wheel events go through
 * watchTrayWheel, which turns them into samples for a handler that may take or refuse them. Icons
 * are drawn to an image and read back pixel by pixel.
 */
#include "Tavrix/Shell/Widgets/TrayStatusBar.hpp"
#include "WidgetsTestApplication.hpp"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrix {
namespace {

// Menus, pixmaps and the bar itself need a QApplication, so the fixture makes sure of one before
// the test body runs; the tests share it.
class TrayStatusBarTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensureWidgetsApplication(); }
};

TEST_F(TrayStatusBarTest, WithoutATrayItemsExistButShowNothingAndOneLineSaysSo) {
    std::vector<std::string> lines;
    // The sink gathers log lines for the whole test, so the count at the end covers construction,
    // both items and the calls made on them.
    TrayStatusBar bar([&](std::string_view line) { lines.emplace_back(line); });
    ASSERT_FALSE(bar.isTrayAvailable());  // the offscreen platform has no tray
    auto mixer = bar.makeItem();
    auto eq = bar.makeItem();
    ASSERT_TRUE(mixer && eq);
    bool built = false;
    // The provider leaves a mark when asked, which shows whether openMenu builds a menu that
    // nobody could see.
    mixer->menuProvider = [&] {
        built = true;
        return StatusMenu{};
    };
    mixer->setImage({MenuBarIconRenderer::MixerVariant::normal(), false, true, "Mixer"});
    mixer->setAlpha(0.5);
    mixer->setToolTip("tip");
    eq->setVisible(true);
    mixer->openMenu();
    EXPECT_FALSE(built);
    EXPECT_EQ(mixer->screenRect(), std::nullopt);
    ASSERT_EQ(lines.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(lines[0].rfind("Info: ", 0), 0u);
}

TEST_F(TrayStatusBarTest, CommandIsCtrlAndControlIsMeta) {
    // The first flag follows Ctrl and the second Meta; Alt and Shift set the last two.
    EXPECT_EQ(statusItemModifiers(Qt::ControlModifier), (StatusItemModifiers{true, false, false, false}));
    EXPECT_EQ(statusItemModifiers(Qt::MetaModifier), (StatusItemModifiers{false, true, false, false}));
    EXPECT_EQ(statusItemModifiers(Qt::AltModifier | Qt::ShiftModifier), (StatusItemModifiers{false, false, true, true}));
}

TEST_F(TrayStatusBarTest, MenuModelBecomesAQMenuWhoseItemsReportBack) {
    StatusMenuItem output = StatusMenuItem::make("Output: Speakers");
    // The numbers 42 and 43 tell the two outputs apart when the chosen item is reported back.
    output.submenu = {StatusMenuItem::make("Speakers", StatusItemMenuAction::menuSelectOutput, uint32_t{42}),
                      StatusMenuItem::make("Headphones", StatusItemMenuAction::menuSelectOutput, uint32_t{43})};
    output.submenu[0].checked = true;
    StatusMenuItem header = StatusMenuItem::make("Header");
    header.enabled = false;
    StatusMenuItem settings = StatusMenuItem::make("Settings…", StatusItemMenuAction::menuOpenSettings);
    settings.keyEquivalent = ",";
    // The items are complete before this line, because the model is built from them as they stand
    // here.
    const StatusMenu model = {header, StatusMenuItem::separator(), output, settings};
    QMenu menu;
    std::vector<StatusMenuItem> chosen;
    fillMenu(menu, model, [&](const StatusMenuItem& item) { chosen.push_back(item); });
    const auto actions = menu.actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isSeparator());
    // Stops the test before the submenu is dereferenced below.
    ASSERT_NE(actions[2]->menu(), nullptr);
    const auto sub = actions[2]->menu()->actions();
    ASSERT_EQ(sub.size(), 2);
    EXPECT_TRUE(sub[0]->isChecked());
    EXPECT_FALSE(sub[1]->isChecked());
    // The model names just the key; the Ctrl part is added when the menu is filled.
    EXPECT_EQ(actions[3]->shortcut(), QKeySequence("Ctrl+,"));
    // Triggering the action stands for a click and needs no visible menu.
    sub[1]->trigger();
    actions[0]->trigger();  // disabled: nothing
    ASSERT_EQ(chosen.size(), 1u);
    // The value 43 shows that the callback got the submenu's own item and not the parent that
    // holds it.
    EXPECT_EQ(chosen[0].representedObject, MenuRepresentedObject(uint32_t{43}));
}

// The menu holds the keyboard while it is open, from its own items or from a submenu's.
TEST_F(TrayStatusBarTest, TheShortcutShownBesideAnItemChoosesItWhileTheMenuIsOpen) {
    StatusMenuItem output = StatusMenuItem::make("Output: Speakers");
    output.submenu = {StatusMenuItem::make("Speakers", StatusItemMenuAction::menuSelectOutput, uint32_t{42})};
    StatusMenuItem settings = StatusMenuItem::make("Settings…", StatusItemMenuAction::menuOpenSettings);
    settings.keyEquivalent = ",";
    const StatusMenu model = {output, settings, StatusMenuItem::make("About", StatusItemMenuAction::menuOpenAbout)};
    // Choosing an item closes the menus, so both runs start with a fresh menu and an empty list.
    for (bool fromSubmenu : {false, true}) {
        SCOPED_TRACE(fromSubmenu ? "from the open submenu" : "from the menu");
        QMenu menu;
        std::vector<StatusItemMenuAction> chosen;
        fillMenu(menu, model, [&](const StatusMenuItem& item) { chosen.push_back(item.action); });
        // Unlike exec, popup returns at once, which lets the test send keys while the menu is
        // open.
        menu.popup(QPoint(100, 100));
        QMenu* sub = menu.actions()[0]->menu();
        if (fromSubmenu) sub->popup(QPoint(300, 100));
        QApplication::processEvents();
        QMenu* target = fromSubmenu ? sub : &menu;
        // Ctrl with a key that no item shows goes first: it must choose nothing, or the comma
        // below would prove little.
        QKeyEvent other(QEvent::KeyPress, Qt::Key_Period, Qt::ControlModifier, ".");
        QApplication::sendEvent(target, &other);
        EXPECT_TRUE(chosen.empty()) << "a key no item shows";
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Comma, Qt::ControlModifier, ",");
        QApplication::sendEvent(target, &press);
        // Exactly one entry, so the key is not handled once by the submenu and again by its
        // parent. In the second run the key goes to the submenu, which has no such item itself.
        EXPECT_EQ(chosen, std::vector{StatusItemMenuAction::menuOpenSettings});
        EXPECT_FALSE(menu.isVisible()) << "closed as after a click";
        EXPECT_FALSE(sub->isVisible());
    }
}

// In Qt menu text one ampersand marks the next character as a mnemonic and two draw a single one.
// A title must therefore be escaped: "R&B && Soul" comes out right when stored as "R&&B &&&&
// Soul".
TEST_F(TrayStatusBarTest, AnAmpersandInATitleIsShownAsWrittenAndMakesNoMnemonic) {
    StatusMenuItem presets = StatusMenuItem::make("Presets: Vocal & Podcast");
    presets.submenu = {StatusMenuItem::make("Vocal & Podcast", StatusItemMenuAction::menuSelectPreset),
                       StatusMenuItem::make("R&B && Soul", StatusItemMenuAction::menuSelectPreset)};
    const StatusMenu model = {presets, StatusMenuItem::make("Privacy & Security", StatusItemMenuAction::menuOpenSettings)};
    QMenu menu;
    fillMenu(menu, model, [](const StatusMenuItem&) {});
    const auto actions = menu.actions();
    ASSERT_EQ(actions.size(), 2);
    ASSERT_NE(actions[0]->menu(), nullptr);
    const auto sub = actions[0]->menu()->actions();
    ASSERT_EQ(sub.size(), 2);
    const std::vector<std::pair<QAction*, QString>> cases = {{actions[0], "Presets: Vocal & Podcast"},
                                                             {actions[1], "Privacy & Security"},
                                                             {sub[0], "Vocal & Podcast"},
                                                             {sub[1], "R&B && Soul"}};
    for (const auto& [action, shown] : cases) {
        // The text a menu draws is the one with its mnemonic marks taken out.
        EXPECT_EQ(action->iconText(), shown);
        // An unescaped "R&B" would give Alt+B here, even though the menu might look almost right.
        EXPECT_TRUE(QKeySequence::mnemonic(action->text()).isEmpty()) << shown.toStdString();
    }
}

TEST_F(TrayStatusBarTest, AWheelTurnedOverTheTrayIconReachesTheScrollHandlingAsASample) {
    struct Case {
        const char* name;
        QPoint pixels, angle;
        Qt::KeyboardModifiers modifiers;
        Qt::ScrollPhase phase;
        bool inverted;
        // The two numbers are the horizontal and vertical amounts. Of the flags, the first is set
        // when pixels are given, the second for momentum, the third for an inverted device and the
        // last when a modifier such as Shift or Alt is held.
        ScrollWheelEventSample expected;
    };
    // An angle of 120 makes one step, so -240 gives -2. Where pixels are present they win
    // unscaled: 7 pixels with an angle of 56 give 7. With Alt the horizontal -120 is read as the
    // vertical -1.
    const std::vector<Case> cases = {
        {"one notch up", {}, {0, 120}, Qt::NoModifier, Qt::NoScrollPhase, false, {0, 1, false, false, false, false}},
        {"two notches down", {}, {0, -240}, Qt::NoModifier, Qt::NoScrollPhase, false, {0, -2, false, false, false, false}},
        {"touchpad pixels", {0, 7}, {0, 56}, Qt::NoModifier, Qt::ScrollUpdate, true, {0, 7, true, false, true, false}},
        {"momentum tail", {0, 3}, {0, 24}, Qt::NoModifier, Qt::ScrollMomentum, false, {0, 3, true, true, false, false}},
        {"shift is fine", {}, {0, 120}, Qt::ShiftModifier, Qt::NoScrollPhase, false, {0, 1, false, false, false, true}},
        // X11 turns a vertical wheel with Alt into a horizontal one.
        {"alt turned sideways", {}, {-120, 0}, Qt::AltModifier, Qt::NoScrollPhase, false, {0, -1, false, false, false, true}},
    };
    // A plain QObject does not handle wheel events, so a true result from sendEvent can come only
    // from the watch.
    QObject icon;
    std::vector<ScrollWheelEventSample> seen;
    bool take = true;
    // Both variables are captured by reference, so the test can empty the list and change the
    // answer between events.
    watchTrayWheel(icon, [&](const ScrollWheelEventSample& s) {
        seen.push_back(s);
        return take;
    });
    for (const Case& c : cases) {
        seen.clear();
        QWheelEvent wheel(QPointF(9, 9), QPointF(1588, 12), c.pixels, c.angle, Qt::NoButton, c.modifiers, c.phase,
                          c.inverted);
        EXPECT_TRUE(QCoreApplication::sendEvent(&icon, &wheel)) << c.name;
        ASSERT_EQ(seen.size(), 1u) << c.name;
        EXPECT_EQ(seen[0], c.expected) << c.name;
    }
    // A handler that refuses the sample must leave the event unhandled, which sendEvent reports as
    // false.
    take = false;
    QWheelEvent passed(QPointF(9, 9), QPointF(1588, 12), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
    EXPECT_FALSE(QCoreApplication::sendEvent(&icon, &passed));
}

TEST_F(TrayStatusBarTest, TemplateGlyphsTakeTheTextColourAndKeepTheirAlpha) {
    MenuBarIconCache cache("", "");
    const QIcon icon = trayIcon(cache.mixerIcon(MenuBarIconRenderer::MixerVariant::normal()), 0.5, Qt::white);
    // This format keeps colour apart from alpha, so a half transparent white still reads as red
    // 255.
    const QImage image = icon.pixmap(QSize(18, 18)).toImage().convertToFormat(QImage::Format_ARGB32);
    // Inside the first bar at scale 1: 0.885 of the glyph at half alpha, white.
    const QColor c = image.pixelColor(4, 18 - 1 - 5);
    // The expected alpha is 0.885 * 0.5 = 0.4425; the tolerance leaves room for rounding to 8
    // bits.
    EXPECT_NEAR(c.alphaF(), 0.885 * 0.5, 0.02);
    EXPECT_EQ(c.red(), 255);
    // The same white is passed here, but this icon has a colour of its own. Had it been tinted
    // like the template, green would read 255 below.
    const QIcon coloured = trayIcon(cache.mixerIcon(MenuBarIconRenderer::MixerVariant::micLocked(false)), 1, Qt::white);
    // Image rows count from the top, so 18 - 1 - 10 = 7 is the row ten above the bottom one.
    const QColor shield = coloured.pixmap(QSize(18, 18)).toImage().pixelColor(14, 18 - 1 - 10);
    EXPECT_LT(shield.green(), 100);  // the red stays red
}

} // namespace
} // namespace tavrix
