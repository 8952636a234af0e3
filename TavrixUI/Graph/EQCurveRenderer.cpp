#include "TavrixUI/Graph/EQCurveRenderer.hpp"

#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Graph/GraphPainting.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavrix {

namespace {

QSize sizeOf(const EQCurveLayerInput& in) { return {int(in.geometry.width), int(in.geometry.height)}; }

double rightEdge(const GraphGeometry& g) { return g.padL + g.plotW(); }

/// Device columns per strip.
constexpr int stripWidth = 128;

int strokeWhole(QPainter& p, const QPainterPath& path, const QPen& pen) {
    p.strokePath(path, pen);
    return 1;
}

} // namespace

int strokeOpenPath(QPainter& p, const QPainterPath& path, const QPen& pen) {
    const int n = path.elementCount();
    QPaintDevice* target = p.device();
    QImage* image = target && target->devType() == QInternal::Image ? static_cast<QImage*>(target) : nullptr;
    const QTransform& device = p.deviceTransform();
    const double scale = device.m11();
    // Strips start on whole device columns of a whole scale. A pen of one device pixel or less is
    // drawn segment by segment by another stroker, and dashes run on across a cut.
    const bool plain = image && image->format() == QImage::Format_ARGB32_Premultiplied && !p.hasClipping() &&
                       p.compositionMode() == QPainter::CompositionMode_SourceOver && p.opacity() == 1 &&
                       p.worldTransform().isIdentity() && device.type() <= QTransform::TxScale &&
                       device.m22() == scale && scale >= 1 && scale == std::floor(scale) && !pen.isCosmetic() &&
                       pen.widthF() * scale > 1 && pen.style() == Qt::SolidLine;
    if (n < 4 || !plain) return strokeWhole(p, path, pen);
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        x[size_t(i)] = path.elementAt(i).x * scale;
        if (i > 0 && !(x[size_t(i)] > x[size_t(i - 1)])) return strokeWhole(p, path, pen);
    }
    // A join, cap or miter reaches no further than this from its point: beyond it, a piece's outline
    // is the whole stroke's, edge for edge, so the rasterizer gives its columns the same coverage.
    const double reach = pen.widthF() * scale * (1 + std::max(1.0, pen.miterLimit())) / 2 + 2;
    const int d = int(scale);
    const int width = stripWidth / d * d;
    const int from = std::max(0, int(std::floor((x.front() - reach) / d)) * d);
    const int to = std::min(image->width(), int(std::ceil(x.back() + reach)));
    uchar* bits = image->bits();
    int strips = 0;
    for (int left = from; left < to; left += width) {
        const int right = std::min(left + width, to);
        int first = std::max(0, int(std::upper_bound(x.begin(), x.end(), left - reach) - x.begin()) - 1);
        int last = std::min(n - 1, int(std::lower_bound(x.begin(), x.end(), right + reach) - x.begin()));
        // A piece of one segment comes out in other pixels than that segment inside a longer stroke.
        if (last - first < 2) first > 0 ? --first : ++last;
        QPainterPath piece;
        piece.moveTo(path.elementAt(first).x, path.elementAt(first).y);
        for (int i = first + 1; i <= last; ++i) piece.lineTo(path.elementAt(i).x, path.elementAt(i).y);
        QImage strip(bits + size_t(left) * 4, right - left, image->height(), image->bytesPerLine(), image->format());
        strip.setDevicePixelRatio(scale);
        QPainter q(&strip);
        q.setRenderHints(p.renderHints());
        q.translate(-left / scale, 0);
        q.strokePath(piece, pen);
        ++strips;
    }
    return strips;
}

namespace {

void paintPreamp(QPainter& p, const EQCurveDrawing& d, const GraphGeometry& g) {
    if (!d.preampLine) return;
    p.setPen(penOf(d.preampLine->stroke));
    p.drawLine(QPointF(g.padL, d.preampLine->y), QPointF(rightEdge(g), d.preampLine->y));
}

// Each fill's edge lies under its antialiased stroke, so the fills are rasterized without
// antialiasing: it halves a repaint during a drag and no step shows through the stroke.
void paintBand(QPainter& p, const FilledCurve& c, const GraphGeometry& g) {
    if (c.fill) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillPath(areaToBaseline(c.points, g.zeroY(), rightEdge(g)), toQColor(*c.fill));
        p.setRenderHint(QPainter::Antialiasing);
    }
    strokeOpenPath(p, openPath(c.points), penOf(c.stroke));
}

