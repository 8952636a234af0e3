/*
 * Checks the shared painting helpers by their results: which points a path contains, which pixels
 * a card colours, what a font reports and how a hover fade moves. The shape, card and font tests
 * are tables of named cases, so a failure prints the case's text. The fade tests run no event
 * loop; they find the animation as a child of the owner object and read its settings and state, so
 * nothing depends on elapsed time.
 */
#include "TavrixUI/Common/PaintingKit.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QObject>
#include <QPainter>
#include <QVariantAnimation>

#include <memory>

using namespace tavrix;

TEST(PaintingKit, ACapsuleRoundsItsEndsByTheRuleItIsGiven) {
    struct Case {
        const char* what;
        QRectF rect;
        CapsuleEnds ends;
        QPointF point;
        bool inside;
    };
    // A tall 10 × 40 capsule: round ends of radius 5 by the shorter side, a 5 × 20 ellipse by
    // the height. (1, 6) lies in the round end and outside the ellipse; (1, 20) in both.
    const Case cases[] = {
        {"tall, shorter side, near the top", {0, 0, 10, 40}, CapsuleEnds::shorterSide, {1, 6}, true},
        {"tall, half height, near the top", {0, 0, 10, 40}, CapsuleEnds::halfHeight, {1, 6}, false},
        {"tall, shorter side, mid side", {0, 0, 10, 40}, CapsuleEnds::shorterSide, {1, 20}, true},
        {"tall, half height, mid side", {0, 0, 10, 40}, CapsuleEnds::halfHeight, {1, 20}, true},
        // A wide 40 × 10 capsule is the same by either rule: its corner is cut, its middle full.
        {"wide, shorter side, corner", {0, 0, 40, 10}, CapsuleEnds::shorterSide, {1, 1}, false},
        {"wide, half height, corner", {0, 0, 40, 10}, CapsuleEnds::halfHeight, {1, 1}, false},
        {"wide, shorter side, top edge", {0, 0, 40, 10}, CapsuleEnds::shorterSide, {20, 0.5}, true},
        {"wide, half height, top edge", {0, 0, 40, 10}, CapsuleEnds::halfHeight, {20, 0.5}, true},
    };
    // By the shorter side the top end is a circle about (5, 5): (1, 6) gives 16 + 1 = 17, under
    // 25, so it is inside. By half the height it is an ellipse about (5, 20): 0.64 + 0.49 = 1.13,
    // over 1, so it is outside. For the wide capsule both rules give radius 5, and (1, 1) gives
    // 32, over 25.
    for (const Case& c : cases)
        EXPECT_EQ(capsulePath(c.rect, c.ends).contains(c.point), c.inside) << c.what;
    EXPECT_TRUE(capsulePath({0, 0, 10, 40}).contains(QPointF(1, 6))) << "the shorter side by default";
}

TEST(PaintingKit, ARoundedPathCutsItsCornersByTheRadiusAlone) {
    // The corner's arc is centred at (4, 4). The point (0.5, 0.5) is about 4.95 away and cut off,
    // while (2, 2) is about 2.83 away and kept.
    const QPainterPath path = roundedPath({0, 0, 40, 20}, 4);
    EXPECT_FALSE(path.contains(QPointF(0.5, 0.5)));
    EXPECT_TRUE(path.contains(QPointF(2, 2)));
    EXPECT_TRUE(path.contains(QPointF(20, 0.5)));
}

TEST(PaintingKit, ARoundedCardKeepsItsOutlineInsideItsRectangle) {
    // The card leaves a transparent margin of 2 pixels on each side, where any paint outside its
    // rectangle would show.
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter p(&image);
        // A 2-wide stroke centred on the left edge at x 2 would cover columns 1 and 2; kept inside
        // the card it must cover 2 and 3.
        paintRoundedCard(p, QRectF(2, 2, 20, 20), 4, Qt::red, Qt::blue, 2);
    }
    // A 2-wide outline inside the card covers its two outer pixel columns and nothing outside.
    struct Case {
        const char* what;
        QPoint pixel;
        QColor color;
    };
    const Case cases[] = {
        {"left of the card", {1, 12}, Qt::transparent},
        {"the outline's outer column", {2, 12}, Qt::blue},
        {"the outline's inner column", {3, 12}, Qt::blue},
        {"the fill inside the outline", {4, 12}, Qt::red},
        {"the outline at the right edge", {21, 12}, Qt::blue},
        {"right of the card", {22, 12}, Qt::transparent},
        {"nothing past the rounded corner", {2, 2}, Qt::transparent},
    };
    // Compared as 8-bit rgba values, because QColor's own equality also looks at the colour spec
    // and the wider components.
    for (const Case& c : cases)
        EXPECT_EQ(image.pixelColor(c.pixel).rgba(), c.color.rgba()) << c.what;
}

