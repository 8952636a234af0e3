#include "TavrixUI/Graph/GraphHoverScrollOverlay.hpp"

#include <QMouseEvent>
#include <QWheelEvent>

namespace tavrix {

GraphScrollSample graphScrollSample(const QWheelEvent& event) {
    const Qt::KeyboardModifiers mods = event.modifiers();
    const bool alt = mods.testFlag(Qt::AltModifier);
    GraphScrollSample s;
    s.isFine = alt || mods.testFlag(Qt::ShiftModifier);
    const QPoint pixels = event.pixelDelta();
    const QPoint angle = event.angleDelta();
    s.isPrecise = !pixels.isNull();
    const QPoint raw = s.isPrecise ? pixels : angle;
    const int vertical = alt && raw.y() == 0 ? raw.x() : raw.y();
    s.delta = s.isPrecise ? double(vertical) : vertical / 120.0;
    return s;
}

GraphHoverScrollOverlay::GraphHoverScrollOverlay(QWidget* graph) : QWidget(graph), graph_(graph) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(graph->rect());
    graph->installEventFilter(this);
    graph->setMouseTracking(true);
}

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
        if (widget == graph_ && onMove) onMove(std::nullopt);
        break;
    case QEvent::Resize:
        if (widget == graph_) setGeometry(graph_->rect());
        break;
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (onScroll) onScroll(inGraph(wheel->position()), graphScrollSample(*wheel));
        return true;
    }
    default:
        break;
    }
    return false;
}

} // namespace tavrix
