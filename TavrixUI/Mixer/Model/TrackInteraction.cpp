#include "TavrixUI/Mixer/Model/TrackInteraction.hpp"

#include "TavrixShared/Support/Rounding.hpp"

#include <cmath>

namespace tavrix {

double quantise(double value, double step) {
    // Quotients such as 1.0045 / 0.001 land a hair under the half; the nudge rounds them as written.
    const double scaled = value / step;
    const double nudged = scaled + std::copysign(1e-9, scaled);
    return roundHalfAwayFromZero(nudged) * step;
}

} // namespace tavrix
