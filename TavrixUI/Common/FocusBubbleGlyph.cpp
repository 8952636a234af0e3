/*
 * Paints two concentric rings and a filled dot around one centre point, all derived from the given
 * size and colour, and hands the painter back with its state restored.
 */
#include "TavrixUI/Common/FocusBubbleGlyph.hpp"

#include <QPainter>

namespace tavrix {

void FocusBubbleGlyph::paint(QPainter& p, const QPointF& center, double size, bool isActive, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    auto circle = [&](double diameter, double lineWidth) {
        // Stroked inside its bounds.
        const double d = diameter - lineWidth;
        return QRectF(center.x() - d / 2, center.y() - d / 2, d, d);
    };
    auto tinted = [&](double opacity) {
        // Scales the colour's own alpha, so a half-transparent colour at 0.78 is drawn at about
        // 0.39.
        QColor c = color;
        c.setAlphaF(c.alphaF() * static_cast<float>(opacity));
        return c;
    };

    const double outerWidth = isActive ? 1.25 : 1.05;
    // Butt caps: Qt's default square caps would close most of each dash gap.
    QPen outer(tinted(isActive ? 0.95 : 0.78), outerWidth, Qt::SolidLine, Qt::FlatCap);
    // Qt counts dash lengths in pen widths; dividing by the width keeps dashes 2.2 and gaps 1.6
    // units long however thick the ring is.
    if (!isActive) outer.setDashPattern({2.2 / outerWidth, 1.6 / outerWidth});
    p.setPen(outer);
    p.drawEllipse(circle(size, outerWidth));

    p.setPen(QPen(tinted(isActive ? 0.65 : 0.45), 0.95, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(circle(0.62 * size, 0.95));

    const double dot = (isActive ? 0.36 : 0.28) * size;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(center.x() - dot / 2, center.y() - dot / 2, dot, dot));
    p.restore();
}

} // namespace tavrix
