/*
 * Paints the response picture in one pass: a rounded canvas, the grid with its labels, then the
 * filled area and the curve's outline over it. setContent stores the preset, sample rate and
 * palette and asks for a repaint. The paint handler works out the geometry afresh from these and
 * the widget's present size, so a resize needs no call from the owner and no computed points are
 * kept between paints.
 */
#include "TavrixUI/Profiles/ReferenceProfilePreviewCurveView.hpp"

#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Profiles/Model/ReferenceProfilePreviewCurve.hpp"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tavrix {

namespace {

// Keeps the points in order, which the filled area and the outline both depend on. No points give
// an empty polygon.
QPolygonF polygon(const std::vector<PreviewPoint>& points) {
    QPolygonF out;
    out.reserve(static_cast<qsizetype>(points.size()));
    for (const PreviewPoint& pt : points)
        out << QPointF(pt.x, pt.y);
    return out;
}

QFont labelFont() { return uiMonoFont(8.5, QFont::Medium); }

} // namespace

ReferenceProfilePreviewCurveView::ReferenceProfilePreviewCurveView(QWidget* parent) : QWidget(parent) {
    // Mouse events pass through to what lies beneath, so the picture never takes a click meant for
    // its pane.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ReferenceProfilePreviewCurveView::setContent(const EQPreset& preset, double sampleRate,
                                                  const ThemePalette& palette) {
    preset_ = preset;
    sampleRate_ = sampleRate;
    palette_ = palette;
    // Schedules a paint rather than painting here, so several calls in a row end in one repaint.
    update();
}

void ReferenceProfilePreviewCurveView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double W = width(), H = height();

    QPainterPath frame;
    // The inset of 0.45 is half the pen's 0.9, so the border stays inside the widget: at a width
    // of 300 the path runs from 0.45 to 299.55 and the stroke's outer edges fall on 0 and 300.
    frame.addRoundedRect(QRectF(0.45, 0.45, W - 0.9, H - 0.9), 10, 10);
    QLinearGradient canvas(0, 0, 0, H);
    canvas.setColorAt(0, toQColor(palette_.graphCanvasFill()));
    canvas.setColorAt(1, toQColor(palette_.graphCanvasFillDeep()));
    p.fillPath(frame, canvas);
    QPen border(toQColor(palette_.graphCanvasBorder()), 0.9, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    border.setMiterLimit(10);
    p.strokePath(frame, border);

    const auto picture = ReferenceProfilePreviewCurve::compute(preset_, sampleRate_, palette_, W, H);
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    p.setFont(font);
    for (const PreviewGridLine& line : picture.grid) {
        p.setPen(QPen(toQColor(line.color), line.lineWidth));
        p.drawLine(QPointF(ReferenceProfilePreviewCurve::plotLeft, line.y),
                   QPointF(picture.plotRight(), line.y));
        const QString label = QString::fromStdString(line.label);
        const double labelWidth = metrics.horizontalAdvance(label);
        // The box is as wide as the measured text and ends at labelTrailingX, so labels of
        // different lengths line up on the right, with their middle on the grid line.
        const QRectF box(ReferenceProfilePreviewCurve::labelTrailingX - labelWidth,
                         line.y - metrics.height() / 2, labelWidth, metrics.height());
        p.setPen(toQColor(picture.labelColor));
        p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, label);
    }
    // With no curve the canvas, grid and labels stay as they are and nothing is filled.
    if (picture.curve.empty()) return;

    const PaletteColor accent = palette_.accentBlue();
    // The gradient ends at the 0 dB line. Past its ends a gradient keeps its end colour, so a fill
    // below 0 dB stays at opacity 0.02.
    QLinearGradient fill(0, ReferenceProfilePreviewCurve::plotTop, 0, picture.zeroY());
    fill.setColorAt(0, toQColor(accent.opacity(0.26)));
    fill.setColorAt(1, toQColor(accent.opacity(0.02)));
    QPainterPath area;
    area.addPolygon(polygon(picture.fill));
    area.closeSubpath();
    // By the winding rule a part that the outline circles twice in one direction stays filled; the
    // odd-even default would leave a hole there.
    area.setFillRule(Qt::WindingFill);
    p.fillPath(area, fill);

    QPen line(toQColor(accent), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    line.setMiterLimit(10);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(polygon(picture.curve));
}

} // namespace tavrix
