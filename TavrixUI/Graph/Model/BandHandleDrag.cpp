/*
 * Turns pointer moves into band values and writes them to the store while one undo transaction is
 * open. The first move opens the transaction, marks the band as dragged, records anchors and fixes
 * the mode; later moves write with no undo commit of their own. BandDragMath holds the rounding
 * and limits. The end of the gesture and the destructor share the clean-up that clears the markers
 * and commits the transaction once. The markers in the interaction state also feed
 * dynamicRangeBadge.
 */
#include "TavrixUI/Graph/Model/BandHandleDrag.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/PrintfFormat.hpp"
#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixUI/Graph/Model/GraphAxis.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace BandDragMath {

namespace {
double roundTo(double value, double step) { return std::round(value / step) * step; }
double inRange(double f) { return std::clamp(f, 20.0, 20000.0); }
} // namespace

bool isGainType(FilterType type) {
    return type == FilterType::lowshelf || type == FilterType::peaking || type == FilterType::highshelf;
}

// The finite test must precede the clamp, which would let NaN through. A stored 30 counts as 24
// and a stored 0.04 as off.
double effectiveDynamicRange(const EQBand& band) {
    if (!isGainType(band.type) || !band.dynamicRangeDB || !std::isfinite(*band.dynamicRangeDB)) return 0;
    const double clamped = std::clamp(*band.dynamicRangeDB, -24.0, 24.0);
    return std::abs(clamped) < 0.05 ? 0 : clamped;
}

// The grid changes at 100 Hz: 56.2 becomes 56, and 1234 becomes 1235.
double coarseFrequency(double f) { return inRange(f < 100 ? std::round(f) : roundTo(f, 5)); }

double absoluteFrequency(double x, double padL, double plotW) {
    return coarseFrequency(GraphAxis::frequency(x, padL, plotW));
}

// The exponent is limited before the power is taken. 1.75 gives 56.23 and so 56.2 Hz; 3.1 gives
// 1258.9 and so 1259 Hz.
double fineFrequency(double logFrequency) {
    const double f = std::pow(10.0, std::clamp(logFrequency, GraphAxis::logMinFrequency, GraphAxis::logMaxFrequency));
    return inRange(f < 100 ? roundTo(f, 0.1) : std::round(f));
}

// The dead zone makes off easy to hit: a raw 0.2 gives 0 in a coarse drag but stays 0.2 in a fine
// one.
double quantisedDynamicRange(double raw, bool fine) {
    if (raw >= 24) return 24;
    if (raw < -24) return -24;
    if (!fine && std::abs(raw) < 0.35) return 0;
    return roundTo(raw, 0.1);
}

double quantisedGain(double clamped, bool fine) {
    if (!fine && std::abs(clamped) < 0.22) return 0;
    return std::clamp(roundTo(clamped, 0.1), -24.0, 24.0);
}

} // namespace BandDragMath

// Needs both the band and the range marker. A range of 0 still yields a badge, which is how a drag
// resting at off differs from no drag. If formatting fails, the label stands alone.
std::optional<DynamicRangeBadge> dynamicRangeBadge(const BandInteractionState& interaction,
                                                   AppLanguage lang) {
    const std::optional<UUID> band = interaction.dynamicDragBandID();
    const std::optional<double> range = interaction.dynamicDragRangeDB();
    if (!band || !range) return std::nullopt;
    const std::string label = L10n::trRaw("eqDynamicLabel", lang).value_or("eqDynamicLabel");
    if (std::abs(*range) < 0.05) return DynamicRangeBadge{*band, label + " Off", false};
    const FormatArg args[] = {label, *range};
    return DynamicRangeBadge{*band, formatPrintf("%@ %+.1f dB", args).value_or(label), *range > 0};
}

namespace {

// Returns a copy, so the values from before a move stay readable while the store's preset is being
// edited.
std::optional<EQBand> findBand(const EQPreset& preset, const UUID& id) {
    for (const EQBand& b : preset.bands)
        if (b.id == id) return b;
    return std::nullopt;
}

} // namespace

// The store and the haptics are held by reference and must outlive the handle.
BandHandleDrag::BandHandleDrag(EQStore& store, UUID bandID, std::function<double(double)> dbAtFreq,
                               HapticPlayer& haptics, std::function<double()> uptime)
    : store_(store), bandID_(bandID), dbAtFreq_(std::move(dbAtFreq)), haptics_(haptics), uptime_(std::move(uptime)) {}

BandHandleDrag::~BandHandleDrag() {
    clearDynamicMarkers();
    closeUndoStep();
}

void BandHandleDrag::haptic() { haptics_.performAlignment(uptime_()); }

void BandHandleDrag::move(GraphPoint location, DragModifiers modifiers, const PlotFrame& plot) {
    const std::optional<EQBand> band = findBand(store_.preset(), bandID_);
    if (!band) return;
    // Also true when the marker was cleared in mid-gesture. The anchors and the mode are then
    // taken afresh from the band as it now stands, without opening a second transaction.
    if (store_.bandInteraction().draggingBandID() != bandID_) {
        // An undo shortcut may have cleared the marker mid-gesture; the transaction this handle
        // opened is still the one to close.
        if (!transactionOpen_) {
            store_.beginUndoTransaction();
            transactionOpen_ = true;
        }
        store_.bandInteraction().draggingBandID.set(bandID_);
        store_.selectBand(bandID_);
        anchorPoint_ = location;
        // The floor of 20 keeps the logarithm away from zero and negative values.
        anchorLogFreq_ = std::log10(std::max(band->freq, 20.0));
        anchorGain_ = band->gain;
        anchorDynRange_ = BandDragMath::effectiveDynamicRange(*band);
        lastFineShift_ = modifiers.fine;
        // Option counts only here, so pressing or releasing it later does not change the mode. A
        // band without gain drags frequency even with Option held.
        mode_ = modifiers.option && BandDragMath::isGainType(band->type) ? Mode::dynamicRange : Mode::freqGain;
    }
    if (mode_ == Mode::dynamicRange)
        moveDynamicRange(*band, location, modifiers.fine, plot);
    else
        moveFrequencyAndGain(*band, location, modifiers.fine, plot);
}

