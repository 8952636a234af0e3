#include "TavrixUI/Common/PaintingKit.hpp"

#include "TavrixUI/Common/SymbolCatalog.hpp"

#include <QPainter>

#include <algorithm>

namespace tavrix {

QPainterPath capsulePath(const QRectF& rect) {
    QPainterPath path;
    const double radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath roundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void paintTintedCapsule(QPainter& p, const QRectF& rect, const QColor& tint, double fillOpacity, double strokeOpacity,
                        double lineWidth) {
    const QPainterPath shape = capsulePath(rect.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2));
    QColor fill = tint, stroke = tint;
    fill.setAlphaF(float(tint.alphaF() * fillOpacity));
    stroke.setAlphaF(float(tint.alphaF() * strokeOpacity));
    p.fillPath(shape, fill);
    p.strokePath(shape, QPen(stroke, lineWidth));
}

QFont dockFont(double size, QFont::Weight weight, bool monospaced) {
    QFont f(monospaced ? "DejaVu Sans Mono" : "DejaVu Sans");
    // Point sizes at the 96 dpi Qt assumes for pixels, so fractional sizes survive.
    f.setPointSizeF(size * 72.0 / 96.0);
    f.setWeight(weight);
    return f;
}

void paintDockSymbol(QPainter& p, const QRectF& r, std::string_view symbol, const QColor& color) {
    SymbolCatalog::paint(p, r, symbol, color);
}

} // namespace tavrix
