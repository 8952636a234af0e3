#include "TavrixUI/Graph/BandHandle.hpp"

#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Graph/GraphPainting.hpp"
#include "TavrixUI/Graph/Model/GraphAxis.hpp"
#include "TavrixUI/Shell/Model/EQStore.hpp"
#include "Platform/Dispatch/Clock.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace tavrix {

BandHandle::BandHandle(EQStore& store, const UUID& bandID, std::function<double(double)> dbAtFreq,
                       HapticPlayer& haptics, QWidget* parent)
    : QWidget(parent), store_(store), drag_(store, bandID, std::move(dbAtFreq), haptics, [] { return dispatch::uptime(); }) {
    resize(size, size);
    setMask(QRegion(rect(), QRegion::Ellipse));
    // Click focus only: a tab stop would take the window's first focus on opening and so
    // select band 1 by itself.
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(false);
}

void BandHandle::layOut(const EQBand& band, size_t index, const PlotFrame& plot) {
    band_ = band;
    index_ = index;
    plot_ = plot;
    const double x = GraphAxis::x(band.freq, plot.padL, plot.plotW);
    const double g = BandDragMath::isGainType(band.type) ? std::clamp(band.gain, -26.0, 26.0) : 0.0;
    const double y = GraphAxis::y(g, plot.padT, plot.plotH);
    move(int(std::lround(x - size / 2.0)), int(std::lround(y - size / 2.0)));
    update();
}

bool BandHandle::isDragging() const { return store_.bandInteraction.draggingBandID() == bandID(); }

bool BandHandle::isHighlighted() const {
    return isDragging() || hasFocus() || store_.selectedBandID() == bandID() ||
           store_.bandInteraction.hoveredBandID() == bandID();
}

void BandHandle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool selected = store_.selectedBandID() == bandID();
    const bool dragging = isDragging();
    const bool focused = hasFocus();
    const PaletteColor color = bandColor(index_);
    const QPointF c(size / 2.0, size / 2.0);
    if (isHighlighted()) {
        const QColor ring = focused ? QColor::fromRgbF(1, 1, 1, 0.92) : toQColor(color.opacity(dragging ? 0.72 : 0.45));
        p.setPen(QPen(ring, focused ? 2.2 : 2.0));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 12, 12);
    }
    const bool large = selected || dragging || focused;
    const double radius = (large ? 14 : 11) / 2.0;
    // A soft shadow: two faint discs under the dot.
    const PaletteColor shadow = band_.enabled ? color.opacity(0.45) : PaletteColor{0, 0, 0, 0.18};
    p.setPen(Qt::NoPen);
    for (double spread : {2.5, 1.2}) {
        p.setBrush(toQColor(shadow.opacity(0.35)));
        p.drawEllipse(c + QPointF(0, 0.5), radius + spread, radius + spread);
    }
    p.setBrush(band_.enabled ? toQColor(color) : QColor::fromRgbF(0.5, 0.5, 0.5, 0.42));
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, large ? 0.96 : 0.78), 1.5));
    p.drawEllipse(c, radius, radius);
    p.setPen(QColor::fromRgbF(0, 0, 0, 0.85));
    p.setFont(graphFont(8, false, QFont::Bold));
    p.drawText(rect(), Qt::AlignCenter, QString::number(qlonglong(index_ + 1)));
}

void BandHandle::enterEvent(QEnterEvent*) {
    if (store_.bandInteraction.hoveredBandID() != bandID()) store_.bandInteraction.hoveredBandID.set(bandID());
}

void BandHandle::leaveEvent(QEvent*) {
    if (store_.bandInteraction.hoveredBandID() == bandID()) store_.bandInteraction.hoveredBandID.set(std::nullopt);
}

GraphPoint BandHandle::graphPoint(const QPointF& local) const {
    const QPointF inParent = mapToParent(local);
    return {inParent.x(), inParent.y()};
}

void BandHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressedAt_ = event->position();
    dragStarted_ = false;
}

void BandHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_) return;
    const QPointF delta = event->position() - *pressedAt_;
    if (!dragStarted_ && std::hypot(delta.x(), delta.y()) < 2) return;
    dragStarted_ = true;
    const Qt::KeyboardModifiers mods = event->modifiers();
    drag_.move(graphPoint(event->position()), {mods.testFlag(Qt::ShiftModifier), mods.testFlag(Qt::AltModifier)}, plot_);
}

void BandHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressedAt_ || event->button() != Qt::LeftButton) return;
    pressedAt_.reset();
    if (dragStarted_) {
        dragStarted_ = false;
        drag_.end(graphPoint(event->position()), plot_);
    } else {
        store_.selectedBandID.set(bandID());
    }
}

void BandHandle::focusInEvent(QFocusEvent*) {
    store_.selectedBandID.set(bandID());
    update();
}

void BandHandle::focusOutEvent(QFocusEvent*) { update(); }

} // namespace tavrix
