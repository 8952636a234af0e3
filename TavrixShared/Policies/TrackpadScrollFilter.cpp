#include "TavrixShared/Policies/TrackpadScrollFilter.hpp"

#include <cmath>

namespace tavrix::TrackpadScrollFilter {

namespace {

// Written as "greater than" so that a NaN delta never counts.
bool counts(double magnitude) {
    return magnitude > deadzoneEpsilon;
}

} // namespace

double physicalRightDelta(double deltaX, bool isDirectionInvertedFromDevice) {
    return isDirectionInvertedFromDevice ? deltaX : -deltaX;
}

double physicalUpDelta(double deltaY, bool isDirectionInvertedFromDevice) {
    return isDirectionInvertedFromDevice ? -deltaY : deltaY;
}

ScrollWheelDecision evaluate(const ScrollWheelEventSample& s, ScrollWheelTargetContext context,
                             bool isLockedToSliderGesture) {
    const bool inside = context == ScrollWheelTargetContext::insideVerticalScrollView;
    // Momentum after a gesture the control owns must not leak into the page.
    if (s.isMomentum) {
        return inside && !isLockedToSliderGesture ? ScrollWheelDecision::passThrough()
                                                  : ScrollWheelDecision::ignoreMomentum();
    }

    const double ax = std::abs(s.deltaX);
    const double ay = std::abs(s.deltaY);
    if (!counts(ax) && !counts(ay)) return ScrollWheelDecision::passThrough();

    const double right = physicalRightDelta(s.deltaX, s.isDirectionInvertedFromDevice);
    const double up = physicalUpDelta(s.deltaY, s.isDirectionInvertedFromDevice);
    const bool fine = s.isOptionOrShiftPressed;

    // A line-based wheel has no page-scrolling intent to respect: the dominant axis adjusts,
    // a tie going to the vertical one.
    if (!s.hasPreciseScrollingDeltas) {
        const double value = ay < ax ? right : up;
        return counts(std::abs(value)) ? ScrollWheelDecision::adjust(value, false, fine)
                                       : ScrollWheelDecision::passThrough();
    }

    if (counts(ax) && ax > horizontalDominanceRatio * ay)
        return ScrollWheelDecision::adjust(right, true, fine);

    if (isLockedToSliderGesture && inside) {
        if (fine)
            return counts(ay) ? ScrollWheelDecision::adjust(up, true, true)
                              : ScrollWheelDecision::passThrough();
        // The control owns the gesture, so its vertical part is swallowed rather than scrolling the page.
        return counts(ax) ? ScrollWheelDecision::adjust(right, true, false)
                          : ScrollWheelDecision::ignoreMomentum();
    }

    if (fine && counts(ay)) return ScrollWheelDecision::adjust(up, true, true);
    if (inside) return ScrollWheelDecision::passThrough();
    if (counts(ay)) return ScrollWheelDecision::adjust(up, true, false);
    if (counts(ax)) return ScrollWheelDecision::adjust(right, true, false);
    return ScrollWheelDecision::passThrough();
}

std::optional<double> evaluateMenuBarVolumeDelta(const ScrollWheelEventSample& s, bool userInverted) {
    if (s.isMomentum || !counts(std::abs(s.deltaY))) return std::nullopt;
    double delta = s.deltaY;
    if (s.isDirectionInvertedFromDevice) delta = -delta;
    if (userInverted) delta = -delta;
    // Pixel deltas arrive many per gesture, wheel lines one per notch.
    const double perUnit = s.hasPreciseScrollingDeltas ? 0.004 : 0.03;
    const double modifier = s.isOptionOrShiftPressed ? 0.35 : 1.0;
    return delta * perUnit * modifier;
}

bool shouldResetGestureLock(std::uint32_t phase, std::uint32_t momentumPhase,
                            bool hasPreciseScrollingDeltas) {
    if (phase == ScrollWheelPhase::began || phase == ScrollWheelPhase::mayBegin) return true;
    // A wheel has no gestures: every notch starts afresh.
    if (!hasPreciseScrollingDeltas) return true;
    return phase == ScrollWheelPhase::none && momentumPhase == ScrollWheelPhase::none;
}

} // namespace tavrix::TrackpadScrollFilter
