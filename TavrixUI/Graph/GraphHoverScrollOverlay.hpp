#pragma once
// The graph's topmost pointer layer: it takes no clicks, and reports every pointer move over the
// watched widgets in the graph's coordinates (none when the pointer leaves the graph or the
// graph hides) and every wheel event over them as a delta with its precision and fineness.
// Main thread only.

#include "TavrixUI/Shell/Model/EQStoreCompanions.hpp"

#include <QWidget>

#include <functional>
#include <optional>

class QWheelEvent;

namespace tavrix {

/// A wheel event reduced to what a scroll handler reads.
struct GraphScrollSample {
    double delta = 0;
    bool isPrecise = false;
    bool isFine = false;
};

/// Precise events give pixels, wheels give lines (120 eighths of a degree); Alt or Shift is fine.
/// Alt may arrive turned into horizontal scrolling, which is turned back.
GraphScrollSample graphScrollSample(const QWheelEvent& event);

class GraphHoverScrollOverlay final : public QWidget {
public:
    std::function<void(std::optional<GraphPoint>)> onMove;
    std::function<void(GraphPoint, GraphScrollSample)> onScroll;

    /// Lies over the whole of `graph` and watches it.
    explicit GraphHoverScrollOverlay(QWidget* graph);
    /// A child of the graph whose pointer moves and wheel events count as the graph's.
    void watch(QWidget* child);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* graph_;
};

} // namespace tavrix
