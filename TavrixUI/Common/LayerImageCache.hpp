#pragma once
// The still half of a live layer: a drawing that changes only with its inputs, kept as an image
// at the widget's device pixel ratio, so a repaint that a live layer above or below asks for
// copies the exposed part instead of drawing again. The owner calls `invalidate` when an input
// changes; a new size or ratio redraws by itself. LiveEdgeDamage is the other half: the region a
// live layer changed, so that only that region is repainted over these images. Main thread only.

#include <QImage>
#include <QRegion>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

namespace tavrix {

/// Draws the part of `image` (at its own device pixel ratio) under `part` (logical pixels) at the
/// painter's origin. At a fractional ratio a part's own rectangle starts and ends between device
/// pixels, and the engine rounds those ends otherwise than the clip's: some pixels the part covers
/// would stay unwritten. The whole image under the part's clip writes each of them.
void drawImagePart(QPainter& painter, const QImage& image, const QRect& part);
/// The 32-bit image (premultiplied or opaque pixels) a painter's raster engine draws into and the
/// whole pixels it shifts by, where it draws with source-over at full opacity and no other
/// transform, the image sharing its pixels with no copy: its scan lines are then the engine's very
/// pixels, what a direct writer may write through. Empty otherwise.
struct WholePixelImage {
    uchar* bits = nullptr;
    /// Pixels a row.
    qsizetype stride = 0;
    QSize size;
    QPoint shift;
    explicit operator bool() const { return bits != nullptr; }
    static WholePixelImage of(QPainter& painter);
};

/// Whether a kept image's opaque rows copied straight into a window's image of either 32-bit
/// format give the pixels the painter's own copy of them gives: a probe copied both ways at first
/// use, its verdict logged.
bool copiesOpaqueRowsAsThePainter();

/// Paints `region` one rectangle at a time, the painter clipped to that rectangle.
void forEachRect(QPainter& painter, const QRegion& region, const std::function<void(const QRect&)>& paint);
/// The same over rectangles that do not overlap; the painter's other state is left as `paint` sets it.
void forEachRect(QPainter& painter, const std::vector<QRect>& rects, const std::function<void(const QRect&)>& paint);
/// `region` as rectangles that share no column unless they share its whole width: a region of
/// rows cut into bands, each band a rectangle as wide as its row, cut where any rectangle starts
/// or ends. A drawing across the columns (an outline) then draws each column's part about once
/// instead of once per band over it.
std::vector<QRect> columnStrips(const QRegion& region);
/// Runs `paint` on a thread of the global pool and waits for it; here when this is one of them. The raster engine hands each large batch of antialiased spans to the pool
/// in parts and waits for them unless it paints on a pool thread itself: a stroke across the
/// graph made a dozen such hand-offs, each a few context switches, for microseconds of blending.
/// `paint` may touch only images, paths and plain data: no widget, pixmap or text.
void paintOnPoolThread(const std::function<void()>& paint);

class LayerImageCache {
public:
    using Draw = std::function<void(QPainter&)>;

    /// The next paint draws again.
    void invalidate() { valid_ = false; }
    bool isValid() const { return valid_; }
    /// Copies the image's part under `exposed` (in logical pixels) to the painter's origin,
    /// drawing it first through `draw` (logical coordinates, transparent start) when stale.
    /// `exposed` lies within what the painter may paint (its paint event's region or a part):
    /// where the painter has no clip of its own, opaque rows may be written into its image.
    void paint(QPainter& target, const QRegion& exposed, QSize size, qreal dpr, const Draw& draw);
    /// The same for a small image in one draw of the rectangle around those parts, under the
    /// painter's own clip alone: `exposed` must be all the painter may paint over the image (its
    /// paint event's region). A round widget's region is a rectangle a row, and a clip set for each
    /// costs many times their pixels. A taller image is copied as by `paint`.
    void paintInOneDraw(QPainter& target, const QRegion& exposed, QSize size, qreal dpr, const Draw& draw);
    /// Whether `paint` would copy anything under `exposed`, drawing first when stale: a layer
    /// whose ink misses a repaint begins no painter.
    bool inks(const QRegion& exposed, QSize size, qreal dpr, const Draw& draw);
    /// Draws again now when stale; returns the image (empty for an empty size).
    const QImage& image(QSize size, qreal dpr, const Draw& draw);
    /// Called from within `draw`: where the drawing put ink (logical pixels); copies skip the
    /// rest, and the next redraw clears only this. Each redraw starts with the whole image.
    /// From its second copy on, a drawing copies only the part of each exposed rectangle where
    /// its pixels are not clear, read from the image once (in a small image, the rectangle
    /// around all its pixels that are not clear).
    void setInkBounds(const QRect& bounds) { ink_ = bounds; }
    /// Called from within `draw`: where the drawing should be opaque (logical pixels). Checked
    /// once the drawing is done; where it holds, copies replace the target's pixels instead of
    /// blending over them, which gives the same pixels at a fraction of the cost.
    void setOpaqueHint(const QRegion& area) { opaque_ = area; }
    /// The part of the hint the last drawing filled opaquely: all of it or nothing.
    const QRegion& opaqueArea() const { return opaque_; }
    /// Whether the drawing runs through paintOnPoolThread.
    void setDrawnOnPoolThread(bool pool) { pool_ = pool; }
    /// Times the drawing itself ran, not the copies.
    uint64_t renderCount() const { return renderCount_; }

private:
    /// From the second copy on, copies are cut to the ink the image shows.
    void readInkOnSecondCopy();
    /// Reads, for every band of rows, the columns where the image has a pixel that is not clear,
    /// and, while part of it is opaque, which rows repeat the one above.
    void mapInk();
    /// Cuts the ink, in a small image, down to the rectangle around its pixels that are not clear.
    void boundInk();
    /// `r` (logical pixels) cut down to the rectangle around the ink the map finds in it.
    QRect inkedPart(const QRect& r) const;
    /// The rectangles of `exposed` a copy draws, each cut down to its ink.
    std::vector<QRect> inkedRects(const QRegion& exposed, QSize size) const;

    QImage image_;
    QRect ink_;
    /// The last drawing's ink in the image's pixels: all that a redraw clears.
    QRect inked_;
    QRegion opaque_;
    /// While `opaque_` holds, the image's own bytes as an image without alpha.
    QImage opaqueView_;
    /// Per band of rows of the image, the first inked column and the one after the last.
    std::vector<std::pair<int, int>> inkColumns_;
    /// While part of the drawing is opaque and its ink is mapped, per row of the image the first
    /// of the rows above it with the very same pixels.
    std::vector<int> rowSources_;
    /// Copies of the drawing so far, up to the one that maps its ink.
    int copies_ = 0;
    QSize size_;
    qreal dpr_ = 0;
    bool valid_ = false;
    bool pool_ = false;
    uint64_t renderCount_ = 0;
};

} // namespace tavrix
