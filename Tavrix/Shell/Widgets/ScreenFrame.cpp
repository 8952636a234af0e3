/*
 * Converts the primary screen's available area from Qt's downward coordinates into a rectangle
 * whose y is measured up from the bottom of the whole desktop.
 */
#include "Tavrix/Shell/Widgets/ScreenFrame.hpp"

#include <QGuiApplication>
#include <QScreen>

namespace tavrix {

std::optional<IPCAnchorRect> mainScreenVisibleFrame() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    const QRect r = screen->availableGeometry();
    // QRect::bottom() is the last row inside the rectangle, hence the 1: a desktop 1080 high from
    // 0 has bottom 1079.
    const double height = screen->virtualGeometry().bottom() + 1;
    return IPCAnchorRect{double(r.x()), height - (r.y() + r.height()), double(r.width()), double(r.height())};
}

} // namespace tavrix
