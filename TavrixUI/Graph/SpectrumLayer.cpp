#include "TavrixUI/Graph/SpectrumLayer.hpp"

#include "TavrixUI/Common/Model/DirectPixelWriters.hpp"
#include "TavrixUI/Common/LayerImageCache.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Graph/HairlineStroke.hpp"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavrix {

SpectrumColors SpectrumColors::of(const ThemePalette& palette, bool isBypassed) {
    if (!isBypassed) return {palette.spectrumFillStrong(), palette.spectrumFillFaint(), palette.spectrumStroke()};
    const bool light = palette.isLightAppearance();
    const PaletteColor orange = palette.isGraphite() ? PaletteColor{1.0, 0.65, 0.20}
                                : light              ? PaletteColor{0.72, 0.33, 0.0}
                                                     : PaletteColor{1.0, 0.64, 0.18};
    return {orange.withAlpha(light ? 0.22 : 0.20), orange.withAlpha(0.025), orange.withAlpha(light ? 0.54 : 0.44)};
}

SpectrumLayer::SpectrumLayer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

SpectrumLayer::~SpectrumLayer() { listener_.detach(); }

GraphTelemetryFeed::FrameListener SpectrumLayer::listener() {
    return [this](const GraphTelemetryFrame& frame) { render(frame); };
}

void SpectrumLayer::update(const SpectrumLayerState& s) {
    const bool geometryChanged =
        s.padL != state_.padL || s.padR != state_.padR || s.padT != state_.padT || s.padB != state_.padB;
    const bool stateChanged = s.isActive != state_.isActive || s.isEnabled != state_.isEnabled;
    const bool colorsChanged = !(s == state_);
    state_ = s;
    if (colorsChanged) QWidget::update();
    if (geometryChanged || stateChanged) {
        needsPathRebuild_ = true;
        render(lastFrame_);
    }
}

void SpectrumLayer::attach(GraphTelemetryFeed* feed) { listener_.bind(feed, isVisible(), listener()); }

void SpectrumLayer::showEvent(QShowEvent*) { listener_.reattach(listener()); }

void SpectrumLayer::hideEvent(QHideEvent*) { listener_.detach(); }

void SpectrumLayer::resizeEvent(QResizeEvent*) {
    damage_.resize(size());
    needsPathRebuild_ = true;
    render(lastFrame_);
}

namespace {

// The outline's width and its antialiasing reach this far beyond its points.
constexpr int damageMargin = 2;
constexpr double outlineWidth = 1.05;
// How far past a strip a piece of the outline runs before it ends.
constexpr double pieceReach = 4;

} // namespace

void SpectrumLayer::repaint(const QRegion& region) {
    lastDamage_ = region;
    QWidget::update(region);
}

QRect SpectrumLayer::shapeBounds() const {
    QRectF bounds;
    if (!outline_.empty()) {
        double top = baselineY_, bottom = baselineY_;
        for (const QPointF& q : outline_) {
            top = std::min(top, q.y());
            bottom = std::max(bottom, q.y());
        }
        bounds = QRectF(QPointF(outline_.front().x(), top), QPointF(outline_.back().x(), bottom));
    }
    return bounds.toAlignedRect().adjusted(-damageMargin, -damageMargin, damageMargin, damageMargin);
}

void SpectrumLayer::hideShape() {
    damage_.forgetLast();
    if (!shown_) return;
    shown_ = false;
    repaint(shapeBounds());
}

void SpectrumLayer::render(const GraphTelemetryFrame& frame) {
    if (&frame != &lastFrame_) lastFrame_ = frame;
    if (!needsPathRebuild_ && lastFrame_.spectrumGeneration == lastRenderedGeneration_ &&
        lastFrame_.isBackgroundLowPower == lastRenderedBackgroundLowPower_)
        return;
    lastRenderedGeneration_ = lastFrame_.spectrumGeneration;
    lastRenderedBackgroundLowPower_ = lastFrame_.isBackgroundLowPower;
    needsPathRebuild_ = false;

    if (!state_.isEnabled || !state_.isActive || lastFrame_.isBackgroundLowPower) return hideShape();
    if (!SpectrumShape::build(lastFrame_.spectrumBins, width(), height(), state_.padL, state_.padR, state_.padT,
                              state_.padB, pointScratch_, shape_))
        return hideShape();
    ++pathBuilds_;
    damage_.resize(size());
    // The shape grows upwards; Qt's y grows downwards.
    const double H = height();
    auto at = [H](const GraphPoint& p) { return QPointF(p.x, H - p.y); };
    // Below both frames' outlines the fill is the same gradient, so each column changes only
    // between them: every curve piece marks its columns with the span of its control polygon,
    // which holds the curve. The fill's sides stand at the plot's edges in every frame, so they
    // change only where the outline's ends move, which the end pieces mark.
    const auto mark = [this](const QPointF& a, const QPointF& b, const QPointF& c) {
        damage_.mark(std::min({a.x(), b.x(), c.x()}), std::max({a.x(), b.x(), c.x()}), std::min({a.y(), b.y(), c.y()}),
                     std::max({a.y(), b.y(), c.y()}));
    };
    const QPointF start = at(shape_.start), last = at(shape_.last);
    const QPointF baseLeft = at(shape_.baseLeft);
    outline_.clear();
    outline_.push_back(start);
    QPointF from = start;
    for (const auto& q : shape_.curves) {
        const QPointF control = at(q.control), to = at(q.to);
        mark(from, control, to);
        // Pieces of about two pixels, as fine as the raster engine's own flattening of a curve.
        const double length = std::hypot(control.x() - from.x(), control.y() - from.y()) +
                              std::hypot(to.x() - control.x(), to.y() - control.y());
        const int steps = std::clamp(int(std::ceil(length / 2)), 1, 32);
        for (int i = 1; i <= steps; ++i) {
            const double t = double(i) / steps, u = 1 - t;
            outline_.push_back(u * u * from + 2 * u * t * control + t * t * to);
        }
        from = to;
    }
    outline_.push_back(last);
    mark(from, last, last);
    baselineY_ = baseLeft.y();
    const QRegion changed = damage_.commit(damageMargin);
    if (shown_) return repaint(changed);
    shown_ = true;
    repaint(shapeBounds());
}

