/*
 * Builds and paints the capsules, shadows, knobs and ticks of the tracks and meters. Fills go
 * through one path builder, either into a path made for the call or into one the caller keeps.
 * KeptCapsule goes further and copies a finished image, falling back to a direct fill where a copy
 * could differ. The shadows are stacks of translucent shapes, so their strength comes from the
 * overlap.
 */
#include "TavrixUI/Mixer/TrackPainting.hpp"

#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tavrix {

QPainterPath quarterArcCapsulePath(const QRectF& rect) {
    QPainterPath path;
    buildQuarterArcCapsulePath(rect, path);
    return path;
}

void buildQuarterArcCapsulePath(const QRectF& rect, QPainterPath& path) {
    // The rounded rectangle's own steps: the radius as a share of half the side and back, each
    // corner's ellipse with its centre, its kappa control points and its ends, so every point
    // comes out to the last bit.
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    // Both sides must be above zero, or these divisions become 0 / 0; fillCapsule checks that
    // first. For 180 by 7 the radius is 3.5, and rw = 180 * (100 * 3.5 / 90) / 100 = 7, as is rh.
    // Shortening the formula could change the last bit.
    const double radius = std::min(w, h) / 2, halfW = w / 2, halfH = h / 2;
    const double rw = w * (100 * std::min(radius, halfW) / halfW) / 100;
    const double rh = h * (100 * std::min(radius, halfH) / halfH) / 100;
    constexpr double kappa = 0.5522847498;
    const double w2 = rw / 2, h2 = rh / 2, w2k = w2 * kappa, h2k = h2 * kappa;
    // These are the top left corners of the four corner ellipses' boxes, not the capsule's edges:
    // at x = 0 with the sizes above, right is 173 and rightX, the centre, 176.5.
    const double left = x, right = x + w - rw, top = y, bottom = y + h - rh;
    const double leftX = left + rw / 2, rightX = right + rw / 2, topY = top + rh / 2, bottomY = bottom + rh / 2;
    // Cleared, a path starts again as a new one does but keeps its elements' memory.
    path.clear();
    path.moveTo(leftX + w2 * -1, topY + h2 * 0);
    path.lineTo(leftX + w2 * -1, topY + h2 * 0);
    path.cubicTo(left, top + h2 - h2k, left + w2 - w2k, top, leftX + w2 * -0.0, topY + h2 * -1);
    path.lineTo(rightX + w2 * -0.0, topY + h2 * -1);
    path.cubicTo(right + w2 + w2k, top, right + rw, top + h2 - h2k, rightX + w2 * 1, topY + h2 * -0.0);
    path.lineTo(rightX + w2 * 1, bottomY + h2 * -0.0);
    path.cubicTo(right + rw, bottom + h2 + h2k, right + w2 + w2k, bottom + rh, rightX + w2 * 0, bottomY + h2 * 1);
    path.lineTo(leftX + w2 * 0, bottomY + h2 * 1);
    path.cubicTo(left + w2 - w2k, bottom + rh, left, bottom + h2 + h2k, leftX + w2 * -1, bottomY + h2 * 0);
    path.closeSubpath();
}

void fillCapsule(QPainter& p, const QRectF& rect, const QBrush& brush) {
    QPainterPath path;
    fillCapsule(p, rect, brush, path);
}

void fillCapsule(QPainter& p, const QRectF& rect, const QBrush& brush, QPainterPath& scratch) {
    if (rect.width() <= 0 || rect.height() <= 0) return;
    buildQuarterArcCapsulePath(rect, scratch);
    p.fillPath(scratch, brush);
}

void strokeCapsule(QPainter& p, const QRectF& rect, const PaletteColor& color, double width) {
    // A pen paints half its width to each side of the path, so a 1.5 stroke moves in by 0.75 and
    // its outer edge ends on the rectangle.
    const double inset = width / 2;
    p.strokePath(capsulePath(rect.adjusted(inset, inset, -inset, -inset)), QPen(toQColor(color), width));
}

