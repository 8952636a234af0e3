/*
 * Renders HUDToastRootView off screen and checks the image against the rectangles the view reports
 * for its bar, percentage and capsule. render() puts content and theme into the shared state,
 * sizes the view to its hint and grabs it, so rectangles read afterwards belong to that picture.
 * Two tests build a HUDToastPanel instead and check the window around the view: its focus and
 * input flags, and the mask it wears while its translucency callback answers false.
 */
#include "TavrixUI/Common/HUDToastPanel.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixUI/Common/HUDToastRootView.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/UIBundleScope.hpp"

#include "Platform/Dispatch/ManualDispatch.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <QWidget>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::GrabProbe;

namespace {

// With a duration of 0 the fill has its final width as soon as the content is set; otherwise a
// grab could catch it on the way. The duration is static and shared by all views of the process,
// so the destructor puts 140 back for later tests.
struct SpringOff {
    SpringOff() { HUDToastRootView::fillSpringMilliseconds = 0; }
    ~SpringOff() { HUDToastRootView::fillSpringMilliseconds = 140; }
};

// level is passed on unclamped, so a test can go past 1, and dbText does not follow it. The badge
// labels are filled in, but isSoftware and eqActive, which make the badges show, keep their
// defaults.
HUDToastContent::Volume volume(float level, bool muted = false) {
    HUDToastContent::Volume v;
    v.level = level;
    v.muted = muted;
    v.dbText = muted ? "Silence" : "-15.1 dB";
    v.deviceName = "Studio Speakers";
    v.deviceSymbol = "hifispeaker.fill";
    v.swMasterLabel = "SW";
    v.activeEQLabel = "EQ";
    return v;
}

class HUDToastRootViewTest : public ::testing::Test {
protected:
    /// Draws the content at its natural size.
    QImage render(const HUDToastContent& content, AppThemeMode theme = AppThemeMode::dark) {
        // The size hint depends on the content, so the state is set first; resizing earlier would
        // draw the new content at the old size.
        state.content.set(content);
        state.themeMode.set(theme);
        view.resize(view.sizeHint());
        return GrabProbe(view).image();
    }
    /// The accent's strong channel at the bar's centre line, `dx` from its left end.
    QColor barPixel(const QImage& image, double dx) {
        // barRect() describes the view as it is now, so the image must come from the latest
        // render.
        const QRectF bar = view.barRect();
        return image.pixelColor(int(bar.left() + dx), int(bar.center().y()));
    }

    // The order of these members matters: the bundle and the zero spring are in place before the
    // view is built, and the view is destroyed before the state it is bound to.
    test::UIBundleScope bundle;
    SpringOff springOff;
    HUDToastState state;
    HUDToastRootView view{state};
};

} // namespace

TEST_F(HUDToastRootViewTest, TheFillCoversTheLevelsShareOfTheBar) {
    struct Case {
        float level;
        double fill;
    };
    // The bar is 176 wide. 0.42 gives 73.92 and 1.3 is capped at the full width. 0.003 gives 0.528
    // and stays that thin, while 0.01 would give 1.76 but is raised to 5, so the minimum width
    // starts at some level between these two.
    const Case cases[] = {{0.42f, 0.42 * 176}, {1.3f, 176}, {0.003f, 0.528}, {0.01f, 5}};
    for (const Case& c : cases) {
        const QImage image = render(HUDToastContent{volume(c.level)});
        EXPECT_NEAR(view.shownFillWidth(), c.fill, 1e-3) << c.level;
        // With a fill of 0.528 the point 2 inside its right end would lie left of the bar.
        if (c.fill >= 5) {
            const QColor inside = barPixel(image, c.fill - 2);
            EXPECT_GT(inside.blue(), inside.red() + 60) << "the blue accent inside the fill at " << c.level;
        }
        // With a full bar the point 3 past the fill would lie outside the groove.
        if (c.fill < 170) {
            const QColor outside = barPixel(image, c.fill + 3);
            EXPECT_LT(std::abs(outside.blue() - outside.red()), 40) << "the grey groove past the fill at " << c.level;
        }
    }
}

