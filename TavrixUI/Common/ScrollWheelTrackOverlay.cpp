/*
 * Joins its window's scroll routing through `membership_`, forwards the deltas routed to it, and
 * paints a capsule whose strength follows `hoverFade_`. Membership is renewed on show and after a
 * change of parent, and given up just before the parent changes, while the widget still sits in
 * its old window.
 */
#include "TavrixUI/Common/ScrollWheelTrackOverlay.hpp"

#include <QEnterEvent>
#include <QPainter>

namespace tavrix {

ScrollWheelTrackOverlay::ScrollWheelTrackOverlay(QWidget* parent)
    : QWidget(parent), hoverTintColor(palette().color(QPalette::Highlight)) {
    setAttribute(Qt::WA_Hover);
    // The base constructor sets the parent before this class's event() can be reached, so the
    // first join is made by hand.
    membership_.follow(*this, *this);
}

ScrollWheelTrackOverlay::~ScrollWheelTrackOverlay() { membership_.leave(*this); }

ScrollHostGeometry ScrollWheelTrackOverlay::scrollHostGeometry(ScrollWindowID window) const {
    return WindowScrollWheelMonitor::hostGeometry(*this, window);
}

void ScrollWheelTrackOverlay::handleScrollWheel(double delta, bool isPrecise, bool isFine, ScrollPoint) {
    if (isDisabled || !onScrollDelta) return;
    onScrollDelta(delta, isPrecise, isFine);
}

bool ScrollWheelTrackOverlay::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
        membership_.follow(*this, *this);
        break;
    case QEvent::ParentAboutToChange:
        membership_.leave(*this);
        // A widget moved away from under the pointer may get no leave event, so the highlight is
        // dropped here too.
        setHoverHighlight(false);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void ScrollWheelTrackOverlay::enterEvent(QEnterEvent* event) {
    if (!isDisabled) setHoverHighlight(true);
    QWidget::enterEvent(event);
}

void ScrollWheelTrackOverlay::leaveEvent(QEvent* event) {
    setHoverHighlight(false);
    QWidget::leaveEvent(event);
}

void ScrollWheelTrackOverlay::setHoverHighlight(bool on) {
    if (highlighted_ == on) return;
    highlighted_ = on;
    hoverFade_.fadeTo(on ? 1.0 : 0.0, hoverAnimationSeconds);
}

void ScrollWheelTrackOverlay::paintEvent(QPaintEvent*) {
    if (hoverFade_.progress() <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = hoverFade_.progress();
    const double border = 0.75 * t;
    // Insetting by half the pen's width keeps the whole stroke inside the widget. Width and
    // opacity grow together: at t = 0.5 the border is 0.375 wide and the stroke has 0.12 of the
    // tint's alpha.
    const QRectF r = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    const QPainterPath capsule = capsulePath(r, CapsuleEnds::halfHeight);
    QColor fill = hoverTintColor;
    fill.setAlphaF(float(hoverTintColor.alphaF() * 0.1 * t));
    p.fillPath(capsule, fill);
    QColor stroke = hoverTintColor;
    stroke.setAlphaF(float(hoverTintColor.alphaF() * 0.24 * t));
    p.strokePath(capsule, QPen(stroke, border));
}

} // namespace tavrix
