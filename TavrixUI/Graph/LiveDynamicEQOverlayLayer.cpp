/*
 * Draws the dynamic bands in two parts: envelopes, static curves and markers through a cached
 * still image, and the live curves, gauges and composite on top at each paint. New input and new
 * telemetry deltas both go through rebuild(), which makes the drawing and marks the area it
 * touches. Input then repaints the whole layer, while a telemetry frame repaints only the
 * committed damage. The frame listener is held only while the layer is shown.
 */
#include "TavrixUI/Graph/LiveDynamicEQOverlayLayer.hpp"

#include "TavrixUI/Common/PaletteColors.hpp"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavrix {

LiveDynamicEQOverlayLayer::LiveDynamicEQOverlayLayer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setVisible(false);
}

// Detached before any member is destroyed, because the listener writes to them.
LiveDynamicEQOverlayLayer::~LiveDynamicEQOverlayLayer() { listener_.detach(); }

void LiveDynamicEQOverlayLayer::setInput(DynamicEQOverlayInput input) {
    // The widget's size replaces whatever the caller filled in. This comes before the comparison,
    // so a differing size in the caller's geometry does not by itself force a rebuild.
    input.geometry.width = width();
    input.geometry.height = height();
    // Taken now because `input` may be moved from below.
    const bool visible = input.hasVisibleDynamics();
    if (!(input == input_)) {
        input_ = std::move(input);
        still_.invalidate();
        rebuild();
        damage_.forgetLast();
        requestRepaint();
    }
    // Comes after the new input is in place; showing and hiding lead to showEvent and hideEvent,
    // which add and remove the listener.
    setVisible(visible);
}

GraphTelemetryFeed::FrameListener LiveDynamicEQOverlayLayer::listener() {
    return [this](const GraphTelemetryFrame& frame) { onTelemetryFrame(frame); };
}

// While the layer is hidden the feed is only stored, and showEvent registers later.
void LiveDynamicEQOverlayLayer::attach(GraphTelemetryFeed* feed) { listener_.bind(feed, isVisible(), listener()); }

void LiveDynamicEQOverlayLayer::showEvent(QShowEvent*) { listener_.reattach(listener()); }

void LiveDynamicEQOverlayLayer::hideEvent(QHideEvent*) { listener_.detach(); }

void LiveDynamicEQOverlayLayer::resizeEvent(QResizeEvent*) {
    // Only the size: a resize may come while the layer is being shown.
    input_.geometry.width = width();
    input_.geometry.height = height();
    still_.invalidate();
    rebuild();
    // No update() is needed here, as Qt repaints a widget after a resize.
    damage_.forgetLast();
}

namespace {

// The live composite's width and the antialiasing reach this far beyond its points.
constexpr int damageMargin = 3;

} // namespace

void LiveDynamicEQOverlayLayer::rebuild() {
    drawing_ = DynamicEQOverlayDrawing::build(input_, deltas_);
    damage_.resize(size());
    // Each live fill lies between its live curve and the still one, so a column changes only
    // within the hull of both frames' spans between the two.
    const auto markBetween = [this](const GraphPolyline& a, const GraphPolyline& b) {
        // Points are paired by index, so both curves should share their x positions. With `a`
        // going from 100 to 104 and `b` from 120 to 118, the column is marked from 100 to 120.
        // Where `b` is shorter or empty, only the extent of `a` counts. Writing j + 1 < size also
        // keeps an empty curve from wrapping the unsigned size.
        for (size_t j = 0; j + 1 < a.size(); ++j) {
            double lo = std::min(a[j].y, a[j + 1].y), hi = std::max(a[j].y, a[j + 1].y);
            if (j + 1 < b.size()) {
                lo = std::min({lo, b[j].y, b[j + 1].y});
                hi = std::max({hi, b[j].y, b[j + 1].y});
            }
            damage_.mark(a[j].x, a[j + 1].x, lo, hi);
        }
    };
    for (const DynamicBandOverlay& b : drawing_.bands) {
        if (!b.live) continue;
        markBetween(*b.live, b.staticCurve);
        // Covers the gauge: radius 12 plus half its 2.3 pen reaches 13.15 from the centre.
        damage_.markRect(QRectF(b.xn - 14, b.yn - 14, 28, 28));
    }
    // The composite is a stroke without a fill, so it has no second curve to span to.
    if (drawing_.liveComposite) markBetween(*drawing_.liveComposite, {});
}

void LiveDynamicEQOverlayLayer::onTelemetryFrame(const GraphTelemetryFrame& frame) {
    // A frame with unchanged deltas costs neither a rebuild nor a repaint.
    if (frame.dynamicBandDeltasDB == deltas_) return;
    deltas_ = frame.dynamicBandDeltasDB;
    rebuild();
    ++repaintRequests_;
    // Must follow rebuild(), which makes the marks that are committed here.
    lastDamage_ = damage_.commit(damageMargin);
    update(lastDamage_);
}

