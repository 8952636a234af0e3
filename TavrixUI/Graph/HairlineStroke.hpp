#pragma once
// A one-pixel antialiased polyline written straight into a 32-bit image: the raster engine's own
// line walk and blending for a solid pen of width 1 over a rectangular clip, pixel for pixel,
// without its per-piece set-up (a stroker, a path and a dash check for every call). Reentrant:
// the caller keeps the colour table.

#include "TavrixUI/Common/LayerImageCache.hpp"

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QSize>

#include <array>

class QPainter;

namespace tavrix {

/// Whether `painter` draws a one-pixel pen the way `strokeHairline` does: into a whole-pixel
/// image (`WholePixelImage`). Its image and shift, when so.
struct HairlineTarget : WholePixelImage {
    static HairlineTarget of(QPainter& painter);
    /// The image and shift alone, for a drawing that probes the painter its own way.
    static HairlineTarget imageOf(QPainter& painter);
};

/// Whether `strokeHairline` draws as the painter does here: a probe drawn both ways at first use,
/// its verdict logged.
bool strokesHairlinesAsThePainter();

/// The pen's colour at each coverage, as the engine scales it for every pixel; an outline keeps
/// its colour from frame to frame, so its drawer keeps one and the table is built again only when
/// the colour changes.
class HairlineInks {
public:
    const std::array<uint, 256>& of(uint premultiplied);

private:
    uint color_ = 0;
    bool built_ = false;
    std::array<uint, 256> at_{};
};

/// Draws the pieces between `points` (logical, `count` of them) in `color` with round ends, as
/// QPainter::drawPolyline with an antialiased solid pen of width 1 would under the clip rectangle
/// `clip` (logical). Nothing outside `clip`.
void strokeHairline(const HairlineTarget& target, HairlineInks& inks, const QRect& clip, const QColor& color,
                    const QPointF* points, int count);

} // namespace tavrix
