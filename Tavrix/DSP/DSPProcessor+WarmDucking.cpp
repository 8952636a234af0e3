// The warm-ducking path: the ducked applications' sub-mix through a gentle low-pass, so they
// recede in brightness as well as in level. Audio thread only.

#include "Tavrix/DSP/DSPProcessor.hpp"

#include <cmath>

namespace tavrix {

void DSPProcessor::processWarmDucking(int frameCount) noexcept TAVRIX_NONBLOCKING {
    const int n = std::clamp(frameCount, 0, chunkFrames);
    const float* ducked = bgDuckScratch.data();
    double* work = bgDuckWorkBuf.data();
    for (int i = 0; i < 2 * n; ++i) work[i] = std::isfinite(ducked[i]) ? double(ducked[i]) : 0.0;

    if (bgDuckRampRemaining > 0) {
        processRampedSVF(work, n, bgDuckRampRemaining, bgDuckLPCur, bgDuckLPTgt, bgDuckLPState);
        bgDuckRampRemaining = std::max(0, bgDuckRampRemaining - n);
    } else if (!bgDuckLPCur.isIdentity()) {
        SVFStereoState& s = bgDuckLPState;
        for (int i = 0; i < n; ++i) {
            work[2 * i] = svfStep(bgDuckLPCur, work[2 * i], s.ic1[0], s.ic2[0]);
            work[2 * i + 1] = svfStep(bgDuckLPCur, work[2 * i + 1], s.ic1[1], s.ic2[1]);
        }
        applyStateHygiene(s);
    }

    float* mix = mixScratch.data();
    for (int i = 0; i < 2 * n; ++i) {
        const float v = float(work[i]);
        if (std::isfinite(v)) mix[i] += v;
    }

    if (bgDuckRampRemaining == 0 && !bgDuckTargetActive) {
        // The fade to neutral has ended: from the next chunk the ducked slots mix straight in.
        bgDuckLPState = {};
        bgDuckLPCur = bgDuckLPTgt = SVFCoeffs::identity;
        bgDuckActiveSlotMask = 0;
        bgDuckRunning = false;
    }
}

} // namespace tavrix
