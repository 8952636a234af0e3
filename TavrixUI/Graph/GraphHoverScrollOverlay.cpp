/*
 * Reports pointer moves and wheel events over the graph through two callbacks, although the
 * overlay itself lets the mouse through. Moves are picked up by an event filter on the graph and
 * on each child given to watch(). Wheel events come by one of two routes: while the membership is
 * registered, the window's routing calls handleScrollWheel and the filter only swallows the event;
 * otherwise the filter delivers it. Both routes end in onScroll with a point in the graph's
 * coordinates.
 */
#include "TavrixUI/Graph/GraphHoverScrollOverlay.hpp"

#include <QMouseEvent>
#include <QWheelEvent>

namespace tavrix {

GraphScrollSample graphScrollSample(const QWheelEvent& event) {
    const ScrollWheelEventSample s = WindowScrollWheelMonitor::scrollEvent(event, {}).sample;
    return {s.deltaY, s.hasPreciseScrollingDeltas, s.isOptionOrShiftPressed};
}

GraphHoverScrollOverlay::GraphHoverScrollOverlay(QWidget* graph) : QWidget(graph), graph_(graph) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(graph->rect());
    graph->installEventFilter(this);
    // Without tracking, Qt sends moves only while a button is held, and hovering would go
    // unnoticed.
    graph->setMouseTracking(true);
    membership_.follow(*this, *this);
}

GraphHoverScrollOverlay::~GraphHoverScrollOverlay() { membership_.leave(*this); }

ScrollHostGeometry GraphHoverScrollOverlay::scrollHostGeometry(ScrollWindowID window) const {
    return WindowScrollWheelMonitor::hostGeometry(*this, window);
}

void GraphHoverScrollOverlay::handleScrollWheel(double delta, bool isPrecise, bool isFine, ScrollPoint location) {
    // Adding the overlay's position turns its local point into the graph's.
    if (onScroll) onScroll(GraphPoint{location.x + x(), location.y + y()}, {delta, isPrecise, isFine});
}

bool GraphHoverScrollOverlay::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) membership_.follow(*this, *this);
    // Qt sends this before the parent changes, so the overlay leaves while still in its old place;
    // ParentChange then joins it again under the new one.
    if (event->type() == QEvent::ParentAboutToChange) membership_.leave(*this);
    return QWidget::event(event);
}

// `child` must be a descendant of the graph, since eventFilter maps its positions with mapTo.
void GraphHoverScrollOverlay::watch(QWidget* child) {
    child->installEventFilter(this);
    child->setMouseTracking(true);
}

bool GraphHoverScrollOverlay::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    const auto inGraph = [&](QPointF local) {
        const QPointF p = widget == graph_ ? local : widget->mapTo(graph_, local);
        return GraphPoint{p.x(), p.y()};
    };
    switch (event->type()) {
    case QEvent::MouseMove:
        if (onMove) onMove(inGraph(static_cast<QMouseEvent*>(event)->position()));
        break;
    case QEvent::Leave:
    case QEvent::Hide:
        // A watched child that is left or hidden reports nothing; the point is cleared only when
        // that happens to the graph itself.
        if (widget == graph_ && onMove) onMove(std::nullopt);
        break;
    case QEvent::Resize:
        if (widget == graph_) setGeometry(graph_->rect());
        break;
    case QEvent::Wheel: {
        // The window's routing has already delivered what the graph is to get.
        if (membership_.isRegistered()) return true;
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (onScroll) onScroll(inGraph(wheel->position()), graphScrollSample(*wheel));
        // Returning true keeps the event from the watched widget's own wheel handling. Moves,
        // leaves and resizes fall through to false and still reach it.
        return true;
    }
    default:
        break;
    }
    return false;
}

} // namespace tavrix
