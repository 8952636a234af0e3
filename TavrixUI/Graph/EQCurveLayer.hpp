#pragma once
// The preamp line, per-band curves, composite response with its fill, the response without
// Quick EQ and the loudness preview. Repaints only when its input differs (bands compared
// element by element) or its size changes; it takes no pointer events. Main thread only.

#include "TavrixUI/Graph/Model/GraphCurves.hpp"

#include <QWidget>

#include <cstdint>
#include <optional>

namespace tavrix {

class EQCurveLayer final : public QWidget {
    Q_OBJECT

public:
    explicit EQCurveLayer(QWidget* parent = nullptr);

    /// The input's size is the widget's own; returns whether anything changed.
    bool setInput(EQCurveLayerInput input);
    const EQCurveLayerInput& input() const { return input_; }
    uint64_t buildCount() const { return buildCount_; }

    /// Paints the layer for `input` into any painter (the widget's and benchmarks').
    static void paint(QPainter& painter, const EQCurveDrawing& drawing, const EQCurveLayerInput& input);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    EQCurveLayerInput input_;
    std::optional<EQCurveDrawing> drawing_;
    uint64_t buildCount_ = 0;
};

} // namespace tavrix
