/*
 * Turns a filter type's segment list into a painter path and strokes it, either live in a
 * fixed-size widget or once per type into an image for menus. The widget's paint and the menu
 * drawing both go through filterShapePainterPath, each with a rectangle inset by a margin that
 * keeps the stroke from being cut at the edges. The menu image is painted by drawMenuGlyph, so a
 * caller that draws directly gets the same picture.
 */
#include "TavrixUI/Graph/FilterShapeGlyphView.hpp"

#include <QPainter>

#include <map>

namespace tavrix {

QPainterPath filterShapePainterPath(FilterType type, const QRectF& r) {
    const FilterShapePath shape = FilterShapePath::glyphPath(type, r.x(), r.y(), r.width(), r.height());
    QPainterPath path(QPointF(shape.start.x, shape.start.y));
    for (const auto& s : shape.segments) {
        if (s.cubic)
            path.cubicTo(QPointF(s.c1.x, s.c1.y), QPointF(s.c2.x, s.c2.y), QPointF(s.to.x, s.to.y));
        else
            path.lineTo(s.to.x, s.to.y);
    }
    return path;
}

FilterShapeGlyphView::FilterShapeGlyphView(FilterType type, double width, double height, double lineWidth,
                                           bool showReferenceLine, QWidget* parent)
    : QWidget(parent), type_(type), lineWidth_(lineWidth), showReferenceLine_(showReferenceLine) {
    // Rounding up keeps a fractional size from being cut: 17.2 gives 18. The paint event then lays
    // the glyph out in the rounded size, not the requested one.
    setFixedSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FilterShapeGlyphView::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void FilterShapeGlyphView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width(), h = height();
    if (showReferenceLine_) {
        QColor faint = color_;
        // Scales the colour's own alpha, so a half-transparent colour gives a line at 0.14.
        faint.setAlphaF(faint.alphaF() * 0.28f);
        QPen ref(faint, 0.7, Qt::SolidLine, Qt::FlatCap);
        // Qt measures dashes in pen widths; dividing by the width gives dashes and gaps of 1.8
        // logical pixels.
        ref.setDashPattern({1.8 / 0.7, 1.8 / 0.7});
        p.setPen(ref);
        p.drawLine(QPointF(1, 0.54 * h), QPointF(w - 1, 0.54 * h));
    }
    p.setPen(QPen(color_, lineWidth_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(filterShapePainterPath(type_, QRectF(0, 0, w, h).adjusted(1, 1, -1, -1)));
}

void FilterShapeGlyphView::drawMenuGlyph(QPainter& p, FilterType type, const QRectF& rect, const QColor& color) {
    p.save();
    QColor faint = color;
    // Replaces the alpha instead of scaling it, so the line has the same strength however
    // translucent `color` is.
    faint.setAlphaF(0.25f);
    QPen ref(faint, 0.75, Qt::SolidLine, Qt::FlatCap);
    ref.setDashPattern({1.5 / 0.75, 1.5 / 0.75});
    p.setPen(ref);
    const double y = rect.y() + 0.54 * rect.height();
    p.drawLine(QPointF(rect.x() + 1.2, y), QPointF(rect.x() + rect.width() - 1.2, y));
    p.restore();
    p.save();
    p.setPen(QPen(color, 1.55, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(filterShapePainterPath(type, rect.adjusted(1.2, 1.2, -1.2, -1.2)));
    p.restore();
}

const QImage& FilterShapeGlyphView::menuImage(FilterType type) {
    // Process-wide and never invalidated: menus tint the black template for their appearance.
    static std::map<FilterType, QImage> cache;
    // The returned reference stays valid for later callers: inserting into a std::map moves no
    // existing entry, and nothing here erases one.
    if (auto it = cache.find(type); it != cache.end()) return it->second;
    // The image holds 36 × 24 device pixels; with the pixel ratio set, the painter still works in
    // 18 × 12 logical units.
    constexpr int scale = 2;
    QImage image(18 * scale, 12 * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new QImage has undefined contents, so it is cleared before the antialiased strokes blend
    // into it.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is moved into the cache.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        drawMenuGlyph(p, type, QRectF(0, 0, 18, 12), Qt::black);
    }
    return cache.emplace(type, std::move(image)).first->second;
}

} // namespace tavrix
