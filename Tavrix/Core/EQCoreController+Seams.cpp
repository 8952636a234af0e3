// Methods of concerns not built yet. Each does nothing (or answers the neutral value) until
// its concern lands in its own EQCoreController+<Concern>.cpp.

#include "Tavrix/Core/EQCoreController.hpp"

namespace tavrix {

// EQ and master controls.
void EQCoreController::switchABSlot(ABSlot) {}
void EQCoreController::setCrossfeed(CrossfeedMode) {}
void EQCoreController::setLimiterEnabled(bool) {}
void EQCoreController::setMixerEnabled(bool) {}
void EQCoreController::setMasterVolume(float) {}
void EQCoreController::toggleMasterMute() {}
void EQCoreController::toggleLoudness() {}
void EQCoreController::toggleSpectrum() {}
void EQCoreController::toggleAutoHeadphoneCrossfeed() {}
void EQCoreController::setQuickEQGain(QuickEQZone, double, std::optional<std::string>) {}
void EQCoreController::resetQuickEQGain(QuickEQZone) {}
void EQCoreController::resetAllQuickEQ() {}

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
bool EQCoreController::refreshAudioApps() { return false; }
std::set<std::string> EQCoreController::excludedAppKeys() const { return {}; }
void EQCoreController::setAppVolume(const std::string&, const std::string&, double) {}
void EQCoreController::toggleAppMute(const std::string&, const std::string&) {}
void EQCoreController::setAppOutputRoute(const std::string&, const std::string&, std::optional<std::string>) {}
void EQCoreController::setAppToneTrim(const std::string&, const std::string&, const AppToneTrim&) {}
void EQCoreController::resetAppToneTrim(const std::string&, const std::string&) {}
void EQCoreController::toggleAppExcluded(const std::string&, const std::string&) {}
void EQCoreController::toggleAppPinned(const std::string&, const std::string&) {}
void EQCoreController::toggleAppSolo(const std::string&) {}
void EQCoreController::toggleAppFocus(const std::string&) {}
void EQCoreController::clearAppSolo() {}
void EQCoreController::clearAppFocus() {}
void EQCoreController::toggleAutoExcludeDAWVoIP() {}
void EQCoreController::resetAllMixerRules() {}

// Automatic scenes and device profiles.
void EQCoreController::evaluateAutoAppScenes() {}
void EQCoreController::setAutoAppScenesEnabled(bool) {}
void EQCoreController::setAppSceneRule(const std::string&, std::optional<std::string>) {}
void EQCoreController::applyRecommendedAppScenes(const std::map<std::string, std::string>&) {}
void EQCoreController::clearAllAppSceneRules() {}
void EQCoreController::toggleAutoDeviceProfiles() {}
EQPreset EQCoreController::routePreset(const AudioDeviceInfo&) const { return preset; }

// Ducking and focus.
void EQCoreController::evaluateAutoDucking() {}
void EQCoreController::toggleAutoDucking() {}
void EQCoreController::toggleWarmDucking() {}
void EQCoreController::setDuckingDepthDB(double) {}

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
