/*
 * Converts the toolkit's screens, active window and cursor to points and back by flipping y about
 * the primary screen's height. That height is read anew for each conversion, so nothing has to be
 * refreshed when the screens change.
 */
#include "TavrixUI/Shell/QtScreens.hpp"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace tavrix {

double primaryScreenHeight() {
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().height() : 0;
}

ScreenRect toScreenPoints(const QRect& r) {
    // On a primary screen 1080 high, y 100 with height 200 becomes 780, the bottom edge; toQtRect
    // turns it back into 100.
    return {double(r.x()), primaryScreenHeight() - (r.y() + r.height()), double(r.width()), double(r.height())};
}

std::optional<ScreenRect> activeWindowFrame() {
    const QWidget* window = QApplication::activeWindow();
    if (!window || !window->isVisible()) return std::nullopt;
    return toScreenPoints(window->frameGeometry());
}

QRect toQtRect(const ScreenRect& p) {
    const double qtY = primaryScreenHeight() - (p.y + p.height);
    return {int(std::lround(p.x)), int(std::lround(qtY)), int(std::lround(p.width)), int(std::lround(p.height))};
}

ScreenSet currentScreens() {
    ScreenSet set;
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        set.screens.push_back({toScreenPoints(screens[i]->geometry()), toScreenPoints(screens[i]->availableGeometry())});
        if (screens[i] == primary) set.mainIndex = std::size_t(i);
    }
    const QPoint cursor = QCursor::pos();
    // A point has no height to subtract: a cursor at y 100 on that screen becomes 980.
    set.mouseLocation = {double(cursor.x()), primaryScreenHeight() - cursor.y()};
    return set;
}

} // namespace tavrix
