/*
 * Catches wheel events in an application-wide filter and hands those of one window to that
 * window's coordinator before any widget gets them. A registry maps each window's identity to its
 * monitor, which owns the coordinator. Registering a target finds or creates the monitor; removing
 * the last target, closing the window or routing that leaves no target ends it. The free functions
 * translate Qt's events and widget positions into the coordinator's own types, and Membership
 * remembers which window a target joined.
 */
#include "TavrixUI/Common/WindowScrollWheelMonitor.hpp"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

#include <map>

namespace tavrix::WindowScrollWheelMonitor {

namespace {

class WindowMonitor;

// Window identity to its coordinator's monitor. A monitor is a child of its window, so a freed
// window frees it; the map is never freed, so a window freed at exit still finds it.
std::map<ScrollWindowID, WindowMonitor*>& registry() {
    static auto* monitors = new std::map<ScrollWindowID, WindowMonitor*>;
    return *monitors;
}

// Lives as a child of its window and has two ends: tearDown() while the window lives on, or the
// destructor when the window is freed. Both go through release(), which acts once.
class WindowMonitor final : public QObject {
public:
    explicit WindowMonitor(QWidget& window) : QObject(&window), window_(&window), coordinator_(windowID(window)) {
        qApp->installEventFilter(this);
        window.installEventFilter(this);
    }
    ~WindowMonitor() override { release(); }

    WindowScrollWheelCoordinator& coordinator() { return coordinator_; }
    bool hasWindow() const { return !window_.isNull(); }

    // May run inside this object's own event filter, so the work stops at once but the object is
    // freed later, from the event loop.
    void tearDown() {
        if (tornDown_) return;
        release();
        deleteLater();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Until the deferred deletion happens, a torn-down monitor lets events pass.
        if (tornDown_) return false;
        // A window closed by the program or the user hides without a platform notice.
        if (watched == window_ && event->type() == QEvent::Hide && !event->spontaneous()) {
            tearDown();
            return false;
        }
        if (event->type() != QEvent::Wheel) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // The filter sees the whole application's wheel events; those of other windows belong to
        // their own monitors.
        if (!widget || !window_ || widget->window() != window_) return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        // The toolkit offers a real wheel event to each ancestor in turn; it is routed once.
        if (wheel->spontaneous() && isLastRouted(*wheel)) {
            // A repeat gets the first answer again, so the scroll does not move a target twice.
            if (lastConsumed_) wheel->accept();
            return lastConsumed_;
        }
        // The position arrives relative to the widget under the filter and is mapped to the
        // window, the frame in which targets are compared.
        const bool consumed = coordinator_.route(scrollEvent(*wheel, widget->mapTo(window_.data(), wheel->position())));
        remember(*wheel, consumed);
        // Accepted, so that the toolkit offers a consumed event to no ancestor.
        if (consumed) wheel->accept();
        // Routing can leave the coordinator without targets. The result is already in a local, and
        // deletion is deferred, so returning afterwards is sound.
        if (coordinator_.isEmpty()) tearDown();
        return consumed;
    }

private:
    void release() {
        if (tornDown_) return;
        // Set first, so that a second call, such as the destructor's after tearDown(), does
        // nothing.
        tornDown_ = true;
        // The application object may already be gone when a window is freed at exit.
        if (qApp) qApp->removeEventFilter(this);
        if (window_) window_->removeEventFilter(this);
        coordinator_.clear();
        auto it = registry().find(coordinator_.windowID());
        // Erases only this monitor's own entry. The key comes from the coordinator, so it is
        // available even when window_ is null.
        if (it != registry().end() && it->second == this) registry().erase(it);
    }
    bool isLastRouted(const QWheelEvent& e) const {
        // The address alone is not enough, because a later event can reuse it. The other fields
        // tell them apart, and last_ is compared but never dereferenced.
        return &e == last_ && e.timestamp() == lastTimestamp_ && e.globalPosition() == lastGlobal_ &&
               e.angleDelta() == lastAngle_ && e.pixelDelta() == lastPixels_;
    }
    void remember(const QWheelEvent& e, bool consumed) {
        last_ = &e;
        lastTimestamp_ = e.timestamp();
        lastGlobal_ = e.globalPosition();
        lastAngle_ = e.angleDelta();
        lastPixels_ = e.pixelDelta();
        lastConsumed_ = consumed;
    }

