/*
 * Paints a small equalizer curve over a framed gradient. setInput() stores the input and asks for
 * a repaint; paintEvent() then derives palette, curve and style from that input each time, so no
 * computed state can go stale. It paints from back to front: canvas, border, zero line, filled
 * area, curve line.
 */
#include "TavrixUI/Common/EQSparklineView.hpp"

#include "TavrixUI/Common/PaletteColors.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tavrix {

namespace {

QPolygonF polygon(const std::vector<SparklinePoint>& points) {
    QPolygonF out;
    out.reserve(static_cast<qsizetype>(points.size()));
    for (const auto& pt : points) out << QPointF(pt.x, pt.y);
    return out;
}

} // namespace

EQSparklineView::EQSparklineView(QWidget* parent) : QWidget(parent) {
    setFixedSize(width, height);
    // Presses and hovering pass through to the parent widget.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool EQSparklineView::setInput(const EQSparklineInput& input) {
    if (input == input_) return false;
    input_ = input;
    update();
    return true;
}

void EQSparklineView::paintEvent(QPaintEvent*) {
    // Counts actual paints, not inputs: Qt may merge several update() calls into one.
    ++paintCount_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemePalette palette = input_.palette();
    // The class's own constants hide the widget's size methods, hence the qualified calls.
    const double W = QWidget::width(), H = QWidget::height();

    QPainterPath frame;
    // 0.35 is half the border's width, which keeps the whole stroke inside the widget.
    frame.addRoundedRect(QRectF(0.35, 0.35, W - 0.7, H - 0.7), 6, 6);
    QLinearGradient canvas(0, 0, 0, H);
    canvas.setColorAt(0, toQColor(palette.graphCanvasFill()));
    canvas.setColorAt(1, toQColor(palette.graphCanvasFillDeep()));
    p.fillPath(frame, canvas);
    QPen border(toQColor(palette.isLightAppearance() ? PaletteColor::black(0.14) : PaletteColor::white(0.12)), 0.7);
    border.setMiterLimit(10);
    p.strokePath(frame, border);

    const EQSparklineCurve curve = EQSparklineCurve::compute(input_, W, H);
    // Canvas and border are already painted, so without a curve an empty panel remains.
    if (!curve.drawn) return;

    QPen zero(toQColor(palette.faintStroke().opacity(0.6)), 0.6);
    p.setPen(zero);
    p.drawLine(QPointF(curve.plotLeft, curve.zeroY), QPointF(curve.plotRight, curve.zeroY));

    const EQSparklineStyle style = EQSparklineStyle::of(input_);
    QLinearGradient fill(0, EQSparklineCurve::insetY, 0, H - EQSparklineCurve::insetY);
    fill.setColorAt(0, toQColor(style.color.opacity(style.fillOpacity)));
    fill.setColorAt(1, toQColor(style.color.opacity(0.02)));
    QPainterPath area;
    area.addPolygon(polygon(curve.fillOutline()));
    area.closeSubpath();
    // With the winding rule, parts of the outline that overlap in the same direction stay filled
    // instead of leaving holes.
    area.setFillRule(Qt::WindingFill);
    p.fillPath(area, fill);

    QPen line(toQColor(style.color.opacity(style.lineOpacity)), 1.45, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    line.setMiterLimit(10);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(polygon(curve.points));
}

} // namespace tavrix
