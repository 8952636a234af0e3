/*
 * Answers each input with a gain between −12 and +12 dB computed from the last fed value, and
 * leaves `db_` alone until `setValue` brings the accepted one. Drags drop the step memory and open
 * a bracket that `endDrag` closes; steps and scrolls build on that memory and report an unrounded
 * target for it.
 */
#include "TavrixUI/Mixer/Model/QuickEQMacroTrackModel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tavrix {

void QuickEQMacroTrackModel::setValue(double db) {
    db_ = std::isfinite(db) ? db : 0;
    memory_.fedValueChanged(db_);
}

double QuickEQMacroTrackModel::width() const { return std::max(offeredWidth_, 32.0); }

QuickEQMacroTrackModel::Layout QuickEQMacroTrackModel::layout() const {
    Layout l;
    l.width = width();
    l.centreX = l.width / 2;
    // Only the drawn position is clamped, `db_` is not. −6 dB lies at a quarter of the width.
    l.valueX = l.width * (std::clamp(db_, -12.0, 12.0) + 12) / 24;
    l.fillLeft = std::min(l.centreX, l.valueX);
    l.fillWidth = std::abs(l.valueX - l.centreX);
    l.hasFill = l.fillWidth > 0.5;
    l.knobLeft = std::clamp(l.valueX - knobDiameter / 2, 0.0, l.width - knobDiameter);
    return l;
}

bool QuickEQMacroTrackModel::zeroHaptic(double previous, double next) {
    return std::abs(previous) > 0.04 && std::abs(next) <= 0.04;
}

TrackReport QuickEQMacroTrackModel::drag(double x, bool fine, bool* opensDrag) {
    memory_.clear();
    dragState_.open(opensDrag);
    const double w = width();
    double next;
    if (fine) {
        next = std::clamp(dragState_.fineValue(x, db_, w, 6), -12.0, 12.0);
    } else {
        dragState_.dropFineAnchor();
        const double f = x / w;
        // The width spans 24 dB, so 0.51 of it is 0.24 dB, which falls in the dead zone and
        // becomes 0. Other coarse values are reported unrounded.
        next = f < 1 ? std::max(f, 0.0) * 24 - 12 : 12;
        if (std::abs(next) < 0.35) next = 0;
    }
    return {next, zeroHaptic(db_, next), next};
}

bool QuickEQMacroTrackModel::endDrag() { return dragState_.close(); }

TrackReport QuickEQMacroTrackModel::step(double amount) {
    const double c = memory_.base(db_) + amount;
    const double target = std::clamp(c, -12.0, 12.0);
    const double next = c >= 12 ? 12 : quantise(std::max(c, -12.0), 0.1);
    return {next, zeroHaptic(db_, next), target};
}

TrackReport QuickEQMacroTrackModel::scroll(double delta, bool isPrecise, bool isFine) {
    const double c = memory_.base(db_) + delta * (isPrecise ? 0.08 : 0.5) * (isFine ? 0.25 : 1);
    double next;
    if (c >= 12)
        next = 12;
    else if (c < -12)
        next = -12;
    else if (!isFine && ((db_ < -0.05 && c >= -0.25 && c <= 0.35) || (db_ > 0.05 && c >= -0.35 && c <= 0.25)))
        next = 0;
    else
        next = quantise(c, isPrecise ? 0.01 : 0.1);
    return {next, zeroHaptic(db_, next), std::clamp(c, -12.0, 12.0)};
}

TrackReport QuickEQMacroTrackModel::accessibilitySet(double db) {
    const double next = db >= 12 ? 12 : quantise(std::max(db, -12.0), 0.1);
    return {next, zeroHaptic(db_, next), next};
}

std::string QuickEQMacroTrackModel::accessibilityValue() const { return signedDecibelText(db_); }

std::string signedDecibelText(double db) {
    // Small negatives are replaced by a positive zero, since −0.04 would otherwise print as "-0.0
    // dB".
    const double shown = std::isfinite(db) && std::abs(db) >= 0.05 ? db : 0.0;
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f dB", shown);
    return text;
}

} // namespace tavrix