void KeptCapsule::fill(QPainter& p, const QRectF& rect, const QBrush& brush) {
    if (rect.width() <= 0 || rect.height() <= 0) return;
    const Key key{rect, brush, p.opacity()};
    // The copy matches only where the image's pixels lie on the device's.
    const QTransform& t = p.worldTransform();
    // Scaling, rotation or a fractional shift forces the direct fill: dx = 12 can be copied, 12.5
    // cannot. This way out leaves the key and the image as they are, ready for a later call that
    // can copy.
    if (t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy()) ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver) {
        fillCapsule(p, rect, brush);
        return;
    }
    // A pixel round for the antialiased edges.
    const QRect area = rect.toAlignedRect().adjusted(-1, -1, 1, 1);
    if (!(key == key_)) {
        key_ = key;
        image_.invalidate();
    }
    const QImage& image = image_.image(area.size(), p.device()->devicePixelRatioF(), [&](QPainter& ip) {
        ip.setRenderHints(p.renderHints());
        // The opacity is drawn into the image, hence its place in the key. The copy below must
        // then run at 1, or 0.5 would count twice and give 0.25; the painter's own value is put
        // back afterwards.
        ip.setOpacity(key.opacity);
        ip.translate(-area.topLeft());
        fillCapsule(ip, rect, brush);
    });
    const double opacity = p.opacity();
    p.setOpacity(1);
    p.drawImage(area.topLeft(), image);
    p.setOpacity(opacity);
}

void paintKeptStill(QPainter& p, const QRegion& exposed, QSize size, LayerImageCache& image,
                    const LayerImageCache::Draw& draw) {
    image.paint(p, exposed, size, p.device()->devicePixelRatioF(), [&](QPainter& ip) {
        draw(ip);
        // The hint covers the full size, so it holds only if the drawing's first layer fills all
        // of that area opaquely.
        image.setOpaqueHint(QRect(QPoint(), size));
    });
}

void fillSoftShadow(QPainter& p, const QRectF& rect, double cornerRadius, double radius, double offsetY,
                    const PaletteColor& color) {
    const int rings = 4;
    for (int i = rings; i >= 1; --i) {
        // With radius 8 the rings grow by 8, 6, 4 and 2, which is 4, 3, 2 and 1 on each side. The
        // corner radius grows by the same amount, so the corners stay concentric.
        const double grow = radius * i / rings;
        QPainterPath ring;
        ring.addRoundedRect(rect.translated(0, offsetY).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2),
                            cornerRadius + grow / 2, cornerRadius + grow / 2);
        p.fillPath(ring, toQColor(color.opacity(1.0 / rings)));
    }
}

void drawKnob(QPainter& p, const QRectF& rect, const KnobLook& look) {
    // The soft shadow as a few widening, fading rings under the knob.
    const int rings = 3;
    for (int i = rings; i >= 1; --i) {
        const double grow = look.shadowRadius * i / rings;
        const QRectF ring = rect.translated(0, look.shadowOffsetY).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2);
        QColor c = toQColor(look.shadow);
        // Three rings at a third of the alpha build up towards the middle without quite reaching
        // it: 0.42 gives 0.14 each, and all three together about 0.36.
        c.setAlphaF(float(look.shadow.alpha / rings));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(ring);
    }
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(rect);
    // The outline stays inside the knob's square, like strokeCapsule's. The painter keeps this pen
    // and an empty brush afterwards, so later drawing must set its own.
    const double inset = look.outlineWidth / 2;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(toQColor(look.outline), look.outlineWidth));
    p.drawEllipse(rect.adjusted(inset, inset, -inset, -inset));
}

void drawTick(QPainter& p, const QRectF& rect, const PaletteColor& color) {
    QPainterPath path;
    path.addRoundedRect(rect, 0.75, 0.75);
    p.fillPath(path, toQColor(color));
}

} // namespace tavrix
