// The two fixed filter groups after the band cascade: Quick EQ (bass, mid and treble tone
// controls) and loudness (two shelves following the master volume). Each glides to the
// targets the take step set and parks itself once switched off and ramped out. Audio thread.

#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/DSP/SVFCascadeKernel.hpp"
#include "Tavrix/DSP/SVFGlide.hpp"

#include <algorithm>

namespace tavrix {

void DSPProcessor::processQuickEQ(int frameCount) noexcept TAVRIX_NONBLOCKING {
    if (!rt_.localQuickEQRunning) return;
    double* buffer = rt_.stereoWorkBuf.data();
    const std::array<SVFStereoState*, 3> states{&rt_.quickLowState, &rt_.quickMidState, &rt_.quickHighState};
    const std::array<SVFCoeffs*, 3> current{&rt_.quickLowCur, &rt_.quickMidCur, &rt_.quickHighCur};
    const std::array<const SVFCoeffs*, 3> target{&rt_.quickLowTgt, &rt_.quickMidTgt, &rt_.quickHighTgt};

    rt_.quickRampRemaining =
        processFilterGroup(buffer, frameCount, rt_.quickRampRemaining, current.data(), target.data(), states.data(), 3);

    if (!rt_.localQuickEQTargetActive && rt_.quickRampRemaining < 1) {
        for (int f = 0; f < 3; ++f) {
            *states[f] = {};
            *current[f] = SVFCoeffs::identity;
        }
        rt_.localQuickEQRunning = false;
    }
}

void DSPProcessor::processLoudness(int frameCount) noexcept TAVRIX_NONBLOCKING {
    if (!rt_.localLoudnessRunning) return;
    double* buffer = rt_.stereoWorkBuf.data();
    int first = 0;
    if (rt_.loudnessRampRemaining >= 1) {
        const int R = rt_.loudnessRampRemaining;
        const int glided = std::min(R, frameCount);
        SVFGlide low(rt_.loudnessLowCur, rt_.loudnessLowTgt, R);
        SVFGlide high(rt_.loudnessHighCur, rt_.loudnessHighTgt, R);
        for (int i = 0; i < glided; ++i) {
            svfStepFrame(low.step(), buffer + 2 * i, rt_.loudnessLowState);
            svfStepFrame(high.step(), buffer + 2 * i, rt_.loudnessHighState);
        }
        if (R <= frameCount) {
            rt_.loudnessLowCur = rt_.loudnessLowTgt;
            rt_.loudnessHighCur = rt_.loudnessHighTgt;
            rt_.loudnessRampRemaining = 0;
            first = glided;
        } else {
            rt_.loudnessLowCur = low.stored();
            rt_.loudnessHighCur = high.stored();
            rt_.loudnessRampRemaining = R - frameCount;
            first = frameCount;
        }
    }
    // The static part, with the state hygiene of the whole block.
    const SVFCoeffs* coeffs[2] = {&rt_.loudnessLowCur, &rt_.loudnessHighCur};
    SVFStereoState* states[2] = {&rt_.loudnessLowState, &rt_.loudnessHighState};
    processStaticCascade(buffer + 2 * first, frameCount - first, coeffs, states, 2);

    if (rt_.loudnessRampRemaining < 1 && !rt_.localLoudnessTargetActive) {
        rt_.loudnessLowState = rt_.loudnessHighState = {};
        rt_.loudnessLowCur = rt_.loudnessHighCur = SVFCoeffs::identity;
        rt_.localLoudnessRunning = false;
    }
}

} // namespace tavrix
