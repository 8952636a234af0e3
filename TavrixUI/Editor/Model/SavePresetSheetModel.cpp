#include "TavrixUI/Editor/Model/SavePresetSheetModel.hpp"

#include "TavrixUI/Store/EQStore.hpp"

namespace tavrix::SavePresetSheetModel {

bool canSave(std::string_view name) { return name.find_first_not_of(" \t\n\r\v\f") != std::string_view::npos; }

void save(EQStore& store) {
    if (!canSave(store.newPresetName())) return;
    store.saveCurrentAsNewPreset(store.newPresetName());
    store.showSaveSheet.set(false);
}

void cancel(EQStore& store) { store.showSaveSheet.set(false); }

} // namespace tavrix::SavePresetSheetModel
