#include "Tavrix/Core/EQCoreController.hpp"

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

void EQCoreController::recordUndo(const EQUndoSnapshot& before) {
    undoStack.recordDiscreteChange(before, makeUndoSnapshot());
    canUndo = undoStack.canUndo();
    canRedo = undoStack.canRedo();
    notifyStateChange();
}

void EQCoreController::scheduleActivePresetSave() {
    if (activeSlot == ABSlot::b)
        slotBPreset = preset;
    else
        slotAPreset = preset;
    pushDSPState();
    schedulePresetSave();
}

} // namespace tavrix
