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

// Backup, factory reset and uninstall.
std::optional<std::pair<BinaryData, std::string>> EQCoreController::makeBackupExport() { return std::nullopt; }
void EQCoreController::importBackupBundle(const TavrixBackupBundle&) {}
void EQCoreController::resetAllSettingsToDefaults() {}
void EQCoreController::prepareForCleanUninstall(bool) {}

// The login-item service offers no settings pane on this desktop yet.
void EQCoreController::openLoginItemsSettings() {}

} // namespace tavrix
