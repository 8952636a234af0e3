#include "TavrixUI/Common/LayerImageCache.hpp"

#include "TavrixUI/Common/Model/DirectPixelWriters.hpp"

#include <QPaintEngine>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tavrix {

WholePixelImage WholePixelImage::of(QPainter& painter) {
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) return {};
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image) return {};
    const QTransform& t = painter.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy())) return {};
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0) return {};
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32) return {};
    // Qt copies an image being painted instead of sharing it, so this holds; were the pixels
    // shared, a write through the image would detach it, away from the engine's.
    if (!image->isDetached()) return {};
    return {image->bits(), image->bytesPerLine() / 4, image->size(), QPoint(int(t.dx()), int(t.dy()))};
}

void drawImagePart(QPainter& painter, const QImage& image, const QRect& part) {
    const qreal dpr = image.devicePixelRatio();
    if (dpr == std::floor(dpr))
        return painter.drawImage(QRectF(part), image,
                                 QRectF(part.x() * dpr, part.y() * dpr, part.width() * dpr, part.height() * dpr));
    painter.save();
    painter.setClipRect(part, Qt::IntersectClip);
    painter.drawImage(QPointF(), image);
    painter.restore();
}

void forEachRect(QPainter& painter, const QRegion& region, const std::function<void(const QRect&)>& paint) {
    // Under a clip of many rectangles the raster engine blends span by span and hands large
    // batches to its thread pool; under one rectangle it copies and fills rows directly.
    painter.save();
    for (const QRect& r : region) {
        painter.setClipRect(r);
        paint(r);
    }
    painter.restore();
}

void forEachRect(QPainter& painter, const std::vector<QRect>& rects, const std::function<void(const QRect&)>& paint) {
    // A painter without a clip of its own is left without one: saving and restoring its whole
    // state costs about as much as a clip.
    const bool clipped = painter.hasClipping();
    if (clipped) painter.save();
    for (const QRect& r : rects) {
        painter.setClipRect(r);
        paint(r);
    }
    if (clipped)
        painter.restore();
    else
        painter.setClipping(false);
}

std::vector<QRect> columnStrips(const QRegion& region) {
    std::vector<int> edges;
    for (const QRect& r : region) {
        edges.push_back(r.left());
        edges.push_back(r.x() + r.width());
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    const QRect bounds = region.boundingRect();
    std::vector<QRect> strips;
    for (size_t i = 0; i + 1 < edges.size(); ++i)
        for (const QRect& r : region.intersected(QRect(edges[i], bounds.top(), edges[i + 1] - edges[i], bounds.height())))
            strips.push_back(r);
    return strips;
}

void paintOnPoolThread(const std::function<void()>& paint) {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool || pool->contains(QThread::currentThread())) return paint();
    // Queued rather than tried: the thread that drew the last layer may not be idle again yet,
    // and nothing here keeps the pool's threads busy for long.
    QSemaphore done;
    pool->start([&] {
        paint();
        done.release();
    });
    done.acquire();
}

namespace {

bool isOpaque(const QImage& image, const QRegion& area, qreal dpr) {
    for (const QRect& logical : area) {
        const QRect r = QRectF(logical.x() * dpr, logical.y() * dpr, logical.width() * dpr, logical.height() * dpr)
                            .toAlignedRect()
                            .intersected(image.rect());
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = r.left(); x <= r.right(); ++x)
                if (qAlpha(row[x]) != 255) return false;
        }
    }
    return true;
}

} // namespace

