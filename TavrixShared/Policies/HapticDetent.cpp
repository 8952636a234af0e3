/*
 * Grants a request only when `minimumInterval` has passed since the last granted one.
 */
#include "TavrixShared/Policies/HapticDetent.hpp"

namespace tavrix {

bool HapticDetent::performAlignment(double now) {
    // The negated test also refuses a NaN time, which once stored would block every later request.
    if (!(now - lastFeedback_ >= minimumInterval)) return false;
    lastFeedback_ = now;
    return true;
}

} // namespace tavrix
