/*
 * Drives GlassMenuPill without a real menu loop: the presenter and the mixer link behind each
 * pill's environment are fakes, so presentMenu() and click() return at once and the tests read
 * what the fakes recorded. The manual main queue lets a test look at the shared menu flag before
 * and after queued work runs. Painting is checked by grabbing the pill and comparing single pixels
 * with colours worked out by hand. The last test draws a sheet of looks and has no expectation of
 * its own.
 */
#include "TavrixUI/Common/GlassMenuPill.hpp"
#include "TestSupport/TestPaths.hpp"

#include "Platform/Bundle/Bundle.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

using namespace tavrix;
using tavrix::test::GrabProbe;

namespace {

/// Chooses the action with a title, or dismisses the menu, and records what it saw.
struct FakePresenter final : MenuPresenter {
    // A title that matches no action ends like a dismissal too, since exec then falls through to
    // nullptr; a typo here shows up as a handler that never ran.
    std::optional<QString> choose;
    // Runs inside exec before the choice is made, so a test can read state as it stands while the
    // menu is up.
    std::function<void(QMenu&)> whileOpen;
    int calls = 0;
    QPoint lastPosition;

    QAction* exec(QMenu& menu, const QPoint& at) override {
        ++calls;
        lastPosition = at;
        if (whileOpen) whileOpen(menu);
        if (!choose) return nullptr;
        for (QAction* a : menu.actions())
            if (a->text() == *choose) {
                // QMenu::exec also triggers the chosen action before it returns it, so the pill
                // meets the same order of events as with a real menu.
                a->trigger();
                return a;
            }
        return nullptr;
    }
};

// panel stays null unless a test sets it, so the other tests run as if no mixer were open.
// closeMixerPanel() only counts and leaves the widget alone: a panel that is hidden afterwards was
// hidden by the pill itself.
struct FakeMixer final : MixerPanelLink {
    QWidget* panel = nullptr;
    int closeCount = 0;
    QWidget* activeMixerPanel() const override { return panel; }
    void closeMixerPanel() override { ++closeCount; }
};

// The handler keeps the raw pointer, so a flag passed in must outlive the items. With the default
// nullptr the handler does nothing.
std::vector<PillMenuItem> oneItem(bool* ran = nullptr) {
    PillMenuItem::Action a;
    a.title = "Item";
    a.handler = [ran] {
        if (ran) *ran = true;
    };
    return {PillMenuItem{a}};
}

// env holds raw pointers to the members beside it, and pills get the address of env. Both stay
// valid because the fixture outlives the widgets that a test body creates.
class GlassMenuPillTest : public ::testing::Test {
protected:
    // Work posted to the main queue waits here until runUntilIdle(), which makes the gap before
    // the flag clears observable.
    dispatch::ManualDispatch manual;
    FakePresenter presenter;
    FakeMixer mixer;
    PillMenuState state;
    PillMenuEnvironment env;

    void SetUp() override {
        // A pill sets a localized accessible name in its constructor, so the bundle path is in
        // place before any pill exists.
        Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
        env.presenter = &presenter;
        env.state = &state;
        env.mixer = &mixer;
    }

    // The window owns the pill as its Qt child, so no test deletes it. The pixel and click tests
    // rely on this geometry: in the 120 x 28 surface (60, 14) is the centre, (0, 14) the left
    // edge, and (0, 0) lies in a corner that the radius of 8 cuts off.
    GlassMenuPill* makePill(QWidget& window) {
        auto* pill = new GlassMenuPill(&window);
        pill->setEnvironment(&env);
        pill->setBackground(PaletteColor::white());
        pill->setBorder(PaletteColor{0.5, 0.5, 0.5, 1});
        pill->setCornerRadius(8);
        pill->setGeometry(20, 20, 120, 28);
        return pill;
    }

