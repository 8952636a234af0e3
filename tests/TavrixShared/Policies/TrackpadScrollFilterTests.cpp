/*
 * Checks how scroll events become control changes and how often a haptic tick may play. Small
 * helpers build a trackpad or wheel sample and flip single flags on a copy, so a row names just
 * what differs from the usual event. Depending on direction, surroundings and gesture lock, the
 * filter adjusts the control, passes the event on or swallows it. The menu bar step and the lock
 * reset are separate functions with tables of their own.
 */
#include "TavrixShared/Policies/HapticDetent.hpp"
#include "TavrixShared/Policies/TrackpadScrollFilter.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace tavrix {
// GoogleTest finds this through argument-dependent lookup, hence its place in the namespace of the
// type; it makes a failed row readable. static keeps it local to this source file.
static void PrintTo(const ScrollWheelDecision& d, std::ostream* os) {
    if (const auto* a = std::get_if<ScrollWheelDecision::Adjust>(&d.value)) {
        *os << "adjust(" << a->delta << (a->isPrecise ? ", precise" : ", lines")
            << (a->isFine ? ", fine)" : ")");
    } else if (std::holds_alternative<ScrollWheelDecision::PassThrough>(d.value)) {
        *os << "passThrough";
    } else {
        *os << "ignoreMomentum";
    }
}
} // namespace tavrix

using namespace tavrix;
namespace filter = tavrix::TrackpadScrollFilter;

namespace {

using Ctx = ScrollWheelTargetContext;
using D = ScrollWheelDecision;
constexpr Ctx inPage = Ctx::insideVerticalScrollView;
constexpr Ctx alone = Ctx::isolated;

// A trackpad with natural scrolling on: right is +deltaX, up is -deltaY.
ScrollWheelEventSample trackpad(double dx, double dy) {
    // Positional, so it depends on the field order of ScrollWheelEventSample. Unlike wheel(), it
    // sets the precise and inverted flags.
    return {dx, dy, true, false, true, false};
}
// A line-based wheel with natural scrolling off: right is -deltaX, up is +deltaY.
ScrollWheelEventSample wheel(double dx, double dy) {
    return {dx, dy, false, false, false, false};
}
// Takes the sample by value and the flag as a member pointer, so helpers can be nested, as in
// fine(naturalOff(trackpad(0, 10))), without touching the original.
ScrollWheelEventSample with(ScrollWheelEventSample s, bool ScrollWheelEventSample::*flag, bool value) {
    s.*flag = value;
    return s;
}
ScrollWheelEventSample fine(ScrollWheelEventSample s) {
    return with(s, &ScrollWheelEventSample::isOptionOrShiftPressed, true);
}
ScrollWheelEventSample momentum(ScrollWheelEventSample s) {
    return with(s, &ScrollWheelEventSample::isMomentum, true);
}
ScrollWheelEventSample naturalOff(ScrollWheelEventSample s) {
    return with(s, &ScrollWheelEventSample::isDirectionInvertedFromDevice, false);
}
ScrollWheelEventSample naturalOn(ScrollWheelEventSample s) {
    return with(s, &ScrollWheelEventSample::isDirectionInvertedFromDevice, true);
}

} // namespace

