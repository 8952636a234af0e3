// The equalizer band cascade of the render chain: every filter slot in use, in ascending slot
// order, so a dynamic band's detector hears the output of the slots below it. Audio thread.

#include "Tavrix/DSP/BandCascadeKernels.hpp"
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/DSP/SVFCascadeKernel.hpp"

#include <bit>

namespace tavrix {

void DSPProcessor::processBandCascade(int frameCount) noexcept TAVRIX_NONBLOCKING {
    double* buffer = rt_.stereoWorkBuf.data();

    // The steady state (every slot in use a static band with no glide and no fade) goes to the
    // wavefront kernel, which is bit-identical to the slot-by-slot loop below.
    bool steady = (rt_.activeSlotMask & ~rt_.targetActiveMask) == 0 && (rt_.activeSlotMask & rt_.dynamicActiveMask) == 0;
    for (std::uint64_t pending = rt_.activeSlotMask; steady && pending != 0; pending &= pending - 1)
        steady = rt_.svfRampRemaining[std::countr_zero(pending)] < 1;
    if (steady) {
        processStaticCascade(buffer, frameCount, rt_.activeSlotMask, rt_.svfCurrentCoeffs.data(), rt_.svfStates.data());
        return;
    }

    for (std::uint64_t pending = rt_.activeSlotMask; pending != 0; pending &= pending - 1) {
        const int s = std::countr_zero(pending);
        const std::uint64_t bit = std::uint64_t(1) << s;
        const bool wanted = (rt_.targetActiveMask & bit) != 0;
        if (wanted && (rt_.dynamicActiveMask & bit)) {
            processDynamicBand(buffer, frameCount, rt_.svfDynamicStates[s], rt_.svfStates[s], rt_.svfCurrentCoeffs[s],
                               rt_.svfRampRemaining[s], rt_.sampleRateCache);
            continue;
        }
        if (processStaticBandSlot(buffer, frameCount, wanted, rt_.svfStates[s], rt_.svfCurrentCoeffs[s], rt_.svfTargetCoeffs[s],
                                  rt_.svfRampRemaining[s])) {
            releaseBandSlot(s);
            rt_.activeSlotMask &= ~bit;
            rt_.targetActiveMask &= ~bit;
            rt_.dynamicActiveMask &= ~bit;
        }
    }
}

} // namespace tavrix
