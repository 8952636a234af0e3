#pragma once
// The curve layer's drawing kept as images. Drawn again only after its input changes; when the
// change is one band (a drag step), the bands below and above it stay in images of their own
// and only that band and the curves over every band (composite, its fill, the response without
// Quick EQ, the loudness preview) are drawn again. A change that leaves every band as it was
// (Quick EQ, loudness, bypass) draws only those curves, over the kept image of all the bands;
// while only the loudness amount moves, everything under its preview stays in an image too.
// Main thread only.

#include "TavrixUI/Common/LayerImageCache.hpp"
#include "TavrixUI/Graph/Model/GraphCurves.hpp"

#include <cstdint>
#include <optional>

class QPainter;
class QPainterPath;
class QPen;

namespace tavrix {

/// Strokes an open polyline from `openPath` (x increasing) onto an image painter, the very pixels
/// of one stroke, in strips of columns, each a view of the image holding the points that reach
/// it: the raster engine keeps each row's cells in a list it walks from the left for every cell
/// it adds, so a stroke's cost grows with the square of the columns it spends in a row (a flat
/// stretch most of all), and a strip's view ends the walk at its edges. Returns the strips drawn,
/// 1 when stroked whole.
int strokeOpenPath(QPainter& painter, const QPainterPath& path, const QPen& pen);

class EQCurveRenderer {
public:
    EQCurveRenderer() { composed_.setDrawnOnPoolThread(true); }

    /// Returns whether anything changed.
    bool setInput(EQCurveLayerInput input);
    const EQCurveLayerInput& input() const { return input_; }
    /// Where the last change of input shows on the layer: all of it, unless that change was one
    /// band's; then the rows that band's curve and the curves over every band cover, before and
    /// after it.
    const QRect& damage() const { return damage_; }

    /// The whole layer at the input's size.
    const QImage& image(qreal dpr);
    /// Copies the exposed part of the layer to the painter's origin.
    void paint(QPainter& painter, const QRegion& exposed, qreal dpr);

    /// Times the drawing was built from the input.
    uint64_t buildCount() const { return buildCount_; }
    /// Times the images of the unchanged bands were drawn (twice per new split, once for all the
    /// bands while none changes).
    uint64_t bandImageRenders() const { return below_.renderCount() + above_.renderCount() + bands_.renderCount(); }
    /// Times the image of everything under the loudness preview was drawn.
    uint64_t underLoudnessRenders() const { return under_.renderCount(); }
    /// The band drawn apart from the others, while the changes are to it alone.
    std::optional<size_t> splitBand() const { return split_; }

    /// Paints everything for `input`, with no image kept: the first drawing, and benchmarks.
    static void paint(QPainter& painter, const EQCurveDrawing& drawing, const EQCurveLayerInput& input);

private:
    const EQCurveDrawing& drawing();
    void compose(QPainter& p);

    EQCurveLayerInput input_;
    std::optional<EQCurveDrawing> drawing_;
    EQCurveLayerInput drawingInput_;
    std::optional<size_t> split_;
    EQCurveLayerInput splitInput_;
    LayerImageCache composed_, below_, above_, bands_, under_;
    QRect belowBounds_, aboveBounds_, bandsBounds_, underBounds_;
    QRect damage_;
    /// The input the image of all the bands was drawn for.
    std::optional<EQCurveLayerInput> bandsInput_;
    /// The input, its loudness amount left out, the image under the preview was drawn for.
    std::optional<EQCurveLayerInput> underInput_;
    /// Whether the last change was to the loudness amount alone.
    bool loudnessOnly_ = false;
    uint64_t buildCount_ = 0;
};

} // namespace tavrix
