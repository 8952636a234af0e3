#pragma once
// An unantialiased polygon filled with a vertical gradient, written straight into a 32-bit image:
// the raster engine's own scan conversion (26.6 points, 16.16 edges, pixel centres) and its
// source-over blending, pixel for pixel, without its per-call set-up (an outline, a span buffer,
// a chunked intersection tree). Main thread.

#include "TavrixUI/Graph/HairlineStroke.hpp"

#include <QImage>
#include <QLinearGradient>
#include <QPoint>
#include <QPointF>
#include <QRect>

namespace tavrix {

/// The premultiplied colour a vertical linear gradient gives each row of a target, worked out by
/// the raster engine itself over a one-pixel column, and again only when an input changes.
class GradientRows {
public:
    /// One colour for each of the target's `height` rows, the painter shifting by `shift` with its
    /// brush at `brushOrigin`.
    const uint* of(const QLinearGradient& gradient, QPoint shift, QPointF brushOrigin, int height);

private:
    QLinearGradient gradient_;
    QPoint shift_;
    QPointF brushOrigin_;
    QImage column_;
};

/// Whether `fillPolygon` draws as the painter does here: a probe drawn both ways at first use.
bool fillsPolygonsAsThePainter();

/// Fills the polygon through `points` (logical, `count` of them, closed back to the first) as
/// QPainter::drawPolygon does with odd-even filling, no antialiasing, no pen and a brush whose
/// colour on row `y` of the target is `rows[y]`, under the clip rectangle `clip` (logical).
/// Nothing outside `clip`. False, having drawn nothing, where the painter would take another
/// path (a rectangle, coordinates past its fixed-point range): the caller then draws it so.
bool fillPolygon(const HairlineTarget& target, const QRect& clip, const uint* rows, const QPointF* points, int count);

} // namespace tavrix