    // Sends the event straight to the widget, so hovering does not depend on where the real
    // pointer is.
    static void hover(QWidget& w) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&w, &enter);
    }
};

} // namespace

// Two ways to have nothing to open: the first pill has an item but no window, the second a window
// but an empty list. Neither may reach the presenter or leave one of the open flags set.
TEST_F(GlassMenuPillTest, APillOutsideAWindowOrWithoutItemsOpensNothing) {
    GlassMenuPill loose;
    loose.setEnvironment(&env);
    loose.setItems([] { return oneItem(); });
    loose.presentMenu();

    QWidget window;
    window.resize(200, 80);
    GlassMenuPill* empty = makePill(window);
    empty->setItems([] { return std::vector<PillMenuItem>{}; });
    window.show();
    empty->presentMenu();
    // Drained before the checks, so that a menu put off to a later turn would be counted as well.
    manual.runUntilIdle();

    EXPECT_EQ(presenter.calls, 0);
    EXPECT_FALSE(state.isPresentingPillMenu);
    EXPECT_FALSE(empty->anchorBox().isMenuOpen);
}

TEST_F(GlassMenuPillTest, TheMenuOpensBelowThePillAndTheFlagClearsOnTheNextMainQueueTurn) {
    QWidget window;
    window.resize(200, 80);
    GlassMenuPill* pill = makePill(window);
    bool ran = false;
    bool flagInHandler = false;
    pill->setItems([&] {
        PillMenuItem::Action a;
        a.title = "Item";
        a.handler = [&] {
            ran = true;
            flagInHandler = state.isPresentingPillMenu;
        };
        return std::vector<PillMenuItem>{PillMenuItem{a}};
    });
    window.show();
    bool flagWhileOpen = false, openWhileOpen = false;
    presenter.choose = "Item";
    // Both states are sampled from inside exec, because isMenuOpen is already false again when
    // click() returns.
    presenter.whileOpen = [&](QMenu&) {
        flagWhileOpen = state.isPresentingPillMenu;
        openWhileOpen = pill->anchorBox().isMenuOpen;
    };
    pill->click();

    EXPECT_EQ(presenter.calls, 1);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(flagInHandler);
    EXPECT_TRUE(flagWhileOpen);
    EXPECT_TRUE(openWhileOpen);
    // The menu starts at the pill's left edge, 4 below its bottom: with a height of 28 that is
    // local y = 32, converted to global coordinates.
    EXPECT_EQ(presenter.lastPosition, pill->mapToGlobal(QPoint(0, 28 + 4)));
    // The two states end at different times. isMenuOpen drops as soon as the menu returns, while
    // the shared flag stays set until the main queue runs.
    EXPECT_FALSE(pill->anchorBox().isMenuOpen);
    EXPECT_TRUE(state.isPresentingPillMenu);
    manual.runUntilIdle();
    EXPECT_FALSE(state.isPresentingPillMenu);
}

TEST_F(GlassMenuPillTest, OnlyTheRoundedSurfaceTakesClicks) {
    QWidget window;
    window.resize(200, 80);
    GlassMenuPill* pill = makePill(window);
    pill->setItems([] { return oneItem(); });
    window.show();
    // sendEvent skips Qt's own hit test, so the pill has to reject a press outside its shape by
    // itself.
    auto clickAt = [pill](QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, pill->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(pill, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, pill->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(pill, &release);
    };
    // Inside the widget's rectangle but outside the rounded corner: the distance to the arc's
    // centre at (8, 8) is about 11.3, more than the radius of 8.
    clickAt(QPoint(0, 0));
    EXPECT_EQ(presenter.calls, 0);
    clickAt(QPoint(60, 14));
    EXPECT_EQ(presenter.calls, 1);
}

TEST_F(GlassMenuPillTest, ADarkWindowOpensADarkMenu) {
    QWidget window;
    // The pill is given no theme here; the window's palette is the only thing made dark, and the
    // menu has to pick that up.
    QPalette dark = window.palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 34));
    dark.setColor(QPalette::WindowText, Qt::white);
    window.setPalette(dark);
    window.resize(200, 80);
    GlassMenuPill* pill = makePill(window);
    pill->setItems([] { return oneItem(); });
    window.show();
    // Starts at the lightest value, so the test also fails if whileOpen never runs.
    double menuLightness = 1;
    presenter.whileOpen = [&](QMenu& menu) { menuLightness = menu.palette().color(QPalette::Window).lightnessF(); };
    pill->presentMenu();
    EXPECT_LT(menuLightness, 0.5);
    EXPECT_TRUE(pill->isDarkLook());
}

