/*
 * Builds each glyph from filled shapes and stroked paths in an 18-point space with y pointing up.
 * The two draw functions first set a black round-capped pen and brush, then work out the device
 * scale from the painter, because the bar, fader and microphone geometry depends on it. Glyphs
 * with cut-outs go through a separate layer, so that clearing pixels leaves the painter's earlier
 * content alone. The render functions wrap the same drawing in a fresh image, which the icon
 * objects keep per scale and the cache keeps per glyph.
 */
#include "Tavrix/Shell/Widgets/MenuBarIconRenderer.hpp"

#include <QPainterPath>

#include <cmath>
#include <functional>
#include <numbers>

namespace tavrix::MenuBarIconRenderer {

namespace {

// These two tint only the shield of the locked microphone, orange when the variant is partial and
// red otherwise; the other shapes are black or white.
const QColor systemOrange(255, 149, 0);
const QColor systemRed(255, 59, 48);

QRectF rect(const IconRect& r) { return {r.x, r.y, r.width, r.height}; }

void fillRounded(QPainter& p, const IconRect& r) {
    QPainterPath path;
    path.addRoundedRect(rect(r), r.radius, r.radius);
    p.fillPath(path, p.brush());
}

void fillCircle(QPainter& p, const QRectF& square) {
    QPainterPath path;
    path.addEllipse(square);
    p.fillPath(path, p.brush());
}

// Works on a copy of the pen, so colour, caps and joins carry over while the painter's own width
// stays unchanged.
void strokePath(QPainter& p, const QPainterPath& path, double width) {
    QPen pen = p.pen();
    pen.setWidthF(width);
    p.strokePath(path, pen);
}

void strokeLine(QPainter& p, QPointF from, QPointF to, double width) {
    QPainterPath path(from);
    path.lineTo(to);
    strokePath(p, path, width);
}

// Pen and brush must change together: the stroke helpers read the one, the fill helpers the other.
void setColour(QPainter& p, const QColor& c) {
    QPen pen(c);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(c);
}

/// Runs `draw` with the painter's state saved and restored.
void saved(QPainter& p, const std::function<void()>& draw) {
    p.save();
    draw();
    p.restore();
}

/// Draws into a layer of its own that is then composited as a whole, so a clear blend inside
/// cuts only what the layer holds.
void transparencyLayer(QPainter& p, const std::function<void(QPainter&)>& draw) {
    // The layer matches the device's size in pixels, and its painter takes over the transform, pen
    // and brush, so drawing code uses the same point coordinates in either place. Opacity and
    // composition mode are not carried over.
    QImage layer(p.device()->width(), p.device()->height(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.setTransform(p.transform());
        lp.setPen(p.pen());
        lp.setBrush(p.brush());
        draw(lp);
    }
    p.save();
    // The layer already holds device pixels; with the transform left on, it would be scaled and
    // flipped a second time.
    p.resetTransform();
    p.drawImage(0, 0, layer);
    p.restore();
}

QPainterPath curvePath(double base, double amplitude) {
    const auto points = curvePoints(base, amplitude);
    QPainterPath path({points[0].x, points[0].y});
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i].x, points[i].y);
    return path;
}

// Drops from the curve's end to the baseline at x 16.5, runs back to 1.5 and closes. The curve
// must therefore run from left to right, or the outline would cross itself.
QPainterPath areaUnder(const QPainterPath& curve, double base) {
    QPainterPath area = curve;
    area.lineTo(16.5, base);
    area.lineTo(1.5, base);
    area.closeSubpath();
    return area;
}

// Measures how long one horizontal point becomes on the device: at two pixels per point the length
// is 2. The flipped y axis does not affect it.
int scaleOf(const QPainter& p) {
    return deviceScale(p.deviceTransform().map(QLineF(0, 0, 1, 0)).length());
}

void drawBars(QPainter& p, const BarGeometry& g) {
    saved(p, [&] {
        p.setOpacity(g.trackAlpha);
        for (const auto& r : g.tracks) fillRounded(p, r);
    });
    saved(p, [&] {
        p.setOpacity(g.barAlpha);
        for (const auto& r : g.bars) fillRounded(p, r);
    });
}

void drawNormal(QPainter& p, int s) {
    drawBars(p, barGeometry(MixerVariant::Kind::normal, s));
    saved(p, [&] {
        p.setOpacity(0.92);
        strokePath(p, curvePath(8.6, 4.6), 1.25);
    });
}

void drawEQActive(QPainter& p, int s) {
    drawBars(p, barGeometry(MixerVariant::Kind::eqActive, s));
    const QPainterPath curve = curvePath(8.6, 5.1);
    saved(p, [&] {
        p.setOpacity(0.3);
        p.fillPath(areaUnder(curve, 8.6), p.brush());
    });
    strokePath(p, curve, 1.65);
    for (double x : knotPositions) {
        // Base and amplitude must equal those given to the curve, or the knots leave the line.
        // Where the shape is 0, the centre lies at 8.6 and the knot spans 6.85 to 10.35.
        const double y = 8.6 + 5.1 * curveShape(x);
        fillCircle(p, {x - 1.75, y - 1.75, 3.5, 3.5});
    }
}

void drawPureMixer(QPainter& p, int s) {
    for (const auto& fader : faderGeometry(s)) {
        saved(p, [&] {
            p.setOpacity(0.36);
            if (fader.upper) fillRounded(p, *fader.upper);
        });
        saved(p, [&] {
            p.setOpacity(0.88);
            if (fader.lower) fillRounded(p, *fader.lower);
        });
        // Drawn last and at full opacity, so the knob covers the ends of the fainter track parts,
        // either of which may be absent.
        fillRounded(p, fader.knob);
    }
}

void drawMasterMuted(QPainter& p, int s) {
    transparencyLayer(p, [s](QPainter& lp) {
        drawBars(lp, barGeometry(MixerVariant::Kind::masterMuted, s));
        saved(lp, [&] {
            // Order matters: the bars first, then a 3.4-point cut, then the 1.55-point slash
            // inside it. That leaves a clear gap of (3.4 - 1.55) / 2 = 0.925 points on each side
            // of the slash.
            lp.setCompositionMode(QPainter::CompositionMode_Clear);
            strokeLine(lp, {2.2, 15.8}, {15.8, 2.2}, 3.4);
        });
        strokeLine(lp, {2.5, 15.5}, {15.5, 2.5}, 1.55);
    });
}

void drawFocusBubble(QPainter& p, int s) {
    const auto g = focusBubbleGeometry(s);
    saved(p, [&] {
        p.setOpacity(0.32);
        for (const auto& r : g.sideBars) fillRounded(p, r);
    });
    QPainterPath ring;
    ring.addEllipse(QRectF(4.3, 4.3, 9.4, 9.4));
    strokePath(p, ring, 1.35);
    saved(p, [&] {
        p.setOpacity(0.45);
        fillRounded(p, g.centreBar);
    });
    fillCircle(p, {7.1, 7.1, 3.8, 3.8});
    // Its centre is (14.8, 14.8), to the upper right of the ring, whose own centre is (9, 9).
    fillCircle(p, {13.45, 13.45, 2.7, 2.7});
}

void drawMicLocked(QPainter& p, bool partial, int s) {
    // The outline is symmetric about x = 9, with its top at y 16.4 and its point at y 1.6.
    QPainterPath shield({9, 16.4});
    shield.cubicTo({11.6, 16.1}, {14, 14.9}, {15.4, 13.9});
    shield.lineTo(15.4, 8.6);
    shield.cubicTo({15.4, 4.9}, {12.3, 2.6}, {9, 1.6});
    shield.cubicTo({5.7, 2.6}, {2.6, 4.9}, {2.6, 8.6});
    shield.lineTo(2.6, 13.9);
    shield.cubicTo({4, 14.9}, {6.4, 16.1}, {9, 16.4});
    shield.closeSubpath();
    saved(p, [&] { p.fillPath(shield, partial ? systemOrange : systemRed); });

    QColor white(255, 255, 255);
    white.setAlphaF(0.98f);
    // The painter stays white after this; the next glyph drawn on it is black again only because
    // each draw function begins with the common set-up.
    setColour(p, white);
    // The layer holds the microphone alone, so the cut beside the slash shows the shield's colour.
    // Clearing directly on the painter would punch through the shield as well.
    transparencyLayer(p, [s](QPainter& lp) {
        fillRounded(lp, {7.5, 8.8, 3.0, 4.8, 1.5});
        // The lower half circle; Qt's angles turn the other way once y grows upwards.
        QPainterPath holder;
        // Moves to the arc's left end at (6.15, 9.7); without it, the arc would be joined by a
        // line from (0, 0).
        holder.arcMoveTo(QRectF(9 - 2.85, 9.7 - 2.85, 5.7, 5.7), 180);
        holder.arcTo(QRectF(9 - 2.85, 9.7 - 2.85, 5.7, 5.7), 180, -180);
        strokePath(lp, holder, 1.15);
        const auto m = microphoneStrokes(s);
        QPainterPath stand({m.stemTop.x, m.stemTop.y});
        stand.lineTo(m.stemBottom.x, m.stemBottom.y);
        stand.moveTo(m.footLeft.x, m.footLeft.y);
        stand.lineTo(m.footRight.x, m.footRight.y);
        strokePath(lp, stand, 1.15);
        saved(lp, [&] {
            lp.setCompositionMode(QPainter::CompositionMode_Clear);
            strokeLine(lp, {4.8, 13.8}, {13.2, 5.4}, 2.6);
        });
        strokeLine(lp, {5.0, 13.6}, {13.0, 5.6}, 1.35);
    });
}

void commonSetUp(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    setColour(p, Qt::black);
}

// The image must be cleared first, since new pixels are uninitialised. The scale must be positive:
// 0 gives a null image, on which nothing can be drawn.
QImage render(int scale, const std::function<void(QPainter*)>& draw) {
    QImage image(18 * scale, 18 * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setTransform(pointTransform(scale));
    draw(&p);
    return image;
}

} // namespace

// At scale 2, the point (0, 0) lands on pixel position (0, 36) and (18, 18) on (36, 0).
QTransform pointTransform(int scale) { return {double(scale), 0, 0, -double(scale), 0, canvasSize * scale}; }

bool drawMixerIcon(QPainter* painter, MixerVariant variant) {
    if (painter == nullptr || !painter->isActive()) return false;
    QPainter& p = *painter;
    commonSetUp(p);
    const int s = scaleOf(p);
    switch (variant.kind) {
    case MixerVariant::Kind::normal: drawNormal(p, s); break;
    case MixerVariant::Kind::eqActive: drawEQActive(p, s); break;
    case MixerVariant::Kind::pureMixer: drawPureMixer(p, s); break;
    case MixerVariant::Kind::masterMuted: drawMasterMuted(p, s); break;
    case MixerVariant::Kind::focusBubble: drawFocusBubble(p, s); break;
    case MixerVariant::Kind::micLocked: drawMicLocked(p, variant.partial, s); break;
    }
    return true;
}

bool drawEQIcon(QPainter* painter, bool active) {
    if (painter == nullptr || !painter->isActive()) return false;
    QPainter& p = *painter;
    commonSetUp(p);
    const double b = eqBaseline(scaleOf(p));
    // The hollow knots of the inactive glyph need the layer, because they erase the curve and
    // baseline beneath them.
    transparencyLayer(p, [&](QPainter& lp) {
        saved(lp, [&] {
            lp.setOpacity(active ? 0.28 : 0.34);
            strokeLine(lp, {1.5, b}, {16.5, b}, 1);
        });
        const QPainterPath curve = curvePath(b, 5.2);
        double radius = 1.65;
        lp.save();
        if (active) {
            saved(lp, [&] {
                lp.setOpacity(0.24);
                lp.fillPath(areaUnder(curve, b), lp.brush());
            });
            strokePath(lp, curve, 1.6);
        } else {
            radius = 1.55;
            // Two points on and two off, but the round caps lengthen each dash by half the pen
            // width at both ends, so the visible gap is about 2 - 1.35 = 0.65 points.
            QPen dashed = lp.pen();
            dashed.setWidthF(1.35);
            // Qt's dash lengths are in units of the pen width.
            dashed.setDashPattern({2 / 1.35, 2 / 1.35});
            dashed.setDashOffset(0);
            lp.strokePath(curve, dashed);
        }
        lp.restore();
        for (double x : knotPositions) {
            const double y = b + 5.2 * curveShape(x);
            if (active) {
                fillCircle(lp, {x - radius, y - radius, 2 * radius, 2 * radius});
                continue;
            }
            saved(lp, [&] {
                lp.setCompositionMode(QPainter::CompositionMode_Clear);
                // The hole has radius 1.7, while the ring's 1.25-point stroke covers radii from
                // 0.925 to 2.175. The stroke thus hides the edge of the hole and leaves the middle
                // empty.
                fillCircle(lp, {x - radius - 0.15, y - radius - 0.15, 2 * radius + 0.3, 2 * radius + 0.3});
            });
            QPainterPath ring;
            ring.addEllipse(QRectF(x - radius, y - radius, 2 * radius, 2 * radius));
            strokePath(lp, ring, 1.25);
        }
    });
    return true;
}

QImage renderMixerIcon(MixerVariant variant, int scale) {
    return render(scale, [variant](QPainter* p) { drawMixerIcon(p, variant); });
}

QImage renderEQIcon(bool active, int scale) {
    return render(scale, [active](QPainter* p) { drawEQIcon(p, active); });
}

} // namespace tavrix::MenuBarIconRenderer

