#pragma once
// The preamp line, per-band curves, composite response with its fill, the response without
// Quick EQ and the loudness preview. Kept as an image (EQCurveRenderer) that is drawn again only
// when its input differs (bands compared element by element) or its size changes, so a live
// layer's repaint copies only the part it exposed; it takes no pointer events. Main thread only.

#include "TavrixUI/Graph/EQCurveRenderer.hpp"

#include <QWidget>

#include <cstdint>

namespace tavrix {

class EQCurveLayer final : public QWidget {
    Q_OBJECT

public:
    explicit EQCurveLayer(QWidget* parent = nullptr);

    /// The input's size is the widget's own; returns whether anything changed.
    bool setInput(EQCurveLayerInput input);
    const EQCurveLayerInput& input() const { return renderer_.input(); }
    uint64_t buildCount() const { return renderer_.buildCount(); }
    const EQCurveRenderer& renderer() const { return renderer_; }
    /// Draws the layer's part of `region` with `painter`, which starts at the layer's origin.
    void paintOn(QPainter& painter, const QRegion& region);
    /// The graph draws the layer in its own repaint: the layer's paint events draw nothing.
    void setPaintedByHost(bool painted) { paintedByHost_ = painted; }
    bool paintedByHost() const { return paintedByHost_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    EQCurveRenderer renderer_;
    bool paintedByHost_ = false;
};

} // namespace tavrix
