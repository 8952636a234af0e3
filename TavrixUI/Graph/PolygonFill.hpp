#pragma once
// An unantialiased polygon filled with a vertical gradient, written straight into a 32-bit image:
// the raster engine's own scan conversion (26.6 points, 16.16 edges, pixel centres) and its
// source-over blending, pixel for pixel, without its per-call set-up (an outline, a span buffer,
// a chunked intersection tree). Reentrant: the caller keeps the scratch.

#include "TavrixUI/Graph/HairlineStroke.hpp"

#include <QImage>
#include <QLinearGradient>
#include <QPoint>
#include <QPointF>
#include <QRect>

#include <cstdint>
#include <vector>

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

/// Whether `fillPolygon` draws as the painter does here: a probe drawn both ways at first use, its
/// verdict logged.
bool fillsPolygonsAsThePainter();

/// What `fillPolygon` works in, kept by its caller so that a frame's fills allocate nothing.
struct PolygonFillScratch {
    using Fixed16 = int64_t;
    struct Edge {
        Fixed16 x;
        Fixed16 step;
        int top, bottom;
    };
    struct Point6 {
        int64_t x, y;
    };
    std::vector<Point6> ends;
    std::vector<Edge> edges;
    std::vector<int> starts, crossings, filled;
};

/// Fills the polygon through `points` (logical, `count` of them, closed back to the first) as
/// QPainter::drawPolygon does with odd-even filling, no antialiasing, no pen and a brush whose
/// colour on row `y` of the target is `rows[y]`, under the clip rectangle `clip` (logical).
/// Nothing outside `clip`. False, having drawn nothing, where the painter would take another
/// path (a rectangle, coordinates past its fixed-point range): the caller then draws it so.
bool fillPolygon(const HairlineTarget& target, PolygonFillScratch& scratch, const QRect& clip, const uint* rows,
                 const QPointF* points, int count);

} // namespace tavrix
