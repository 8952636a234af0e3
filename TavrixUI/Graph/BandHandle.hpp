#pragma once
// One band's numbered dot on the graph: a 28 × 28 circle that takes the pointer only inside it,
// highlights on hover, selection, focus and drag, selects on click or focus, and drags the band
// through its BandHandleDrag. Positioned and stacked by the graph view. Main thread only.

#include "TavrixUI/Graph/Model/BandHandleDrag.hpp"

#include <QWidget>

#include <optional>

namespace tavrix {

class EQStore;

class BandHandle final : public QWidget {
public:
    static constexpr int size = 28;

    BandHandle(EQStore& store, const UUID& bandID, std::function<double(double)> dbAtFreq, HapticPlayer& haptics,
               QWidget* parent);

    const UUID& bandID() const { return drag_.bandID(); }
    /// The band as laid out now, its index, and the plot the drag maps into.
    void layOut(const EQBand& band, size_t index, const PlotFrame& plot);
    bool isDragging() const;
    bool isHighlighted() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    GraphPoint graphPoint(const QPointF& local) const;

    EQStore& store_;
    BandHandleDrag drag_;
    EQBand band_;
    size_t index_ = 0;
    PlotFrame plot_;
    std::optional<QPointF> pressedAt_;
    bool dragStarted_ = false;
};

} // namespace tavrix
