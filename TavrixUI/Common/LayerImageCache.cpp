#include "TavrixUI/Common/LayerImageCache.hpp"

#include <QPainter>

#include <algorithm>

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
    if (image_.size() != pixels || image_.format() != QImage::Format_ARGB32_Premultiplied)
        image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(dpr);
    image_.fill(Qt::transparent);
    ink_ = QRect(QPoint(), size);
    QPainter p(&image_);
    draw(p);
    ++renderCount_;
    return image_;
}

void LayerImageCache::paint(QPainter& target, const QRegion& exposed, QSize size, qreal dpr, const Draw& draw) {
    const QImage& img = image(size, dpr, draw);
    if (img.isNull()) return;
    forEachRect(target, exposed.intersected(ink_.intersected(QRect(QPoint(), size))), [&](const QRect& r) {
        const QRectF source(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr);
        target.drawImage(QRectF(r), img, source);
    });
}

} // namespace tavrix
