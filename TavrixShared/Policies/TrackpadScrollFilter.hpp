#pragma once
// The scroll decisions every slider, knob and graph shares, and the volume step for scrolling
// over the menu-bar icon. Pure functions: any thread.

#include "TavrixShared/Policies/ScrollWheelEvent.hpp"

#include <cstdint>
#include <optional>

namespace tavrix::TrackpadScrollFilter {

/// A delta counts only when its magnitude is strictly greater than this.
inline constexpr double deadzoneEpsilon = 0.01;
/// A precise gesture is horizontal when |deltaX| is strictly greater than this times |deltaY|.
inline constexpr double horizontalDominanceRatio = 1.4;

/// The delta in the direction the fingers or the wheel physically moved.
double physicalRightDelta(double deltaX, bool isDirectionInvertedFromDevice);
double physicalUpDelta(double deltaY, bool isDirectionInvertedFromDevice);

ScrollWheelDecision evaluate(const ScrollWheelEventSample& sample, ScrollWheelTargetContext context,
                             bool isLockedToSliderGesture);

/// The change of the volume (0 to 1 scale), or none when the event is not to change it.
std::optional<double> evaluateMenuBarVolumeDelta(const ScrollWheelEventSample& sample, bool userInverted);

/// True when the scroll router is to forget which control owns the current gesture.
bool shouldResetGestureLock(std::uint32_t phase, std::uint32_t momentumPhase, bool hasPreciseScrollingDeltas);

} // namespace tavrix::TrackpadScrollFilter