void BandHandleDrag::moveDynamicRange(const EQBand& band, GraphPoint location, bool fine, const PlotFrame& plot) {
    // y grows downwards, so upward travel raises the range. On a plot 280 high, 50 up adds 5 dB,
    // or 1.25 dB when fine. Heights under 80 count as 80, which bounds the speed and avoids
    // dividing by zero.
    const double raw =
        anchorDynRange_ + (anchorPoint_.y - location.y) * 28.0 / std::max(plot.plotH, 80.0) * (fine ? 0.25 : 1.0);
    const double range = BandDragMath::quantisedDynamicRange(raw, fine);
    // The band still holds the value from before this move, so the haptic fires on reaching off
    // and not while resting there.
    if (std::abs(range) <= 0.05 && std::abs(BandDragMath::effectiveDynamicRange(band)) > 0.05) haptic();
    store_.bandInteraction().dynamicDragBandID.set(bandID_);
    store_.bandInteraction().dynamicDragRangeDB.set(range);
    // Off is stored as no range at all, while the marker above keeps the 0 for the badge.
    store_.setBandDynamic(bandID_, std::abs(range) < 0.05 ? std::nullopt : std::optional<double>(range),
                          band.dynamicThresholdDB.value_or(-24.0), UndoCommitMode::None{});
}

void BandHandleDrag::moveFrequencyAndGain(const EQBand& band, GraphPoint location, bool fine, const PlotFrame& plot) {
    double freq = 0, rawGain = 0;
    if (!fine) {
        // Clearing this makes the next Shift press take new anchors.
        lastFineShift_ = false;
        freq = BandDragMath::absoluteFrequency(location.x, plot.padL, plot.plotW);
        rawGain = GraphAxis::level(location.y, plot.padT, plot.plotH);
    } else {
        // Fine travel is measured from where Shift went down and from the band's values then, so
        // the band does not jump when the speed changes.
        if (!lastFineShift_) {
            anchorPoint_ = location;
            anchorLogFreq_ = std::log10(std::max(band.freq, 20.0));
            anchorGain_ = band.gain;
            lastFineShift_ = true;
        }
        // The full width spans three decades, slowed to 0.22. From 1000 Hz on a plot 600 wide, 100
        // to the right adds 0.11 decade and gives 1288 Hz.
        freq = BandDragMath::fineFrequency(anchorLogFreq_ +
                                           (location.x - anchorPoint_.x) / std::max(plot.plotW, 1.0) * 3 * 0.22);
        rawGain = anchorGain_ + (anchorPoint_.y - location.y) / std::max(plot.plotH, 1.0) * 52 * 0.22;
    }
    const double clamped = std::clamp(rawGain, -24.0, 24.0);
    const bool gainType = BandDragMath::isGainType(band.type);
    const double gain = gainType ? BandDragMath::quantisedGain(clamped, fine) : band.gain;
    if (gainType && std::abs(band.gain) > 0.04 && std::abs(gain) <= 0.04) haptic();
    store_.editBand(
        bandID_,
        [&](EQBand& b) {
            b.freq = freq;
            if (gainType) b.gain = gain;
        },
        UndoCommitMode::None{});
    // The crosshair follows the rounded values, not the pointer. With padT 10 and plotH 260, +6 dB
    // lies at 10 + 20 / 52 × 260 = 110; a band without gain sits on the 0 dB line at 140. The
    // curve's level is asked for after the edit.
    const double shownGain = gainType ? std::clamp(gain, -26.0, 26.0) : 0;
    const double y = std::clamp(plot.padT + (26 - shownGain) / 52 * plot.plotH, plot.padT, plot.padT + plot.plotH);
    store_.crosshairState().update(freq, dbAtFreq_(freq), {GraphAxis::x(freq, plot.padL, plot.plotW), y});
}

// The mode must be read before it is reset, and the preset commit must come before the transaction
// closes. With no move made, the mode is none and nothing is committed. The crosshair stays only
// if the release was inside the plot.
void BandHandleDrag::end(std::optional<GraphPoint> location, const PlotFrame& plot) {
    if (mode_ == Mode::freqGain) store_.commitPresetEdit(UndoCommitMode::None{});
    mode_ = Mode::none;
    lastFineShift_ = false;
    clearDynamicMarkers();
    closeUndoStep();
    if (!location || !plot.contains(*location)) store_.crosshairState().clear();
}

// Markers that name another band belong to another drag and are left alone.
void BandHandleDrag::clearDynamicMarkers() {
    auto& interaction = store_.bandInteraction();
    if (interaction.dynamicDragBandID() != bandID_) return;
    interaction.dynamicDragBandID.set(std::nullopt);
    interaction.dynamicDragRangeDB.set(std::nullopt);
}

// Marker and transaction are tested separately because an undo may have cleared only the marker.
// The flag drops before the commit, so a call arriving during it cannot commit twice.
void BandHandleDrag::closeUndoStep() {
    if (store_.bandInteraction().draggingBandID() == bandID_)
        store_.bandInteraction().draggingBandID.set(std::nullopt);
    if (!transactionOpen_) return;
    transactionOpen_ = false;
    store_.commitUndoTransaction();
}

} // namespace tavrix