TEST_F(HUDToastRootViewTest, MutedShowsTheGrooveOnlyAndARedPercentage) {
    // Unmuted, a level of 0.8 would fill 140.8 of the bar.
    const QImage image = render(HUDToastContent{volume(0.8f, true)});
    EXPECT_EQ(view.shownFillWidth(), 0);
    // 3 from the left end is inside even the minimum fill of 5, so any fill left over would show
    // up blue here.
    const QColor start = barPixel(image, 3);
    EXPECT_LT(std::abs(start.blue() - start.red()), 40);
    bool red = false;
    const QRectF pct = view.percentRect();
    // Where the glyphs fall inside the rectangle depends on the font, so all of it is scanned
    // until one clearly red pixel turns up.
    for (int x = int(pct.left()); x < int(pct.right()) && !red; ++x)
        for (int y = int(pct.top()); y < int(pct.bottom()) && !red; ++y) {
            const QColor c = image.pixelColor(x, y);
            red = c.red() > 180 && c.green() < 110 && c.blue() < 110;
        }
    EXPECT_TRUE(red) << "the percentage is drawn in red";
    test::writeScreenshot("hud-volume-muted-dark", image);
}

TEST_F(HUDToastRootViewTest, ALongNameIsCutAt120AndBothBadgesWidenTheToast) {
    HUDToastContent::Volume v = volume(0.5f);
    v.deviceName = "A Very Long External USB Audio Interface Name";
    render(HUDToastContent{v});
    // 0x2026 is the ellipsis, so the cut is read from the text and not measured in pixels.
    EXPECT_TRUE(view.shownDeviceName().endsWith(QChar(0x2026)));
    // Taken with the name already cut, so the growth checked below comes from the badges alone.
    const int plain = view.sizeHint().width();
    v.isSoftware = true;
    v.eqActive = true;
    const QImage image = render(HUDToastContent{v});
    EXPECT_GT(view.sizeHint().width(), plain);
    test::writeScreenshot("hud-volume-badges-dark", image);
    test::writeScreenshot("hud-volume-badges-light", render(HUDToastContent{v}, AppThemeMode::light));
}

TEST_F(HUDToastRootViewTest, AMessageDrawsItsSymbolInTheTintOnTheCapsule) {
    const HUDToastContent message{HUDToastContent::Message{"speaker.wave.2.fill", "Equalizer on", StandardColors::purple}};
    const QImage dark = render(message, AppThemeMode::dark);
    const QRectF capsule = view.capsuleRect();
    // The opaque dark fill at the capsule's middle, right of the text.
    const QColor body = dark.pixelColor(int(capsule.right() - 10), int(capsule.center().y()));
    EXPECT_LT(body.lightness(), 60);
    bool tinted = false;
    // A symbol can have gaps on the centre line, so a stretch near the capsule's left end is
    // searched for one purple pixel.
    for (int x = int(capsule.left() + 16); x < int(capsule.left() + 30) && !tinted; ++x) {
        const QColor c = dark.pixelColor(x, int(capsule.center().y()));
        tinted = c.red() > 120 && c.blue() > 150 && c.green() < 120;
    }
    EXPECT_TRUE(tinted) << "the symbol carries the purple tint";
    test::writeScreenshot("hud-message-dark", dark);
    const QImage light = render(message, AppThemeMode::light);
    // The capsule was measured after the dark render; using it here relies on the theme leaving
    // the layout alone.
    EXPECT_GT(light.pixelColor(int(capsule.right() - 10), int(capsule.center().y())).lightness(), 230);
    test::writeScreenshot("hud-message-light", light);
    test::writeScreenshot("hud-volume-light", render(HUDToastContent{volume(0.42f)}, AppThemeMode::light));
    test::writeScreenshot("hud-volume-dark", render(HUDToastContent{volume(0.42f)}, AppThemeMode::dark));
}

