#include "TavrixUI/Inspector/Model/DockBandActions.hpp"

#include "TavrixUI/Store/EQStore.hpp"

#include <algorithm>

namespace tavrix::DockBandActions {

void bandEditStep(EQStore& store, const UUID& bandID, const std::function<void(EQBand&)>& change,
                  const UndoCommitMode& undo) {
    const auto& bands = store.preset().bands;
    const auto found = std::find_if(bands.begin(), bands.end(), [&](const EQBand& b) { return b.id == bandID; });
    if (found != bands.end()) {
        EQPreset edited = store.preset();
        change(edited.bands[size_t(found - bands.begin())]);
        store.preset.set(std::move(edited));
    }
    store.commitPresetEdit(undo);
}

void dragBracket(EQStore& store, bool isDragging) {
    if (isDragging)
        store.send(UICommand::BeginUndoTransaction{}, false);
    else
        store.send(UICommand::CommitUndoTransaction{}, false);
}

void toggleBandEnabled(EQStore& store, const UUID& bandID) {
    bandEditStep(store, bandID, [](EQBand& b) { b.enabled = !b.enabled; }, UndoCommitMode::Discrete{});
}

} // namespace tavrix::DockBandActions
