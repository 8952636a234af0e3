/*
 * Counts an alignment only after the detent's rate limit lets it through.
 */
#include "TavrixUI/Common/Model/HapticPlayer.hpp"

namespace tavrix {

bool HapticPlayer::performAlignment(double now) {
    if (!detent_.performAlignment(now)) return false;
    ++alignmentCount_;
    return true;
}

} // namespace tavrix
