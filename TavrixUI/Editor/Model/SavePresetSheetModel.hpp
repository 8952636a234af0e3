#pragma once
// What the save-as-new-preset sheet does. The name is sent as typed; the core cleans it. Main
// thread only (it sends through the store and writes the window's state).

#include <string_view>

namespace tavrix {

class EQEditorLocalState;
class EQStore;

namespace SavePresetSheetModel {
/// The name holds more than white space and line breaks.
bool canSave(std::string_view name);
/// Sends the name as typed and closes the sheet; a blank name does nothing, so the sheet
/// never closes looking saved while the core ignores the name.
void save(EQStore& store, EQEditorLocalState& local);
void cancel(EQEditorLocalState& local);
} // namespace SavePresetSheetModel

} // namespace tavrix
