#pragma once
// The main screen's available area in the shell's terms: points, origin at the bottom left of
// the screens. Main thread, with an application object.

#include "TavrixShared/Protocol/IPCAnchorRect.hpp"

#include <optional>

namespace tavrix {

/// None without a screen.
std::optional<IPCAnchorRect> mainScreenVisibleFrame();

} // namespace tavrix
