/*
 * Tests the gesture rules of a horizontal track apart from any widget. Each call takes a snapshot
 * of the track and returns a set of optional reports; what must last between pointer moves lives
 * in the drag state the caller keeps. The caller is expected to feed a reported value back in the
 * next snapshot, which is how a second move at the centre stays silent.
 */
#include "TavrixUI/Inspector/Model/StudioTrackGestures.hpp"

#include <gtest/gtest.h>

#include <optional>

using namespace tavrix;
namespace G = StudioTrackGestures;

namespace {

// The default width of 200 keeps pointer sums simple: x = 60 means 60 / 200 = 0.3. Without a
// centre the track is one-sided and has no detent.
StudioTrackInput track(double value, std::optional<double> centre = std::nullopt, double width = 200) {
    StudioTrackInput t;
    t.normalizedValue = value;
    t.centerNormalized = centre;
    t.width = width;
    return t;
}

// Leaves out the handled flag, which key tests check by itself. A new kind of report has to be
// added here, or the disabled-track test would miss it.
bool reportsNothing(const StudioTrackReports& r) {
    return !r.dragStarted && !r.playHaptic && !r.changed && !r.step && !r.scroll && !r.reset && !r.dragEnded;
}

} // namespace

TEST(StudioTrackGestures, AClickWithoutMovementReportsStartPositionAndEnd) {
    StudioTrackDragState drag;
    // The pointer decides, not the shown 0.8.
    const auto press = G::dragChanged(drag, track(0.8), 60, false);
    EXPECT_TRUE(press.dragStarted);
    ASSERT_TRUE(press.changed);
    EXPECT_DOUBLE_EQ(*press.changed, 0.3);
    EXPECT_FALSE(press.playHaptic);
    const auto release = G::dragEnded(drag);
    EXPECT_TRUE(release.dragEnded);
    EXPECT_FALSE(drag.isDragging);
    EXPECT_TRUE(reportsNothing(G::dragEnded(drag))) << "an end without a start reports nothing";
}

TEST(StudioTrackGestures, DraggingOntoTheCentreSnapsAndPlaysTheDetentOnlyOnArrival) {
    StudioTrackDragState drag;
    auto first = G::dragChanged(drag, track(0.3, 0.5), 102, false);
    ASSERT_TRUE(first.changed);
    EXPECT_DOUBLE_EQ(*first.changed, 0.5) << "0.51 lies within the snap window";
    EXPECT_TRUE(first.playHaptic);
    // Drawn again at the centre: a further move inside the window reports the centre silently.
    auto second = G::dragChanged(drag, track(0.5, 0.5), 101, false);
    // 101 / 200 = 0.505 is still inside the window, but the track already stands at 0.5, so there
    // is no arrival to play.
    ASSERT_TRUE(second.changed);
    EXPECT_DOUBLE_EQ(*second.changed, 0.5);
    EXPECT_FALSE(second.playHaptic);
    EXPECT_FALSE(second.dragStarted) << "one start per drag";
    // 104 / 200 = 0.52 lies past the window's upper edge, so the value leaves the centre.
    auto outside = G::dragChanged(drag, track(0.5, 0.5), 104, false);
    EXPECT_DOUBLE_EQ(*outside.changed, 0.52);
}

TEST(StudioTrackGestures, TheFineModeAnchorsAtItsStartAndReleasingItJumpsToThePointer) {
    StudioTrackDragState drag;
    // The pointer at 50 would mean 0.25; a fine press takes 0.4 as its anchor instead.
    auto press = G::dragChanged(drag, track(0.4), 50, true);
    EXPECT_DOUBLE_EQ(*press.changed, 0.4) << "the press itself keeps the value";
    // The snapshot still says 0.4, and the result is anchor plus travel: 0.4 + (250 - 50) / 200 *
    // 0.22 = 0.62.
    auto moved = G::dragChanged(drag, track(0.4), 250, true);
    EXPECT_NEAR(*moved.changed, 0.62, 1e-12) << "a full width moves 0.22";
    auto released = G::dragChanged(drag, track(0.62), 100, false);
    EXPECT_DOUBLE_EQ(*released.changed, 0.5) << "without the modifier the pointer's position counts";
    EXPECT_FALSE(drag.fineAnchorX);
    auto again = G::dragChanged(drag, track(0.5), 100, true);
    EXPECT_DOUBLE_EQ(*again.changed, 0.5) << "pressing it again anchors anew";
    // The new anchor is 0.5 at x = 100, so half a width adds 0.11. Far outside the track the sum
    // is clamped to 1.
    auto fineMove = G::dragChanged(drag, track(0.5), 200, true);
    EXPECT_NEAR(*fineMove.changed, 0.61, 1e-12);
    auto clamped = G::dragChanged(drag, track(0.5), 10000, true);
    EXPECT_DOUBLE_EQ(*clamped.changed, 1.0);
}

