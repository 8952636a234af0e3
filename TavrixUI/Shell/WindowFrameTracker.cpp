/*
 * Restores a window's geometry once, then watches its events and passes the geometry to the store
 * under one name.
 */
#include "TavrixUI/Shell/WindowFrameTracker.hpp"

#include <QEvent>

namespace tavrix {

WindowFrameTracker::WindowFrameTracker(QWidget& window, WindowFrameStore& store, std::string autosaveName)
    : QObject(&window), window_(&window), store_(store), autosaveName_(std::move(autosaveName)) {
    if (auto saved = store_.frame(autosaveName_)) {
        // The saved frame is the client area, as it is read: moving the outer frame there would
        // shift the window by its decoration at every reopening.
        window.setGeometry(static_cast<int>(saved->x), static_cast<int>(saved->y), static_cast<int>(saved->width),
                           static_cast<int>(saved->height));
    }
    // Installed after the restore, so that setting the saved geometry is not itself noted as a
    // move.
    window.installEventFilter(this);
}

WindowFrame WindowFrameTracker::currentFrame() const {
    // geometry() leaves out the window decoration, which matches what the constructor sets. The
    // caller makes sure window_ is not null.
    const QRect g = window_->geometry();
    return {static_cast<double>(g.x()), static_cast<double>(g.y()), static_cast<double>(g.width()),
            static_cast<double>(g.height())};
}

void WindowFrameTracker::saveNow() {
    if (window_) store_.saveFrame(autosaveName_, currentFrame());
}

bool WindowFrameTracker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            // Geometry changes before the window is shown are layout steps, not a frame to
            // remember.
            if (window_->isVisible()) store_.noteFrame(autosaveName_, currentFrame());
            break;
        case QEvent::Close:
        case QEvent::Hide:
            saveNow();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tavrix
