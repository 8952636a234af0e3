// Methods of concerns not built yet. Each does nothing (or answers the neutral value) until
// its concern lands in its own EQCoreController+<Concern>.cpp.

#include "Tavrix/Core/EQCoreController.hpp"

namespace tavrix {

// EQ and master controls.

// Undo and redo.
void EQCoreController::beginUndoTransaction() {}
void EQCoreController::commitUndoTransaction() {}
void EQCoreController::undo() {}
void EQCoreController::redo() {}

// Update check, onboarding and capture permission.
void EQCoreController::setAutomaticUpdateChecksEnabled(bool) {}
void EQCoreController::checkForUpdatesManual() {}
void EQCoreController::completeOnboarding(bool) {}
void EQCoreController::probeSystemAudioPermission(bool) {}
void EQCoreController::playPermissionVerificationChime() {}
void EQCoreController::dismissSilentTapWarning() {}
void EQCoreController::openSystemAudioRecordingSettings() {}
void EQCoreController::notifyReturnedFromPrivacySettings() {}
void EQCoreController::handleEngineStateForPermission(const EngineState&) {}
void EQCoreController::recordHardTCCPermissionError(std::optional<std::int32_t>) {}
void EQCoreController::recordLiveAudioVerified() {}
void EQCoreController::updateSilentTapSuspicion(bool) {}

// Mixer rules and per-application commands.

// Automatic scenes and device profiles.

// Ducking and focus.

// Preset library, band and preset edits.
void EQCoreController::saveCurrentAsNewPreset(const std::string&) {}
void EQCoreController::applyReferenceProfile(const std::string&, const std::string&, const EQPreset&, bool) {}
void EQCoreController::importConfirmedPreset(const std::string&, const EQPreset&) {}
void EQCoreController::copySlotAToBOrBack() {}
void EQCoreController::resetActivePreset() {}
void EQCoreController::deleteActiveCustomPreset() {}
void EQCoreController::undoLastPresetDeletion() {}
void EQCoreController::dismissDeletedPresetBanner() {}
void EQCoreController::toggleBandSolo(const UUID&) {}
void EQCoreController::setBassMagic(double, std::optional<double>, UndoCommitMode) {}
void EQCoreController::setBandDynamic(const UUID&, std::optional<double>, std::optional<double>, UndoCommitMode) {}
void EQCoreController::applyPreset(const EQPreset&, std::optional<UUID>, UndoCommitMode) {}
void EQCoreController::addBand(double, double) {}
void EQCoreController::removeBand(const UUID&) {}
void EQCoreController::applyAutoPreamp() {}

// Hot keys, URL automation and surround.
void EQCoreController::setHotKeysEnabled(bool) {}
void EQCoreController::updateHotKeyBinding(const HotKeyBinding&, HotKeyAction) {}
void EQCoreController::resetHotKeyBindings() {}
void EQCoreController::setAllowExternalURLAutomation(bool) {}
void EQCoreController::setSurroundPolicy(SurroundAudioPolicy) {}

// Master-volume listeners and output-device changes.
void EQCoreController::installMasterVolumeListeners(coreaudio::AudioObjectID) {}
void EQCoreController::removeMasterVolumeListeners() {}
void EQCoreController::handleOutputDeviceChanged(const AudioDeviceInfo&) {}

// Input device routing.
void EQCoreController::selectInputDevice(std::uint32_t) {}
void EQCoreController::toggleKeepBuiltInMicForBT() {}
void EQCoreController::enforceInputRouting(bool) {}
void EQCoreController::cancelDelayedInputEnforcement() {}

// Device listeners and audio-service restart.
void EQCoreController::installDeviceListeners() {}
void EQCoreController::removeDeviceListeners() {}

// Backup, factory reset and uninstall.
std::optional<std::pair<BinaryData, std::string>> EQCoreController::makeBackupExport() { return std::nullopt; }
void EQCoreController::importBackupBundle(const TavrixBackupBundle&) {}
void EQCoreController::resetAllSettingsToDefaults() {}
void EQCoreController::prepareForCleanUninstall(bool) {}

// The login-item service offers no settings pane on this desktop yet.
void EQCoreController::openLoginItemsSettings() {}

} // namespace tavrix