void LiveDynamicEQOverlayLayer::requestRepaint() {
    ++repaintRequests_;
    // The resulting region is not used, since the whole layer is updated, but the marks of this
    // drawing are still committed.
    damage_.commit(damageMargin);
    update();
}

void LiveDynamicEQOverlayLayer::paintEvent(QPaintEvent* event) {
    // With the flag set the widget paints nothing itself; paintOn accepts any painter and region,
    // so the drawing does not depend on this event.
    if (paintedByHost_) return;
    QPainter p(this);
    paintOn(p, event->region());
}

void LiveDynamicEQOverlayLayer::paintOn(QPainter& p, const QRegion& region) {
    if (drawing_.bands.empty()) return;
    const ThemePalette palette = input_.palette();
    const bool dark = !palette.isLightAppearance();
    const auto drawStill = [&](QPainter& q) {
        q.setRenderHint(QPainter::Antialiasing);
        q.setBrush(Qt::NoBrush);
        QRect ink;
        for (const DynamicBandOverlay& b : drawing_.bands)
            ink |= inkBounds({&b.envelope, &b.staticCurve}, b.ye, width(), 3) |
                   QRectF(b.xn - 13, b.yn - 13, 26, 26).toAlignedRect();
        // Given before the strokes. The 13 around each band point covers the dashed ring, whose
        // radius of 11.5 plus half its pen reaches about 12.1.
        still_.setInkBounds(ink);
        for (const DynamicBandOverlay& b : drawing_.bands) {
            const PaletteColor H = b.accent;
            q.fillPath(areaBetween(b.envelope, b.staticCurve), toQColor(H.opacity(dark ? 0.08 : 0.06)));
            q.strokePath(openPath(b.envelope), penOf({H.opacity(0.45), 1.0, {3.5, 3}}));
            q.setPen(penOf({H.opacity(0.55), 1.35, {2.5, 2}}));
            q.drawLine(QPointF(b.xn, b.yn), QPointF(b.xn, b.ye));
            QPen tick = penOf({H.opacity(0.82), 1.4, {}});
            tick.setCapStyle(Qt::RoundCap);
            q.setPen(tick);
            q.drawLine(QPointF(b.xn - 4, b.ye), QPointF(b.xn + 4, b.ye));
            q.setPen(penOf({H.opacity(0.48), 1.15, {2.5, 2}}));
            q.drawEllipse(QRectF(b.xn - 11.5, b.yn - 11.5, 23, 23));
        }
    };
    const bool live = drawing_.liveComposite ||
                      std::any_of(drawing_.bands.begin(), drawing_.bands.end(), [](const DynamicBandOverlay& b) { return b.live; });
    // The early exit holds only without live parts, because a live curve may cross the region
    // where the still image has no ink.
    if (!live && !still_.inks(region, size(), devicePixelRatioF(), drawStill)) return;
    still_.paint(p, region, size(), devicePixelRatioF(), drawStill);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    for (const DynamicBandOverlay& b : drawing_.bands) {
        if (!b.live) continue;
        const PaletteColor H = b.accent;
        p.fillPath(areaBetween(*b.live, b.staticCurve), toQColor(bandColor(b.index).opacity(dark ? 0.24 : 0.2)));
        p.strokePath(openPath(*b.live), penOf({H.opacity(0.92), 1.5, {}}));
        QPen gauge = penOf({H, 2.3, {}});
        gauge.setCapStyle(Qt::RoundCap);
        p.setPen(gauge);
        // Qt's angles run anticlockwise on screen from 3 o'clock, in sixteenths of a degree.
        const int span = static_cast<int>(std::lround(b.gauge * 360 * 16));
        // The arc starts at 12 o'clock. A gauge of 0.25 gives a span of 1440, a quarter turn: a
        // boost negates it and runs clockwise to 3 o'clock, a cut runs the other way to 9 o'clock.
        p.drawArc(QRectF(b.xn - 12, b.yn - 12, 24, 24), 90 * 16, b.boost ? -span : span);
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(H));
        p.drawEllipse(QRectF(b.xn - 3.2, b.yn - 3.2, 6.4, 6.4));
        p.setBrush(Qt::NoBrush);
    }
    // Stroked last, so the composite lies over the fills and gauges of the bands.
    if (drawing_.liveComposite)
        p.strokePath(openPath(*drawing_.liveComposite),
                     penOf({palette.accentCyan().opacity(dark ? 0.92 : 0.85), 2, {}, true}));
}

} // namespace tavrix
