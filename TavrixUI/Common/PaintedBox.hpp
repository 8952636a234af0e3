#pragma once
// A plain widget that paints behind its children with a function its owner sets (antialiased,
// smooth images): tiles, cards and badges that hold labels. Main thread only.

#include <QPainter>
#include <QWidget>

#include <functional>

namespace tavrix {

class PaintedBox final : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void(QPainter&, const QRectF&)> paint;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!paint) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        paint(p, QRectF(rect()));
    }
};

} // namespace tavrix
