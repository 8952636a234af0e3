/*
 * Supplies the shapes, font and symbols used to draw dock controls, as free functions that keep no
 * state. The tinted capsule builds on capsulePath. Symbols come from the catalog when it can load
 * them; otherwise simple strokes, or a related catalog symbol, take their place.
 */
#include "TavrixUI/Inspector/DockPainting.hpp"

#include "TavrixUI/Common/SymbolCatalog.hpp"

#include <QPainter>

#include <algorithm>

namespace tavrix {

QPainterPath capsulePath(const QRectF& rect) {
    QPainterPath path;
    // Half the shorter side makes the short ends full half circles: 60 by 20 gets a radius of 10,
    // and a square becomes a circle.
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
    // The outline is centred on the path, so half its width is taken off each side to keep it
    // inside the rectangle.
    const QPainterPath shape = capsulePath(rect.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2));
    QColor fill = tint, stroke = tint;
    // The opacities scale the tint's own alpha and do not replace it: a tint at 0.5 with a fill
    // opacity of 0.2 is filled at 0.1.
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

// Draws nothing for a name that the catalog cannot load and no branch below knows.
void paintDockSymbol(QPainter& p, const QRectF& r, std::string_view symbol, const QColor& color) {
    if (SymbolCatalog::canLoad(symbol)) {
        SymbolCatalog::paint(p, r, symbol, color);
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(r.width(), r.height());
    // The strokes are placed as fractions of a centred square, so a wide or tall rectangle does
    // not distort them.
    const QRectF sq(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
    // The line grows with the symbol but stays at least 1 wide: 1.4 at size 20 would be too thin a
    // guess, as 20 x 0.14 gives 2.8, while size 5 would give 0.7 and is raised to 1.
    QPen pen(color, std::max(1.0, s * 0.14), Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (symbol == "plus") {
        p.drawLine(QPointF(sq.center().x(), sq.top() + s * 0.1), QPointF(sq.center().x(), sq.bottom() - s * 0.1));
        p.drawLine(QPointF(sq.left() + s * 0.1, sq.center().y()), QPointF(sq.right() - s * 0.1, sq.center().y()));
    } else if (symbol == "power") {
        const QRectF ring = sq.adjusted(s * 0.12, s * 0.16, -s * 0.12, -s * 0.08);
        p.drawArc(ring, 120 * 16, -240 * 16);
        p.drawLine(QPointF(sq.center().x(), sq.top() + s * 0.04), QPointF(sq.center().x(), sq.center().y()));
    } else if (symbol == "list.bullet") {
        for (int i = 0; i < 3; ++i) {
            // Rows lie at 0.2, 0.5 and 0.8 of the height. The round cap turns each point into a
            // dot as wide as the pen.
            const double y = sq.top() + s * (0.2 + 0.3 * i);
            p.drawPoint(QPointF(sq.left() + s * 0.12, y));
            p.drawLine(QPointF(sq.left() + s * 0.35, y), QPointF(sq.right() - s * 0.05, y));
        }
    } else if (symbol == "dial.medium") {
        p.drawEllipse(sq.adjusted(s * 0.08, s * 0.08, -s * 0.08, -s * 0.08));
        p.drawLine(sq.center(), QPointF(sq.center().x() + s * 0.22, sq.center().y() - s * 0.22));
    } else if (symbol == "minus.circle.fill") {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(sq.adjusted(s * 0.04, s * 0.04, -s * 0.04, -s * 0.04));
        // Clear mode cuts the bar out of the disc by making its pixels transparent; the black
        // passed to fillRect has no effect.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillRect(QRectF(sq.left() + s * 0.26, sq.center().y() - s * 0.06, s * 0.48, s * 0.12), Qt::black);
    } else if (symbol == "ellipsis") {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (int i = -1; i <= 1; ++i) p.drawEllipse(QPointF(sq.center().x() + i * s * 0.33, sq.center().y()), s * 0.09, s * 0.09);
    } else if (symbol == "pin" || symbol == "pin.fill") {
        const QRectF head(sq.center().x() - s * 0.22, sq.top() + s * 0.06, s * 0.44, s * 0.42);
        // The two pins share their outline, and only the filled one gets a brush for the head.
        if (symbol == "pin.fill") p.setBrush(color);
        p.drawRoundedRect(head, s * 0.08, s * 0.08);
        p.drawLine(QPointF(sq.left() + s * 0.18, head.bottom()), QPointF(sq.right() - s * 0.18, head.bottom()));
        p.drawLine(QPointF(sq.center().x(), head.bottom()), QPointF(sq.center().x(), sq.bottom() - s * 0.04));
    } else if (symbol == "arrow.uturn.forward") {
        // Mirrors about the centre line, as x becomes twice the centre less x: with the centre at
        // 20, a point at 10 lands at 30. The backward arrow then points forward in the same
        // rectangle.
        p.translate(sq.center().x() * 2, 0);
        p.scale(-1, 1);
        SymbolCatalog::paint(p, r, "arrow.uturn.backward", color);
    } else if (symbol == "waveform.slash") {
        SymbolCatalog::paint(p, r, "waveform", color);
        p.drawLine(QPointF(sq.left() + s * 0.1, sq.top() + s * 0.1), QPointF(sq.right() - s * 0.1, sq.bottom() - s * 0.1));
    } else if (symbol == "arrow.left.arrow.right") {
        const double y1 = sq.top() + s * 0.32, y2 = sq.bottom() - s * 0.32;
        p.drawLine(QPointF(sq.left() + s * 0.1, y1), QPointF(sq.right() - s * 0.1, y1));
        p.drawLine(QPointF(sq.right() - s * 0.1, y1), QPointF(sq.right() - s * 0.3, y1 - s * 0.16));
        p.drawLine(QPointF(sq.left() + s * 0.1, y2), QPointF(sq.right() - s * 0.1, y2));
        p.drawLine(QPointF(sq.left() + s * 0.1, y2), QPointF(sq.left() + s * 0.3, y2 + s * 0.16));
    } else if (symbol == "waveform.path.badge.plus") {
        SymbolCatalog::paint(p, r, "waveform.badge.plus", color);
    } else if (symbol == "hand.tap") {
        SymbolCatalog::paint(p, r, "hand.raised", color);
    }
    // Also undoes the mirroring and the composition mode, which would otherwise affect the
    // caller's later drawing.
    p.restore();
}

} // namespace tavrix
