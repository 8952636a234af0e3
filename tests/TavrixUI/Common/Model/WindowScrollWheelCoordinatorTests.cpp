/*
 * Feeds hand-made scroll events to a WindowScrollWheelCoordinator and checks who gets them. Fake
 * tracks are registered with add, events go in through route, and the result is read in two
 * places: route returns true when the event was consumed and false when the panel should scroll,
 * while each track lists the deltas it was handed. Order matters throughout, because a swipe's
 * first event decides where its later events go and the target added last is asked first. The
 * tests share one window ID and a few fixed pointer positions.
 */
#include "TavrixUI/Common/Model/WindowScrollWheelCoordinator.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tavrix;

namespace {

constexpr ScrollWindowID window = 0x1000;

/// A control at a fixed place in the window that records what it is given.
struct Track final : WindowScrollWheelTarget {
    // In window coordinates; scrollHostGeometry splits it into local bounds and an origin in the
    // window.
    ScrollRect frame;
    ScrollWheelTargetContext context = ScrollWheelTargetContext::insideVerticalScrollView;
    bool disabled = false;
    bool hidden = false;
    // 3 to each side and 2 above and below, the margins the hit-testing test measures against.
    ScrollHitInsets insets{3, 2};
    std::vector<double> deltas;

    explicit Track(ScrollRect f) : frame(f) {}
    ScrollWheelTargetContext scrollContext() const override { return context; }
    bool isScrollDisabled() const override { return disabled; }
    ScrollHitInsets scrollHitInsets() const override { return insets; }
    // The visible part equals the whole bounds, so these tracks are never clipped. Asked about a
    // window other than the shared ID, a track reports that it is not in it.
    ScrollHostGeometry scrollHostGeometry(ScrollWindowID w) const override {
        ScrollHostGeometry g;
        g.isInWindow = w == window;
        g.isHidden = hidden;
        g.bounds = {0, 0, frame.width, frame.height};
        g.visibleRect = g.bounds;
        g.originInWindow = {frame.x, frame.y};
        return g;
    }
    void handleScrollWheel(double delta, bool, bool, ScrollPoint) override { deltas.push_back(delta); }
};

using namespace ScrollGesturePhase;

// A momentum phase other than none also marks the sample as momentum, so the two cannot disagree.
// Finger events leave the last argument out; momentum events pass none as their phase.
WindowScrollEvent swipe(double dx, double dy, std::uint32_t phase, ScrollPoint at, std::uint32_t momentum = none) {
    WindowScrollEvent e;
    e.sample.deltaX = dx;
    e.sample.deltaY = dy;
    e.sample.hasPreciseScrollingDeltas = true;
    e.sample.isMomentum = momentum != none;
    e.phase = phase;
    e.momentumPhase = momentum;
    e.locationInWindow = at;
    return e;
}

// Phases and the precise flag keep their defaults, which sets a wheel notch apart from a swipe.
WindowScrollEvent wheel(double lines, ScrollPoint at) {
    WindowScrollEvent e;
    e.sample.deltaY = lines;
    e.locationInWindow = at;
    return e;
}

// Two tracks stacked in a scrolling panel: A at y 10...30, B at y 50...70, both x 100...300.
const ScrollPoint overA{150, 20};
const ScrollPoint overB{150, 60};
// Outside both tracks even with their insets: A grown by 2 ends at y 32 and B grown by 2 starts at
// y 48.
const ScrollPoint between{150, 40};

// The lists a and b hold everything the tracks have received since the case began, not just what
// this step adds.
struct Step {
    WindowScrollEvent event;
    bool consumed;
    std::vector<double> a;
    std::vector<double> b;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

} // namespace

TEST(WindowScrollWheelCoordinator, KeepsEachGestureWithThePanelOrTheTrackItBeganOn) {
    // Horizontal deltas reach a track with their sign turned: -8 over A is recorded as 8. In that
    // swipe the later vertical (0, 5) and the momentum are consumed yet add no delta, the ended
    // event itself returns false, and a new swipe begun over B goes to B as 6.
    const Case cases[] = {
        {"a vertical swipe begun over a track scrolls the panel for the whole gesture",
         {{swipe(0, 6, began, overA), false, {}, {}},
          {swipe(0, 6, changed, overB), false, {}, {}},
          {swipe(2, 6, changed, overA), false, {}, {}},
          {swipe(0, 0, ended, overA), false, {}, {}},
          {swipe(0, 4, none, overA, began), false, {}, {}},
          {swipe(0, 0, none, overA, ended), false, {}, {}}}},
        {"a horizontal swipe adjusts its track, keeps it when the pointer drifts off and swallows its momentum",
         {{swipe(-8, 1, began, overA), true, {8}, {}},
          {swipe(-4, 0, changed, between), true, {8, 4}, {}},
          {swipe(-3, 0, changed, overB), true, {8, 4, 3}, {}},
          {swipe(0, 5, changed, overB), true, {8, 4, 3}, {}},
          {swipe(0, 0, ended, overB), false, {8, 4, 3}, {}},
          {swipe(-5, 0, none, overB, began), true, {8, 4, 3}, {}},
          {swipe(0, 0, none, overB, ended), true, {8, 4, 3}, {}},
          {swipe(-6, 0, began, overB), true, {8, 4, 3}, {6}}}},
        {"a wheel over a track adjusts it and clears the lock of a swipe",
         {{swipe(-8, 0, began, overA), true, {8}, {}},
          {wheel(1, overB), true, {8}, {1}},
          {swipe(-2, 0, changed, overA), true, {8, 2}, {1}}}},
        {"a wheel beside every track goes on to the panel",
         {{wheel(1, between), false, {}, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New tracks and a new coordinator for each case, so no lock or delta carries over from
        // the case before.
        Track a({100, 10, 200, 20});
        Track b({100, 50, 200, 20});
        WindowScrollWheelCoordinator coordinator(window);
        coordinator.add(a);
        coordinator.add(b);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(coordinator.route(step.event), step.consumed);
            EXPECT_EQ(a.deltas, step.a);
            EXPECT_EQ(b.deltas, step.b);
        }
    }
}

TEST(WindowScrollWheelCoordinator, HitTestingGrowsTracksByTheirInsetsAndPrefersTheNewest) {
    Track track({100, 10, 200, 20});
    WindowScrollWheelCoordinator coordinator(window);
    coordinator.add(track);
    struct Hit {
        ScrollPoint at;
        bool hits;
    };
    // With insets of 3 and 2 the track at x 100...300, y 10...30 catches x 97...303 and y 8...32,
    // so 302.5 hits and 303.5 misses.
    const Hit hits[] = {
        {{98, 20}, true}, {{96.5, 20}, false}, {{302.5, 20}, true}, {{303.5, 20}, false},
        {{150, 8.5}, true}, {{150, 7.5}, false}, {{150, 31.5}, true},
    };
    for (const Hit& h : hits) {
        // One track serves all the points, so its list is emptied to leave one entry for a hit and
        // none for a miss.
        track.deltas.clear();
        EXPECT_EQ(coordinator.route(wheel(1, h.at)), h.hits) << h.at.x << ", " << h.at.y;
        EXPECT_EQ(track.deltas.size(), h.hits ? 1u : 0u);
    }

    Track older({100, 10, 200, 20});
    Track newer({100, 10, 200, 20});
    WindowScrollWheelCoordinator overlapping(window);
    overlapping.add(older);
    overlapping.add(newer);
    overlapping.route(wheel(1, overA));
    EXPECT_EQ(newer.deltas.size(), 1u);
    EXPECT_TRUE(older.deltas.empty());
    // Adding a registered target again moves it to the front. The next wheel therefore reaches
    // older, and newer stays at one delta.
    overlapping.add(older);
    overlapping.route(wheel(1, overA));
    EXPECT_EQ(older.deltas.size(), 1u) << "registering again makes a target the newest";
    EXPECT_EQ(newer.deltas.size(), 1u);
}

TEST(WindowScrollWheelCoordinator, DisabledHiddenAndFreedTargetsAreSkippedAndLoseTheirGesture) {
    Track under({100, 10, 200, 20});
    Track over({100, 10, 200, 20});
    WindowScrollWheelCoordinator coordinator(window);
    coordinator.add(under);
    // Both tracks cover the same rectangle, so the order of these calls alone makes over the first
    // choice.
    coordinator.add(over);

    over.disabled = true;
    EXPECT_TRUE(coordinator.route(wheel(1, overA)));
    EXPECT_TRUE(over.deltas.empty());
    EXPECT_EQ(under.deltas.size(), 1u) << "the event reaches the next target";

    under.disabled = true;
    EXPECT_FALSE(coordinator.route(wheel(1, overA))) << "with every track disabled the panel scrolls";

    under.disabled = over.disabled = false;
    EXPECT_TRUE(coordinator.route(swipe(-5, 0, began, overA)));
    // The steps below mean something only if the swipe is locked to over, hence a fatal check.
    ASSERT_EQ(coordinator.lockedSliderTargetID(), over.scrollTargetID());
    // The lock does not outlive its target's visibility: the next change goes to under, whose
    // count rises from 1 to 2 while over stays at 1.
    over.hidden = true;
    EXPECT_TRUE(coordinator.route(swipe(-5, 0, changed, overA)));
    EXPECT_EQ(over.deltas.size(), 1u) << "a hidden locked target no longer receives the gesture";
    EXPECT_EQ(under.deltas.size(), 2u);

    {
        // Destroyed at the end of this block while still registered. The other two are removed by
        // hand, so the coordinator can be empty only if it notices that this one is gone.
        auto freed = std::make_unique<Track>(ScrollRect{100, 50, 200, 20});
        coordinator.add(*freed);
        coordinator.remove(under.scrollTargetID());
        coordinator.remove(over.scrollTargetID());
    }
    EXPECT_TRUE(coordinator.isEmpty()) << "a target freed without unregistering is dropped";
    EXPECT_FALSE(coordinator.route(wheel(1, overB)));
}

TEST(WindowScrollWheelCoordinator, UnregisteringTheLockedTargetClearsTheLock) {
    Track track({100, 10, 200, 20});
    WindowScrollWheelCoordinator coordinator(window);
    coordinator.add(track);
    coordinator.route(swipe(-5, 0, began, overA));
    // Without a lock here, finding none after the removal would prove nothing.
    ASSERT_TRUE(coordinator.lockedSliderTargetID());
    coordinator.remove(track.scrollTargetID());
    EXPECT_FALSE(coordinator.lockedSliderTargetID());
    EXPECT_TRUE(coordinator.isEmpty());
}
