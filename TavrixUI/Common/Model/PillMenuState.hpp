#pragma once
// The flag the glass menu pill shares with the application controller: true while a pill menu
// is being presented, and until the main-queue turn after it closed, so the controller does not
// close the mixer panel on its own meanwhile. One process-wide value. Main thread only.

namespace tavrix {

struct PillMenuState {
    bool isPresentingPillMenu = false;

    static PillMenuState& shared();
};

} // namespace tavrix
