#pragma once
// The power switch the editor's header and the mixer's sound strip share. Main thread only.

namespace tavrix {

class EQStore;

/// Switches the equalizer on once (clearing a stale bypass); afterwards toggles the bypass.
void eqActiveToggleAction(EQStore& store);

} // namespace tavrix
