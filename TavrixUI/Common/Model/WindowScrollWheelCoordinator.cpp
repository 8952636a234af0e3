/*
 * Decides, for each scroll event of one window, whether a registered control takes it or the
 * window scrolls on. An event first updates or meets the gesture locks, then goes to the locked
 * control if there is one, and otherwise to a hit test over the live entries. The scroll policy
 * judges each candidate, and its verdict leads to a delivery, a swallowed event or a pass-through.
 * Exits past the lock checks go through finish, which releases locks as phases end.
 */
#include "TavrixUI/Common/Model/WindowScrollWheelCoordinator.hpp"

#include "TavrixShared/Policies/TrackpadScrollFilter.hpp"

#include <algorithm>

namespace tavrix {

namespace {

bool isBeganOrChanged(std::uint32_t phase) {
    return (phase & (ScrollGesturePhase::began | ScrollGesturePhase::changed)) != 0;
}

bool isEndedOrCancelled(std::uint32_t phase) {
    return (phase & (ScrollGesturePhase::ended | ScrollGesturePhase::cancelled)) != 0;
}

// Shifts the point by the view's origin without scaling: window point (130, 50) with origin (100,
// 20) becomes (30, 30).
ScrollPoint inHost(const ScrollHostGeometry& g, ScrollPoint inWindow) {
    return {inWindow.x - g.originInWindow.x, inWindow.y - g.originInWindow.y};
}

} // namespace

void WindowScrollWheelCoordinator::removeDeadEntries(std::optional<ScrollTargetID> alsoRemove) {
    // Without an argument alsoRemove is empty and equals no id, so only expired entries go.
    std::erase_if(entries_, [&](const WeakEntry& e) { return e.target.expired() || e.id == alsoRemove; });
}

void WindowScrollWheelCoordinator::add(WindowScrollWheelTarget& target) {
    // Erasing the old entry before appending moves a repeated target to the end, where route looks
    // first.
    removeDeadEntries(target.scrollTargetID());
    entries_.push_back({target.scrollTargetID(), target.scrollLifetime()});
}

void WindowScrollWheelCoordinator::remove(ScrollTargetID target) {
    removeDeadEntries(target);
    // Ids are addresses, which can be reused after a free; a lock left behind could bind to an
    // unrelated new target.
    if (lockedSliderTargetID_ == target) lockedSliderTargetID_.reset();
}

bool WindowScrollWheelCoordinator::isEmpty() {
    removeDeadEntries();
    return entries_.empty();
}

void WindowScrollWheelCoordinator::clear() {
    entries_.clear();
    lockedSliderTargetID_.reset();
    lockedToVerticalScrollView_ = false;
}

bool WindowScrollWheelCoordinator::finish(const WindowScrollEvent& event, bool consume) {
    // The end of the touch frees only the page lock. The control lock stays, so the momentum that
    // follows still reaches that control, and goes when momentum ends.
    if (isEndedOrCancelled(event.phase)) lockedToVerticalScrollView_ = false;
    if (isEndedOrCancelled(event.momentumPhase)) {
        lockedToVerticalScrollView_ = false;
        lockedSliderTargetID_.reset();
    }
    return consume;
}

bool WindowScrollWheelCoordinator::route(const WindowScrollEvent& event) {
    if (isEmpty()) return false;

    const bool precise = event.sample.hasPreciseScrollingDeltas;
    // A reset clears both locks before either is consulted, so this event is routed afresh by
    // pointer position.
    if (TrackpadScrollFilter::shouldResetGestureLock(event.phase, event.momentumPhase, precise)) {
        lockedSliderTargetID_.reset();
        lockedToVerticalScrollView_ = false;
    } else if (event.momentumPhase == ScrollGesturePhase::none && lockedToVerticalScrollView_) {
        // The closing event of a page scroll still passes on to the page; only the next gesture
        // may pick a control.
        if (isEndedOrCancelled(event.phase)) lockedToVerticalScrollView_ = false;
        return false;
    }

    const bool noMomentum = event.momentumPhase == ScrollGesturePhase::none;
    const ScrollWheelEventSample& sample = event.sample;
    const auto deliver = [&](WindowScrollWheelTarget& target, const ScrollWheelDecision::Adjust& a,
                             const ScrollHostGeometry& g) {
        target.handleScrollWheel(a.delta, a.isPrecise, a.isFine, inHost(g, event.locationInWindow));
    };

    if (lockedSliderTargetID_) {
        const auto it = std::find_if(entries_.begin(), entries_.end(),
                                     [&](const WeakEntry& e) { return e.id == *lockedSliderTargetID_; });
        if (it != entries_.end())
            if (const auto owner = it->target.lock()) {
                WindowScrollWheelTarget& target = **owner;
                const ScrollHostGeometry g = target.scrollHostGeometry(windowID_);
                // A locked control gets no bounds check, so the pointer may leave it mid-gesture.
                // If it is disabled, hidden or in another window, the event falls through to the
                // hit test.
                if (!target.isScrollDisabled() && g.isInWindow && !g.isHidden) {
                    const ScrollWheelDecision d = TrackpadScrollFilter::evaluate(sample, target.scrollContext(), true);
                    if (const auto* a = std::get_if<ScrollWheelDecision::Adjust>(&d.value)) {
                        deliver(target, *a, g);
                        return finish(event, true);
                    }
                    if (std::holds_alternative<ScrollWheelDecision::IgnoreMomentum>(d.value)) return finish(event, true);
                }
            }
    }

    // Newest first, so of two overlapping targets the later registration wins.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        const auto owner = it->target.lock();
        if (!owner) continue;
        WindowScrollWheelTarget& target = **owner;
        if (target.isScrollDisabled()) continue;
        const ScrollHostGeometry g = target.scrollHostGeometry(windowID_);
        // Written as a negated comparison so that a NaN alpha is skipped as well.
        if (!g.isInWindow || g.isHidden || !(g.alpha > 0.01) || g.visibleRect.isEmpty()) continue;
        const ScrollHitInsets insets = target.scrollHitInsets();
        const ScrollPoint p = inHost(g, event.locationInWindow);
        // The point must lie in both grown rectangles, so a part clipped by an ancestor catches
        // nothing beyond the insets. A width of 100 with inset 4 accepts x from -4 up to, but not
        // including, 104.
        if (!g.bounds.grownBy(insets.horizontal, insets.vertical).contains(p) ||
            !g.visibleRect.grownBy(insets.horizontal, insets.vertical).contains(p))
            continue;

        const ScrollWheelTargetContext context = target.scrollContext();
        const ScrollWheelDecision d = TrackpadScrollFilter::evaluate(sample, context, false);
        if (const auto* a = std::get_if<ScrollWheelDecision::Adjust>(&d.value)) {
            if (precise && isBeganOrChanged(event.phase)) {
                // Locked before delivery, so a handler that unregisters the target also clears the
                // lock.
                lockedSliderTargetID_ = it->id;
                lockedToVerticalScrollView_ = false;
            }
            deliver(target, *a, g);
            return finish(event, true);
        }
        if (std::holds_alternative<ScrollWheelDecision::IgnoreMomentum>(d.value)) return finish(event, true);
        if (precise && noMomentum && isBeganOrChanged(event.phase) &&
            context == ScrollWheelTargetContext::insideVerticalScrollView) {
            lockedToVerticalScrollView_ = true;
            lockedSliderTargetID_.reset();
        }
        // The topmost hit settles the event even when it declines; targets beneath it are not
        // asked.
        return finish(event, false);
    }
    return finish(event, false);
}

} // namespace tavrix
