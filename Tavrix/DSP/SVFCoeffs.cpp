/*
 * Runs one stereo filter over a block while its coefficients glide to a target, finishing any
 * remaining frames at the target itself.
 */
#include "Tavrix/DSP/SVFCoeffs.hpp"

#include "Tavrix/DSP/SVFGlide.hpp"

#include <algorithm>

namespace tavrix {

void processRampedSVF(double* buffer, int frameCount, int rampRemaining, SVFCoeffs& current, const SVFCoeffs& target,
                      SVFStereoState& state) noexcept TAVRIX_NONBLOCKING {
    if (current.isIdentity() && target.isIdentity()) {
        // Two identities may still differ in g and k, so the copy is needed.
        current = target;
        return;
    }
    const int n = std::max(frameCount, 0);
    const int ramp = std::max(rampRemaining, 0);
    const int glided = std::min(ramp, n);

    if (ramp > 0) {
        SVFGlide glide(current, target, ramp);
        for (int i = 0; i < glided; ++i) svfStepFrame(glide.step(), buffer + 2 * i, state);
        // A ramp of 480 over 128 frames ends here, short of the target.
        if (ramp > n) {
            current = glide.stored();
            applyStateHygiene(state);
            return;
        }
    }

    current = target;
    if (!target.isIdentity()) {
        for (int i = glided; i < n; ++i) svfStepFrame(target, buffer + 2 * i, state);
    }
    applyStateHygiene(state);
}

} // namespace tavrix
