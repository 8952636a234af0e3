/*
 * Changes the shared interface models only when the new value differs enough to matter, so a
 * stream of pointer or layout events does not wake observers for nothing. The name helpers at the
 * end are pure and touch no model.
 */
#include "TavrixUI/Store/EQStoreCompanions.hpp"

#include <cmath>

namespace tavrix {

void CrosshairHUDState::clear() {
    if (!point() && !freq() && !db()) return;
    freq.set(std::nullopt);
    db.set(std::nullopt);
    point.set(std::nullopt);
}

void CrosshairHUDState::update(double newFreq, double newDB, GraphPoint newPoint) {
    // Compares with the last stored point, not the last event, so slow movement adds up: from x
    // 10, 10.2 is skipped and 10.3 is written.
    if (point() && db() && std::abs(point()->x - newPoint.x) < 0.25 && std::abs(point()->y - newPoint.y) < 0.25 &&
        std::abs(*db() - newDB) < 0.02)
        return;
    freq.set(newFreq);
    db.set(newDB);
    point.set(newPoint);
}

void BandInteractionState::clear() {
    if (hoveredBandID()) hoveredBandID.set(std::nullopt);
    if (draggingBandID()) draggingBandID.set(std::nullopt);
    if (dynamicDragBandID()) dynamicDragBandID.set(std::nullopt);
    if (dynamicDragRangeDB()) dynamicDragRangeDB.set(std::nullopt);
}

void PopoverLayoutMetrics::updateVisibleHeight(double height) {
    // Positive infinity would otherwise pass the minimum test and be stored.
    double h = std::isfinite(height) ? height : defaultVisibleHeight;
    if (h < minimumVisibleHeight) h = minimumVisibleHeight;
    if (std::abs(h - screenVisibleHeight()) > 1) screenVisibleHeight.set(h);
}

std::string_view toRaw(NumericFieldKind kind) {
    switch (kind) {
    case NumericFieldKind::gain: return "gain";
    case NumericFieldKind::freq: return "freq";
    case NumericFieldKind::q: return "q";
    case NumericFieldKind::dynamicRange: return "dynamicRange";
    case NumericFieldKind::dynamicThreshold: return "dynamicThreshold";
    }
    return "gain";
}

std::string BandEditTarget::id() const { return bandID.string() + "_" + std::string(toRaw(field)); }

} // namespace tavrix
