/*
 * Opens the help popover the way a user would, by clicking its button, and inspects the widgets
 * found in it by object name. The fixture supplies a shown window with a dark-themed button and no
 * hover animation; a test passes the content, gets the popover back and checks which sections
 * show, where it lies and what is painted. A click toggles the popover, so a test that opens it
 * twice has to close it in between. The last two tests cover the screen's limits: a popover at the
 * top edge and one taller than the screen.
 */
#include "TavrixUI/Common/FeatureHelpPopoverButton.hpp"
#include "TestSupport/TestPaths.hpp"

#include "Platform/Bundle/Bundle.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::GrabProbe;

namespace {

const PaletteColor accent{0.80, 0.60, 1.0, 1};

class FeatureHelpTest : public ::testing::Test {
protected:
    QWidget window;
    // Owned by the window as its Qt parent, so the fixture does not delete it.
    FeatureHelpPopoverButton* button = nullptr;

    void SetUp() override {
        Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
        // A static setting shared by the buttons. With no duration the hover reaches its end at
        // once, so tests can read it without waiting.
        FeatureHelpPopoverButton::hoverAnimationSeconds = 0;
        window.setGeometry(200, 200, 300, 200);
        button = new FeatureHelpPopoverButton(&window);
        button->move(100, 80);
        button->setAccent(accent);
        button->setThemePalette({ColorScheme::dark, AppThemeMode::dark, false});
        window.show();
    }

    // The content has to be set before the click that opens the popover. Call it just while the
    // popover is closed, because a click on an open one closes it.
    QWidget* open(FeatureHelpContent content) {
        button->setContent(std::move(content));
        button->click();
        return button->popover();
    }

    // Asks whether the widget would show inside the popover, whatever the state of the popover's
    // own window. A section that was not created counts as not shown.
    static bool shows(QWidget* popover, const char* name) {
        QWidget* w = popover->findChild<QWidget*>(name);
        return w && w->isVisibleTo(popover);
    }

    // Sends the enter and leave events directly, so the result does not depend on where the real
    // pointer is.
    static void hover(QWidget& w, bool in) {
        if (in) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(&w, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(&w, &leave);
        }
    }

    // Counts nearly opaque pixels close to the accent. The alpha limit leaves out the icon's soft
    // edges, and the tolerance of 40 accepts slight blending.
    int accentPixels() const {
        const GrabProbe probe(*button);
        int n = 0;
        for (int y = 0; y < probe.height(); ++y)
            for (int x = 0; x < probe.width(); ++x)
                n += GrabProbe::isNear(probe.pixel(x, y), toQColor(accent), 40) && probe.pixel(x, y).alpha() > 200;
        return n;
    }
};

} // namespace

TEST_F(FeatureHelpTest, ATitleAloneShowsTheHeaderAloneIn240Wide) {
    QWidget* popover = open({"Dynamic EQ", std::nullopt, {}, std::nullopt, std::nullopt, "waveform"});
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(button->uiState().isPresented);
    EXPECT_EQ(popover->width(), 240);
    EXPECT_TRUE(shows(popover, "header"));
    for (const char* name : {"body", "legend", "tipBox"}) EXPECT_FALSE(shows(popover, name)) << name;
}

TEST_F(FeatureHelpTest, EmptyTextsHideTheirSectionsAndAnEmptyTipTitleKeepsTheBoxWithoutItsHeading) {
    // The box depends on the tip's text and the heading on its title: here the title is empty and
    // the text is not, so the box stays without a heading.
    QWidget* popover = open({"T", "", {}, "", "Use it on vocals", "waveform"});
    EXPECT_FALSE(shows(popover, "body"));
    EXPECT_FALSE(shows(popover, "legend"));
    EXPECT_TRUE(shows(popover, "tipBox"));
    EXPECT_FALSE(shows(popover, "tipHeading"));
    popover->close();
    EXPECT_FALSE(button->uiState().isPresented);

    // The reverse case: a title without a tip text is not enough to show the box.
    popover = open({"T", "Body", {}, "when To use", "", "waveform"});
    EXPECT_TRUE(shows(popover, "body"));
    EXPECT_FALSE(shows(popover, "tipBox"));
}

