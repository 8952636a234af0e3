/*
 * Hands the curves and the widget's size to the renderer, then shows its image from paint events
 * or through a host's paintOn call.
 */
#include "TavrixUI/Graph/EQCurveLayer.hpp"

#include <QPaintEvent>
#include <QPainter>

namespace tavrix {

EQCurveLayer::EQCurveLayer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool EQCurveLayer::setInput(EQCurveLayerInput input) {
    input.geometry.width = width();
    input.geometry.height = height();
    if (!renderer_.setInput(std::move(input))) return false;
    // Read only after the renderer accepts the input, which recomputes the damage.
    update(renderer_.damage());
    return true;
}

void EQCurveLayer::resizeEvent(QResizeEvent*) {
    // Resent unchanged: setInput stamps the new size, which alone makes it differ.
    EQCurveLayerInput in = renderer_.input();
    setInput(std::move(in));
}

void EQCurveLayer::paintEvent(QPaintEvent* event) {
    if (paintedByHost_) return;
    QPainter p(this);
    paintOn(p, event->region());
}

void EQCurveLayer::paintOn(QPainter& painter, const QRegion& region) { renderer_.paint(painter, region, devicePixelRatioF()); }

} // namespace tavrix
