/*
 * Converts between a gain of 0 to 2 and a position on a scale with a bend at unity, and turns
 * drags, steps, scrolls and accessibility input into reports. No input changes the volume itself:
 * the parent takes the report and feeds the accepted value back through `setValue`. Steps and
 * scrolls start from the step memory, which is filled by `stepDelivered` after that feedback,
 * while a drag clears it.
 */
#include "TavrixUI/Mixer/Model/MixerVolumeTrackModel.hpp"

#include "TavrixShared/Support/Rounding.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

// Both fields are set before the memory is told, because `startingValue` reads both; muting
// therefore counts as a change to 0.
void MixerVolumeTrackModel::setValue(double volume, bool isMuted) {
    volume_ = volume;
    isMuted_ = isMuted;
    memory_.fedValueChanged(startingValue());
}

double MixerVolumeTrackModel::width() const { return std::max(offeredWidth_, 24.0); }

// Only the top is capped; a negative volume passes through and is clamped where it is used.
double MixerVolumeTrackModel::startingValue() const {
    if (isMuted_) return 0;
    if (std::isnan(volume_)) return 1;
    return std::min(volume_, 2.0);
}

// Two straight pieces meet at unity: 0.5 lies at 0.33 of the width, 1.5 at 0.66 + 0.34 × 0.5 =
// 0.83.
double MixerVolumeTrackModel::position(double v) const {
    if (std::isnan(v) || v < 0) return 0;
    if (v <= 1) return unityFraction * v;
    if (v < 2) return unityFraction + (1 - unityFraction) * (v - 1);
    return 1;
}

MixerVolumeTrackModel::Layout MixerVolumeTrackModel::layout() const {
    Layout l;
    l.width = width();
    l.height = compact_ ? 15 : 17;
    l.grooveHeight = compact_ ? 6 : 7;
    l.fillWidth = l.width * (isMuted_ ? 0 : position(startingValue()));
    l.unityX = unityFraction * l.width;
    l.knobDiameter = compact_ ? 11.5 : 13;
    // The minimum width of 24 exceeds either knob, which keeps the upper bound above the lower one
    // as `std::clamp` requires.
    l.knobLeft = std::clamp(l.fillWidth - l.knobDiameter / 2, 0.0, l.width - l.knobDiameter);
    // An empty fill would divide by zero. At width 100 a gain of 1.2 fills 72.8, and 66 / 72.8 is
    // held to 0.85.
    l.gradientUnityStop = l.fillWidth > 0 ? std::min(l.unityX / l.fillWidth, 0.85) : 0;
    return l;
}

// Plays on arrival only: 0.95 to 1 does, 1 to 1 does not.
bool MixerVolumeTrackModel::unityHaptic(double previous, double next) const {
    return std::abs(previous - 1) > 0.004 && std::abs(next - 1) <= 0.004;
}

TrackReport MixerVolumeTrackModel::drag(double x, bool fine) {
    memory_.clear();
    const double previous = startingValue();
    const double w = width();
    double next;
    if (!fine) {
        dragState_.dropFineAnchor();
        const double f = x / w;
        // The inverse of `position`: 0.83 of the width gives 1.5.
        const double r = f >= 1 ? 2 : f <= unityFraction ? std::max(f, 0.0) / unityFraction
                                                         : (f - unityFraction) / (1 - unityFraction) + 1;
        // A coarse drag within 0.04 of unity lands on it, so 0.97 becomes 1; the fine drag has no
        // such catch.
        next = std::abs(r - 1) < 0.04 ? 1.0 : quantise(r, 0.01);
        next = std::clamp(next, 0.0, 2.0);
    } else {
        const double raw = dragState_.fineValue(x, previous, w, 0.45);
        next = quantise(std::clamp(raw, 0.0, 2.0), 0.01);
    }
    dragState_.isDragging = true;
    return {next, unityHaptic(previous, next), next};
}

TrackReport MixerVolumeTrackModel::step(double amount) {
    const double previous = startingValue();
    const double target = std::clamp(memory_.base(previous) + amount, 0.0, 2.0);
    const double next = quantise(target, 0.01);
    return {next, unityHaptic(previous, next), target};
}

TrackReport MixerVolumeTrackModel::scroll(double delta, bool isPrecise, bool isFine) {
    const double previous = startingValue();
    const double unit = isFine ? (isPrecise ? 0.001125 : 0.01) : (isPrecise ? 0.0045 : 0.04);
    double c = std::min(memory_.base(previous) + delta * unit, 2.0);
    if (c < 0) c = 0;
    const double target = c;
    // The catch reaches further past unity than before it, in the direction of travel. One coarse
    // notch from 0.97 reaches 1.01 and reports 1, but the target stays 1.01, so the next notch can
    // go on to 1.05 instead of sticking.
    const bool snaps = !isFine && ((c >= 0.985 && c <= 1.035 && previous < 0.995) ||
                                   (c >= 0.965 && c <= 1.015 && previous > 1.005));
    const double next = snaps ? 1.0 : quantise(c, isPrecise ? 0.001 : 0.01);
    return {next, unityHaptic(previous, next), target};
}

TrackAccessibleRange MixerVolumeTrackModel::accessibilityRange() const {
    const double v = std::isnan(startingValue()) ? 1.0 : std::clamp(startingValue(), 0.0, 2.0);
    return {quantise(v * 100, 0.1), 0, 200, 5};
}

TrackReport MixerVolumeTrackModel::accessibilitySet(double percent) {
    const double previous = startingValue();
    const double next = quantise(std::clamp(percent / 100, 0.0, 2.0), 0.01);
    return {next, unityHaptic(previous, next), next};
}

std::string MixerVolumeTrackModel::accessibilityValue(const std::string& mutedValueText) const {
    if (isMuted_) return mutedValueText;
    // Clamping before the cast keeps an infinite volume within `int`; it reads 200%.
    const double v = std::isnan(volume_) ? 1.0 : std::clamp(volume_, 0.0, 2.0);
    return std::to_string(static_cast<int>(roundHalfAwayFromZero(v * 100))) + "%";
}

} // namespace tavrix
