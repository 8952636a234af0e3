#pragma once
// The dynamic-EQ envelopes, range markers, live curves, gauges and live composite. Visible only
// while its input has visible dynamics; follows the feed's frames through a listener held while
// it is shown. The envelopes, markers and rings are kept as an image; new deltas repaint only
// the columns' spans the live curves and fills moved through and the gauges. Takes no pointer
// events. Main thread only.

#include "TavrixUI/Common/LayerImageCache.hpp"
#include "TavrixUI/Common/LiveEdgeDamage.hpp"
#include "TavrixUI/Graph/GraphPainting.hpp"
#include "TavrixUI/Graph/Model/DynamicEQOverlay.hpp"

#include <QWidget>

class QPainter;

#include <cstdint>

namespace tavrix {

class LiveDynamicEQOverlayLayer final : public QWidget {
    Q_OBJECT

public:
    explicit LiveDynamicEQOverlayLayer(QWidget* parent = nullptr);
    ~LiveDynamicEQOverlayLayer() override;

    /// The input's size is the widget's own; hides the layer without visible dynamics.
    void setInput(DynamicEQOverlayInput input);
    void attach(GraphTelemetryFeed* feed);
    /// Takes a frame's deltas; repaints only when they differ from the last ones.
    void onTelemetryFrame(const GraphTelemetryFrame& frame);
    uint64_t repaintRequests() const { return repaintRequests_; }
    /// The region the last new deltas asked to repaint.
    const QRegion& lastDamage() const { return lastDamage_; }
    /// Draws the layer's part of `region` with `painter`, which starts at the layer's origin.
    void paintOn(QPainter& painter, const QRegion& region);
    /// The graph draws the layer in its own repaint: the layer's paint events draw nothing.
    void setPaintedByHost(bool painted) { paintedByHost_ = painted; }
    bool paintedByHost() const { return paintedByHost_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    GraphTelemetryFeed::FrameListener listener();
    void requestRepaint();
    /// Builds the drawing for the current input and deltas and marks where its live parts lie.
    void rebuild();

    DynamicEQOverlayInput input_;
    std::vector<float> deltas_;
    DynamicEQOverlayDrawing drawing_;
    LayerImageCache still_;
    LiveEdgeDamage damage_{LiveEdgeDamage::Motion::vertical, 12};
    QRegion lastDamage_;
    TelemetryListenerTokenBox listener_;
    uint64_t repaintRequests_ = 0;
    bool paintedByHost_ = false;
};

} // namespace tavrix
