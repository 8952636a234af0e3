/*
 * Puts a ring over the control that holds the keyboard focus. An event filter on the whole
 * application remembers whether a key or a mouse button was pressed last, decides when a widget
 * gains focus whether a ring is due, and has the ring follow its target when that or a parent
 * moves, resizes, shows or hides. The filter only watches: it returns false for every event, so
 * none is swallowed.
 */
#include "TavrixUI/Common/KeyboardFocusRing.hpp"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace tavrix::KeyboardFocusRing {

namespace {

constexpr int margin = 4;
constexpr double ringWidth = 2.5;

class RingView final : public QWidget {
public:
    explicit RingView(QWidget* window) : QWidget(window) {
        setObjectName("keyboardFocusRing");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    void follow(QWidget* target) {
        target_ = target;
        place();
    }
    // Called again after each move, so it decides afresh whether the ring can be seen: a target
    // that is deleted, hidden, in another window or fully scrolled away hides it. A 100 by 30
    // target at (20, 10) gets a 108 by 38 ring view at (16, 6).
    void place() {
        if (!target_ || !target_->isVisible() || target_->window() != parentWidget()) return hide();
        const QRect shown = visibleRect(*target_);
        if (shown.isEmpty()) return hide();
        // A square control with a mask is taken as round.
        round_ = target_->width() == target_->height() && !target_->mask().isEmpty();
        setGeometry(shown.adjusted(-margin, -margin, margin, margin));
        raise();
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The path lies 1.25 + 0.5 = 1.75 inside the view, so the blue stroke ends half a pixel
        // short of the edge and is not cut.
        const QRectF r = QRectF(rect()).adjusted(ringWidth / 2 + 0.5, ringWidth / 2 + 0.5, -ringWidth / 2 - 0.5,
                                                 -ringWidth / 2 - 0.5);
        QPainterPath path;
        if (round_) {
            path.addEllipse(r);
        } else {
            const double radius = std::min(r.height() / 2, 8.0);
            path.addRoundedRect(r, radius, radius);
        }
        // The accent over a thin light edge: clear on dark and on light surfaces alike.
        p.strokePath(path, QPen(QColor(255, 255, 255, 220), ringWidth + 2));
        p.strokePath(path, QPen(QColor(10, 122, 255), ringWidth));
    }

private:
    /// The target's rectangle in its window, cut to what its scroll areas and parents show.
    static QRect visibleRect(QWidget& target) {
        QWidget* window = target.window();
        // Through global coordinates: a parent may be changing hands while focus moves.
        const auto origin = [window](const QWidget& w) { return window->mapFromGlobal(w.mapToGlobal(QPoint(0, 0))); };
        QRect shown(origin(target), target.size());
        // Each parent below the window cuts with the margin added, so a control reaching up to 4
        // past a parent's edge keeps its full ring.
        for (QWidget* p = target.parentWidget(); p && p != window && !p->isWindow(); p = p->parentWidget())
            shown &= QRect(origin(*p), p->size()).adjusted(-margin, -margin, margin, margin);
        return shown;
    }

    QPointer<QWidget> target_;
    bool round_ = false;
};

class Watcher final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            keyboardLast_ = true;
            break;
        case QEvent::MouseButtonPress:
            keyboardLast_ = false;
            break;
        case QEvent::FocusIn: {
            auto* widget = qobject_cast<QWidget*>(watched);
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // A window the keyboard opened hands its first focus out by itself: it shows too.
            const bool byKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                                    reason == Qt::ShortcutFocusReason || (reason != Qt::MouseFocusReason && keyboardLast_);
            if (widget && !dynamic_cast<RingView*>(widget)) show(byKeyboard ? widget : nullptr);
            break;
        }
        case QEvent::FocusOut:
            // A window that merely loses activation leaves the ring in place; focus that moves off
            // the target otherwise removes it.
            if (watched == target_ && static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason)
                show(nullptr);
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            // The target or one of its parents moved: the ring goes along.
            if (target_ && ring_ && watched->isWidgetType() && watched != ring_ &&
                (watched == target_ || static_cast<QWidget*>(watched)->isAncestorOf(target_)))
                ring_->place();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void show(QWidget* target) {
        target_ = target;
        if (!target) {
            if (ring_) ring_->hide();
            return;
        }
        QWidget* window = target->window();
        if (!ring_ || ring_->parentWidget() != window) {
            ring_ = nullptr;
            // Focus may come back to a window that already has a ring, so that one is reused. The
            // window is its parent and deletes it.
            for (QObject* child : window->children())
                if (auto* ring = dynamic_cast<RingView*>(child)) ring_ = ring;
            if (!ring_) ring_ = new RingView(window);
        }
        ring_->follow(target);
    }

    QPointer<QWidget> target_;
    QPointer<RingView> ring_;
    /// Whether the person last used the keyboard rather than the pointer.
    bool keyboardLast_ = false;
};

} // namespace

// The application object must exist before the first call, as the filter is installed on it. The
// static's initialiser runs once, so later calls add no second filter; the watcher stays for the
// rest of the run.
void install() {
    static Watcher* watcher = [] {
        auto* w = new Watcher;
        qApp->installEventFilter(w);
        return w;
    }();
    (void)watcher;
}

} // namespace tavrix::KeyboardFocusRing
