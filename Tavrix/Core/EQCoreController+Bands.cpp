/*
 * Edits the active curve and the state around it. A change to the curve takes a snapshot, alters
 * the preset within the sanitizer's hard limits, schedules the save and then records the undo step
 * from that snapshot. Edits that should be heard at once first start processing if it has never
 * run, and do so before the snapshot. Solo stays outside this path: it goes straight to the DSP
 * state, with no save and no undo step.
 */
#include "Tavrix/Core/EQCoreController.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "TavrixShared/Model/FilterMath.hpp"
#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Localization/L10n.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

namespace IS = InputSanitizer;

// The pointer leads into the vector and is valid only until the bands are changed or replaced.
EQBand* findBand(EQPreset& preset, const UUID& id) {
    auto it = std::find_if(preset.bands.begin(), preset.bands.end(), [&](const EQBand& b) { return b.id == id; });
    return it == preset.bands.end() ? nullptr : &*it;
}

bool hasBand(const EQPreset& preset, const UUID& id) {
    return std::any_of(preset.bands.begin(), preset.bands.end(), [&](const EQBand& b) { return b.id == id; });
}

/// Halves away from zero, as the rest of the system rounds.
double roundedToStep(double value, double step) { return std::round(value / step) * step; }

std::optional<double> dynamicRange(std::optional<double> rangeDB) {
    if (!rangeDB) return std::nullopt;
    const double r = IS::clampFinite(*rangeDB, IS::hardMinDynamicRangeDB, IS::hardMaxDynamicRangeDB, 0);
    // Ranges too small to matter become none, so a stored range is one that takes effect. The sign
    // is kept.
    if (std::fabs(r) < EQBand::dynamicRangeActivationEpsilon) return std::nullopt;
    return r;
}

std::optional<double> bassMagicAmount(double amount) {
    if (!std::isfinite(amount)) return std::nullopt;
    // No lower clamp is needed, as anything at or below the threshold becomes none.
    const double a = std::min(amount, IS::hardMaxBassMagicAmount);
    if (a <= EQPreset::bassMagicActivationThreshold) return std::nullopt;
    return a;
}

} // namespace

std::optional<UUID> EQCoreController::selectionFallback(const EQPreset& curve) {
    if (curve.bands.empty()) return std::nullopt;
    return curve.bands.front().id;
}

EQPreset EQCoreController::sanitizedCurve(const EQPreset& curve) {
    return IS::sanitizePreset(curve, IS::hardMinPreampDB, IS::hardMaxPreampDB, IS::hardMinGainDB, IS::hardMaxGainDB,
                              IS::hardMinQ, IS::hardMaxQ);
}

void EQCoreController::runFirstStart() {
    // Acts only before the first start, so a later edit does not switch processing back on after
    // the user has turned it off.
    if (!didStartEngineProcessing) setEnabled(true);
}

// Takes the second snapshot itself, so the caller must have finished all its changes, the
// selection included.
void EQCoreController::recordMutation(const UndoCommitMode& mode, const EQUndoSnapshot& before) {
    if (!mode.is<UndoCommitMode::None>())
        undoStack.recordMutation(mode, before, makeUndoSnapshot(), dispatch::uptime(), undoCoalesceWindow);
    refreshUndoAvailability();
}

void EQCoreController::applyPreset(const EQPreset& curve, std::optional<UUID> bandToSelect, UndoCommitMode undo) {
    runFirstStart();
    const EQUndoSnapshot before = makeUndoSnapshot();
    preset = sanitizedCurve(curve);
    // Checked against the sanitized curve. The requested band wins, then the current selection if
    // it is still there, then the first band; with neither a request nor a selection, nothing is
    // selected.
    if (bandToSelect && hasBand(preset, *bandToSelect))
        selectedBandID = bandToSelect;
    else if (selectedBandID && !hasBand(preset, *selectedBandID))
        selectedBandID = selectionFallback(preset);
    scheduleActivePresetSave();
    recordMutation(undo, before);
    notifyStateChange();
}

void EQCoreController::addBand(double freq, double gain) {
    if (preset.bands.size() >= IS::maxBands) {
        // Nothing added, yet the UI that drew the band ahead hears back.
        notifyStateChange();
        return;
    }
    const EQUndoSnapshot before = makeUndoSnapshot();
    EQBand band;
    band.id = newUUID();
    // Rounded before clamping, so rounding cannot leave the limits: 1234.6 becomes 1235, and a
    // gain of 3.3 becomes 3.5 (6.6 steps rounded to 7).
    band.freq = std::isfinite(freq) ? std::clamp(std::round(freq), IS::hardMinFreqHz, IS::hardMaxFreqHz) : 1000.0;
    band.gain = std::isfinite(gain) ? std::clamp(roundedToStep(gain, 0.5), IS::hardMinGainDB, IS::hardMaxGainDB) : 0.0;
    band.type = recommendedType(band.freq);
    band.q = defaultCreationQ(band.type);
    band.name = L10n::tr(L10nKey::newBandPrefix, language) + " " + std::to_string(preset.bands.size() + 1);
    band.enabled = true;
    preset.bands.push_back(band);
    selectedBandID = band.id;
    scheduleActivePresetSave();
    recordUndo(before);
}

