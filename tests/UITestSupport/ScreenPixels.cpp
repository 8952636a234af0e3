/*
 * Crops a widget's pixels out of a grab of its whole window.
 */
#include "UITestSupport/ScreenPixels.hpp"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace tavrix::test {

QImage screenPixels(QWidget& widget) {
    // Handling one round of events can post more, so several rounds run before the grab.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    QWidget* window = widget.window();
    const QPoint at = widget.mapTo(window, QPoint());
    const QImage image = window->screen()->grabWindow(window->winId()).toImage();
    return image.copy(QRect(at, widget.size())).convertToFormat(QImage::Format_ARGB32);
}

} // namespace tavrix::test
