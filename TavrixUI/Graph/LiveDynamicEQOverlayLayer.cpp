#include "TavrixUI/Graph/LiveDynamicEQOverlayLayer.hpp"

#include "TavrixUI/Common/PaletteColors.hpp"

#include <QPainter>

namespace tavrix {

LiveDynamicEQOverlayLayer::LiveDynamicEQOverlayLayer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setVisible(false);
}

LiveDynamicEQOverlayLayer::~LiveDynamicEQOverlayLayer() { listener_.detach(); }

void LiveDynamicEQOverlayLayer::setInput(DynamicEQOverlayInput input) {
    input.geometry.width = width();
    input.geometry.height = height();
    const bool visible = input.hasVisibleDynamics();
    if (!(input == input_)) {
        input_ = std::move(input);
        requestRepaint();
    }
    setVisible(visible);
}

GraphTelemetryFeed::FrameListener LiveDynamicEQOverlayLayer::listener() {
    return [this](const GraphTelemetryFrame& frame) { onTelemetryFrame(frame); };
}

void LiveDynamicEQOverlayLayer::attach(GraphTelemetryFeed* feed) { listener_.bind(feed, isVisible(), listener()); }

void LiveDynamicEQOverlayLayer::showEvent(QShowEvent*) { listener_.reattach(listener()); }

void LiveDynamicEQOverlayLayer::hideEvent(QHideEvent*) { listener_.detach(); }

void LiveDynamicEQOverlayLayer::onTelemetryFrame(const GraphTelemetryFrame& frame) {
    if (frame.dynamicBandDeltasDB == deltas_) return;
    deltas_ = frame.dynamicBandDeltasDB;
    requestRepaint();
}

void LiveDynamicEQOverlayLayer::requestRepaint() {
    ++repaintRequests_;
    update();
}

void LiveDynamicEQOverlayLayer::paintEvent(QPaintEvent*) {
    DynamicEQOverlayInput in = input_;
    in.geometry.width = width();
    in.geometry.height = height();
    const DynamicEQOverlayDrawing d = DynamicEQOverlayDrawing::build(in, deltas_);
    if (d.bands.empty()) return;
    const ThemePalette palette = in.palette();
    const bool dark = !palette.isLightAppearance();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    for (const DynamicBandOverlay& b : d.bands) {
        const PaletteColor H = b.accent;
        p.fillPath(areaBetween(b.envelope, b.staticCurve), toQColor(H.opacity(dark ? 0.08 : 0.06)));
        p.strokePath(openPath(b.envelope), penOf({H.opacity(0.45), 1.0, {3.5, 3}}));
        p.setPen(penOf({H.opacity(0.55), 1.35, {2.5, 2}}));
        p.drawLine(QPointF(b.xn, b.yn), QPointF(b.xn, b.ye));
        QPen tick = penOf({H.opacity(0.82), 1.4, {}});
        tick.setCapStyle(Qt::RoundCap);
        p.setPen(tick);
        p.drawLine(QPointF(b.xn - 4, b.ye), QPointF(b.xn + 4, b.ye));
        p.setPen(penOf({H.opacity(0.48), 1.15, {2.5, 2}}));
        p.drawEllipse(QRectF(b.xn - 11.5, b.yn - 11.5, 23, 23));
        if (!b.live) continue;
        p.fillPath(areaBetween(*b.live, b.staticCurve), toQColor(bandColor(b.index).opacity(dark ? 0.24 : 0.2)));
        p.strokePath(openPath(*b.live), penOf({H.opacity(0.92), 1.5, {}}));
        QPen gauge = penOf({H, 2.3, {}});
        gauge.setCapStyle(Qt::RoundCap);
        p.setPen(gauge);
        // Qt's angles run anticlockwise on screen from 3 o'clock, in sixteenths of a degree.
        const int span = static_cast<int>(std::lround(b.gauge * 360 * 16));
        p.drawArc(QRectF(b.xn - 12, b.yn - 12, 24, 24), 90 * 16, b.boost ? -span : span);
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(H));
        p.drawEllipse(QRectF(b.xn - 3.2, b.yn - 3.2, 6.4, 6.4));
        p.setBrush(Qt::NoBrush);
    }
    if (d.liveComposite)
        p.strokePath(openPath(*d.liveComposite),
                     penOf({palette.accentCyan().opacity(dark ? 0.92 : 0.85), 2, {}, true}));
}

} // namespace tavrix
