#pragma once
// A filter type's line drawing as a view, optionally over a dashed 0 dB reference line, in the
// widget's foreground colour; and the 18 × 12 menu images, one per type for the life of the
// process, drawn in black on transparent so a menu can tint them. Main thread only.

#include "TavrixUI/Graph/Model/FilterShapePath.hpp"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QWidget>

namespace tavrix {

/// The glyph path of `type` in `rect`.
QPainterPath filterShapePainterPath(FilterType type, const QRectF& rect);

class FilterShapeGlyphView final : public QWidget {
    Q_OBJECT

public:
    FilterShapeGlyphView(FilterType type, double width, double height, double lineWidth, bool showReferenceLine,
                         QWidget* parent = nullptr);

    void setColor(const QColor& color);
    FilterType type() const { return type_; }

    /// The cached template image of a type, 18 × 12 points at the given scale.
    static const QImage& menuImage(FilterType type);
    /// The reference line and glyph of a type into `rect`, in `color`.
    static void drawMenuGlyph(QPainter& painter, FilterType type, const QRectF& rect, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FilterType type_;
    double lineWidth_;
    bool showReferenceLine_;
    QColor color_ = Qt::black;
};

} // namespace tavrix