TEST(TrackpadScrollFilter, DecidesForTheControlUnderThePointer) {
    struct Row {
        const char* what;
        ScrollWheelEventSample sample;
        Ctx context;
        bool locked;
        D expected;
    };
    // For a trackpad, sideways must exceed 1.4 times vertical to count as horizontal: with a
    // vertical delta of 2 the limit is 2.8, so 3 passes and 2.8 does not. At the limit the
    // surroundings decide: a page gets the event, a control on its own adjusts by up, -2, and a
    // locked gesture adjusts by right, 2.8.
    const Row rows[] = {
        {"ratio 1.5 is horizontal", trackpad(3, 2), inPage, false, D::adjust(3, true, false)},
        {"ratio 1.5, natural scrolling off", naturalOff(trackpad(3, 2)), inPage, false,
         D::adjust(-3, true, false)},
        {"ratio exactly 1.4 is not horizontal: the page scrolls", trackpad(2.8, 2), inPage, false,
         D::passThrough()},
        {"ratio exactly 1.4 alone adjusts by up", trackpad(2.8, 2), alone, false, D::adjust(-2, true, false)},
        {"ratio exactly 1.4 locked adjusts by right", trackpad(2.8, 2), inPage, true,
         D::adjust(2.8, true, false)},
        {"vertical in a page passes", trackpad(0, 5), inPage, false, D::passThrough()},
        {"vertical in a page with the lock is consumed", trackpad(0, 5), inPage, true, D::ignoreMomentum()},
        {"vertical in a page, lock and Option: fine up", fine(trackpad(0, 5)), inPage, true,
         D::adjust(-5, true, true)},
        {"vertical in a page, Option, no lock: fine up", fine(trackpad(0, 5)), inPage, false,
         D::adjust(-5, true, true)},
        {"horizontal keeps the fine flag", fine(trackpad(4, 1)), inPage, false, D::adjust(4, true, true)},
        {"lock and Option with vertical in the dead zone passes", fine(trackpad(0.012, 0.01)), inPage, true,
         D::passThrough()},
        {"alone, vertical adjusts", trackpad(0, 5), alone, false, D::adjust(-5, true, false)},
        {"alone, vertical in the dead zone falls to right", trackpad(0.012, 0.01), alone, false,
         D::adjust(0.012, true, false)},
        {"wheel tie goes vertical even in a page", wheel(1, 1), inPage, false, D::adjust(1, false, false)},
        {"wheel tie alone", wheel(1, 1), alone, false, D::adjust(1, false, false)},
        {"wheel horizontal dominant", wheel(2, 1), inPage, false, D::adjust(-2, false, false)},
        {"wheel with Shift is fine", fine(wheel(0, -3)), inPage, false, D::adjust(-3, false, true)},
        {"trackpad deltas of exactly 0.01 pass", trackpad(0.01, 0.01), alone, true, D::passThrough()},
        {"wheel deltas of exactly 0.01 pass", wheel(0.01, -0.01), alone, false, D::passThrough()},
        {"momentum in a page without the lock passes", momentum(trackpad(0, 5)), inPage, false,
         D::passThrough()},
        {"momentum in a page with the lock is consumed", momentum(trackpad(0, 5)), inPage, true,
         D::ignoreMomentum()},
        {"momentum alone is consumed", momentum(trackpad(3, 0)), alone, false, D::ignoreMomentum()},
    };
    // A delta must exceed 0.01 to count. In (0.012, 0.01), sideways stays below 1.4 times 0.01 =
    // 0.014, so the move is not horizontal, and the vertical part is in the dead zone. A control
    // on its own then falls back to right, 0.012.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A wheel adjusts even inside a page, and its tie of 1 and 1 goes to vertical. Momentum
        // passes to an unlocked page and is swallowed in the other rows. ignoreMomentum is also
        // the answer for an ordinary vertical move in a page while the lock is held, so the name
        // covers more than momentum.
        EXPECT_EQ(filter::evaluate(row.sample, row.context, row.locked), row.expected);
    }
}

TEST(TrackpadScrollFilter, PhysicalDirectionsFollowNaturalScrolling) {
    struct Row {
        double dx, dy;
        bool inverted;
        double right, up;
    };
    // Natural scrolling keeps the sign of right and negates up; without it the roles swap. So (2,
    // 3) is right 2 and up -3 when inverted, but right -2 and up 3 when not.
    const Row rows[] = {
        {2, 3, true, 2, -3},
        {2, 3, false, -2, 3},
        {-1.5, -0.5, true, -1.5, 0.5},
        {-1.5, -0.5, false, 1.5, -0.5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.dx << ", " << row.dy << (row.inverted ? " natural" : ""));
        // Exact comparison works here, as the expected values differ from the inputs in sign at
        // most.
        EXPECT_EQ(filter::physicalRightDelta(row.dx, row.inverted), row.right);
        EXPECT_EQ(filter::physicalUpDelta(row.dy, row.inverted), row.up);
    }
}

