#include "TavrixUI/Common/FocusBubbleGlyph.hpp"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace tavrix;

namespace {

QImage glyph(bool isActive) {
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    FocusBubbleGlyph::paint(p, QPointF(20, 20), 36, isActive, Qt::black);
    return image;
}

/// Share of points on a circle of radius r around the centre that carry ink.
double inkedShare(const QImage& image, double r) {
    int inked = 0;
    for (int k = 0; k < 360; ++k) {
        const double a = k * std::numbers::pi / 180;
        if (image.pixelColor(static_cast<int>(20 + r * std::cos(a)), static_cast<int>(20 + r * std::sin(a))).alpha() > 60)
            ++inked;
    }
    return inked / 360.0;
}

} // namespace

TEST(FocusBubbleGlyph, TheInactiveGlyphHasADashedOuterRingAndASmallerDot) {
    const QImage active = glyph(true), inactive = glyph(false);
    EXPECT_GT(inkedShare(active, 17.4), 0.95);
    const double dashed = inkedShare(inactive, 17.5);
    EXPECT_GT(dashed, 0.3);
    EXPECT_LT(dashed, 0.9);
    // Dot radii 0.18 and 0.14 of the size: 6.5 and 5 points.
    EXPECT_GT(inkedShare(active, 5.8), 0.95);
    EXPECT_LT(inkedShare(inactive, 5.8), 0.05);
}
