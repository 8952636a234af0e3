#include "TavrixUI/Inspector/Model/StudioTrackGestures.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

/// The value has just arrived at the centre: the one moment the detent plays.
bool arrivesAtCentre(const StudioTrackInput& track, double next) {
    if (!track.centerNormalized) return false;
    const double c = *track.centerNormalized;
    return std::abs(track.value() - c) > StudioTrackGestures::arrivalWindow &&
           std::abs(next - c) <= StudioTrackGestures::arrivalWindow;
}

} // namespace

double StudioTrackInput::value() const { return std::isfinite(normalizedValue) ? clamp01(normalizedValue) : 0; }

double StudioTrackInput::effectiveWidth() const {
    return std::isfinite(width) ? std::max(width, studioTrackMinimumWidth) : studioTrackMinimumWidth;
}

namespace StudioTrackGestures {

StudioTrackReports dragChanged(StudioTrackDragState& state, const StudioTrackInput& track, double pointerX,
                               bool fine) {
    StudioTrackReports out;
    if (track.isDisabled) return out;
    state.open(&out.dragStarted);
    const double w = track.effectiveWidth();
    double n;
    if (fine) {
        n = clamp01(state.fineValue(pointerX, track.value(), w, fineFactor));
    } else {
        state.dropFineAnchor();
        n = clamp01(pointerX / w);
        if (track.centerNormalized && std::abs(n - *track.centerNormalized) < dragSnapWindow)
            n = *track.centerNormalized;
    }
    out.playHaptic = arrivesAtCentre(track, n);
    out.changed = n;
    return out;
}

StudioTrackReports dragEnded(StudioTrackDragState& state) {
    StudioTrackReports out;
    out.dragEnded = state.close();
    return out;
}

StudioTrackReports doubleClicked(const StudioTrackInput& track) {
    StudioTrackReports out;
    if (track.isDisabled) return out;
    out.playHaptic = true;
    out.reset = true;
    return out;
}

StudioTrackReports keyPressed(const StudioTrackInput& track, StudioTrackKey key, bool fine) {
    StudioTrackReports out;
    if (track.isDisabled || key == StudioTrackKey::other) {
        out.handled = false;
        return out;
    }
    const int s = (key == StudioTrackKey::left || key == StudioTrackKey::down) ? -1 : 1;
    if (track.ownsSteps)
        out.step = StudioTrackStep{s, fine};
    else
        out.changed = clamp01(track.value() + s * (fine ? fineKeyStep : keyStep));
    return out;
}

StudioTrackReports accessibilityAdjusted(const StudioTrackInput& track, int step) {
    StudioTrackReports out;
    if (track.isDisabled || step == 0) return out;
    const int s = step < 0 ? -1 : 1;
    if (track.ownsSteps)
        out.step = StudioTrackStep{s, false};
    else
        out.changed = clamp01(track.value() + s * accessibilityStep);
    return out;
}

StudioTrackReports scrolled(const StudioTrackInput& track, double delta, bool isPrecise, bool isFine) {
    StudioTrackReports out;
    if (track.isDisabled || !std::isfinite(delta)) return out;
    if (track.ownsScroll) {
        out.scroll = StudioTrackScroll{delta, isPrecise, isFine};
        return out;
    }
    const double v = track.value();
    double n = clamp01(v + delta * (isPrecise ? preciseScrollUnit : lineScrollUnit) * (isFine ? fineFactor : 1.0));
    if (!isFine && track.centerNormalized) {
        // The window is wider on the far side, so a step that overshoots the centre a little
        // still lands on it.
        const double c = *track.centerNormalized;
        const bool fromBelow = v < c - 0.003 && n >= c - 0.012 && n <= c + 0.015;
        const bool fromAbove = v > c + 0.003 && n >= c - 0.015 && n <= c + 0.012;
        if (fromBelow || fromAbove) {
            out.playHaptic = true;
            n = c;
        }
    }
    out.changed = n;
    return out;
}

} // namespace StudioTrackGestures

} // namespace tavrix