TEST_F(GlassMenuPillTest, InTheMixerPanelOnlyADismissalWithThePointerOutsideClosesThePanel) {
    struct Row {
        const char* name;
        std::optional<QString> choose;
        // Measured from the panel's top left corner. With the panel at (300, 300), an offset of
        // (-50, -50) puts the pointer at (250, 250), outside it, and (40, 40) at (340, 340),
        // inside its 240 x 160 area.
        QPoint cursorOffset;
        bool expectClosed;
    };
    const Row rows[] = {
        {"dismissed outside", std::nullopt, QPoint(-50, -50), true},
        {"dismissed inside", std::nullopt, QPoint(40, 40), false},
        {"chosen outside", QString("Item"), QPoint(-50, -50), false},
    };
    for (const Row& r : rows) {
        // Each row needs a fresh panel, since a row that closes it leaves it hidden.
        QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        panel.setGeometry(300, 300, 240, 160);
        GlassMenuPill* pill = makePill(panel);
        pill->setItems([] { return oneItem(); });
        panel.show();
        mixer.panel = &panel;
        mixer.closeCount = 0;
        presenter.choose = r.choose;
        env.cursorPosition = [&panel, &r] { return panel.frameGeometry().topLeft() + r.cursorOffset; };
        pill->presentMenu();
        EXPECT_EQ(mixer.closeCount, r.expectClosed ? 1 : 0) << r.name;
        EXPECT_EQ(panel.isVisible(), !r.expectClosed) << r.name;
        // The panel is destroyed at the end of this pass, so the fake must not keep its address.
        mixer.panel = nullptr;
    }
}

TEST_F(GlassMenuPillTest, AHoveredPillInTheLightLookAddsTheBlackLayerAndBorder) {
    QWidget window;
    window.resize(200, 80);
    GlassMenuPill* pill = makePill(window);
    window.show();
    // The colours below are worked out for the light look, so the test stops here if the default
    // palette is dark.
    ASSERT_FALSE(pill->isDarkLook());
    const GrabProbe rest(*pill);
    // The pill has no label, so its centre shows the bare fill.
    EXPECT_TRUE(GrabProbe::isNear(rest.pixel(60, 14), QColor(255, 255, 255), 2));

    hover(*pill);
    ASSERT_TRUE(pill->anchorBox().isHovered);
    const GrabProbe hovered(*pill);
    // 255 * 0.945 is 240.98, so each channel is expected at 241.
    const int overlaid = static_cast<int>(std::lround(255 * (1 - 0.055)));
    EXPECT_TRUE(GrabProbe::isNear(hovered.pixel(60, 14), QColor(overlaid, overlaid, overlaid), 2))
        << hovered.pixel(60, 14).name().toStdString();
    // The 0.9 wide border covers 0.9 of the edge pixel with black at 0.2.
    const int edge = static_cast<int>(std::lround(overlaid * (1 - 0.2 * 0.9)));
    // 241 * 0.82 is 197.6, so the edge is expected at 198.
    EXPECT_TRUE(GrabProbe::isNear(hovered.pixel(0, 14), QColor(edge, edge, edge), 5))
        << hovered.pixel(0, 14).name().toStdString();
}

