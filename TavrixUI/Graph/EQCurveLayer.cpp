#include "TavrixUI/Graph/EQCurveLayer.hpp"

#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Graph/GraphPainting.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>

namespace tavrix {

EQCurveLayer::EQCurveLayer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool EQCurveLayer::setInput(EQCurveLayerInput input) {
    input.geometry.width = width();
    input.geometry.height = height();
    if (input == input_) return false;
    input_ = std::move(input);
    drawing_.reset();
    update();
    return true;
}

void EQCurveLayer::resizeEvent(QResizeEvent*) {
    EQCurveLayerInput in = input_;
    setInput(std::move(in));
}

void EQCurveLayer::paintEvent(QPaintEvent*) {
    if (!drawing_) {
        drawing_ = EQCurveDrawing::build(input_);
        ++buildCount_;
    }
    QPainter p(this);
    paint(p, *drawing_, input_);
}

void EQCurveLayer::paint(QPainter& p, const EQCurveDrawing& d, const EQCurveLayerInput& in) {
    p.setRenderHint(QPainter::Antialiasing);
    const GraphGeometry& g = in.geometry;
    const double right = g.padL + g.plotW();
    p.setBrush(Qt::NoBrush);
    if (d.preampLine) {
        p.setPen(penOf(d.preampLine->stroke));
        p.drawLine(QPointF(g.padL, d.preampLine->y), QPointF(right, d.preampLine->y));
    }
    // Each fill's edge lies under its antialiased stroke, so the fills are rasterized without
    // antialiasing: it halves a repaint during a drag and no step shows through the stroke.
    for (const FilledCurve& c : d.bandCurves) {
        if (c.fill) {
            p.setRenderHint(QPainter::Antialiasing, false);
            p.fillPath(areaToBaseline(c.points, g.zeroY(), right), toQColor(*c.fill));
            p.setRenderHint(QPainter::Antialiasing);
        }
        p.strokePath(openPath(c.points), penOf(c.stroke));
    }
    if (d.withoutQuickEQ) p.strokePath(openPath(d.withoutQuickEQ->points), penOf(d.withoutQuickEQ->stroke));
    if (d.compositeFill) {
        QLinearGradient gradient(0, d.compositeFill->gradientTop, 0, d.compositeFill->gradientBottom);
        gradient.setColorAt(0, toQColor(d.compositeFill->top));
        gradient.setColorAt(1, toQColor(d.compositeFill->bottom));
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillPath(areaToBaseline(d.compositeFill->points, g.zeroY(), right), gradient);
        p.setRenderHint(QPainter::Antialiasing);
    }
    if (d.composite) p.strokePath(openPath(d.composite->points), penOf(d.composite->stroke));
    if (d.loudnessPreview) p.strokePath(openPath(d.loudnessPreview->points), penOf(d.loudnessPreview->stroke));
}

} // namespace tavrix
