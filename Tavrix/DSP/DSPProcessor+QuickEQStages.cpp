// The two fixed filter groups after the band cascade: Quick EQ (bass, mid and treble tone
// controls) and loudness (two shelves following the master volume). Each glides to the
// targets the take step set and parks itself once switched off and ramped out. Audio thread.

#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/DSP/SVFCascadeKernel.hpp"
#include "Tavrix/DSP/SVFGlide.hpp"

#include <algorithm>

namespace tavrix {

void DSPProcessor::processQuickEQ(int frameCount) noexcept TAVRIX_NONBLOCKING {
    if (!localQuickEQRunning) return;
    double* buffer = stereoWorkBuf.data();
    const std::array<SVFStereoState*, 3> states{&quickLowState, &quickMidState, &quickHighState};
    const std::array<SVFCoeffs*, 3> current{&quickLowCur, &quickMidCur, &quickHighCur};
    const std::array<const SVFCoeffs*, 3> target{&quickLowTgt, &quickMidTgt, &quickHighTgt};

    quickRampRemaining =
        processFilterGroup(buffer, frameCount, quickRampRemaining, current.data(), target.data(), states.data(), 3);

    if (!localQuickEQTargetActive && quickRampRemaining < 1) {
        for (int f = 0; f < 3; ++f) {
            *states[f] = {};
            *current[f] = SVFCoeffs::identity;
        }
        localQuickEQRunning = false;
    }
}

void DSPProcessor::processLoudness(int frameCount) noexcept TAVRIX_NONBLOCKING {
    if (!localLoudnessRunning) return;
    double* buffer = stereoWorkBuf.data();
    int first = 0;
    if (loudnessRampRemaining >= 1) {
        const int R = loudnessRampRemaining;
        const int glided = std::min(R, frameCount);
        SVFGlide low(loudnessLowCur, loudnessLowTgt, R);
        SVFGlide high(loudnessHighCur, loudnessHighTgt, R);
        for (int i = 0; i < glided; ++i) {
            svfStepFrame(low.step(), buffer + 2 * i, loudnessLowState);
            svfStepFrame(high.step(), buffer + 2 * i, loudnessHighState);
        }
        if (R <= frameCount) {
            loudnessLowCur = loudnessLowTgt;
            loudnessHighCur = loudnessHighTgt;
            loudnessRampRemaining = 0;
            first = glided;
        } else {
            loudnessLowCur = low.stored();
            loudnessHighCur = high.stored();
            loudnessRampRemaining = R - frameCount;
            first = frameCount;
        }
    }
    // The static part, with the state hygiene of the whole block.
    const SVFCoeffs* coeffs[2] = {&loudnessLowCur, &loudnessHighCur};
    SVFStereoState* states[2] = {&loudnessLowState, &loudnessHighState};
    processStaticCascade(buffer + 2 * first, frameCount - first, coeffs, states, 2);

    if (loudnessRampRemaining < 1 && !localLoudnessTargetActive) {
        loudnessLowState = loudnessHighState = {};
        loudnessLowCur = loudnessHighCur = SVFCoeffs::identity;
        localLoudnessRunning = false;
    }
}

} // namespace tavrix