const QImage& LayerImageCache::image(QSize size, qreal dpr, const Draw& draw) {
    if (valid_ && size == size_ && dpr == dpr_) return image_;
    size_ = size;
    dpr_ = dpr;
    valid_ = true;
    // The view reads the bytes the drawing is about to change or let go.
    opaqueView_ = QImage();
    if (size.isEmpty()) {
        image_ = QImage();
        return image_;
    }
    const QSize pixels = (QSizeF(size) * dpr).toSize();
    if (image_.size() != pixels || image_.format() != QImage::Format_ARGB32_Premultiplied) {
        image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        inked_ = image_.rect();
    }
    image_.setDevicePixelRatio(dpr);
    // Beyond the ink the last drawing declared the image is still clear.
    if (!inked_.isEmpty())
        QImage(image_.scanLine(inked_.top()) + inked_.left() * 4, inked_.width(), inked_.height(),
               image_.bytesPerLine(), image_.format())
            .fill(Qt::transparent);
    ink_ = QRect(QPoint(), size);
    opaque_ = QRegion();
    const auto drawImage = [&] {
        QPainter p(&image_);
        draw(p);
    };
    if (pool_)
        paintOnPoolThread(drawImage);
    else
        drawImage();
    if (!opaque_.isEmpty() && !isOpaque(image_, opaque_, dpr)) opaque_ = QRegion();
    // The same bytes read as pixels without alpha: where every one is opaque the raster engine
    // copies their rows instead of blending them, onto a target of either 32-bit format.
    if (!opaque_.isEmpty()) {
        opaqueView_ = QImage(image_.constBits(), image_.width(), image_.height(), image_.bytesPerLine(),
                             QImage::Format_RGB32);
        opaqueView_.setDevicePixelRatio(dpr);
    }
    inked_ = QRectF(ink_.x() * dpr, ink_.y() * dpr, ink_.width() * dpr, ink_.height() * dpr)
                 .toAlignedRect()
                 .intersected(image_.rect());
    inkColumns_.clear();
    rowSources_.clear();
    copies_ = 0;
    ++renderCount_;
    return image_;
}

namespace {

// Rows per band of the ink map: a curve's band is a few pixels more than its stroke.
constexpr int inkBandRows = 4;
// Images of fewer pixels (a handle's) keep one rectangle around their ink instead of a map: a
// copy of theirs costs little more than reading the map would.
constexpr int mappedArea = 64 * 64;

/// The first column of `row` in [from, end) with a pixel that is not clear, and the one after the
/// last such column; both `end` when there is none.
std::pair<int, int> inkedSpan(const QRgb* row, int from, int end) {
    while (from < end && row[from] == 0) ++from;
    if (from == end) return {end, end};
    int last = end - 1;
    while (row[last] == 0) --last;
    return {from, last + 1};
}

} // namespace

void LayerImageCache::boundInk() {
    QRect bounds;
    for (int y = inked_.top(); y <= inked_.bottom(); ++y) {
        const auto [first, end] = inkedSpan(reinterpret_cast<const QRgb*>(image_.constScanLine(y)), inked_.left(),
                                            inked_.left() + inked_.width());
        if (first < end) bounds |= QRect(first, y, end - first, 1);
    }
    inked_ = bounds;
    ink_ = bounds.isEmpty() ? QRect()
                            : QRectF(bounds.x() / dpr_, bounds.y() / dpr_, bounds.width() / dpr_, bounds.height() / dpr_)
                                  .toAlignedRect();
}

namespace {

/// Per row of `image`, the first of the rows above it with the very same pixels.
std::vector<int> repeatedRows(const QImage& image) {
    std::vector<int> sources(size_t(image.height()));
    const size_t bytes = size_t(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y)
        sources[size_t(y)] = y > 0 && std::memcmp(image.constScanLine(y), image.constScanLine(y - 1), bytes) == 0
                                 ? sources[size_t(y - 1)]
                                 : y;
    return sources;
}

/// Writes the pixels of `image` (at ratio 1) under `r` into `target` where it shows them, each
/// row read from `sources`' first row of its run: the bytes the engine would copy, from a few
/// rows kept in cache instead of from all over the image.
void writeRows(const WholePixelImage& target, const QImage& image, const std::vector<int>& sources, const QRect& r) {
    const QPoint shift = target.shift;
    const QRect at = r.translated(shift).intersected(QRect(QPoint(), target.size));
    for (int y = at.top(); y <= at.bottom(); ++y)
        std::memcpy(target.bits + (y * target.stride + at.left()) * 4,
                    image.constScanLine(sources[size_t(y - shift.y())]) + (at.left() - shift.x()) * 4,
                    size_t(at.width()) * 4);
}

} // namespace

