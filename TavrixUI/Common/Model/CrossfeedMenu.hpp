#pragma once
// The headphone-crossfeed menu and the loudness boost test that the editor's processing row and
// the mixer's sound strip both show. Main thread only (they read the store).

#include "TavrixUI/Store/PillMenuItem.hpp"

#include <vector>

namespace tavrix {

class EQStore;

/// The checks follow the preset's stored mode, so a paused mode stays checked.
std::vector<PillMenuItem> crossfeedMenuItems(EQStore& store);
/// The loudness contour adds gain at the current volume (its dot shows).
bool isLoudnessBoosting(const EQStore& store);

} // namespace tavrix
