#pragma once
// The write every preset-wide control of the processing card (preamp, balance) makes: change the
// active preset, publish it, and commit the edit. Qt-free. Main thread only.

#include "TavrixShared/Presets/UndoCommitMode.hpp"

#include <functional>

namespace tavrix {

class EQStore;
struct EQPreset;

/// Applies `change` to a copy of the active preset, publishes the copy and commits it with `undo`.
void commitPresetWideEdit(EQStore& store, const std::function<void(EQPreset&)>& change, const UndoCommitMode& undo);

} // namespace tavrix