// The copy follows this version of the raster engine's blit of pixels without alpha; another may
// write them otherwise (its alpha byte, say), so the first use copies a probe both ways.
bool copiesOpaqueRowsAsThePainter() {
    const auto probe = [] {
        // Opaque rows in runs of repeats and rows apart, copied at a shift under a rectangle.
        QImage layer(40, 24, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < layer.height(); ++y)
            for (int x = 0; x < layer.width(); ++x)
                layer.setPixelColor(x, y, QColor((x * 13 + (y / 5) * 40) % 256, (y / 5) * 50, 255 - x * 3));
        const QImage opaque(layer.constBits(), layer.width(), layer.height(), layer.bytesPerLine(),
                            QImage::Format_RGB32);
        const std::vector<int> sources = repeatedRows(layer);
        const QPoint shift(3, -2);
        const QRect part(5, 4, 30, 19);
        for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
            QImage painted(48, 32, format);
            for (int y = 0; y < painted.height(); ++y)
                for (int x = 0; x < painted.width(); ++x)
                    painted.setPixelColor(x, y, QColor((x * 7) % 256, (y * 9) % 256, 90, 40 + x * 4));
            QImage direct = painted.copy();
            {
                QPainter p(&painted);
                p.translate(shift);
                p.setClipRect(part);
                drawImagePart(p, opaque, part);
            }
            {
                QPainter p(&direct);
                p.translate(shift);
                const WholePixelImage target = WholePixelImage::of(p);
                if (!target) return false;
                writeRows(target, layer, sources, part);
            }
            if (painted != direct) return false;
        }
        return true;
    };
    return DirectPixelWriters::probed(DirectWriter::opaqueRowCopy, probe);
}

void LayerImageCache::mapInk() {
    if (!opaque_.isEmpty()) rowSources_ = repeatedRows(image_);
    inkColumns_.assign(size_t((image_.height() + inkBandRows - 1) / inkBandRows), {0, 0});
    for (int y = inked_.top(); y <= inked_.bottom(); ++y) {
        const auto [first, end] = inkedSpan(reinterpret_cast<const QRgb*>(image_.constScanLine(y)), inked_.left(),
                                            inked_.left() + inked_.width());
        if (first == end) continue;
        auto& [from, to] = inkColumns_[size_t(y / inkBandRows)];
        if (from == to) {
            from = first;
            to = end;
        } else {
            from = std::min(from, first);
            to = std::max(to, end);
        }
    }
}

QRect LayerImageCache::inkedPart(const QRect& r) const {
    const QRect device =
        QRectF(r.x() * dpr_, r.y() * dpr_, r.width() * dpr_, r.height() * dpr_).toAlignedRect().intersected(image_.rect());
    if (device.isEmpty()) return {};
    int left = device.right() + 1, right = device.left(), top = -1, bottom = -1;
    for (int b = device.top() / inkBandRows; b <= device.bottom() / inkBandRows; ++b) {
        const int from = std::max(inkColumns_[size_t(b)].first, device.left());
        const int to = std::min(inkColumns_[size_t(b)].second, device.right() + 1);
        if (from >= to) continue;
        left = std::min(left, from);
        right = std::max(right, to);
        if (top < 0) top = b;
        bottom = b;
    }
    if (top < 0) return {};
    const int y0 = std::max(top * inkBandRows, device.top());
    const int y1 = std::min((bottom + 1) * inkBandRows, device.bottom() + 1);
    return QRectF(left / dpr_, y0 / dpr_, (right - left) / dpr_, (y1 - y0) / dpr_).toAlignedRect().intersected(r);
}

std::vector<QRect> LayerImageCache::inkedRects(const QRegion& exposed, QSize size) const {
    // The region's rectangles do not overlap, and neither do their parts under one rectangle: no
    // region needs building.
    const QRect ink = ink_.intersected(QRect(QPoint(), size));
    std::vector<QRect> rects;
    rects.reserve(size_t(exposed.rectCount()));
    for (const QRect& r : exposed) {
        const QRect inked = r.intersected(ink);
        if (inked.isEmpty()) continue;
        if (const QRect part = inkColumns_.empty() ? inked : inkedPart(inked); !part.isEmpty()) rects.push_back(part);
    }
    return rects;
}

namespace {

/// Joins, in place, each rectangle to one right above it over the very same columns. A region
/// comes cut into bands wherever any of its rectangles starts or ends, and each piece a copy
/// draws sets up a clip of its own; at a fractional ratio a piece's device pixels are rounded
/// from its own edges, so only there the pieces stay as they are.
void joinStacked(std::vector<QRect>& rects) {
    size_t kept = 0;
    for (const QRect& r : rects) {
        const auto end = rects.begin() + std::ptrdiff_t(kept);
        const auto above = std::find_if(rects.begin(), end, [&](const QRect& o) {
            return o.left() == r.left() && o.right() == r.right() && o.bottom() + 1 == r.top();
        });
        if (above != end)
            above->setBottom(r.bottom());
        else
            rects[kept++] = r;
    }
    rects.resize(kept);
}

} // namespace

