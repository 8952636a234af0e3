/*
 * Keeps the fed amount as it came and works from `shownValue`, its finite form within 0 to 1, for
 * the layout and for each input. Inputs return reports rounded to 0.01, and `value_` moves only
 * through `setValue`. Steps and scrolls also report the unrounded target, which the step memory
 * uses as the next start; a drag clears that memory.
 */
#include "TavrixUI/Mixer/Model/TactileIntensityTrackModel.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

void TactileIntensityTrackModel::setValue(double value) {
    value_ = value;
    memory_.fedValueChanged(shownValue());
}

double TactileIntensityTrackModel::shownValue() const {
    return std::isfinite(value_) ? std::clamp(value_, 0.0, 1.0) : 0.0;
}

double TactileIntensityTrackModel::width() const { return std::max(offeredWidth_, 32.0); }

TactileIntensityTrackModel::Layout TactileIntensityTrackModel::layout() const {
    Layout l;
    l.width = width();
    const double v = shownValue();
    l.fillWidth = v * l.width;
    // A small amount still shows half a knob of fill: 0.01 at width 100 would be 1 point and
    // becomes 6.25. At 0 the fill stays empty.
    if (v > 0.005) l.fillWidth = std::max(l.fillWidth, knobDiameter / 2);
    l.hasFill = l.fillWidth > 0.5;
    l.knobLeft = std::clamp(v * l.width - knobDiameter / 2, 0.0, l.width - knobDiameter);
    return l;
}

TrackReport TactileIntensityTrackModel::drag(double x, bool fine, bool* opensDrag) {
    memory_.clear();
    dragState_.open(opensDrag);
    const double w = width();
    double next;
    if (fine) {
        next = std::clamp(quantise(dragState_.fineValue(x, shownValue(), w, 0.25), 0.01), 0.0, 1.0);
    } else {
        dragState_.dropFineAnchor();
        const double t = x / w;
        next = t < 1 ? quantise(std::max(t, 0.0), 0.01) : 1;
    }
    return {next, false, next};
}

bool TactileIntensityTrackModel::endDrag() { return dragState_.close(); }

TrackReport TactileIntensityTrackModel::step(double amount) {
    const double previous = shownValue();
    const double target = std::clamp(memory_.base(previous) + amount, 0.0, 1.0);
    const double next = std::clamp(quantise(memory_.base(previous) + amount, 0.01), 0.0, 1.0);
    // Plays on reaching an end, not while resting there: 0.03 lowered by 0.05 plays, a further
    // step down from 0 does not.
    const bool haptic = (previous > 0.005 && next <= 0.005) || (previous < 0.995 && next >= 0.995);
    return {next, haptic, target};
}

TrackReport TactileIntensityTrackModel::accessibilitySet(double percent) {
    const double previous = shownValue();
    const double next = std::clamp(quantise(percent / 100, 0.01), 0.0, 1.0);
    const bool haptic = (previous > 0.005 && next <= 0.005) || (previous < 0.995 && next >= 0.995);
    return {next, haptic, next};
}

TrackReport TactileIntensityTrackModel::scroll(double delta, bool isPrecise, bool isFine) {
    // One precise unit from 0.50 gives 0.504 and still reports 0.50; if the fed value stays there,
    // the next unit starts from 0.504, reaches 0.508 and reports 0.51.
    const double c = memory_.base(shownValue()) + delta * (isPrecise ? 0.004 : 0.04) * (isFine ? 0.25 : 1);
    return {std::clamp(quantise(c, 0.01), 0.0, 1.0), false, std::clamp(c, 0.0, 1.0)};
}

} // namespace tavrix
