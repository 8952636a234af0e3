/*
 * Checks the small filter-type glyph as a path, as a painted widget and as a stored menu image.
 * The path is held to exact coordinates; the widget is grabbed and compared with the canvas or
 * with a second grab, so those checks rest on differences in brightness rather than on fixed
 * colours.
 */
#include "GraphTestStack.hpp"

#include "TavrixUI/Graph/FilterShapeGlyphView.hpp"
#include "UITestSupport/GrabProbe.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

TEST(FilterShapeGlyphView, APeakingGlyphInA20By12ViewRunsInsideAOnePointInset) {
    const QPainterPath path = filterShapePainterPath(FilterType::peaking, QRectF(1, 1, 18, 10));
    // Heights are shares of the rect, measured from its top edge: the ends sit at 1 + 0.54 × 10 =
    // 6.4 and the crest at 1 + 0.14 × 10 = 2.4, while x runs from 1 to 1 + 18 = 19.
    EXPECT_EQ(path.elementAt(0), QPointF(1, 6.4));
    const QPointF end = path.currentPosition();
    EXPECT_NEAR(end.x(), 19, 1e-9);
    EXPECT_NEAR(end.y(), 6.4, 1e-9);
    EXPECT_NEAR(path.pointAtPercent(0.5).x(), 10, 0.05);
    EXPECT_NEAR(path.boundingRect().top(), 2.4, 1e-9);

    GraphHost host({ColorScheme::light, AppThemeMode::light, false}, {20, 12});
    auto* view = host.add(new FilterShapeGlyphView(FilterType::peaking, 20, 12, 1.5, false));
    const QImage img = GrabProbe(host).image();
    const QColor canvas = img.pixelColor(10, 10);
    EXPECT_LT(img.pixelColor(10, 2).lightness(), canvas.lightness() - 60);
    EXPECT_LT(img.pixelColor(1, 6).lightness(), canvas.lightness() - 40);
    EXPECT_EQ(img.pixelColor(5, 10), canvas);
    EXPECT_EQ(view->size(), QSize(20, 12));
}

TEST(FilterShapeGlyphView, TheReferenceLineIsDashedAtFiftyFourPercentOfTheHeight) {
    GraphHost host({ColorScheme::light, AppThemeMode::light, false}, {60, 40});
    host.add(new FilterShapeGlyphView(FilterType::highpass, 60, 40, 1, true));
    const QImage with = GrabProbe(host).image();
    GraphHost bare({ColorScheme::light, AppThemeMode::light, false}, {60, 40});
    bare.add(new FilterShapeGlyphView(FilterType::highpass, 60, 40, 1, false));
    const QImage without = GrabProbe(bare).image();
    const int y = static_cast<int>(0.54 * 40);
    int marked = 0;
    for (int x = 2; x < 14; ++x)
        if (with.pixel(x, y) != without.pixel(x, y)) ++marked;
    // Twelve columns are looked at, x 2 to 13 in row 21 (0.54 × 40 = 21.6, cut down). A solid line
    // would mark all 12 and a missing one none, so 3 to 11 means dashes.
    EXPECT_GT(marked, 2);
    EXPECT_LT(marked, 12);
}

TEST(FilterShapeGlyphView, MenuImagesAreMadeOncePerTypeAsTintableTemplates) {
    const QImage& first = FilterShapeGlyphView::menuImage(FilterType::lowshelf);
    const QImage& again = FilterShapeGlyphView::menuImage(FilterType::lowshelf);
    // Equal addresses show that the second call returns the stored image instead of making
    // another.
    EXPECT_EQ(&first, &again);
    EXPECT_NE(&first, &FilterShapeGlyphView::menuImage(FilterType::notch));
    EXPECT_EQ(first.deviceIndependentSize(), QSizeF(18, 12));
    bool inked = false;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            const QColor c = first.pixelColor(x, y);
            if (c.alpha() == 0) continue;
            inked = true;
            // Black on transparent, so a menu can tint it.
            EXPECT_EQ(c.red() + c.green() + c.blue(), 0);
        }
    EXPECT_TRUE(inked);
}
