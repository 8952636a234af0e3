#pragma once
// A root view drawn the way its window shows it: over an opaque ground like the window's surface
// (a clear window fill lets the surface show, which a bare grab would lose).

#include <QImage>
#include <QPainter>
#include <QWidget>

namespace tavrix::test {

inline QImage onSurface(QWidget& view, bool dark) {
    view.resize(view.sizeHint());
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(dark ? QColor(28, 29, 34) : QColor(238, 239, 242));
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace tavrix::test
