/*
 * Installs the program's style on the running QApplication and checks that real widgets take their
 * colours from it. Each test turns a theme into ControlColors with controlColors(), hands them to
 * setColors(), and then reads palettes or grabbed pixels. Where widgets are on screen, events are
 * processed in between, so that palette changes and repaints have arrived before anything is read.
 * The style, the palettes and the tool tip palette belong to the whole application, so the fixture
 * puts them back after each test.
 */
#include "TavrixUI/Shell/ApplicationStyle.hpp"

#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/ThemedText.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace tavrix;
using tavrix::test::GrabProbe;

namespace {

// The program's style for one test; the toolkit's own again afterwards.
class ApplicationStyleTest : public ::testing::Test {
protected:
    // Installed anew for each test, so no test sees colours that another one set.
    ApplicationStyleTest() : style(ApplicationStyle::install()) {}
    ~ApplicationStyleTest() override {
        // The application owns the style it is given and drops the one before, so the style member
        // must not be used after this call.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        // Qt keeps palettes by class name, and one more for tool tips. They do not go away with
        // the style, so both are overwritten with the general palette before the next test.
        QApplication::setPalette(QApplication::palette(), "QMenu");
        QToolTip::setPalette(QApplication::palette());
    }

    ApplicationStyle* style;
};

QColor colour(const PaletteColor& c) { return toQColor(c); }

} // namespace

TEST_F(ApplicationStyleTest, ATickedCheckBoxShowsATickOnTheAccentAndAnEmptyOneItsField) {
    const ControlColors dark = controlColors(AppThemeMode::dark, false);
    style->setColors(dark);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* ticked = new QCheckBox(&window);
    auto* empty = new QCheckBox(&window);
    // As the onboarding and diagnostics windows style theirs.
    const ThemePalette palette{ColorScheme::dark, AppThemeMode::dark, false};
    for (QCheckBox* box : {ticked, empty}) {
        styleCheckBox(*box, palette, uiFont(11.5), 16);
        layout->addWidget(box);
    }
    ticked->setChecked(true);
    window.resize(60, 60);
    window.show();
    // Lays the window out and paints it; before this the boxes have no final geometry to read.
    QApplication::processEvents();

    // Asks the box's own style where it draws the indicator, so the points below stay right if the
    // margins change. The rectangle is in the box's coordinates, the same as those of a grab of
    // that box.
    auto indicator = [](QCheckBox& box) {
        QStyleOptionButton option;
        option.initFrom(&box);
        return box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    };
    const QRect on = indicator(*ticked);
    // In a much smaller box the two sample points would run into the frame or into each other.
    ASSERT_GE(on.width(), 14);
    const GrabProbe tickedGrab(*ticked);
    // The tick's corner at (0.43, 0.71) of the box, in the ink on the accent; beside it the accent.
    const QPoint corner(on.left() + int(on.width() * 0.43), on.top() + int(on.height() * 0.69));
    // In a box 16 pixels wide and high, the tick is sampled at (6, 11) and this point is (12, 12),
    // both counted from the box's top left.
    const QPoint besideTick(on.left() + int(on.width() * 0.75), on.top() + int(on.height() * 0.75));
    const QColor accent = colour(dark.highlight);
    const QColor mark = colour(dark.highlightedText);
    EXPECT_TRUE(GrabProbe::isNear(tickedGrab.pixel(besideTick.x(), besideTick.y()), accent, 12));
    // The tick is a thin smoothed line whose pixels blend with the accent, hence 40 here against
    // 12 for the plain area beside it.
    EXPECT_TRUE(GrabProbe::isNear(tickedGrab.pixel(corner.x(), corner.y()), mark, 40))
        << "a tick, not a plain square: " << tickedGrab.pixel(corner.x(), corner.y()).name().toStdString();
    const QRect off = indicator(*empty);
    const GrabProbe emptyGrab(*empty);
    // The centre is read because a filled or ticked box would show there; the empty one must show
    // the field colour of the theme.
    EXPECT_TRUE(GrabProbe::isNear(emptyGrab.pixel(off.center().x(), off.center().y()), colour(dark.base), 6));
    test::writeScreenshot("checkbox-dark", tickedGrab.image());
}

