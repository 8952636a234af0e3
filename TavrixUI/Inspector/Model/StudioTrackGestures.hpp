#pragma once
// The arithmetic of the one slider of the editor and the inspector: a normalized position 0…1
// edited by pointer drags (with a fine mode that re-anchors), double clicks, arrow keys,
// accessibility steps and the scroll wheel, with a centre detent for centred values. Each
// gesture returns the reports the track is to make, in the order it makes them; the track
// itself keeps only its drag bookkeeping. Main thread only.

#include "TavrixUI/Common/Model/SliderFineDragState.hpp"

#include <optional>

namespace tavrix {

/// Sizes of a track, in points.
struct StudioTrackMetrics {
    double trackHeight;
    double grooveHeight;
    double thumbDiameter;

    static constexpr StudioTrackMetrics regular() { return {18, 6.5, 13}; }
    static constexpr StudioTrackMetrics compact() { return {15, 5, 11}; }
};

/// Geometry and arithmetic use at least this width, so a tiny track still has a usable scale.
inline constexpr double studioTrackMinimumWidth = 28;

/// A pointer drag's bookkeeping, kept by one track across redraws.
using StudioTrackDragState = SliderFineDragState;

/// What a gesture reads of the track as it was last drawn.
struct StudioTrackInput {
    double normalizedValue = 0;
    std::optional<double> centerNormalized;
    bool isDisabled = false;
    /// The width the track was given; the arithmetic uses `effectiveWidth`.
    double width = studioTrackMinimumWidth;
    /// The owner handles steps itself (`onStepKey`) or scrolls itself (`onScrollDelta`).
    bool ownsSteps = false;
    bool ownsScroll = false;

    double value() const;
    double effectiveWidth() const;
};

struct StudioTrackStep {
    int step = 0;
    bool isFine = false;
    bool operator==(const StudioTrackStep&) const = default;
};

struct StudioTrackScroll {
    double delta = 0;
    bool isPrecise = false;
    bool isFine = false;
    bool operator==(const StudioTrackScroll&) const = default;
};

/// The reports of one gesture, made in field order: drag start, haptic, new value, step,
/// scroll hand-over, reset, drag end. `handled` false lets a key pass on.
struct StudioTrackReports {
    bool handled = true;
    bool dragStarted = false;
    bool playHaptic = false;
    std::optional<double> changed;
    std::optional<StudioTrackStep> step;
    std::optional<StudioTrackScroll> scroll;
    bool reset = false;
    bool dragEnded = false;
};

enum class StudioTrackKey { left, right, up, down, other };

namespace StudioTrackGestures {
inline constexpr double fineFactor = 0.22;
inline constexpr double dragSnapWindow = 0.016;
inline constexpr double arrivalWindow = 0.004;
inline constexpr double keyStep = 0.035;
inline constexpr double fineKeyStep = 0.008;
inline constexpr double accessibilityStep = 0.04;
inline constexpr double preciseScrollUnit = 0.0036;
inline constexpr double lineScrollUnit = 0.032;

/// A press or a movement of the pointer at `pointerX` (the track's own coordinates).
StudioTrackReports dragChanged(StudioTrackDragState& state, const StudioTrackInput& track, double pointerX,
                               bool fine);
/// The release, or the track leaving the screen.
StudioTrackReports dragEnded(StudioTrackDragState& state);
StudioTrackReports doubleClicked(const StudioTrackInput& track);
StudioTrackReports keyPressed(const StudioTrackInput& track, StudioTrackKey key, bool fine);
/// +1 increments, -1 decrements.
StudioTrackReports accessibilityAdjusted(const StudioTrackInput& track, int step);
StudioTrackReports scrolled(const StudioTrackInput& track, double delta, bool isPrecise, bool isFine);
} // namespace StudioTrackGestures

} // namespace tavrix
