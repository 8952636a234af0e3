#pragma once
// Painting helpers the graph's layers share: polylines to paths, the fill down to a baseline,
// pens from stroke styles, and the frame-listener registration of the live layers. Main thread
// only.

#include "TavrixUI/Graph/Model/GraphCurves.hpp"
#include "TavrixUI/Store/GraphTelemetryFeed.hpp"

#include <QPainterPath>
#include <QPen>

#include <initializer_list>
#include <optional>

namespace tavrix {

QPainterPath openPath(const GraphPolyline& points);
/// From (x_0, baseline) through every point to (lastX, baseline), closed.
QPainterPath areaToBaseline(const GraphPolyline& points, double baselineY, double lastX);
/// Forward along `upper`, backward along `lower`, closed.
QPainterPath areaBetween(const GraphPolyline& upper, const GraphPolyline& lower);
/// The smallest whole-pixel rectangle around the points and the row `y`, grown by `margin`.
QRect inkBounds(std::initializer_list<const GraphPolyline*> polylines, std::optional<double> y, double width,
                int margin);
/// Butt caps and miter joins unless the style asks for round ones; dashes in points.
QPen penOf(const StrokeStyle& style);

/// One live layer's frame listener: registered while the layer is shown, removed when it is
/// hidden, rebound or destroyed. The feed must outlive the registration or be detached first.
class TelemetryListenerTokenBox {
public:
    ~TelemetryListenerTokenBox() { detach(); }
    /// Stores the feed (dropping a listener of another feed); registers when `registerNow`.
    void bind(GraphTelemetryFeed* feed, bool registerNow, GraphTelemetryFeed::FrameListener listener);
    /// Registers again after a hide when a feed is bound and no token is held.
    void reattach(GraphTelemetryFeed::FrameListener listener);
    void detach();
    GraphTelemetryFeed* feed() const { return feed_; }

private:
    GraphTelemetryFeed* feed_ = nullptr;
    std::optional<UUID> token_;
};

} // namespace tavrix
