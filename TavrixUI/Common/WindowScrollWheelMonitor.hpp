#pragma once
// The toolkit side of a window's scroll routing: one coordinator per top-level window, made by
// the first registration for it and ended when the window closes, when its last target leaves or
// when an event finds no live target. Each coordinator watches the application's wheel events
// and routes those of its window before the widgets see them. Main thread only.

#include "TavrixUI/Common/Model/WindowScrollWheelCoordinator.hpp"

#include <optional>

class QPointF;
class QWheelEvent;
class QWidget;

namespace tavrix::WindowScrollWheelMonitor {

ScrollWindowID windowID(const QWidget& window);
/// Makes `target` a candidate for the scroll events of `window`; the newest registration wins ties.
void registerTarget(WindowScrollWheelTarget& target, QWidget& window);
/// Identity only, so a target being freed may call it; a window without a coordinator is left alone.
void unregisterTarget(ScrollTargetID target, ScrollWindowID window);
/// The coordinator of a window, if it has one.
WindowScrollWheelCoordinator* coordinator(ScrollWindowID window);

/// Pixel deltas are precise, wheel deltas count lines of 120 eighths of a degree. Alt held is a
/// fine modifier that the X11 backend may have turned into horizontal scrolling, which is undone.
WindowScrollEvent scrollEvent(const QWheelEvent& event, const QPointF& locationInWindow);
/// Where `host` is in the window with that identity; the visible part is clipped by its ancestors.
ScrollHostGeometry hostGeometry(const QWidget& host, ScrollWindowID window);

/// A widget target's registration, following the top-level window the widget is in.
class Membership {
public:
    /// Registers with the host's window, leaving a previous one; again after the window's
    /// coordinator ended on closing. A host that is itself a window takes part nowhere.
    void follow(QWidget& host, WindowScrollWheelTarget& target);
    void leave(const WindowScrollWheelTarget& target);
    /// With a window whose coordinator still runs.
    bool isRegistered() const;

private:
    std::optional<ScrollWindowID> window_;
};

} // namespace tavrix::WindowScrollWheelMonitor
