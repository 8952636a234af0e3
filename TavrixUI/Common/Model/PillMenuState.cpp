/*
 * Creates the shared flag on first use and keeps it until exit.
 */
#include "TavrixUI/Common/Model/PillMenuState.hpp"

namespace tavrix {

PillMenuState& PillMenuState::shared() {
    static PillMenuState state;
    return state;
}

} // namespace tavrix
