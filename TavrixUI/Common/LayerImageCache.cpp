#include "TavrixUI/Common/LayerImageCache.hpp"

#include <QPaintEngine>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace tavrix {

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
    ++renderCount_;
    return image_;
}

void LayerImageCache::paint(QPainter& target, const QRegion& exposed, QSize size, qreal dpr, const Draw& draw) {
    const QImage& img = image(size, dpr, draw);
    if (img.isNull()) return;
    const auto copy = [&](const QRect& r) {
        target.drawImage(QRectF(r), img, QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr));
    };
    // The raster engine copies rows straight into a target of the image's own format; into any
    // other it would convert pixel by pixel, slower than blending.
    const QPaintDevice* device = target.paintEngine() ? target.paintEngine()->paintDevice() : nullptr;
    const bool copiesRows = !opaque_.isEmpty() && device && device->devType() == QInternal::Image &&
                            static_cast<const QImage*>(device)->format() == img.format() &&
                            target.compositionMode() == QPainter::CompositionMode_SourceOver &&
                            qFuzzyCompare(target.opacity(), 1.0) && target.transform().isIdentity() &&
                            dpr == std::floor(dpr);
    forEachRect(target, exposed.intersected(ink_.intersected(QRect(QPoint(), size))), [&](const QRect& r) {
        if (!copiesRows) return copy(r);
        // An opaque pixel blended over anything is that pixel.
        const QRegion opaque = opaque_.intersected(r);
        if (!opaque.isEmpty()) {
            target.setCompositionMode(QPainter::CompositionMode_Source);
            for (const QRect& o : opaque) copy(o);
            target.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        for (const QRect& rest : QRegion(r).subtracted(opaque)) copy(rest);
    });
}

} // namespace tavrix
