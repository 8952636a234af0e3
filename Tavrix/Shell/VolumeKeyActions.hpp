#pragma once
// The application delegate's side of the volume keys: applying the core's volume-key settings
// to the interceptor and reporting the tap's state, and performing one intercepted key.
// Main thread.

#include "Tavrix/Shell/HotKeyAndVolumeKeyCore.hpp"
#include "Tavrix/Shell/VolumeKeyInterceptor.hpp"
#include "TavrixShared/Policies/HapticDetent.hpp"

namespace tavrix {

/// A failed tap is reported only when the Accessibility trust was there to start it.
void applyVolumeKeyConfiguration(HotKeyAndVolumeKeyCore& core, VolumeKeyInterceptor& interceptor);

/// Changes the master volume or its mute through the core and shows the volume display; an
/// output that cannot be controlled swallows the key without either.
void handleVolumeKeyAction(const VolumeKeyAction& action, HotKeyAndVolumeKeyCore& core, HapticDetent& detent);

} // namespace tavrix
