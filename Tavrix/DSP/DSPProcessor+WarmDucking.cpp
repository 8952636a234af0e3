// The warm-ducking path: the ducked applications' sub-mix through a gentle low-pass, so they
// recede in brightness as well as in level. Audio thread only.

#include "Tavrix/DSP/DSPProcessor.hpp"

#include <cmath>

namespace tavrix {

void DSPProcessor::processWarmDucking(int frameCount) noexcept TAVRIX_NONBLOCKING {
    const int n = std::clamp(frameCount, 0, chunkFrames);
    const float* ducked = rt_.bgDuckScratch.data();
    double* work = rt_.bgDuckWorkBuf.data();
    for (int i = 0; i < 2 * n; ++i) work[i] = std::isfinite(ducked[i]) ? double(ducked[i]) : 0.0;

    if (rt_.bgDuckRampRemaining > 0) {
        processRampedSVF(work, n, rt_.bgDuckRampRemaining, rt_.bgDuckLPCur, rt_.bgDuckLPTgt, rt_.bgDuckLPState);
        rt_.bgDuckRampRemaining = std::max(0, rt_.bgDuckRampRemaining - n);
    } else if (!rt_.bgDuckLPCur.isIdentity()) {
        SVFStereoState& s = rt_.bgDuckLPState;
        for (int i = 0; i < n; ++i) {
            work[2 * i] = svfStep(rt_.bgDuckLPCur, work[2 * i], s.ic1[0], s.ic2[0]);
            work[2 * i + 1] = svfStep(rt_.bgDuckLPCur, work[2 * i + 1], s.ic1[1], s.ic2[1]);
        }
        applyStateHygiene(s);
    }

    float* mix = rt_.mixScratch.data();
    for (int i = 0; i < 2 * n; ++i) {
        const float v = float(work[i]);
        if (std::isfinite(v)) mix[i] += v;
    }

    if (rt_.bgDuckRampRemaining == 0 && !rt_.bgDuckTargetActive) {
        // The fade to neutral has ended: from the next chunk the ducked slots mix straight in.
        rt_.bgDuckLPState = {};
        rt_.bgDuckLPCur = rt_.bgDuckLPTgt = SVFCoeffs::identity;
        rt_.bgDuckActiveSlotMask = 0;
        rt_.bgDuckRunning = false;
    }
}

} // namespace tavrix