TEST(PaintingKit, TheUIFontsAreTheirFamilyAtTheSizeAndWeightAsked) {
    struct Case {
        const char* what;
        QFont font;
        QString family;
        // Qt keeps a font's size either in points or in pixels and reports -1 for the other, so
        // each case expects -1 in one of these two fields.
        double pointSize;
        int pixelSize;
        // The default differs by helper: Normal for uiFont, Medium for uiPixelFont.
        QFont::Weight weight;
    };
    // Sizes in pixels become points at 96 dpi: 10.5 px is 7.875 pt.
    const Case cases[] = {
        {"ui", uiFont(10.5, QFont::DemiBold), "DejaVu Sans", 7.875, -1, QFont::DemiBold},
        {"ui, default weight", uiFont(12), "DejaVu Sans", 9, -1, QFont::Normal},
        {"mono", uiMonoFont(9.5, QFont::Bold), "DejaVu Sans Mono", 7.125, -1, QFont::Bold},
        {"pixels", uiPixelFont(8, false, QFont::Bold), "DejaVu Sans", -1, 8, QFont::Bold},
        {"pixels, mono, default weight", uiPixelFont(10, true), "DejaVu Sans Mono", -1, 10, QFont::Medium},
    };
    EXPECT_EQ(uiFontFamily(), "DejaVu Sans");
    EXPECT_EQ(uiFontFamily(true), "DejaVu Sans Mono");
    for (const Case& c : cases) {
        EXPECT_EQ(c.font.family(), c.family) << c.what;
        EXPECT_DOUBLE_EQ(c.font.pointSizeF(), c.pointSize) << c.what;
        EXPECT_EQ(c.font.pixelSize(), c.pixelSize) << c.what;
        EXPECT_EQ(c.font.weight(), c.weight) << c.what;
    }
}

TEST(PaintingKit, AHoverFadeWithoutTimeArrivesAtOnceAndOneWithTimeEasesFromWhereItIs) {
    QObject owner;
    int steps = 0;
    // The callback runs when the progress changes; counting its calls shows that a fade without
    // time reports its one jump once.
    HoverFade fade(owner, [&] { ++steps; }, QEasingCurve::InOutQuad);
    fade.fadeTo(1, 0);
    EXPECT_EQ(fade.progress(), 1);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(owner.findChild<QVariantAnimation*>(), nullptr) << "no animation for a fade without time";

    // Times are given in seconds and the animation runs in milliseconds, so 0.2 becomes 200.
    fade.fadeTo(0, 0.2);
    auto* animation = owner.findChild<QVariantAnimation*>();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
    EXPECT_EQ(animation->duration(), 200);
    EXPECT_EQ(animation->startValue().toDouble(), 1);
    EXPECT_EQ(animation->endValue().toDouble(), 0);
    EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::InOutQuad);
    // No events are processed between the start and this check, so the animation is still at its
    // start value.
    EXPECT_EQ(fade.progress(), 1) << "starts where it was";

    // Sent back at once mid-way: the running fade stops and the progress is there.
    fade.fadeTo(1, 0);
    // Uses the pointer found earlier, so stopping a fade must leave the animation object alive.
    EXPECT_EQ(animation->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(fade.progress(), 1);
}

TEST(PaintingKit, AHoverFadeEasesLinearlyUnlessToldAndTakesItsAnimationWithItWhenItGoes) {
    QObject owner;
    auto fade = std::make_unique<HoverFade>(owner, [] {});
    fade->fadeTo(1, 0.14);
    auto* animation = owner.findChild<QVariantAnimation*>();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::Linear);
    EXPECT_EQ(animation->duration(), 140);
    // The animation is a child of owner, which is still alive here, so the fade has to delete it
    // itself. It must do so at once, since no event loop runs that could carry out a deferred
    // delete.
    fade.reset();
    EXPECT_EQ(owner.findChild<QVariantAnimation*>(), nullptr);
}