TEST_F(FeatureHelpTest, TheTipHeadingIsUpperCased) {
    QWidget* popover = open({"T", std::nullopt, {}, "When to use", "Tip", "waveform"});
    auto* title = popover->findChild<QLabel*>("tipTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "WHEN TO USE");
}

TEST_F(FeatureHelpTest, AFocusGlyphRowIgnoresItsIconAndBackgroundButShowsItsBadgeText) {
    const PaletteColor red{1, 0, 0, 1};
    QWidget* popover =
        open({"T", std::nullopt, {{"focus", "AUTO", "star", true, red, PaletteColor::white(), "Focus", "Detail"}},
              std::nullopt, std::nullopt, "waveform"});
    auto* badge = popover->findChild<QWidget*>("badge");
    ASSERT_NE(badge, nullptr);
    // The badge publishes what it was given as properties, so the test can tell that the star was
    // dropped without recognising a symbol in the pixels.
    EXPECT_TRUE(badge->property("focusGlyph").toBool());
    EXPECT_EQ(badge->property("badgeIcon").toString(), "");
    EXPECT_EQ(badge->property("badgeText").toString(), "AUTO");
    // The leading end of the capsule is the gradient's violet, not the red background.
    const GrabProbe probe(*badge);
    // Half way down, column 2 is already inside the capsule's rounded end but still close to the
    // start of the gradient, which is why a tolerance of 30 is enough.
    const QColor lead = probe.pixel(2, probe.height() / 2);
    EXPECT_TRUE(GrabProbe::isNear(lead, QColor::fromRgbF(0.48f, 0.22f, 0.86f), 30)) << lead.name().toStdString();
}

TEST_F(FeatureHelpTest, TheIconStaysInTheAccentWhileOpenEvenWhenThePointerLeaves) {
    // The baseline: at rest no pixel is near the accent, so later counts above 0 come from the
    // hover or the open popover.
    EXPECT_EQ(accentPixels(), 0);
    hover(*button, true);
    EXPECT_DOUBLE_EQ(button->hoverProgress(), 1);
    EXPECT_GT(accentPixels(), 0);
    open({"T", std::nullopt, {}, std::nullopt, std::nullopt, "waveform"});
    hover(*button, false);
    // With the hover gone, the open popover is the one reason left for the accent. Closing it
    // below has to bring the count back to 0.
    EXPECT_FALSE(button->uiState().isHovered);
    EXPECT_GT(accentPixels(), 0);
    button->popover()->close();
    EXPECT_EQ(accentPixels(), 0);
}

TEST_F(FeatureHelpTest, AClickOnTheButtonWhileOpenClosesThePopoverWithoutOpeningItAgain) {
    QWidget* popover = open({"T", "Body", {}, std::nullopt, std::nullopt, "waveform"});
    const QPoint onButton = button->mapToGlobal(QPoint(8, 8));
    // An open pop-up receives mouse presses made outside it, so the press goes to the popover with
    // the button's position expressed in the popover's coordinates.
    QMouseEvent press(QEvent::MouseButtonPress, popover->mapFromGlobal(QPointF(onButton)), QPointF(onButton),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(popover, &press);
    EXPECT_FALSE(button->uiState().isPresented);
    // Without this attribute Qt may replay the closing press to the widget under the pointer, and
    // the button would open the popover again.
    EXPECT_TRUE(popover->testAttribute(Qt::WA_NoMouseReplay));
}

TEST_F(FeatureHelpTest, ThePopoverSitsAgainstTheButtonOnItsArrowEdge) {
    // A platform may add a frame margin of a few pixels around the pop-up.
    const QRect b = QRect(button->mapToGlobal(QPoint(0, 0)), button->size()).adjusted(3, 3, -3, -3);
    struct Row {
        PopoverArrowEdge edge;
        std::function<bool(const QRect&)> placed;
    };
    // The edge names the side of the popover that carries the arrow, so the popover lies on the
    // opposite side of the button: an arrow on top puts it below, a leading arrow puts it to the
    // right.
    const Row rows[] = {
        {PopoverArrowEdge::top, [&](const QRect& p) { return p.top() > b.bottom(); }},
        {PopoverArrowEdge::bottom, [&](const QRect& p) { return p.bottom() < b.top(); }},
        {PopoverArrowEdge::leading, [&](const QRect& p) { return p.left() > b.right(); }},
        {PopoverArrowEdge::trailing, [&](const QRect& p) { return p.right() < b.left(); }},
    };
    for (const Row& r : rows) {
        button->setArrowEdge(r.edge);
        ASSERT_FALSE(button->uiState().isPresented);
        QWidget* popover = open({"T", "Body", {}, std::nullopt, std::nullopt, "waveform"});
        EXPECT_TRUE(r.placed(popover->geometry())) << static_cast<int>(r.edge);
        // The second click closes the popover, which leaves the button ready for the next edge.
        button->click();
        EXPECT_FALSE(button->uiState().isPresented);
    }
}

TEST_F(FeatureHelpTest, ScreenshotOfAHelpPopover) {
    button->setAccessibilityLabelText("About dynamic bands");
    // The accessibility text serves as the tool tip too.
    EXPECT_EQ(button->toolTip(), "About dynamic bands");
    const ThemePalette palette{ColorScheme::dark, AppThemeMode::dark, false};
    QWidget* popover = open(
        {"Dynamic bands",
         "A dynamic band changes its gain with the level of the music, so it only works when it is needed.",
         {{"dyn", "DYN", std::nullopt, false, palette.accentViolet().opacity(0.25), palette.accentViolet(), "Dynamic",
           "The band follows the level above its threshold."},
          {"focus", "FOCUS", std::nullopt, true, {}, PaletteColor::white(), "App focus",
           "Other apps are lowered while this one plays."}},
         "When to use",
         "Tame harsh vocals or a boomy bass without changing quiet passages.",
         "waveform"});
    test::writeScreenshot("feature-help-popover", *popover);
}

TEST_F(FeatureHelpTest, AHelpBesideTheScreensTopEdgeShowsItsWholeTextOnTheScreen) {
    // The microphone guard's help sits in the mixer panel just under the tray.
    const QRect room = button->screen()->availableGeometry();
    // Puts the button 4 pixels below the top of the usable screen, where a taller popover centred
    // beside it would reach past the edge.
    window.move(room.left() + 400, room.top());
    button->move(200, 4);
    // Lets the move take effect before the popover is placed from the button's position on the
    // screen.
    QApplication::processEvents();
    button->setArrowEdge(PopoverArrowEdge::trailing);
    QWidget* popover = open({"Bluetooth Microphone Guard",
                             "Bluetooth headphones drop to call quality while their microphone is in use. The guard keeps "
                             "the built-in microphone as the input so they keep playing in full quality.",
                             {},
                             "When to use",
                             "Leave it on unless you want to talk through the headset.",
                             "airpodsmax"});
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(room.contains(popover->geometry())) << "not cut at the screen's edge";
    for (auto* label : popover->findChildren<QLabel*>()) {
        if (!label->wordWrap()) continue;
        // A wrapped label lower than the height its width calls for would cut off its last lines.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->objectName().toStdString();
        EXPECT_TRUE(popover->rect().contains(QRect(label->mapTo(popover, QPoint(0, 0)), label->size())))
            << label->objectName().toStdString();
    }
    QScrollBar* bar = popover->findChild<QScrollArea*>("featureHelpScroll")->verticalScrollBar();
    EXPECT_EQ(bar->maximum(), 0) << "it fits, nothing to scroll";
    EXPECT_FALSE(bar->isVisible()) << "no bar narrows a text that fits";
    // The text lies on the surface's own opaque panel, not on a light scroll area.
    const QColor margin = GrabProbe(*popover).pixel(6, popover->height() / 2);
    // The theme differs from the fixture's in its last flag, and its window fill is the colour the
    // popover's margin has to show.
    const ThemePalette opaque{ColorScheme::dark, AppThemeMode::dark, true};
    EXPECT_TRUE(GrabProbe::isNear(margin, toQColor(opaque.windowFill()), 12)) << margin.name().toStdString();
    test::writeScreenshot("feature-help-bt-guard", *popover);
}

TEST_F(FeatureHelpTest, AHelpTallerThanTheScreenScrollsToItsEnd) {
    std::string body;
    // Sixty sentences make the text taller than the screen, so the popover has to stop growing and
    // scroll.
    for (int i = 0; i < 60; ++i) body += "A sentence that explains one more detail of the feature. ";
    QWidget* popover = open({"T", body, {}, "When to use", "The tip at the very end.", "waveform"});
    const QRect room = button->screen()->availableGeometry();
    EXPECT_TRUE(room.contains(popover->geometry()));
    EXPECT_EQ(popover->height(), room.height() - 8) << "as tall as the screen leaves room for";
    auto* scroll = popover->findChild<QScrollArea*>("featureHelpScroll");
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    QWidget* tip = popover->findChild<QWidget*>("tipBox");
    // Maps the tip box into the viewport's coordinates, which shift with scrolling, and asks for
    // the whole box to be inside, not just a part of it.
    auto inView = [&] {
        const QRect r(tip->mapTo(scroll->viewport(), QPoint(0, 0)), tip->size());
        return scroll->viewport()->rect().contains(r);
    };
    // Checked before scrolling, since otherwise the final check could pass with a tip that was in
    // view from the start.
    EXPECT_FALSE(inView());
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    EXPECT_TRUE(inView()) << "the end of the text is reached by scrolling";
}