namespace tavrix {

MenuBarIcon::MenuBarIcon(std::optional<MenuBarIconRenderer::MixerVariant> mixer, bool eqActive, bool isTemplate)
    : mixer_(mixer), eqActive_(eqActive), isTemplate_(isTemplate) {}

// The reference stays valid while the icon lives, even when other scales are added, because map
// entries do not move.
const QImage& MenuBarIcon::image(int scale) {
    auto it = images_.find(scale);
    if (it == images_.end()) {
        // A mixer variant takes precedence; the equalizer state counts only when there is none.
        QImage image = mixer_ ? MenuBarIconRenderer::renderMixerIcon(*mixer_, scale)
                              : MenuBarIconRenderer::renderEQIcon(eqActive_, scale);
        it = images_.emplace(scale, std::move(image)).first;
    }
    return it->second;
}

MenuBarIconCache::MenuBarIconCache(std::string mixerDescription, std::string eqDescription)
    : mixerDescription_(std::move(mixerDescription)), eqDescription_(std::move(eqDescription)) {}

MenuBarIcon& MenuBarIconCache::mixerIcon(MenuBarIconRenderer::MixerVariant variant) {
    // The lookup itself creates an empty slot for a new variant, which is then filled once. Icons
    // are held by pointer, so returned references survive later growth of the table.
    auto& slot = mixer_[variant];
    if (!slot) {
        slot = std::make_unique<MenuBarIcon>(variant, false, variant.isTemplate());
        // Set only at creation, so a text the caller changes later is kept on the next request.
        slot->setAccessibilityDescription(mixerDescription_);
    }
    return *slot;
}

MenuBarIcon& MenuBarIconCache::eqIcon(bool active) {
    auto& slot = active ? eqActive_ : eqBypass_;
    if (!slot) {
        // Both equalizer states are drawn in black and marked as templates, unlike mixer glyphs,
        // where the variant decides.
        slot = std::make_unique<MenuBarIcon>(std::nullopt, active, true);
        slot->setAccessibilityDescription(eqDescription_);
    }
    return *slot;
}

} // namespace tavrix
