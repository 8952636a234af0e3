#include "TavrixUI/Common/LayerImageCache.hpp"

#include "TavrixUI/Common/PremultipliedPixel.hpp"

#include <QPaintEngine>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace tavrix {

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
    painter.save();
    for (const QRect& r : rects) {
        painter.setClipRect(r);
        paint(r);
    }
    painter.restore();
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

void LayerImageCache::mapInk() {
    rowSources_.clear();
    if (!opaque_.isEmpty()) {
        rowSources_.resize(size_t(image_.height()));
        const size_t bytes = size_t(image_.width()) * 4;
        for (int y = 0; y < image_.height(); ++y)
            rowSources_[size_t(y)] = y > 0 && std::memcmp(image_.constScanLine(y), image_.constScanLine(y - 1), bytes) == 0
                                         ? rowSources_[size_t(y - 1)]
                                         : y;
    }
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

bool LayerImageCache::inks(const QRegion& exposed, QSize size, qreal dpr, const Draw& draw) {
    if (image(size, dpr, draw).isNull()) return false;
    // Without a map the copies are cut to the ink's rectangle alone.
    if (inkColumns_.empty()) return exposed.intersects(ink_.intersected(QRect(QPoint(), size)));
    return !inkedRects(exposed, size).empty();
}

namespace {

/// Source-over of premultiplied pixels, d = s + d·(255 − sa)/255: the raster engine's blend of an
/// image onto one of 32-bit pixels, which gives an opaque pixel itself and leaves a clear one.
void blendPixels(uint32_t* d, const uint32_t* s, int n) {
    for (int x = 0; x < n; ++x) {
        const uint32_t p = s[x];
        if (p >= 0xff000000u)
            d[x] = p;
        else if (p != 0)
            d[x] = p + scalePixel(d[x], 255 - (p >> 24));
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
/// The same eight pixels at a time, as the raster engine does on processors that have it: a row
/// of clear or opaque pixels then costs about as much as in its own blend.
[[gnu::target("avx2")]] void blendPixelsAvx2(uint32_t* d, const uint32_t* s, int n) {
    const __m256i alphaMask = _mm256_set1_epi32(int(0xff000000));
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        Pixels8 src, dst;
        std::memcpy(&src, s + x, sizeof src);
        if (_mm256_testz_si256(__m256i(src), alphaMask)) continue;
        if (_mm256_testc_si256(__m256i(src), alphaMask)) {
            std::memcpy(d + x, &src, sizeof src);
            continue;
        }
        const Pixels8 alpha = src >> 24;
        std::memcpy(&dst, d + x, sizeof dst);
        scalePixels(dst, Lanes16(0xff00ffu - (alpha | alpha << 16)));
        const Bytes32 sum = Bytes32(src) + Bytes32(dst);
        std::memcpy(d + x, &sum, sizeof sum);
    }
    blendPixels(d + x, s + x, n - x);
}
#endif

void blendRow(uint32_t* d, const uint32_t* s, int n) {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return blendPixelsAvx2(d, s, n);
#endif
    blendPixels(d, s, n);
}

} // namespace

bool blendsAsThePainter() {
    static const bool same = [] {
        QImage layer(256, 4, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < layer.height(); ++y)
            for (int a = 0; a < 256; ++a)
                reinterpret_cast<QRgb*>(layer.scanLine(y))[a] = qRgba(a * (y + 1) / 5, a / (y + 1), a * 3 / 4, a);
        for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
            QImage painted(layer.size(), format);
            for (int y = 0; y < painted.height(); ++y)
                for (int x = 0; x < painted.width(); ++x)
                    painted.setPixelColor(x, y, QColor((x * 7 + y * 40) % 256, (x * 13) % 256, 255 - x, 64 + y * 60));
            // Both ways of blending a row: whole vectors with their tail, and pixel by pixel.
            QImage vectors = painted.copy(), pixels = painted.copy();
            {
                QPainter p(&painted);
                p.drawImage(0, 0, layer);
            }
            for (int y = 0; y < layer.height(); ++y) {
                const auto* from = reinterpret_cast<const uint32_t*>(layer.constScanLine(y));
                blendRow(reinterpret_cast<uint32_t*>(vectors.scanLine(y)), from, layer.width());
                blendPixels(reinterpret_cast<uint32_t*>(pixels.scanLine(y)), from, layer.width());
            }
            if (painted != vectors || painted != pixels) return false;
        }
        return true;
    }();
    return same;
}

WholePixelImageTarget WholePixelImageTarget::of(QPainter& painter) {
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) return {};
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image) return {};
    const QTransform& t = painter.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy())) return {};
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0) return {};
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32) return {};
    return {image, QPoint(int(t.dx()), int(t.dy()))};
}

