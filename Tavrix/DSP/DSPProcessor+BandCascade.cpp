// The equalizer band cascade of the render chain: every filter slot in use, in ascending slot
// order, so a dynamic band's detector hears the output of the slots below it. Audio thread.

#include "Tavrix/DSP/BandCascadeKernels.hpp"
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/DSP/SVFCascadeKernel.hpp"

#include <bit>

namespace tavrix {

void DSPProcessor::processBandCascade(int frameCount) noexcept TAVRIX_NONBLOCKING {
    double* buffer = stereoWorkBuf.data();

    // The steady state (every slot in use a static band with no glide and no fade) goes to the
    // wavefront kernel, which is bit-identical to the slot-by-slot loop below.
    bool steady = (activeSlotMask & ~targetActiveMask) == 0 && (activeSlotMask & dynamicActiveMask) == 0;
    for (std::uint64_t pending = activeSlotMask; steady && pending != 0; pending &= pending - 1)
        steady = svfRampRemaining[std::countr_zero(pending)] < 1;
    if (steady) {
        processStaticCascade(buffer, frameCount, activeSlotMask, svfCurrentCoeffs.data(), svfStates.data());
        return;
    }

    for (std::uint64_t pending = activeSlotMask; pending != 0; pending &= pending - 1) {
        const int s = std::countr_zero(pending);
        const std::uint64_t bit = std::uint64_t(1) << s;
        const bool wanted = (targetActiveMask & bit) != 0;
        if (wanted && (dynamicActiveMask & bit)) {
            processDynamicBand(buffer, frameCount, svfDynamicStates[s], svfStates[s], svfCurrentCoeffs[s],
                               svfRampRemaining[s], sampleRateCache);
            continue;
        }
        if (processStaticBandSlot(buffer, frameCount, wanted, svfStates[s], svfCurrentCoeffs[s], svfTargetCoeffs[s],
                                  svfRampRemaining[s])) {
            releaseBandSlot(s);
            activeSlotMask &= ~bit;
            targetActiveMask &= ~bit;
            dynamicActiveMask &= ~bit;
        }
    }
}

} // namespace tavrix
