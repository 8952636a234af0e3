/*
 * Turns interface requests into UICommand values and hands them to the store's sending helpers.
 * Apart from applyReferenceProfile, the methods write no store state in their own bodies and check
 * no result. They pass arguments on as given, so range and existence checks lie outside these
 * functions.
 */
#include "TavrixUI/Store/EQStore.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Protocol/UICommand.hpp"

namespace tavrix {

// Undo, redo and the preset reset share sendUndoRedo instead of calling send directly, so a change
// to that path affects all three.
void EQStore::undo() { sendUndoRedo(UICommand::Undo{}); }

void EQStore::redo() { sendUndoRedo(UICommand::Redo{}); }

void EQStore::resetActivePreset() { sendUndoRedo(UICommand::ResetActivePreset{}); }

void EQStore::beginUndoTransaction() { send(UICommand::BeginUndoTransaction{}, false); }

void EQStore::commitUndoTransaction() { send(UICommand::CommitUndoTransaction{}, false); }

void EQStore::selectOutputDevice(uint32_t deviceID) { send(UICommand::SelectOutputDevice{deviceID}, false); }

void EQStore::selectInputDevice(uint32_t deviceID) { send(UICommand::SelectInputDevice{deviceID}, false); }

void EQStore::toggleMicLock() { send(UICommand::ToggleMicLock{}, false); }

void EQStore::deleteActiveCustomPreset() { send(UICommand::DeleteActiveCustomPreset{}, false); }

void EQStore::applyAutoPreamp() { send(UICommand::ApplyAutoPreamp{}, false); }

void EQStore::switchABSlot(ABSlot slot) { send(UICommand::SwitchABSlot{slot}, false); }

void EQStore::refreshAccessibilityTrust() { send(UICommand::RefreshAccessibilityTrust{}, false); }

void EQStore::notifyReturnedFromPrivacySettings() { send(UICommand::NotifyReturnedFromPrivacySettings{}, false); }

void EQStore::refreshLoginItemStatus() { send(UICommand::RefreshLoginItemStatus{}, false); }

void EQStore::quitApplication() { send(UICommand::QuitApplication{}, false); }

// The command names no slot or direction, so the choice between the two copies is left to its
// receiver.
void EQStore::copySlotAToBOrBack() { send(UICommand::CopySlotAToBOrBack{}, false); }

void EQStore::undoLastPresetDeletion() { send(UICommand::UndoLastPresetDeletion{}, false); }

void EQStore::openLoginItemsSettings() { send(UICommand::OpenLoginItemsSettings{}, false); }

void EQStore::requestBackupExport() { send(UICommand::RequestBackupExport{}, false); }

void EQStore::requestVolumeKeyAccessibilityPermission() {
    send(UICommand::RequestVolumeKeyAccessibilityPermission{}, false);
}

void EQStore::setHotKeysSuspended(bool suspended) { sendBoolCommand<UICommand::SetHotKeysSuspended>(suspended); }

void EQStore::resetHotKeyBindings() { send(UICommand::ResetHotKeyBindings{}, false); }

void EQStore::prepareForCleanUninstall() { send(UICommand::PrepareForCleanUninstall{true}, false); }

void EQStore::resetAllSettingsToDefaults() { send(UICommand::ResetAllSettingsToDefaults{}, false); }

// Takes its strings and preset by value so that they can be moved into the command.
void EQStore::applyReferenceProfile(std::string id, std::string name, EQPreset preset, bool bindToCurrentDevice) {
    clientSeqState_.clearPendingProtection();
    // The banner must be built before the send below: that statement moves `name` away, and
    // formatting it afterwards would read a moved-from string.
    std::string banner = formatLocalized(L10nKey::autoEQAppliedBanner, language(), name);
    send(UICommand::ApplyReferenceProfile{std::move(id), std::move(name), std::move(preset), bindToCurrentDevice},
         false);
    // Shown straight after the send, without waiting for an answer.
    showImportStatus(std::move(banner), false);
}

} // namespace tavrix
