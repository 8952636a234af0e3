#include "Tavrix/Engine/SilentTapDetector.hpp"

namespace tavrix {

void SilentTapDetector::timerReset() {
    continuousActiveStartUptime.reset();
    lastZeroCheckUptime.reset();
    midSessionZeroStartUptime.reset();
    consecutiveZeroCheckIntervals = 0;
    preVerifiedBaselineExactZero = 0;
    lastObservedNonZeroCallbacks = 0;
    midSessionBaselineExactZero = 0;
    midSessionBaselineNonZero = 0;
}

} // namespace tavrix