void paintBands(QPainter& p, const EQCurveDrawing& d, const GraphGeometry& g, size_t from, size_t to) {
    for (size_t k = 0; k < d.bandCurves.size(); ++k) {
        const size_t i = k < d.bandCurveIndex.size() ? d.bandCurveIndex[k] : k;
        if (i >= from && i < to) paintBand(p, d.bandCurves[k], g);
    }
}

void paintOverBands(QPainter& p, const EQCurveDrawing& d, const GraphGeometry& g) {
    if (d.withoutQuickEQ) strokeOpenPath(p, openPath(d.withoutQuickEQ->points), penOf(d.withoutQuickEQ->stroke));
    if (d.compositeFill) {
        QLinearGradient gradient(0, d.compositeFill->gradientTop, 0, d.compositeFill->gradientBottom);
        gradient.setColorAt(0, toQColor(d.compositeFill->top));
        gradient.setColorAt(1, toQColor(d.compositeFill->bottom));
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillPath(areaToBaseline(d.compositeFill->points, g.zeroY(), rightEdge(g)), gradient);
        p.setRenderHint(QPainter::Antialiasing);
    }
    if (d.composite) strokeOpenPath(p, openPath(d.composite->points), penOf(d.composite->stroke));
}

void paintLoudness(QPainter& p, const EQCurveDrawing& d) {
    if (d.loudnessPreview) strokeOpenPath(p, openPath(d.loudnessPreview->points), penOf(d.loudnessPreview->stroke));
}

/// Where the preamp line and the band curves from `from` to `to` put ink, with room for strokes.
QRect bandInkBounds(const EQCurveDrawing& d, const GraphGeometry& g, size_t from, size_t to, bool preamp) {
    constexpr int reach = 3;
    QRect bounds;
    if (preamp && d.preampLine) bounds = inkBounds({}, d.preampLine->y, g.width, reach);
    for (size_t k = 0; k < d.bandCurves.size(); ++k) {
        const size_t i = k < d.bandCurveIndex.size() ? d.bandCurveIndex[k] : k;
        if (i >= from && i < to) bounds |= inkBounds({&d.bandCurves[k].points}, g.zeroY(), g.width, reach);
    }
    return bounds;
}

/// Where the whole drawing puts ink, or all of it but the loudness preview.
QRect drawingInkBounds(const EQCurveDrawing& d, const GraphGeometry& g, size_t bandCount, bool loudness = true) {
    const auto points = [](const auto& curve) { return curve ? &curve->points : nullptr; };
    return bandInkBounds(d, g, 0, bandCount, true) |
           inkBounds({points(d.withoutQuickEQ), points(d.compositeFill), points(d.composite),
                      loudness ? points(d.loudnessPreview) : nullptr},
                     g.zeroY(), g.width, 3);
}

/// Where band `k` and the curves over every band put ink: what a change of that band alone redraws.
QRect changedInkBounds(const EQCurveDrawing& d, const GraphGeometry& g, size_t k) {
    const auto points = [](const auto& curve) { return curve ? &curve->points : nullptr; };
    return bandInkBounds(d, g, k, k + 1, false) |
           inkBounds({points(d.withoutQuickEQ), points(d.compositeFill), points(d.composite), points(d.loudnessPreview)},
                     g.zeroY(), g.width, 3);
}

void begin(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
}

/// The input without what only the curves over the bands show: equal keys draw equal bands and
/// preamp line.
EQCurveLayerInput bandsKey(EQCurveLayerInput in) {
    in.quickEQOffset = {};
    in.loudnessAmount = 0;
    in.isBypassed = false;
    return in;
}

/// The input without the loudness preview's amount: equal keys draw equal layers under the preview.
EQCurveLayerInput underLoudnessKey(EQCurveLayerInput in) {
    in.loudnessAmount = 0;
    return in;
}

} // namespace

void EQCurveRenderer::paint(QPainter& p, const EQCurveDrawing& d, const EQCurveLayerInput& in) {
    begin(p);
    paintPreamp(p, d, in.geometry);
    paintBands(p, d, in.geometry, 0, in.bands.size());
    paintOverBands(p, d, in.geometry);
    paintLoudness(p, d);
}