TEST_F(GlassMenuPillTest, AFocusedPillShowsTheRingWhateverTheHover) {
    QWidget window;
    window.resize(200, 80);
    GlassMenuPill* pill = makePill(window);
    window.show();
    // hasFocus() is true only for a widget in the active window, so setFocus() alone would not be
    // enough.
    QApplication::setActiveWindow(&window);
    pill->setFocus();
    ASSERT_TRUE(pill->hasFocus());
    // accentBlue's light value at 0.8 over the white fill.
    const QColor ring(51, 137, 230);
    // The red channel shows the blend: 0.2 of the white's 255 leaves 51, so the accent itself adds
    // no red.
    EXPECT_TRUE(GrabProbe::isNear(GrabProbe(*pill).pixel(0, 14), ring, 8))
        << GrabProbe(*pill).pixel(0, 14).name().toStdString();
    hover(*pill);
    // The hover border must not darken the ring: the same colour is expected as before the pointer
    // entered.
    EXPECT_TRUE(GrabProbe::isNear(GrabProbe(*pill).pixel(0, 14), ring, 8));
}

TEST_F(GlassMenuPillTest, AnEmptyAccessibilityLabelReadsTheFallbackOfTheSystemLanguage) {
    GlassMenuPill pill;
    // value_or mirrors the lookup's fallback, so the comparison also holds when the table lacks
    // the text and the key itself is read.
    EXPECT_EQ(pill.accessibleName().toStdString(),
              L10n::trRaw("accessibilityMenuFallback", AppLanguage::system).value_or("accessibilityMenuFallback"));
    EXPECT_NE(pill.accessibleName(), QString());
    pill.setAccessibilityLabel("Preset");
    EXPECT_EQ(pill.accessibleName(), "Preset");
    pill.setUseLiquidGlass(true);
    // Asking for glass does not make the material available: the answer is static and stays false.
    EXPECT_FALSE(GlassMenuPill::isGlassMaterialAvailable());
}

TEST_F(GlassMenuPillTest, ScreenshotOfPillsAtRestHoveredAndFocused) {
    // Three looks across and two schemes down, in cells of 140 x 50 with a margin of 10 on each
    // side: 440 x 120.
    QImage sheet(3 * 140 + 20, 2 * 50 + 20, QImage::Format_ARGB32);
    sheet.fill(Qt::transparent);
    QPainter out(&sheet);
    int row = 0;
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const ThemePalette palette{scheme, AppThemeMode::system, false};
        for (int look = 0; look < 3; ++look) {
            // Every cell gets its own window, so the hover or focus of one look cannot show in the
            // next.
            QWidget window;
            QPalette qp = window.palette();
            qp.setColor(QPalette::Window, scheme == ColorScheme::dark ? QColor(28, 30, 36) : QColor(236, 238, 242));
            window.setPalette(qp);
            window.setAutoFillBackground(true);
            window.resize(140, 50);
            auto* pill = new GlassMenuPill(&window);
            pill->setBackground(palette.raisedFill());
            pill->setBorder(palette.controlStroke());
            auto* label = new QLabel(look == 0 ? "At rest" : look == 1 ? "Hovered" : "Focused");
            label->setAlignment(Qt::AlignCenter);
            // HexArgb keeps the ink's alpha, which the plain name() would drop.
            label->setStyleSheet("color: " + toQColor(palette.primaryInk()).name(QColor::HexArgb));
            pill->setLabel(label);
            pill->setGeometry(10, 11, 120, 28);
            window.show();
            if (look == 1) hover(*pill);
            if (look == 2) {
                QApplication::setActiveWindow(&window);
                pill->setFocus();
            }
            out.drawImage(10 + look * 140, 10 + row * 50, window.grab().toImage());
        }
        ++row;
    }
    // The painter has to let go of the image before it is written out.
    out.end();
    test::writeScreenshot("glass-menu-pills", sheet);
}