// Gathers each kind of secondary window, sets three themes in turn and compares the palettes the
// widgets end up with. The colours are written out as numbers, so a change in controlColors()
// shows up here too.
TEST_F(ApplicationStyleTest, DialogsMenusAndComboListsTakeTheDarkPaletteAndFollowTheTheme) {
    QWidget window;
    auto* combo = new QComboBox(&window);
    combo->addItems({"Flat", "Vocal & Podcast"});
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(combo);
    auto* sheet = new QDialog(&window);
    auto* alert = new QMessageBox(QMessageBox::Warning, "Delete", "Delete the preset?", QMessageBox::Cancel, &window);
    // Has no parent and so inherits nothing from the window; its colours can only come from the
    // application.
    QMenu menu;
    menu.addAction("Rename");
    menu.addAction("Delete")->setEnabled(false);
    // A menu whose owner picked a colour. It goes through every theme change with the others and
    // must keep its red.
    QMenu ownColours;
    QPalette red = ownColours.palette();
    red.setColor(QPalette::Window, Qt::red);
    ownColours.setPalette(red);
    window.show();
    sheet->show();
    alert->show();
    // The menus are never shown, and showing is what normally polishes a widget. Without this call
    // the style would not have dealt with them yet.
    menu.ensurePolished();
    ownColours.ensurePolished();
    QApplication::processEvents();

    struct Case {
        AppThemeMode theme;
        QColor window, base, text, disabled;
    };
    // The opaque surfaces, the controls' fields and the inks flattened on them.
    const Case cases[] = {
        {AppThemeMode::dark, QColor::fromRgbF(0.102f, 0.108f, 0.124f), QColor::fromRgbF(0.18f, 0.189f, 0.208f),
         QColor::fromRgbF(0.9551f, 0.9554f, 0.9562f), QColor::fromRgbF(0.58692f, 0.58968f, 0.59704f)},
        {AppThemeMode::graphite, QColor::fromRgbF(0.039f, 0.043f, 0.055f), QColor::fromRgbF(0.108f, 0.115f, 0.132f),
         QColor::fromRgbF(0.96156f, 0.96172f, 0.9622f), QColor::fromRgbF(0.57716f, 0.57892f, 0.5842f)},
        {AppThemeMode::light, QColor::fromRgbF(0.948f, 0.955f, 0.968f), QColor::fromRgbF(0.92f, 0.93f, 0.948f),
         QColor::fromRgbF(0.15864f, 0.1776f, 0.21544f), QColor::fromRgbF(0.51708f, 0.5365f, 0.57488f)},
    };
    // Each theme follows the one before on the same widgets, so one that took its colours only
    // once fails from the second round on.
    for (const Case& c : cases) {
        style->setColors(controlColors(c.theme, false));
        QApplication::processEvents();
        // The list inside a combo box lives in a popup window of its own, so the combo box, its
        // list and that popup are each checked.
        const std::pair<QWidget*, const char*> windows[] = {
            {&window, "window"}, {sheet, "save sheet"}, {alert, "delete confirmation"}, {&menu, "menu"},
            {combo, "combo box"}, {combo->view(), "combo list"}, {combo->view()->window(), "combo popup"},
            {alert->findChild<QAbstractButton*>(), "alert button"}};
        for (const auto& [w, name] : windows) {
            // findChild() gives null when the alert has no button, and the palette is read through
            // the pointer next.
            ASSERT_NE(w, nullptr) << name;
            const QPalette& p = w->palette();
            // A tolerance of 1 leaves room for rounding the fractions to whole colour steps and
            // for nothing more.
            EXPECT_TRUE(GrabProbe::isNear(p.color(QPalette::Window), c.window, 1)) << name << int(c.theme);
            EXPECT_TRUE(GrabProbe::isNear(p.color(QPalette::Base), c.base, 1)) << name << int(c.theme);
            EXPECT_TRUE(GrabProbe::isNear(p.color(QPalette::Text), c.text, 1)) << name << int(c.theme);
            EXPECT_TRUE(GrabProbe::isNear(p.color(QPalette::Disabled, QPalette::Text), c.disabled, 1))
                << name << int(c.theme);
        }
        EXPECT_EQ(ownColours.palette().color(QPalette::Window), QColor(Qt::red)) << "a palette its owner chose";
        // A menu or sheet made after the theme was set, as a row's menu is at each opening.
        QMenu later;
        later.ensurePolished();
        EXPECT_TRUE(GrabProbe::isNear(later.palette().color(QPalette::Window), c.window, 1)) << int(c.theme);
    }
}

