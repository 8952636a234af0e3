// Methods of concerns not built yet. Each does nothing (or answers the neutral value) until
// its concern lands in its own EQCoreController+<Concern>.cpp.

#include "Tavrix/Core/EQCoreController.hpp"

namespace tavrix {

// The login-item service offers no settings pane on this desktop yet.
void EQCoreController::openLoginItemsSettings() {}

} // namespace tavrix
