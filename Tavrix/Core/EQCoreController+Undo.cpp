/*
 * Undoes and redoes equalizer edits by swapping whole snapshots of preset, slots, trims and band
 * selection. A discrete edit is recorded with recordUndo, while a drag is bracketed by
 * beginUndoTransaction and commitUndoTransaction. Both undo and redo restore through
 * applyUndoSnapshot, which fits the old state to the presets and bands that exist now.
 */
#include "Tavrix/Core/EQCoreController.hpp"

#include <algorithm>

namespace tavrix {

EQUndoSnapshot EQCoreController::makeUndoSnapshot() const {
    // The stored copy of the active slot lags behind the live curve until the next save, so
    // the live curve stands in for it.
    return EQUndoSnapshot{activePresetID,
                          activeSlot,
                          preset,
                          activeSlot == ABSlot::a ? preset : slotAPreset,
                          activeSlot == ABSlot::b ? preset : slotBPreset,
                          quickEQOffset,
                          selectedBandID};
}

// Call this after the edit, with a snapshot taken before it; the state after the edit is read
// here.
void EQCoreController::recordUndo(const EQUndoSnapshot& before) {
    undoStack.recordDiscreteChange(before, makeUndoSnapshot());
    canUndo = undoStack.canUndo();
    canRedo = undoStack.canRedo();
    notifyStateChange();
}

// The live curve is copied into its slot's stored preset first, so that copy is current before the
// save is scheduled.
void EQCoreController::scheduleActivePresetSave() {
    if (activeSlot == ABSlot::b)
        slotBPreset = preset;
    else
        slotAPreset = preset;
    pushDSPState();
    schedulePresetSave();
}

void EQCoreController::beginUndoTransaction() { undoStack.beginDragTransaction(makeUndoSnapshot()); }

void EQCoreController::commitUndoTransaction() {
    undoStack.commitDragTransaction(makeUndoSnapshot());
    refreshUndoAvailability();
    notifyStateChange();
}

// The present state goes along so that the opposite step can return to it. With nothing to undo,
// nothing changes and no notification is sent.
void EQCoreController::undo() {
    const std::optional<EQUndoSnapshot> target = undoStack.undo(makeUndoSnapshot());
    if (!target) return;
    applyUndoSnapshot(*target);
    refreshUndoAvailability();
}

void EQCoreController::redo() {
    const std::optional<EQUndoSnapshot> target = undoStack.redo(makeUndoSnapshot());
    if (!target) return;
    applyUndoSnapshot(*target);
    refreshUndoAvailability();
}

void EQCoreController::applyUndoSnapshot(const EQUndoSnapshot& s) {
    const auto entry =
        std::find_if(presets.begin(), presets.end(), [&](const NamedPreset& p) { return p.id == s.activePresetID; });
    const bool presetExists = entry != presets.end();
    // If the snapshot's preset has been deleted, the current id stays active while the curves and
    // slots are still restored.
    if (presetExists) activePresetID = s.activePresetID;
    activeSlot = s.activeSlot;
    preset = s.preset;
    slotAPreset = s.slotAPreset;
    slotBPreset = s.slotBPreset;
    quickEQOffset = QuickEQOffset{normalizeTrimDB(s.quickEQOffset.bassDB), normalizeTrimDB(s.quickEQOffset.midDB),
                                  normalizeTrimDB(s.quickEQOffset.trebleDB)};
    // The band is looked up in the preset restored above, so this must follow that assignment. A
    // missing band falls back to a default choice for that preset.
    const bool bandExists = s.selectedBandID && std::any_of(preset.bands.begin(), preset.bands.end(),
                                                            [&](const EQBand& b) { return b.id == *s.selectedBandID; });
    selectedBandID = bandExists ? s.selectedBandID : selectionFallback(preset);
    // Snapshots hold no solo state, and the soloed band may not exist in the restored curve.
    soloBandID.reset();
    // Only the snapshot's own preset takes its curve: when that preset is gone, the active one
    // is another preset whose stored curve this state never was.
    if (activeSlot == ABSlot::a && presetExists) entry->preset = preset;
    recordManualPresetChoice();
    pushDSPState();
    savePresetLibrary(false);
    notifyStateChange();
}

} // namespace tavrix
