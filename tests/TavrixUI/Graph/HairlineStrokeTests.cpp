/*
 * Holds the direct hairline routine to the painter's own output: the same polyline is drawn both
 * ways over the same noise, and the two images must be equal with no tolerance. The second test
 * covers the gate in front of the routine, HairlineTarget::of, which has to turn down painter
 * states that the routine would draw differently.
 */
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Graph/HairlineStroke.hpp"
#include "TavrixUI/Graph/SpectrumLayer.hpp"
#include "UITestSupport/NoiseImage.hpp"
#include "UITestSupport/DirectDrawingCases.hpp"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

using namespace tavrix;

namespace {

// The direct routine has to match this pen; another width, cap or join would change the image it
// is compared with.
QPen hairline(const QColor& color) { return QPen(color, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// The polyline drawn over `image` under `clip` and a shift, by the painter or directly.
QImage drawn(QImage image, QPoint shift, const QRect& clip, const QColor& color, const std::vector<QPointF>& line,
             bool direct) {
    QPainter p(&image);
    // The shift comes before the clip, so the clip rect moves with the line: under a shift of (3,
    // -2), a clip starting at x 10 begins at device x 13. The direct call gets the same unshifted
    // rect and points.
    p.translate(shift);
    p.setClipRect(clip);
    p.setRenderHint(QPainter::Antialiasing);
    if (direct) {
        const HairlineTarget target = HairlineTarget::of(p);
        EXPECT_TRUE(target);
        HairlineInks inks;
        strokeHairline(target, inks, clip, color, line.data(), int(line.size()));
    } else {
        p.setPen(hairline(color));
        p.drawPolyline(line.data(), int(line.size()));
    }
    return image;
}

// A spectrum-like outline across the plot in pieces of about two pixels, and random polylines
// of steep, flat, long, short, repeated and off-image points, one of them closed.
std::vector<std::vector<QPointF>> lines(QSize size) {
    std::vector<std::vector<QPointF>> all;
    std::vector<QPointF> spectrum;
    // At 160 by 90 this gives 91 points, with y between 45 - 39 = 6 and 45 + 39 = 84, so the
    // outline stays inside the image.
    for (double x = 3.25; x < size.width() - 3; x += 1.7)
        spectrum.push_back({x, size.height() * 0.5 + 30 * std::sin(x / 9) + 9 * std::sin(x * 1.3)});
    all.push_back(spectrum);
    std::mt19937 rng(7);
    for (int n = 0; n < 24; ++n) {
        std::vector<QPointF> line = test::randomWalk(rng, size, 40, false);
        if (n == 5) line.push_back(line.front());
        all.push_back(line);
    }
    return all;
}

} // namespace

TEST(HairlineStroke, DrawsThePaintersVeryPixelsForEveryColourFormatShiftAndClip) {
    const QSize size(160, 90);
    std::vector<QColor> colors;
    for (const SpectrumColors& spectrum : test::everySpectrumColors()) colors.push_back(toQColor(spectrum.stroke));
    colors.push_back(QColor(255, 255, 255));
    // With an alpha of 3 the premultiplied channels shrink to a few levels, green to 200 × 3 / 255
    // ≈ 2.4, so a difference in rounding would show.
    colors.push_back(QColor(10, 200, 90, 3));
    const std::vector<test::PaintClip> clips = test::paintClips(size);
    const auto all = lines(size);
    for (QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32})
        for (size_t c = 0; c < colors.size(); ++c)
            for (const test::PaintClip& clip : clips)
                for (size_t l = 0; l < all.size(); ++l) {
                    // Seeds stay distinct while there are at most 31 lines: the 25 here give 0 to
                    // 24 for colour 0 and 31 to 55 for colour 1.
                    const QImage under = test::noiseImage(size, format, uint32_t(c * 31 + l));
                    ASSERT_EQ(drawn(under, clip.shift, clip.clip, colors[c], all[l], true),
                              drawn(under, clip.shift, clip.clip, colors[c], all[l], false))
                        << "format " << format << ", colour " << c << ", " << clip.name << ", line " << l;
                }
}

TEST(HairlineStroke, LeavesToThePainterWhatItDoesNotDrawTheSameWay) {
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QImage scaled(80, 60, QImage::Format_ARGB32_Premultiplied);
    scaled.setDevicePixelRatio(2);
    QImage other(40, 30, QImage::Format_ARGB32);
    struct Case {
        const char* name;
        QImage* image;
        std::function<void(QPainter&)> set;
        bool direct;
    };
    const Case cases[] = {
        {"plain", &image, [](QPainter&) {}, true},
        {"whole-pixel shift", &image, [](QPainter& p) { p.translate(3, -2); }, true},
        {"half-pixel shift", &image, [](QPainter& p) { p.translate(0.5, 0); }, false},
        {"scaled", &image, [](QPainter& p) { p.scale(2, 2); }, false},
        {"pixel ratio 2", &scaled, [](QPainter&) {}, false},
        {"straight alpha", &other, [](QPainter&) {}, false},
        {"translucent painter", &image, [](QPainter& p) { p.setOpacity(0.5); }, false},
        {"another mode", &image, [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Plus); }, false},
    };
    for (const Case& c : cases) {
        // A new painter for each case keeps one case's state out of the next.
        QPainter p(c.image);
        c.set(p);
        EXPECT_EQ(bool(HairlineTarget::of(p)), c.direct) << c.name;
    }
}
