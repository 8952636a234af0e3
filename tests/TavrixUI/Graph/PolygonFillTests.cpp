#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Graph/PolygonFill.hpp"
#include "TavrixUI/Graph/SpectrumLayer.hpp"
#include "UITestSupport/NoiseImage.hpp"
#include "UITestSupport/DirectDrawingCases.hpp"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace tavrix;

namespace {

QLinearGradient fillGradient(const SpectrumColors& colors, double top, double bottom) {
    QLinearGradient gradient(0, top, 0, bottom);
    gradient.setColorAt(0, toQColor(colors.strong));
    gradient.setColorAt(1, toQColor(colors.faint));
    return gradient;
}

// The polygon filled over `image` under `clip` and a shift, by the painter or directly.
QImage filled(QImage image, QPoint shift, const QRect& clip, const QLinearGradient& gradient, GradientRows& rows,
              const std::vector<QPointF>& polygon, bool direct) {
    QPainter p(&image);
    p.translate(shift);
    p.setClipRect(clip);
    if (direct) {
        const HairlineTarget target = HairlineTarget::imageOf(p);
        EXPECT_TRUE(target);
        PolygonFillScratch scratch;
        EXPECT_TRUE(fillPolygon(target, scratch, clip, rows.of(gradient, shift, p.brushOrigin(), image.height()),
                                polygon.data(), int(polygon.size())));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawPolygon(polygon.data(), int(polygon.size()));
    }
    return image;
}

// Spectrum-like shapes down to a baseline in pieces of about two pixels (one with its corners on
// pixel centres and edges along rows and columns), and random polygons that cross themselves,
// repeat points, leave the image and run steep and flat, two of them closed by hand.
std::vector<std::vector<QPointF>> polygons(QSize size) {
    std::vector<std::vector<QPointF>> all;
    for (const double step : {1.7, 2.0}) {
        const double base = step == 2.0 ? size.height() - 10.5 : size.height() - 7.3;
        std::vector<QPointF> spectrum{{3.25, base}};
        for (double x = 3.25; x < size.width() - 3; x += step) {
            const double y = size.height() * 0.45 + 30 * std::sin(x / 9) + 9 * std::sin(x * 1.3);
            spectrum.push_back({x, step == 2.0 ? std::round(y) + 0.5 : y});
        }
        spectrum.push_back({spectrum.back().x(), base});
        all.push_back(spectrum);
    }
    std::mt19937 rng(11);
    for (int n = 0; n < 24; ++n) {
        std::vector<QPointF> polygon = test::randomWalk(rng, size, 30, true);
        if (n % 12 == 3) polygon.push_back(polygon.front());
        all.push_back(polygon);
    }
    return all;
}

} // namespace

TEST(PolygonFill, FillsThePaintersVeryPixelsForEveryShapeGradientFormatShiftAndClip) {
    // The probe the spectrum asks before filling directly agrees on this version of the painter.
    EXPECT_TRUE(fillsPolygonsAsThePainter());
    const QSize size(150, 96);
    std::vector<QLinearGradient> gradients;
    // Every second set is a bypassed one, whose fill ends higher.
    for (const SpectrumColors& colors : test::everySpectrumColors())
        gradients.push_back(fillGradient(colors, 8, gradients.size() % 2 ? 80 : 88.5));
    QLinearGradient opaque(0, -10, 0, 120);
    opaque.setColorAt(0, Qt::white);
    opaque.setColorAt(0.5, QColor(200, 30, 90));
    opaque.setColorAt(1, QColor(10, 200, 90, 3));
    gradients.push_back(opaque);
    std::vector<test::PaintClip> clips = test::paintClips(size);
    clips.push_back({"one column", {2, 3}, {71, 0, 1, 90}});
    const auto all = polygons(size);
    // One set of rows through every change of gradient and shift: a stale one shows.
    GradientRows rows;
    for (QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32})
        for (size_t g = 0; g < gradients.size(); ++g)
            for (const test::PaintClip& clip : clips)
                for (size_t n = 0; n < all.size(); ++n) {
                    const QImage under = test::noiseImage(size, format, uint32_t(g * 37 + n));
                    ASSERT_EQ(filled(under, clip.shift, clip.clip, gradients[g], rows, all[n], true),
                              filled(under, clip.shift, clip.clip, gradients[g], rows, all[n], false))
                        << "format " << format << ", gradient " << g << ", " << clip.name << ", polygon " << n;
                }
}

TEST(PolygonFill, LeavesToThePainterWhatItFillsAnotherWay) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<QPointF> polygon;
    };
    const Case cases[] = {
        {"a rectangle", {{2, 2}, {2, 20}, {30, 20}, {30, 2}}},
        {"a closed rectangle", {{2, 2}, {30, 2}, {30, 20}, {2, 20}, {2, 2}}},
        {"past the fixed-point range", {{2, 2}, {9e6, 4}, {30, 20}, {12, 25}, {3, 14}, {1, 8}}},
        {"wider than the fixed-point range", {{-5e6, 2}, {5e6, 4}, {30, 20}, {12, 25}, {3, 14}, {1, 8}}},
        {"not a number", {{2, 2}, {nan, 4}, {30, 20}, {12, 25}, {3, 14}, {1, 8}}},
    };
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const QImage before = image.copy();
    GradientRows rows;
    PolygonFillScratch scratch;
    QLinearGradient gradient(0, 0, 0, 30);
    gradient.setColorAt(0, Qt::red);
    for (const Case& c : cases) {
        QPainter p(&image);
        const HairlineTarget target = HairlineTarget::imageOf(p);
        ASSERT_TRUE(target);
        EXPECT_FALSE(fillPolygon(target, scratch, image.rect(), rows.of(gradient, {}, {}, image.height()),
                                 c.polygon.data(), int(c.polygon.size())))
            << c.name;
    }
    EXPECT_EQ(image, before);
}