bool LayerImageCache::inks(const QRegion& exposed, QSize size, qreal dpr, const Draw& draw) {
    if (image(size, dpr, draw).isNull()) return false;
    // Without a map the copies are cut to the ink's rectangle alone.
    if (inkColumns_.empty()) return exposed.intersects(ink_.intersected(QRect(QPoint(), size)));
    return !inkedRects(exposed, size).empty();
}

void LayerImageCache::readInkOnSecondCopy() {
    if (copies_ < 2 && ++copies_ == 2) image_.width() * image_.height() >= mappedArea ? mapInk() : boundInk();
}

void LayerImageCache::paintInOneDraw(QPainter& target, const QRegion& exposed, QSize size, qreal dpr,
                                     const Draw& draw) {
    const QImage& img = image(size, dpr, draw);
    if (img.isNull()) return;
    // Under a clip of many rectangles the raster engine blends row by row and hands batches of
    // about a hundred rows to its thread pool.
    if (img.height() > 64) return paint(target, exposed, size, dpr, draw);
    readInkOnSecondCopy();
    QRect bounds;
    for (const QRect& r : inkedRects(exposed, size)) bounds |= r;
    if (!bounds.isEmpty()) drawImagePart(target, img, bounds);
}

void LayerImageCache::paint(QPainter& target, const QRegion& exposed, QSize size, qreal dpr, const Draw& draw) {
    const QImage& img = image(size, dpr, draw);
    if (img.isNull()) return;
    const auto copy = [&](const QRect& r) { drawImagePart(target, img, r); };
    // An opaque pixel blended over anything is that pixel; the engine copies the rows of an image
    // without alpha into a 32-bit image of either format at full opacity, shifted by whole pixels
    // or scaled by a whole ratio. Elsewhere it would convert them pixel by pixel.
    const QPaintDevice* device = target.paintEngine() ? target.paintEngine()->paintDevice() : nullptr;
    const QImage::Format format =
        device && device->devType() == QInternal::Image ? static_cast<const QImage*>(device)->format() : QImage::Format_Invalid;
    const bool copiesRows = !opaqueView_.isNull() &&
                            (format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB32) &&
                            target.compositionMode() == QPainter::CompositionMode_SourceOver &&
                            qFuzzyCompare(target.opacity(), 1.0) && target.transform().isIdentity() &&
                            dpr == std::floor(dpr);
    readInkOnSecondCopy();
    std::vector<QRect> rects = inkedRects(exposed, size);
    if (rects.empty()) return;
    if (dpr == std::floor(dpr)) joinStacked(rects);
    // Once the ink is mapped, opaque rows are written straight into a window's image that the
    // painter shifts by whole pixels, unless the painter clips them itself.
    WholePixelImage direct;
    if (!rowSources_.empty()) {
        const WholePixelImage image = dpr == 1 ? WholePixelImage::of(target) : WholePixelImage{};
        if (DirectPixelWriters::decide(DirectWriter::opaqueRowCopy, target.hasClipping(), bool(image),
                                       copiesOpaqueRowsAsThePainter))
            direct = image;
    }
    const auto inOpaque = [&](const QRect& r) {
        return std::any_of(opaque_.begin(), opaque_.end(), [&](const QRect& o) { return o.contains(r); });
    };
    const auto copyOpaque = [&](const QRect& o) {
        if (direct) return writeRows(direct, img, rowSources_, o);
        drawImagePart(target, opaqueView_, o);
    };
    if (direct) {
        // A rectangle written straight into the image needs no clip.
        std::vector<QRect> blended;
        for (const QRect& r : rects)
            if (inOpaque(r))
                copyOpaque(r);
            else
                blended.push_back(r);
        rects.swap(blended);
        if (rects.empty()) return;
    }
    forEachRect(target, rects, [&](const QRect& r) {
        if (!copiesRows) return copy(r);
        if (inOpaque(r)) return copyOpaque(r);
        const QRegion opaque = opaque_.intersected(r);
        for (const QRect& o : opaque) copyOpaque(o);
        for (const QRect& rest : QRegion(r).subtracted(opaque)) copy(rest);
    });
}

} // namespace tavrix