TEST(StudioTrackGestures, ATrackNarrowerThanTheMinimumComputesWithTheMinimumWidth) {
    StudioTrackDragState drag;
    // The divisor is 28, not 20, so the right edge of so narrow a track gives about 0.714 and not
    // 1.
    auto atRightEdge = G::dragChanged(drag, track(0, std::nullopt, 20), 20, false);
    EXPECT_DOUBLE_EQ(*atRightEdge.changed, 20.0 / 28.0);
    EXPECT_DOUBLE_EQ(track(0, std::nullopt, 20).effectiveWidth(), 28);
}

TEST(StudioTrackGestures, ArrowKeysAndAccessibilityStepOrHandTheStepToTheOwner) {
    struct Case {
        StudioTrackKey key;
        bool fine;
        double from;
        double expected;
    };
    // A plain arrow moves 0.035 and a fine one 0.008. Both ends clamp: 0.02 - 0.035 becomes 0.
    const Case cases[] = {
        {StudioTrackKey::right, true, 0.5, 0.508}, {StudioTrackKey::right, true, 1.0, 1.0},
        {StudioTrackKey::up, false, 0.5, 0.535},   {StudioTrackKey::left, false, 0.02, 0.0},
        {StudioTrackKey::down, true, 0.5, 0.492},
    };
    for (const auto& c : cases) {
        auto r = G::keyPressed(track(c.from), c.key, c.fine);
        EXPECT_TRUE(r.handled);
        ASSERT_TRUE(r.changed);
        EXPECT_NEAR(*r.changed, c.expected, 1e-12);
    }
    EXPECT_FALSE(G::keyPressed(track(0.5), StudioTrackKey::other, false).handled);

    // An owner that steps by itself gets direction and fineness, and no changed value, or the step
    // would count twice. The built-in accessibility step is 0.04, larger than an arrow's.
    StudioTrackInput owned = track(0.5);
    owned.ownsSteps = true;
    auto step = G::keyPressed(owned, StudioTrackKey::left, true);
    EXPECT_EQ(step.step, (StudioTrackStep{-1, true}));
    EXPECT_FALSE(step.changed);
    EXPECT_EQ(G::accessibilityAdjusted(owned, +1).step, (StudioTrackStep{1, false}));
    EXPECT_NEAR(*G::accessibilityAdjusted(track(0.5), -1).changed, 0.46, 1e-12);
}

TEST(StudioTrackGestures, AWheelStepLandingInTheCentreWindowSnapsWithTheDetent) {
    struct Case {
        double from;
        double delta;
        bool precise;
        bool fine;
        double expected;
        bool haptic;
    };
    // 0.47 + 0.032 = 0.502 snaps, 0.482 falls short of the window and 0.517 overshoots it. A fine
    // wheel step is 0.032 * 0.22 = 0.00704 and does not snap: 0.495 goes to 0.50204, though that
    // lies inside the window.
    const Case cases[] = {
        {0.47, 1, false, false, 0.5, true},       {0.45, 1, false, false, 0.482, false},
        {0.485, 1, false, false, 0.517, false},   {0.53, -1, false, false, 0.5, true},
        {0.5, 1, false, true, 0.50704, false},    {0.495, 1, false, true, 0.50204, false},
        {0.49, 2, true, false, 0.5, true},        {0.99, 1, false, false, 1.0, false},
    };
    for (const auto& c : cases) {
        auto r = G::scrolled(track(c.from, 0.5), c.delta, c.precise, c.fine);
        ASSERT_TRUE(r.changed);
        EXPECT_NEAR(*r.changed, c.expected, 1e-12) << "from " << c.from;
        EXPECT_EQ(r.playHaptic, c.haptic) << "from " << c.from;
    }
    auto oneSided = G::scrolled(track(0.47), 1, false, true);
    EXPECT_NEAR(*oneSided.changed, 0.47 + 0.00704, 1e-12);

    // From 0.47 a scroll could reach the centre, yet the owner gets the raw delta and no detent is
    // played.
    StudioTrackInput owned = track(0.47, 0.5);
    owned.ownsScroll = true;
    auto handed = G::scrolled(owned, 3, true, true);
    EXPECT_EQ(handed.scroll, (StudioTrackScroll{3, true, true}));
    EXPECT_FALSE(handed.changed);
    EXPECT_FALSE(handed.playHaptic);
}

TEST(StudioTrackGestures, ADisabledTrackReportsNothingForAnyGesture) {
    // The refused press must also leave the drag state untouched, or a later release would report
    // an end without a start.
    StudioTrackInput t = track(0.3, 0.5);
    t.isDisabled = true;
    StudioTrackDragState drag;
    EXPECT_TRUE(reportsNothing(G::dragChanged(drag, t, 100, false)));
    EXPECT_FALSE(drag.isDragging);
    EXPECT_TRUE(reportsNothing(G::doubleClicked(t)));
    auto key = G::keyPressed(t, StudioTrackKey::right, false);
    EXPECT_FALSE(key.handled) << "the key passes on";
    EXPECT_TRUE(reportsNothing(key));
    EXPECT_TRUE(reportsNothing(G::accessibilityAdjusted(t, 1)));
    EXPECT_TRUE(reportsNothing(G::scrolled(t, 1, false, false)));
    auto reset = G::doubleClicked(track(0.3));
    EXPECT_TRUE(reset.reset);
    EXPECT_TRUE(reset.playHaptic);
}