void EQCoreController::removeBand(const UUID& bandID) {
    if (!hasBand(preset, bandID)) return;
    const EQUndoSnapshot before = makeUndoSnapshot();
    // A solo left on a removed band would name one that no longer exists.
    if (soloBandID == bandID) soloBandID.reset();
    std::erase_if(preset.bands, [&](const EQBand& b) { return b.id == bandID; });
    // After the erasure, so the fallback cannot pick the band just removed.
    if (selectedBandID == bandID) selectedBandID = selectionFallback(preset);
    scheduleActivePresetSave();
    recordUndo(before);
}

void EQCoreController::toggleBandSolo(const UUID& bandID) {
    if (soloBandID == bandID)
        soloBandID.reset();
    else
        soloBandID = bandID;
    // A solo should be audible, so bypass is lifted and processing started if it never ran.
    // Processing that ran before and was switched off stays off.
    if (soloBandID) {
        if (!isOn && !didStartEngineProcessing) setEnabled(true);
        if (isBypassed) setBypass(false);
    }
    pushDSPState();
    notifyStateChange();
}

void EQCoreController::setBandDynamic(const UUID& bandID, std::optional<double> rangeDB,
                                      std::optional<double> thresholdDB, UndoCommitMode undo) {
    const EQBand* band = findBand(preset, bandID);
    if (!band || !usesGain(band->type)) return;
    const std::optional<double> range = dynamicRange(rangeDB);
    // A finite threshold is clamped and stored even without a range. With only a range the band
    // keeps its threshold, and with neither it is cleared.
    std::optional<double> threshold;
    if (thresholdDB && std::isfinite(*thresholdDB))
        threshold = std::clamp(*thresholdDB, IS::hardMinDynamicThresholdDB, IS::hardMaxDynamicThresholdDB);
    else if (range)
        threshold = band->dynamicThresholdDB;
    // Compared after clamping, so dragging on past a limit adds no save or undo step.
    if (band->dynamicRangeDB == range && band->dynamicThresholdDB == threshold) return;

    if (range) runFirstStart();
    const EQUndoSnapshot before = makeUndoSnapshot();
    // Looked up again: switching processing on runs other handlers first.
    if (EQBand* target = findBand(preset, bandID)) {
        target->dynamicRangeDB = range;
        target->dynamicThresholdDB = threshold;
    }
    scheduleActivePresetSave();
    recordMutation(undo, before);
    notifyStateChange();
}

void EQCoreController::setBassMagic(double amount, std::optional<double> cutoffHz, UndoCommitMode undo) {
    const std::optional<double> newAmount = bassMagicAmount(amount);
    // A missing or non-finite cutoff keeps the stored one, which therefore survives the amount
    // being turned down to none.
    const std::optional<double> newCutoff =
        cutoffHz && std::isfinite(*cutoffHz)
            ? std::optional(std::clamp(*cutoffHz, IS::hardMinBassMagicCutoffHz, IS::hardMaxBassMagicCutoffHz))
            : preset.bassMagicCutoffHz;
    if (preset.bassMagicAmount == newAmount && preset.bassMagicCutoffHz == newCutoff) return;

    if (newAmount) runFirstStart();
    const EQUndoSnapshot before = makeUndoSnapshot();
    preset.bassMagicAmount = newAmount;
    preset.bassMagicCutoffHz = newCutoff;
    scheduleActivePresetSave();
    recordMutation(undo, before);
    notifyStateChange();
}

void EQCoreController::applyAutoPreamp() {
    const EQUndoSnapshot before = makeUndoSnapshot();
    // A peak of 4.2 dB gives ceil(8.4) / 2 = 4.5 and a preamp of -4.5. A peak of -3 would give +3,
    // which the clamp holds at 0, so the preamp never boosts.
    const double peak = maxPresetCurvePeakDB(preset, quickEQOffset, currentSampleRate);
    // The peak raised to the next half decibel; "+ 0.0" keeps a flat curve at 0, not -0.
    const double preamp = std::clamp(-std::ceil(peak * 2) / 2, IS::hardMinGainDB, 0.0) + 0.0;
    preset.preamp = preamp;
    scheduleActivePresetSave();
    recordUndo(before);
}

} // namespace tavrix