void SpectrumLayer::paintEvent(QPaintEvent* event) {
    if (!shown_) return;
    const SpectrumColors colors =
        SpectrumColors::of({state_.scheme, state_.themeMode, state_.reduceTransparency}, state_.isBypassed);
    QPainter p(this);
    const double plotH = std::max(height() - state_.padT - state_.padB, 1.0);
    QLinearGradient gradient(0, state_.padT, 0, state_.padT + plotH);
    gradient.setColorAt(0, toQColor(colors.strong));
    gradient.setColorAt(1, toQColor(colors.faint));
    // The fill's edge lies under the antialiased outline, so it is rasterized without
    // antialiasing: a frame repaints in a fraction of the time and no step shows through.
    // A line of one pixel takes the raster engine's direct line drawing instead of an outline
    // filled as a shape; its colour carries the ink of the 1.05-point outline.
    const QColor outlineColor = toQColor(colors.stroke.opacity(outlineWidth));
    const QPen outline(outlineColor, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Into the window's own image the fill and the outline are written directly: the engine spends
    // more setting up each small polygon and each of the outline's hundreds of short pieces than
    // drawing their pixels.
    // Each writes only under the strip it is handed, so a clip of the painter's own refuses them.
    const HairlineTarget image = p.hasClipping() ? HairlineTarget{} : HairlineTarget::imageOf(p);
    const auto directly = [&](DirectWriter writer, bool (*drawsAsThePainter)()) {
        return DirectPixelWriters::decide(writer, p.hasClipping(), bool(image), drawsAsThePainter);
    };
    const HairlineTarget direct =
        directly(DirectWriter::spectrumOutline, strokesHairlinesAsThePainter) ? image : HairlineTarget{};
    const uint* fillRows = directly(DirectWriter::spectrumFill, fillsPolygonsAsThePainter)
                               ? fillRows_.of(gradient, image.shift, p.brushOrigin(), image.size.height())
                               : nullptr;
    // Each strip of the region draws only the pieces over its columns: the shape there is the
    // same, a small path under one rectangle's clip costs only its own rows, and strips cut across
    // the region's bands draw each column's outline once.
    forEachRect(p, columnStrips(event->region()), [&](const QRect& r) {
        if (outline_.size() < 2) return;
        // The points over the rectangle's columns and a little beyond, then one more each side, so
        // that the ends of the piece (its caps) fall outside the clip; x only grows.
        const auto firstOver = std::lower_bound(outline_.begin(), outline_.end(), r.left() - pieceReach,
                                                [](const QPointF& q, double x) { return q.x() < x; });
        const auto lastOver = std::upper_bound(outline_.begin(), outline_.end(), r.right() + pieceReach,
                                               [](double x, const QPointF& q) { return x < q.x(); });
        const auto from = firstOver == outline_.begin() ? firstOver : firstOver - 1;
        const auto to = lastOver == outline_.end() ? lastOver : lastOver + 1;
        if (to - from < 2) return;
        fill_.clear();
        fill_.push_back(QPointF(from->x(), baselineY_));
        fill_.insert(fill_.end(), from, to);
        fill_.push_back(QPointF((to - 1)->x(), baselineY_));
        if (!fillRows || !fillPolygon(image, fillScratch_, r, fillRows, fill_.data(), int(fill_.size()))) {
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(Qt::NoPen);
            p.setBrush(gradient);
            p.drawPolygon(fill_.data(), int(fill_.size()));
        }
        if (direct) return strokeHairline(direct, outlineInks_, r, outlineColor, &*from, int(to - from));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(outline);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(&*from, int(to - from));
    });
}

} // namespace tavrix
