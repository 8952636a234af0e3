/*
 * Sends real Qt wheel, enter and leave events to a shown window and checks what a
 * ScrollWheelTrackOverlay inside it does. Wheel events go to the window, not to the track, so they
 * reach it only through the window's coordinator, which exists while a target is registered. Each
 * test builds a fresh TrackWindow, whose callback records the delta and its precise and fine
 * flags.
 */
#include "TavrixUI/Common/ScrollWheelTrackOverlay.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QWheelEvent>

#include <memory>
#include <vector>

using namespace tavrix;

namespace {

/// A shown window with a panel that clips its child: a track at (100, 40) in the panel, which
/// sits at (0, 0) and is 200 wide, so the track's right part is out of view.
struct TrackWindow {
    TrackWindow() {
        // Shared by all overlays. Zero makes the highlight jump to its end value, so it can be
        // checked right after an event; the destructor puts 0.14 back for later tests.
        ScrollWheelTrackOverlay::hoverAnimationSeconds = 0;
        window.resize(400, 200);
        panel = new QWidget(&window);
        panel->setGeometry(0, 0, 200, 200);
        track = new ScrollWheelTrackOverlay(panel);
        track->setGeometry(100, 40, 160, 20);
        track->onScrollDelta = [this](double delta, bool isPrecise, bool isFine) {
            deltas.push_back(delta);
            precise.push_back(isPrecise);
            fine.push_back(isFine);
        };
        window.show();
    }
    ~TrackWindow() { ScrollWheelTrackOverlay::hoverAnimationSeconds = 0.14; }

    /// Sent to the window at a point of the window, as the window system would deliver it first.
    bool scroll(QPointF at, QPoint pixels, QPoint angle, Qt::ScrollPhase phase = Qt::NoScrollPhase,
                Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWheelEvent event(at, window.mapToGlobal(at), pixels, angle, Qt::NoButton, mods, phase, false);
        // Events start out accepted, so the flag is cleared first; afterwards it tells whether
        // anything took the event.
        event.setAccepted(false);
        QCoreApplication::sendEvent(&window, &event);
        return event.isAccepted();
    }

    QWidget window;
    // The panel is owned by the window and the track by the panel, so neither is deleted in the
    // destructor.
    QWidget* panel;
    ScrollWheelTrackOverlay* track;
    // The callback appends to all three lists, so the same index describes the same call.
    std::vector<double> deltas;
    std::vector<bool> precise;
    std::vector<bool> fine;
};

WindowScrollWheelCoordinator* coordinatorOf(QWidget& window) {
    return WindowScrollWheelMonitor::coordinator(WindowScrollWheelMonitor::windowID(window));
}

} // namespace

TEST(ScrollWheelTrackOverlay, AWheelOverTheVisiblePartOfATrackAdjustsItAndTheRestOfTheWindowScrollsOn) {
    TrackWindow w;
    ASSERT_TRUE(w.track->isRegistered());
    ASSERT_NE(coordinatorOf(w.window), nullptr);

    // 2 to the left of the track, yet caught by its grown bounds. An angle of 120 is one step, so
    // -240 below gives -2.
    w.scroll({98, 50}, {}, {0, 120});
    w.scroll({150, 50}, {}, {0, -240}, Qt::NoScrollPhase, Qt::ShiftModifier);
    // Alt arrives as horizontal scrolling and is turned back into a fine vertical step.
    w.scroll({150, 50}, {}, {120, 0}, Qt::NoScrollPhase, Qt::AltModifier);
    ASSERT_EQ(w.deltas, (std::vector<double>{1, -2, 1}));
    EXPECT_EQ(w.fine, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(w.precise, (std::vector<bool>{false, false, false}));

    w.deltas.clear();
    w.scroll({96.5, 50}, {}, {0, 120});
    // x 230 lies inside the track's own 100...260 but past the panel's right edge at 200.
    w.scroll({230, 50}, {}, {0, 120});
    EXPECT_TRUE(w.deltas.empty()) << "outside the grown bounds, and over the part the panel clips away";
    w.scroll({202.5, 50}, {}, {0, 120});
    EXPECT_EQ(w.deltas.size(), 1u) << "the visible part grown by the inset still catches the pointer";
}

TEST(ScrollWheelTrackOverlay, AHorizontalSwipeKeepsItsTrackAndAVerticalOneInAScrollingPanelPassesThrough) {
    TrackWindow w;
    w.track->context = ScrollWheelTargetContext::insideVerticalScrollView;
    w.scroll({150, 50}, {0, 6}, {0, 48}, Qt::ScrollBegin);
    w.scroll({150, 50}, {0, 6}, {0, 48}, Qt::ScrollUpdate);
    EXPECT_TRUE(w.deltas.empty());
    // Ends the vertical gesture, so that the swipe below starts afresh and can choose the track.
    w.scroll({150, 50}, {}, {}, Qt::ScrollEnd);

    // The delta comes from the pixels with the sign turned, -8 giving 8, and not from the angle of
    // -64.
    w.scroll({150, 50}, {-8, 0}, {-64, 0}, Qt::ScrollBegin);
    // y 120 is far below the track, which ends at 60, so only the hold from the start of the swipe
    // can deliver this.
    w.scroll({150, 120}, {-4, 0}, {-32, 0}, Qt::ScrollUpdate);
    EXPECT_EQ(w.deltas, (std::vector<double>{8, 4})) << "the track keeps the swipe when the pointer drifts off";
    EXPECT_EQ(w.precise, (std::vector<bool>{true, true}));
}

TEST(ScrollWheelTrackOverlay, HidingTheWindowEndsItsCoordinatorAndShowingItRegistersAnew) {
    TrackWindow w;
    w.window.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(coordinatorOf(w.window), nullptr);
    w.window.show();
    ASSERT_NE(coordinatorOf(w.window), nullptr);
    w.scroll({150, 50}, {}, {0, 120});
    EXPECT_EQ(w.deltas.size(), 1u);

    // Deleting a child also takes it out of its parent, so the panel will not delete it again.
    delete w.track;
    EXPECT_EQ(coordinatorOf(w.window), nullptr) << "the last target leaving ends the coordinator";
}

TEST(ScrollWheelTrackOverlay, ADisabledTrackShowsNoHighlightIgnoresTheWheelAndKeepsAHighlightUntilThePointerLeaves) {
    TrackWindow w;
    const auto enter = [&] {
        // The same point three times: in the track, in the window at (100, 40) + (5, 5), and on
        // the screen.
        QEnterEvent e(QPointF(5, 5), QPointF(105, 45), w.track->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(w.track, &e);
    };
    const auto leave = [&] {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(w.track, &e);
    };
    enter();
    EXPECT_EQ(w.track->hoverProgress(), 1);
    // This is the overlay's own flag and not the widget's enabled state. Setting it leaves a
    // highlight already shown alone and only keeps a new one from starting.
    w.track->isDisabled = true;
    EXPECT_EQ(w.track->hoverProgress(), 1) << "disabling under the pointer keeps the highlight";
    leave();
    EXPECT_EQ(w.track->hoverProgress(), 0);
    enter();
    EXPECT_EQ(w.track->hoverProgress(), 0);
    // Left unaccepted, so the rest of the window can still scroll.
    EXPECT_FALSE(w.scroll({150, 50}, {}, {0, 120}));
    EXPECT_TRUE(w.deltas.empty());
}