TEST(HUDToastPanel, TheWindowNeverTakesFocusOrClicks) {
    HUDToastState state;
    HUDToastPanel panel(state, nullptr, nullptr);
    QWidget* w = panel.window();
    ASSERT_NE(w, nullptr);
    // With this flag the mouse input goes to whatever lies beneath the toast.
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(w->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(w->testAttribute(Qt::WA_TranslucentBackground));
    panel.orderFront();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(w->isActiveWindow());
    panel.setFrame({10, 20, 330, 70});
    EXPECT_EQ(w->geometry(), QRect(10, 20, 330, 70));
    // close() gives up the window, so w is no longer to be used after this line.
    panel.close();
    EXPECT_EQ(panel.window(), nullptr);
}

TEST_F(HUDToastRootViewTest, WithoutTranslucencyTheCapsuleIsOpaqueAndNothingIsDrawnAroundIt) {
    struct Case {
        AppThemeMode theme;
        QColor fill;
    };
    // The opaque form's fills at full opacity: (0.039, 0.043, 0.055), (0.102, 0.108, 0.124), (0.975, 0.98, 0.99).
    const Case cases[] = {{AppThemeMode::graphite, QColor(10, 11, 14)},
                          {AppThemeMode::dark, QColor(26, 28, 32)},
                          {AppThemeMode::light, QColor(249, 250, 252)}};
    const HUDToastContent message{HUDToastContent::Message{"speaker.wave.2.fill", "Equalizer on", StandardColors::purple}};
    for (const Case& c : cases) {
        // The view is shared by all passes, and the previous one left it opaque.
        view.setOpaqueWindow(false);
        const QImage translucent = render(message, c.theme);
        const QRectF capsule = view.capsuleRect();
        const QPoint body(int(capsule.right() - 10), int(capsule.center().y()));
        // 4 below the capsule's bottom edge, where only the shadow can leave ink.
        const QPoint shadow(int(capsule.center().x()), int(capsule.bottom() + 4));
        EXPECT_LT(translucent.pixelColor(body).alpha(), 250);
        EXPECT_GT(translucent.pixelColor(shadow).alpha(), 0) << "the shadow under the capsule";

        view.setOpaqueWindow(true);
        // body and shadow were placed from the translucent render, so both forms have to share one
        // layout.
        const QImage opaque = render(message, c.theme);
        // For graphite, 0.039, 0.043 and 0.055 times 255 give 9.9, 11.0 and 14.0, hence (10, 11,
        // 14).
        EXPECT_TRUE(GrabProbe::isNear(opaque.pixelColor(body), c.fill, 1)) << int(c.theme);
        EXPECT_EQ(opaque.pixelColor(body).alpha(), 255);
        EXPECT_EQ(opaque.pixelColor(shadow).alpha(), 0) << "no shadow to fall on black";
        if (c.theme == AppThemeMode::dark) test::writeScreenshot("hud-message-opaque-dark", opaque);
    }
}

TEST(HUDToastPanel, WithoutTranslucencyTheWindowIsCutToTheCapsule) {
    test::UIBundleScope bundle;
    HUDToastState state;
    state.content.set(HUDToastContent{HUDToastContent::Message{"speaker.wave.2.fill", "Equalizer on", StandardColors::purple}});
    // Captured by reference: the panel asks again when it is ordered to the front, so changing
    // this variable later changes the same window's form.
    bool translucent = false;
    HUDToastPanel panel(state, nullptr, nullptr, [&] { return translucent; });
    const QSize size = panel.rootView()->sizeHint();
    panel.setFrame({10, 20, double(size.width()), double(size.height())});
    const QRegion cut = panel.window()->mask();
    const QRectF capsule = panel.rootView()->capsuleRect();
    EXPECT_TRUE(panel.rootView()->isOpaqueWindow());
    EXPECT_TRUE(cut.contains(capsule.center().toPoint()));
    EXPECT_TRUE(cut.contains(QPoint(int(capsule.right() - 10), int(capsule.center().y()))));
    EXPECT_FALSE(cut.contains(QPoint(2, 2))) << "the shadow's margin";
    // This point is inside the capsule's bounding box, so a mask cut as a plain rectangle would
    // fail here.
    EXPECT_FALSE(cut.contains(QPoint(int(capsule.left() + 2), int(capsule.top() + 2)))) << "outside the round end";
    // What the cut keeps is opaque to its edge: a soft edge there would blend with black.
    const QImage shot = panel.rootView()->grab().toImage();
    int seeThrough = 0;
    // Counts the pixels that the mask keeps although their alpha is below 255; each comparison
    // adds 0 or 1.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) seeThrough += cut.contains(QPoint(x, y)) && shot.pixelColor(x, y).alpha() < 255;
    EXPECT_EQ(seeThrough, 0);

    translucent = true;
    panel.orderFront();
    // An empty region means that no mask is set, so the whole window shows again, shadow included.
    EXPECT_TRUE(panel.window()->mask().isEmpty());
    EXPECT_FALSE(panel.rootView()->isOpaqueWindow());
    panel.close();
}