    QPointer<QWidget> window_;
    WindowScrollWheelCoordinator coordinator_;
    bool tornDown_ = false;
    const QWheelEvent* last_ = nullptr;
    quint64 lastTimestamp_ = 0;
    QPointF lastGlobal_;
    QPoint lastAngle_;
    QPoint lastPixels_;
    bool lastConsumed_ = false;
};

std::uint32_t phaseOf(Qt::ScrollPhase phase) {
    switch (phase) {
    case Qt::ScrollBegin: return ScrollGesturePhase::began;
    case Qt::ScrollUpdate: return ScrollGesturePhase::changed;
    case Qt::ScrollEnd: return ScrollGesturePhase::ended;
    case Qt::NoScrollPhase:
    // Momentum has no phase here; scrollEvent() reports it in momentumPhase instead.
    case Qt::ScrollMomentum: break;
    }
    return ScrollGesturePhase::none;
}

} // namespace

ScrollWindowID windowID(const QWidget& window) {
    // The address serves only as a key and is never turned back into a pointer, so it can be
    // compared after the window is freed.
    return reinterpret_cast<ScrollWindowID>(&window);
}

void registerTarget(WindowScrollWheelTarget& target, QWidget& window) {
    auto it = registry().find(windowID(window));
    WindowMonitor* monitor = it != registry().end() ? it->second : nullptr;
    if (!monitor) {
        monitor = new WindowMonitor(window);
        registry()[windowID(window)] = monitor;
    }
    monitor->coordinator().add(target);
}

void unregisterTarget(ScrollTargetID target, ScrollWindowID window) {
    auto it = registry().find(window);
    if (it == registry().end()) return;
    WindowMonitor* monitor = it->second;
    monitor->coordinator().remove(target);
    // The target is removed first, so the emptiness test sees the state without it.
    if (monitor->coordinator().isEmpty() || !monitor->hasWindow()) monitor->tearDown();
}

WindowScrollWheelCoordinator* coordinator(ScrollWindowID window) {
    auto it = registry().find(window);
    // Borrowed from the monitor, which can end on any event, so look it up again instead of
    // keeping it.
    return it == registry().end() ? nullptr : &it->second->coordinator();
}

WindowScrollEvent scrollEvent(const QWheelEvent& event, const QPointF& locationInWindow) {
    WindowScrollEvent e;
    e.sample = scrollWheelSample(RawWheelInput{
        double(event.pixelDelta().x()), double(event.pixelDelta().y()), double(event.angleDelta().x()),
        double(event.angleDelta().y()), event.phase() == Qt::ScrollMomentum, event.inverted(),
        event.modifiers().testFlag(Qt::AltModifier), event.modifiers().testFlag(Qt::ShiftModifier)});
    e.phase = phaseOf(event.phase());
    e.momentumPhase = e.sample.isMomentum ? ScrollGesturePhase::changed : ScrollGesturePhase::none;
    e.locationInWindow = {locationInWindow.x(), locationInWindow.y()};
    return e;
}

ScrollHostGeometry hostGeometry(const QWidget& host, ScrollWindowID window) {
    ScrollHostGeometry g;
    const QWidget* top = host.window();
    // A host that is itself the window does not count as being in it.
    g.isInWindow = top && windowID(*top) == window && top != &host;
    g.isHidden = !host.isVisible();
    if (const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(host.graphicsEffect()))
        g.alpha = effect->isEnabled() ? effect->opacity() : 1.0;
    const QRect bounds = host.rect();
    QRect visible = bounds;
    // Cuts the host's rectangle by each ancestor's in host coordinates: a host 100 wide at x = -20
    // in a parent 60 wide sees the parent at 20, leaving x = 20, width 60 visible.
    for (const QWidget* w = host.parentWidget(); w && !visible.isEmpty(); w = w->parentWidget())
        visible &= QRect(host.mapFrom(w, QPoint(0, 0)), w->size());
    g.bounds = {0, 0, double(bounds.width()), double(bounds.height())};
    if (!visible.isEmpty()) g.visibleRect = {double(visible.x()), double(visible.y()), double(visible.width()), double(visible.height())};
    if (top) {
        const QPoint origin = host.mapTo(top, QPoint(0, 0));
        g.originInWindow = {double(origin.x()), double(origin.y())};
    }
    return g;
}

void Membership::follow(QWidget& host, WindowScrollWheelTarget& target) {
    QWidget* top = host.window();
    if (!top || top == &host) {
        leave(target);
        return;
    }
    const ScrollWindowID id = windowID(*top);
    if (window_ && *window_ != id) leave(target);
    window_ = id;
    // Registers again even when the window is unchanged, which brings back a coordinator that
    // ended when the window closed.
    registerTarget(target, *top);
}

bool Membership::isRegistered() const {
    // A remembered window is not enough: its coordinator may have ended without this object being
    // told.
    return window_ && coordinator(*window_) != nullptr;
}

void Membership::leave(const WindowScrollWheelTarget& target) {
    if (!window_) return;
    // Copied out before the reset, because unregistering still needs the identity.
    const ScrollWindowID id = *window_;
    window_.reset();
    unregisterTarget(target.scrollTargetID(), id);
}

} // namespace tavrix::WindowScrollWheelMonitor