// Reads the disabled item pixel by pixel. Smoothed text only mixes the ground with the ink, so
// every pixel must lie on the straight line between those two colours.
TEST_F(ApplicationStyleTest, ADisabledMenuItemIsDrawnFlatInTheDisabledInk) {
    const ControlColors dark = controlColors(AppThemeMode::dark, false);
    style->setColors(dark);
    QMenu menu;
    menu.addAction("Export");
    QAction* off = menu.addAction("Delete Preset");
    off->setEnabled(false);
    menu.ensurePolished();
    // A menu that is never shown gets no size by itself, and the item's geometry and the grab both
    // need one.
    menu.resize(menu.sizeHint());
    const GrabProbe grab(menu);
    // Inside the menu's frame.
    const QRect item = menu.actionGeometry(off).adjusted(2, 1, -2, -2);
    // Every pixel of the item lies between its ground and the disabled ink: an etched copy in
    // another colour would show as a pixel off that line.
    const QColor ground = grab.pixel(item.left() + 2, item.center().y());
    const QColor ink = colour(dark.disabledText);
    int inked = 0, offTheLine = 0;
    for (int y = item.top(); y <= item.bottom(); ++y) {
        for (int x = item.left(); x <= item.right(); ++x) {
            const QColor px = grab.pixel(x, y);
            // How far the pixel lies from ground to ink, judged by red alone: with ground 0.2 and
            // ink 0.6, a red of 0.4 gives 0.5. Green and blue must then be halfway too. The two
            // reds must differ, or this divides by zero.
            const double t = (px.redF() - ground.redF()) / (ink.redF() - ground.redF());
            const QColor along = QColor::fromRgbF(float(ground.redF() + t * (ink.redF() - ground.redF())),
                                                  float(ground.greenF() + t * (ink.greenF() - ground.greenF())),
                                                  float(ground.blueF() + t * (ink.blueF() - ground.blueF())));
            // The small margin past 0 and 1 and the tolerance of 6 allow for rounding; a pixel
            // darker than the ground or brighter than the ink counts as off the line.
            if (t > 1.05 || t < -0.05 || !GrabProbe::isNear(px, along, 6)) ++offTheLine;
            // Counts pixels that are almost pure ink. An item with no text at all would have
            // nothing off the line, so this count is what proves that something was drawn.
            if (t > 0.8) ++inked;
        }
    }
    EXPECT_EQ(offTheLine, 0);
    EXPECT_GT(inked, 20) << "the text is drawn";
    test::writeScreenshot("menu-disabled-dark", grab.image());
}

// A widget with a style sheet draws through a style that Qt wraps around the application's, and
// its children do too. The scroll bar must still take the theme's colours through that wrapper.
TEST_F(ApplicationStyleTest, AScrollBarUnderAStyleSheetStillTakesTheTheme) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // As the diagnostics and legal windows' lists are styled.
    auto* scroll = new QScrollArea(&window);
    scroll->setStyleSheet("QScrollArea { background: transparent; }");
    auto* tall = new QWidget;
    // 2000 pixels of content in a window 300 high keep the handle short and at the top, which
    // leaves bare groove near the bottom.
    tall->setMinimumSize(100, 2000);
    scroll->setWidget(tall);
    // Keeps the bar on screen whatever the style's own preference, so there is always something to
    // grab.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(scroll);
    window.resize(200, 300);
    window.show();
    QApplication::processEvents();
    struct Case {
        AppThemeMode theme;
        bool dark;
    };
    // Light comes last, after two dark themes, so a bar that kept its first colours fails.
    // Lightness runs from 0 to 255, and the wide gap between 90 and 200 lets the shades be tuned
    // without touching the test.
    for (const Case c : {Case{AppThemeMode::dark, true}, Case{AppThemeMode::graphite, true}, Case{AppThemeMode::light, false}}) {
        style->setColors(controlColors(c.theme, false));
        QApplication::processEvents();
        QScrollBar* bar = scroll->verticalScrollBar();
        const GrabProbe grab(*bar);
        // The groove, well below the handle.
        const QColor groove = grab.pixel(bar->width() / 2, bar->height() - 30);
        if (c.dark)
            EXPECT_LT(groove.lightness(), 90) << int(c.theme) << " " << groove.name().toStdString();
        else
            EXPECT_GT(groove.lightness(), 200) << groove.name().toStdString();
    }
}

// The popup is opened again for each theme and one row's background is read, since a correct
// palette alone does not prove that the rows are painted with it.
TEST_F(ApplicationStyleTest, AComboBoxListDrawsItsRowsInTheTheme) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* combo = new QComboBox(&window);
    combo->addItems({"Flat / Reference", "Deep Bass", "Vocal & Podcast", "Cinema"});
    layout->addWidget(combo);
    window.show();
    struct Case {
        AppThemeMode theme;
        bool dark;
    };
    for (const Case c : {Case{AppThemeMode::dark, true}, Case{AppThemeMode::graphite, true}, Case{AppThemeMode::light, false}}) {
        style->setColors(controlColors(c.theme, false));
        // Keeps the current row at 0, so row 2, which is sampled below, has no highlight.
        combo->setCurrentIndex(0);
        combo->showPopup();
        QApplication::processEvents();
        QAbstractItemView* list = combo->view();
        // A row that is neither current nor under the pointer, right of its text.
        const QRect row = list->visualRect(list->model()->index(2, 0));
        const GrabProbe grab(*list);
        // The row has to lie within the picture, or the sample would be taken outside it.
        ASSERT_GT(grab.height(), row.bottom());
        // The row may be wider than the picture. With a right edge at 199 and a picture 180 wide,
        // the smaller value is 179 and the sample is taken at 175.
        const QColor ground = grab.pixel(std::min(row.right(), grab.width() - 1) - 4, row.center().y());
        if (c.dark)
            EXPECT_LT(ground.lightness(), 90) << int(c.theme) << " " << ground.name().toStdString();
        else
            EXPECT_GT(ground.lightness(), 200) << ground.name().toStdString();
        // Closed before the next theme is set, so every round opens the popup afresh.
        combo->hidePopup();
    }
}
