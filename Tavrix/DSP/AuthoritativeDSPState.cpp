/*
 * Converts the default ducking depth from decibels to the linear gain a new record holds.
 */
#include "Tavrix/DSP/AuthoritativeDSPState.hpp"

#include "TavrixShared/Model/EQDSPConstants.hpp"

namespace tavrix {

float AuthoritativeMainDSPState::defaultDuckingLinearGain() noexcept {
    return static_cast<float>(EQDSPConstants::duckingLinearGain(EQDSPConstants::defaultDuckingDepthDB));
}

} // namespace tavrix
