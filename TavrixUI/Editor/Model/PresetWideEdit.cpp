/*
 * Runs the change on a copy, so the store gets the finished preset in one set, before the commit.
 */
#include "TavrixUI/Editor/Model/PresetWideEdit.hpp"

#include "TavrixUI/Store/EQStore.hpp"

namespace tavrix {

void commitPresetWideEdit(EQStore& store, const std::function<void(EQPreset&)>& change, const UndoCommitMode& undo) {
    EQPreset edited = store.preset();
    change(edited);
    store.preset.set(std::move(edited));
    store.commitPresetEdit(undo);
}

} // namespace tavrix
