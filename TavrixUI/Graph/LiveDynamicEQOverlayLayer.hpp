#pragma once
// The dynamic-EQ envelopes, range markers, live curves, gauges and live composite. Visible only
// while its input has visible dynamics; follows the feed's frames through a listener held while
// it is shown, repainting when the deltas change. Takes no pointer events. Main thread only.

#include "TavrixUI/Graph/GraphPainting.hpp"
#include "TavrixUI/Graph/Model/DynamicEQOverlay.hpp"

#include <QWidget>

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
    bool holdsListener() const { return listener_.holdsToken(); }
    uint64_t repaintRequests() const { return repaintRequests_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    GraphTelemetryFeed::FrameListener listener();
    void requestRepaint();

    DynamicEQOverlayInput input_;
    std::vector<float> deltas_;
    TelemetryListenerTokenBox listener_;
    uint64_t repaintRequests_ = 0;
};

} // namespace tavrix
