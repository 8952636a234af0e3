#pragma once
// What the dock's controls do to a band: the one band edit step (find the band by id in the
// store's preset, change a copy, assign it back, always commit), the drag bracket around a
// track's drag, and the actions built on them. Qt-free. Main thread only.

#include "TavrixShared/Model/EQBand.hpp"
#include "TavrixShared/Presets/UndoCommitMode.hpp"
#include "TavrixShared/Support/UUID.hpp"

#include <functional>

namespace tavrix {

class EQStore;

namespace DockBandActions {
/// Changes the band with `bandID` when the preset still holds it, then commits with `undo`
/// in every case, so the core always hears of the edit the user made.
void bandEditStep(EQStore& store, const UUID& bandID, const std::function<void(EQBand&)>& change,
                  const UndoCommitMode& undo);
/// A track's drag start and end: one undo transaction around the drag's `none` commits.
void dragBracket(EQStore& store, bool isDragging);
/// Flips the band on or off, one discrete undo step.
void toggleBandEnabled(EQStore& store, const UUID& bandID);
} // namespace DockBandActions

} // namespace tavrix