bool EQCurveRenderer::setInput(EQCurveLayerInput input) {
    if (input == input_) return false;
    loudnessOnly_ = underLoudnessKey(input_) == underLoudnessKey(input);
    const std::optional<size_t> changed = soleChangedBand(input_, input);
    // What one band's change leaves on the layer lies under its ink and the curves over it, as
    // drawn before and as drawn now; the drawing before is the one shown unless it was never built.
    std::optional<QRect> before;
    if (changed && drawing_ && drawingInput_ == input_) before = changedInkBounds(*drawing_, input_.geometry, *changed);
    if (changed) {
        // The kept images hold every band but this one; they stay while only it changes.
        const bool keeps = split_ == changed && (splitInput_ == input || soleChangedBand(splitInput_, input) == changed);
        if (!keeps) {
            split_ = changed;
            below_.invalidate();
            above_.invalidate();
        }
        splitInput_ = input;
    } else {
        split_.reset();
    }
    input_ = std::move(input);
    composed_.invalidate();
    damage_ = before ? *before | changedInkBounds(drawing(), input_.geometry, *changed) : QRect(QPoint(), sizeOf(input_));
    return true;
}

const EQCurveDrawing& EQCurveRenderer::drawing() {
    if (!drawing_ || !(drawingInput_ == input_)) {
        drawing_ = drawing_ ? EQCurveDrawing::build(input_, drawingInput_, *drawing_) : EQCurveDrawing::build(input_);
        drawingInput_ = input_;
        ++buildCount_;
    }
    return *drawing_;
}

void EQCurveRenderer::compose(QPainter& p) {
    const EQCurveDrawing& d = drawing();
    const GraphGeometry& g = input_.geometry;
    composed_.setInkBounds(drawingInkBounds(d, g, input_.bands.size()));
    const QSize size = sizeOf(input_);
    const qreal dpr = p.device()->devicePixelRatioF();
    // Most of each kept image is empty; only the part its curves reach is copied.
    const auto copy = [&](const QImage& image, const QRect& bounds) {
        const QRect r = bounds.intersected(QRect(QPoint(), size));
        if (r.isEmpty()) return;
        drawImagePart(p, image, r);
    };
    if (!split_) {
        // Copied onto the cleared layer, the image of the bands gives the very pixels drawing them would.
        const auto paintUnderLoudness = [&](QPainter& q) {
            EQCurveLayerInput key = bandsKey(input_);
            if (!bandsInput_ || !(*bandsInput_ == key)) {
                bands_.invalidate();
                bandsInput_ = std::move(key);
            }
            const QImage& bands = bands_.image(size, dpr, [&](QPainter& b) {
                begin(b);
                paintPreamp(b, d, g);
                paintBands(b, d, g, 0, input_.bands.size());
                bandsBounds_ = bandInkBounds(d, g, 0, input_.bands.size(), true);
            });
            if (const QRect r = bandsBounds_.intersected(QRect(QPoint(), size)); !r.isEmpty())
                drawImagePart(q, bands, r);
            begin(q);
            paintOverBands(q, d, g);
        };
        // While only the preview's amount moves (its slider dragged), all under it stays in an image.
        EQCurveLayerInput key = underLoudnessKey(input_);
        const bool keptUnder = underInput_ && *underInput_ == key;
        if (!loudnessOnly_ && !keptUnder) {
            paintUnderLoudness(p);
        } else {
            if (!keptUnder) {
                under_.invalidate();
                underInput_ = std::move(key);
            }
            copy(under_.image(size, dpr, [&](QPainter& q) {
                paintUnderLoudness(q);
                underBounds_ = drawingInkBounds(d, g, input_.bands.size(), false);
            }), underBounds_);
            begin(p);
        }
        paintLoudness(p, d);
        return;
    }
    const size_t k = *split_;
    copy(below_.image(size, dpr, [&](QPainter& q) {
        begin(q);
        paintPreamp(q, d, g);
        paintBands(q, d, g, 0, k);
        belowBounds_ = bandInkBounds(d, g, 0, k, true);
    }), belowBounds_);
    begin(p);
    paintBands(p, d, g, k, k + 1);
    copy(above_.image(size, dpr, [&](QPainter& q) {
        begin(q);
        paintBands(q, d, g, k + 1, input_.bands.size());
        aboveBounds_ = bandInkBounds(d, g, k + 1, input_.bands.size(), false);
    }), aboveBounds_);
    paintOverBands(p, d, g);
    paintLoudness(p, d);
}

const QImage& EQCurveRenderer::image(qreal dpr) {
    return composed_.image(sizeOf(input_), dpr, [this](QPainter& p) { compose(p); });
}

void EQCurveRenderer::paint(QPainter& painter, const QRegion& exposed, qreal dpr) {
    composed_.paint(painter, exposed, sizeOf(input_), dpr, [this](QPainter& p) { compose(p); });
}

} // namespace tavrix
