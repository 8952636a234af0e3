#pragma once
// What a global shortcut does: its change to the core and the toast that tells the user.
// Also the URL commands' way to run a hot-key action. Main thread.

#include "Tavrix/Shell/HotKeyAndVolumeKeyCore.hpp"

namespace tavrix {

void handleHotKeyAction(HotKeyAction action, HotKeyAndVolumeKeyCore& core);

} // namespace tavrix
