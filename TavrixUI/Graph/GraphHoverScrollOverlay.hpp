#pragma once
// The graph's topmost pointer layer: it takes no clicks, and reports every pointer move over the
// watched widgets in the graph's coordinates (none when the pointer leaves the graph or the
// graph hides) and every wheel event over them as a delta with its precision and fineness.
// In a window it takes part in the window's scroll routing, which then decides every wheel
// event over the graph. Main thread only.

#include "TavrixUI/Common/WindowScrollWheelMonitor.hpp"
#include "TavrixUI/Store/EQStoreCompanions.hpp"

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

/// The vertical part of a wheel event, read as the window's scroll routing reads it.
GraphScrollSample graphScrollSample(const QWheelEvent& event);

class GraphHoverScrollOverlay final : public QWidget, public WindowScrollWheelTarget {
public:
    std::function<void(std::optional<GraphPoint>)> onMove;
    std::function<void(GraphPoint, GraphScrollSample)> onScroll;

    /// Lies over the whole of `graph` and watches it.
    explicit GraphHoverScrollOverlay(QWidget* graph);
    ~GraphHoverScrollOverlay() override;
    /// A child of the graph whose pointer moves and wheel events count as the graph's.
    void watch(QWidget* child);

    ScrollWheelTargetContext scrollContext() const override { return ScrollWheelTargetContext::isolated; }
    bool isScrollDisabled() const override { return false; }
    ScrollHitInsets scrollHitInsets() const override { return {}; }
    ScrollHostGeometry scrollHostGeometry(ScrollWindowID window) const override;
    void handleScrollWheel(double delta, bool isPrecise, bool isFine, ScrollPoint location) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* graph_;
    WindowScrollWheelMonitor::Membership membership_;
};

} // namespace tavrix
