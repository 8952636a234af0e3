/*
 * Delivers synthetic Qt events straight to one widget and returns once they are handled, so a test
 * can check the outcome on its next line. The pointer helpers share one routine that fills in
 * position and button state. A separate event filter gathers painted regions while letting the
 * paint events through.
 */
#pragma once
// Pointer and key input for the mixer's track tests, sent as the window system would deliver it.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

namespace tavrix::test {

/// Records where the widgets it filters are asked to draw.
class PaintedRegions final : public QObject {
public:
    QRegion painted;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted |= static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

inline void mouse(QWidget& w, QEvent::Type type, double x, Qt::KeyboardModifiers mods = Qt::NoModifier,
                  double y = -1) {
    // A negative y means the middle row; any other value may lie outside the widget.
    const QPointF at(x, y < 0 ? w.height() / 2.0 : y);
    // Qt reports the buttons as they are after the event, so a release has none held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, w.mapToGlobal(at), Qt::LeftButton, held, mods);
    QCoreApplication::sendEvent(&w, &event);
}

inline void press(QWidget& w, double x, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    mouse(w, QEvent::MouseButtonPress, x, mods);
}
inline void move(QWidget& w, double x, Qt::KeyboardModifiers mods = Qt::NoModifier, double y = -1) {
    mouse(w, QEvent::MouseMove, x, mods, y);
}
inline void release(QWidget& w, double x, double y = -1) { mouse(w, QEvent::MouseButtonRelease, x, Qt::NoModifier, y); }
inline void doubleClick(QWidget& w, double x) {
    press(w, x);
    release(w, x);
    // Qt sends the second press of a double click as this type, in place of a press.
    mouse(w, QEvent::MouseButtonDblClick, x);
    release(w, x);
}

inline bool key(QWidget& w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool autoRepeat = false) {
    QKeyEvent event(QEvent::KeyPress, key, mods, QString(), autoRepeat);
    // Starts unaccepted, so true means a handler took the key.
    event.setAccepted(false);
    QCoreApplication::sendEvent(&w, &event);
    return event.isAccepted();
}

} // namespace tavrix::test
