#include "TavrixUI/Graph/SpectrumLayer.hpp"

#include "TavrixUI/Common/PaletteColors.hpp"

#include <QLinearGradient>
#include <QPainter>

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
    needsPathRebuild_ = true;
    render(lastFrame_);
}

void SpectrumLayer::setShown(bool shown) {
    if (shown == shown_ && !shown) return;
    shown_ = shown;
    QWidget::update();
}

void SpectrumLayer::render(const GraphTelemetryFrame& frame) {
    if (&frame != &lastFrame_) lastFrame_ = frame;
    if (!needsPathRebuild_ && lastFrame_.spectrumGeneration == lastRenderedGeneration_ &&
        lastFrame_.isBackgroundLowPower == lastRenderedBackgroundLowPower_)
        return;
    lastRenderedGeneration_ = lastFrame_.spectrumGeneration;
    lastRenderedBackgroundLowPower_ = lastFrame_.isBackgroundLowPower;
    needsPathRebuild_ = false;

    if (!state_.isEnabled || !state_.isActive || lastFrame_.isBackgroundLowPower) return setShown(false);
    const auto shape = SpectrumShape::build(lastFrame_.spectrumBins, width(), height(), state_.padL, state_.padR,
                                            state_.padT, state_.padB, pointScratch_);
    if (!shape) return setShown(false);
    ++pathBuilds_;
    // The shape grows upwards; Qt's y grows downwards.
    const double H = height();
    auto at = [H](const GraphPoint& p) { return QPointF(p.x, H - p.y); };
    strokePath_ = QPainterPath(at(shape->start));
    for (const auto& q : shape->curves) strokePath_.quadTo(at(q.control), at(q.to));
    strokePath_.lineTo(at(shape->last));
    fillPath_ = QPainterPath(at(shape->baseLeft));
    fillPath_.lineTo(at(shape->start));
    for (const auto& q : shape->curves) fillPath_.quadTo(at(q.control), at(q.to));
    fillPath_.lineTo(at(shape->last));
    fillPath_.lineTo(at(shape->baseRight));
    fillPath_.closeSubpath();
    setShown(true);
}

void SpectrumLayer::paintEvent(QPaintEvent*) {
    if (!shown_) return;
    const SpectrumColors colors =
        SpectrumColors::of({state_.scheme, state_.themeMode, state_.reduceTransparency}, state_.isBypassed);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double plotH = std::max(height() - state_.padT - state_.padB, 1.0);
    QLinearGradient gradient(0, state_.padT, 0, state_.padT + plotH);
    gradient.setColorAt(0, toQColor(colors.strong));
    gradient.setColorAt(1, toQColor(colors.faint));
    p.fillPath(fillPath_, gradient);
    p.strokePath(strokePath_, QPen(toQColor(colors.stroke), 1.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

} // namespace tavrix