void LayerImageCache::paint(QPainter& target, const QRegion& exposed, QSize size, qreal dpr, const Draw& draw) {
    const QImage& img = image(size, dpr, draw);
    if (img.isNull()) return;
    const auto copy = [&](const QRect& r) { drawImagePart(target, img, r); };
    // The raster engine copies rows straight into a target of the image's own format; into any
    // other it would convert pixel by pixel, slower than blending.
    const QPaintDevice* device = target.paintEngine() ? target.paintEngine()->paintDevice() : nullptr;
    const bool copiesRows = !opaque_.isEmpty() && device && device->devType() == QInternal::Image &&
                            static_cast<const QImage*>(device)->format() == img.format() &&
                            target.compositionMode() == QPainter::CompositionMode_SourceOver &&
                            qFuzzyCompare(target.opacity(), 1.0) && target.transform().isIdentity() &&
                            dpr == std::floor(dpr);
    if (copies_ < 2 && ++copies_ == 2) img.width() * img.height() >= mappedArea ? mapInk() : boundInk();
    const std::vector<QRect> rects = inkedRects(exposed, size);
    // Where the painter only shifts whole pixels of a 32-bit image, copies are written straight
    // into its memory: an opaque pixel blended over any pixel of either format is that pixel.
    const WholePixelImageTarget direct = dpr == 1 ? WholePixelImageTarget::of(target) : WholePixelImageTarget{};
    // The opaque part's rows, each from the first of the identical rows it belongs to: the bytes
    // the engine would copy, read from a few rows kept hot instead of from all over the image.
    const bool writesRows = direct && !rowSources_.empty();
    // Where the painter clips to nothing but the repaint, the rest is blended with the raster
    // engine's own arithmetic, without a clip and an image draw set up for each rectangle.
    const bool blendsRows = direct && !target.hasClipping() && blendsAsThePainter();
    // Hands each row of `r` in the target's memory to `row`, with the image's pixels there.
    const auto eachRow = [&](const QRect& r, const auto& row) {
        const int dx = direct.shift.x(), dy = direct.shift.y();
        const QRect at = r.translated(dx, dy).intersected(direct.image->rect());
        for (int y = at.top(); y <= at.bottom(); ++y)
            row(reinterpret_cast<uint32_t*>(const_cast<uchar*>(direct.image->constScanLine(y))) + at.left(), y - dy,
                at.left() - dx, at.width());
    };
    const auto blendRows = [&](const QRect& r) {
        eachRow(r, [&](uint32_t* into, int y, int x, int n) {
            blendRow(into, reinterpret_cast<const uint32_t*>(img.constScanLine(y)) + x, n);
        });
    };
    const auto writeRows = [&](const QRect& o) {
        eachRow(o, [&](uint32_t* into, int y, int x, int n) {
            std::memcpy(into, reinterpret_cast<const uint32_t*>(img.constScanLine(rowSources_[size_t(y)])) + x,
                        size_t(n) * 4);
        });
    };
    // A rectangle written straight into the target needs no clip and no cutting into regions.
    std::vector<QRect> blended;
    blended.reserve(rects.size());
    for (const QRect& r : rects) {
        if (writesRows && std::any_of(opaque_.begin(), opaque_.end(), [&](const QRect& o) { return o.contains(r); }))
            writeRows(r);
        else if (blendsRows && writesRows) {
            const QRegion opaque = opaque_.intersected(r);
            for (const QRect& o : opaque) writeRows(o);
            for (const QRect& rest : QRegion(r).subtracted(opaque)) blendRows(rest);
        } else if (blendsRows)
            blendRows(r);
        else
            blended.push_back(r);
    }
    if (blended.empty()) return;
    forEachRect(target, blended, [&](const QRect& r) {
        if (!copiesRows) return copy(r);
        // An opaque pixel blended over anything is that pixel.
        const QRegion opaque = opaque_.intersected(r);
        if (writesRows) {
            for (const QRect& o : opaque) writeRows(o);
        } else if (!opaque.isEmpty()) {
            target.setCompositionMode(QPainter::CompositionMode_Source);
            for (const QRect& o : opaque) copy(o);
            target.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        for (const QRect& rest : QRegion(r).subtracted(opaque)) copy(rest);
    });
}

} // namespace tavrix
