/*
 * Guards and closes the save sheet. Only the six ASCII white-space characters count as blank, so
 * an empty name fails and " a " passes untrimmed.
 */
#include "TavrixUI/Editor/Model/SavePresetSheetModel.hpp"

#include "TavrixUI/Common/Model/EQEditorLocalState.hpp"
#include "TavrixUI/Store/EQStore.hpp"

namespace tavrix::SavePresetSheetModel {

bool canSave(std::string_view name) { return name.find_first_not_of(" \t\n\r\v\f") != std::string_view::npos; }

void save(EQStore& store, EQEditorLocalState& local) {
    if (!canSave(local.newPresetName())) return;
    store.saveCurrentAsNewPreset(local.newPresetName());
    local.showSaveSheet.set(false);
}

void cancel(EQEditorLocalState& local) { local.showSaveSheet.set(false); }

} // namespace tavrix::SavePresetSheetModel
