// Methods of concerns not built yet. Each does nothing (or answers the neutral value) until
// its concern lands in its own EQCoreController+<Concern>.cpp.

#include "Tavrix/Core/EQCoreController.hpp"

namespace tavrix {

// Backup, factory reset and uninstall.
std::optional<std::pair<BinaryData, std::string>> EQCoreController::makeBackupExport() { return std::nullopt; }
void EQCoreController::importBackupBundle(const TavrixBackupBundle&) {}
void EQCoreController::resetAllSettingsToDefaults() {}
void EQCoreController::prepareForCleanUninstall(bool) {}

// The login-item service offers no settings pane on this desktop yet.
void EQCoreController::openLoginItemsSettings() {}

} // namespace tavrix
