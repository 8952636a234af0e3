/*
 * Turns drags, wheel movement, key steps and accessibility input on the master track into proposed
 * volumes, and works out where the fill and knob sit. The input methods never write volume_; each
 * returns a TrackReport holding the rounded value, the end haptic and the target, and volume_
 * changes only through setValue. Steps and scrolls start from memory_.base, and the unrounded
 * target they report is what stepDelivered gives back to memory_, so call it once a step has been
 * passed on.
 */
#include "TavrixUI/Mixer/Model/MasterVolumeTrackModel.hpp"

#include "TavrixShared/Support/Rounding.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

void MasterVolumeTrackModel::setValue(double volume, bool isMuted) {
    volume_ = volume;
    isMuted_ = isMuted;
    memory_.fedValueChanged(startingValue());
}

double MasterVolumeTrackModel::width() const { return std::max(offeredWidth_, 44.0); }

// Mute reads as 0 whatever volume_ holds, so a step taken while muted counts up from 0. A NaN
// volume reads as unity.
double MasterVolumeTrackModel::startingValue() const {
    if (isMuted_) return 0;
    return std::isnan(volume_) ? 1 : volume_;
}

MasterVolumeTrackModel::Layout MasterVolumeTrackModel::layout(std::optional<double> shown) const {
    Layout l;
    l.width = width();
    // The 22 points are the 18-point knob plus 2 at either side. At width 122 the travel is 100,
    // so a value of 0.5 gives a fill of 72 and a knob left edge of 52. The knob's centre is then
    // at 61, which drag maps back to (61 - 11) / 100 = 0.5.
    l.travel = std::max(l.width - 22, 0.0);
    const double b = shown.value_or(startingValue());
    l.shownValue = std::isnan(b) ? 0 : std::clamp(b, 0.0, 1.0);
    l.hasFill = l.shownValue > 0.002;
    l.fillWidth = std::min(l.shownValue * l.travel + 22, l.width);
    l.knobLeft = 2 + l.shownValue * l.travel;
    return l;
}

bool MasterVolumeTrackModel::endHaptic(double previous, double next) {
    // Fires on arrival at an end, not while resting there: 0.99 to 1 fires, 0.996 to 1 does not.
    return (previous < 0.995 && next >= 0.999) || (previous > 0.005 && next <= 0.001);
}

std::optional<TrackReport> MasterVolumeTrackModel::drag(double x, bool fine) {
    if (isDisabled_) return std::nullopt;
    memory_.clear();
    const double previous = startingValue();
    const double w = width();
    const double u = std::max(w - 22, 0.0);
    double next;
    if (!fine) {
        // A coarse drag is absolute, so the fine anchor is dropped and a later fine drag cannot
        // continue from an old one.
        dragState_.dropFineAnchor();
        const double fraction = u < 1 ? x - 11 : (x - 11) / u;
        next = fraction < 1 ? quantise(std::max(fraction, 0.0), 0.01) : 1.0;
    } else {
        const double raw = dragState_.fineValue(x, previous, w, 0.25);
        next = raw < 1 ? quantise(std::max(raw, 0.0), 0.001) : 1.0;
    }
    dragState_.isDragging = true;
    return TrackReport{next, endHaptic(previous, next), next};
}

std::optional<TrackReport> MasterVolumeTrackModel::step(double amount) {
    if (isDisabled_) return std::nullopt;
    const double previous = startingValue();
    const double target = memory_.base(previous) + amount;
    // Only the reported value is rounded; the target keeps the remainder. From a base of 0.333, a
    // step of 0.05 reports 0.38 with target 0.383.
    const double next = std::clamp(quantise(target, 0.01), 0.0, 1.0);
    return TrackReport{next, endHaptic(previous, next), std::clamp(target, 0.0, 1.0)};
}

std::optional<TrackReport> MasterVolumeTrackModel::scroll(double delta, bool isPrecise, bool isFine) {
    if (isDisabled_) return std::nullopt;
    const double previous = startingValue();
    // A precise delta of 10 moves 0.042, or 0.0105 when fine; one unit of a coarse wheel moves
    // 0.04.
    const double change = delta * (isPrecise ? 0.0042 : 0.04) * (isFine ? 0.25 : 1);
    const double target = std::clamp(memory_.base(previous) + change, 0.0, 1.0);
    const double next = quantise(target, isPrecise ? 0.001 : 0.01);
    return TrackReport{next, endHaptic(previous, next), target};
}

TrackAccessibleRange MasterVolumeTrackModel::accessibilityRange() const {
    const double v = std::isnan(startingValue()) ? 1.0 : std::clamp(startingValue(), 0.0, 1.0);
    return {quantise(v * 100, 0.1), 0, 100, 5};
}

std::optional<TrackReport> MasterVolumeTrackModel::accessibilitySet(double percent) {
    if (isDisabled_) return std::nullopt;
    const double previous = startingValue();
    const double next = std::clamp(quantise(percent / 100, 0.01), 0.0, 1.0);
    return TrackReport{next, endHaptic(previous, next), next};
}

std::string MasterVolumeTrackModel::accessibilityValue(const std::string& mutedValueText) const {
    if (isMuted_) return mutedValueText;
    const double v = std::isnan(volume_) ? 1.0 : std::clamp(volume_, 0.0, 1.0);
    return std::to_string(static_cast<int>(roundHalfAwayFromZero(v * 100))) + "%";
}

} // namespace tavrix