TEST(TrackpadScrollFilter, MenuBarVolumeStepUsesOnlyTheVerticalDelta) {
    struct Row {
        const char* what;
        ScrollWheelEventSample sample;
        // The user's setting flips the sign on top of natural scrolling. For a wheel delta of -1
        // with both, up becomes 1, is flipped back to -1 and gives -0.03.
        bool userInverted;
        // Empty means that the event yields no volume step, which a caller can tell apart from a
        // step of 0.
        std::optional<double> expected;
    };
    // The rows fit 0.004 per trackpad unit and 0.03 per wheel line, times 0.35 for fine steps: 10
    // units give 0.04, or 0.014 with Shift, and 2 lines give 0.06, or 0.021 with Option.
    const Row rows[] = {
        {"trackpad 10 with Shift", fine(naturalOff(trackpad(0, 10))), false, 0.014},
        {"wheel -1 with natural scrolling and the user's inversion", naturalOn(wheel(0, -1)), true, -0.03},
        {"natural scrolling alone reverses", trackpad(0, 10), false, -0.04},
        {"user inversion alone reverses", naturalOff(trackpad(0, 10)), true, -0.04},
        {"wheel 2 with Option", fine(wheel(0, 2)), false, 0.021},
        {"momentum gives none", momentum(naturalOff(trackpad(0, 10))), false, std::nullopt},
        {"vertical of exactly 0.01 gives none", naturalOff(trackpad(0, 0.01)), false, std::nullopt},
        {"just above the dead zone counts", wheel(0, -0.02), false, -0.0006},
        {"horizontal is never used", wheel(5, 0), false, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto delta = filter::evaluateMenuBarVolumeDelta(row.sample, row.userInverted);
        // Ends the test when just one of the two has a value, before the comparison below
        // dereferences both.
        ASSERT_EQ(delta.has_value(), row.expected.has_value());
        if (delta) {
            // A tolerance is needed, since products of decimal factors such as 0.004 are not exact
            // in binary.
            EXPECT_NEAR(*delta, *row.expected, 1e-12);
        }
    }
}

TEST(TrackpadScrollFilter, GestureLockResetsOnBeginningsWheelsAndIdleEvents) {
    struct Row {
        std::uint32_t phase, momentumPhase;
        // Phase 4 keeps the lock on a trackpad but resets it when the event is not precise.
        bool precise, reset;
    };
    // The phase is compared as a whole, not bit by bit: 1 resets, but 5, which contains it, does
    // not. Phase 0 resets when momentum is 0 too, so a gesture that is still coasting keeps its
    // lock.
    const Row rows[] = {
        {1, 0, true, true},  // began
        {32, 0, true, true}, // may begin
        {5, 0, true, false}, // began among other bits is not exactly began
        {4, 0, true, false}, // changed
        {8, 0, true, false}, // ended
        {4, 0, false, true}, // a wheel
        {0, 0, true, true},  // no phase at all
        {0, 4, true, false}, // momentum continues
        {0, 1, true, false}, // momentum begins
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.phase << "/" << row.momentumPhase << (row.precise ? " precise" : ""));
        EXPECT_EQ(filter::shouldResetGestureLock(row.phase, row.momentumPhase, row.precise), row.reset);
    }
}

TEST(HapticDetent, PlaysAtMostOnceEvery45Milliseconds) {
    struct Row {
        std::vector<double> requests;
        std::vector<bool> plays;
    };
    // Times are in seconds. An interval of exactly 0.045 is enough, while 0.03 and 0.04 are too
    // short. The first request plays at once, whether at 0 or at 1000, and a repeat at the same
    // moment stays silent.
    const Row rows[] = {
        {{0, 0.03}, {true, false}},
        {{0, 0.04, 0.09}, {true, false, true}},
        {{0, 0.045}, {true, true}},
        {{1000, 1000}, {true, false}},
    };
    for (const auto& row : rows) {
        // A new object for each row, because it remembers earlier ticks and the rows start their
        // clocks afresh.
        HapticDetent detent;
        std::vector<bool> plays;
        for (double now : row.requests)
            plays.push_back(detent.performAlignment(now));
        EXPECT_EQ(plays, row.plays) << "first request at " << row.requests.front();
    }
}
