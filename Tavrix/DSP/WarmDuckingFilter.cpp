/*
 * Describes a fixed low-pass as an equalizer band and designs it through makeBandSVFCoeffs,
 * sharing that path's identity fallback for an unusable sample rate.
 */
#include "Tavrix/DSP/WarmDuckingFilter.hpp"

#include "Tavrix/DSP/SVFDesign.hpp"
#include "TavrixShared/Model/EQDSPConstants.hpp"

namespace tavrix {

SVFCoeffs makeWarmDuckingLPF(double sampleRate) noexcept {
    EQBand band;
    band.id = UUID::random();
    band.name = "WarmBubbleLPF";
    band.type = FilterType::lowpass;
    band.freq = EQDSPConstants::warmDuckingCutoffHz;
    band.q = EQDSPConstants::warmDuckingQ;
    band.gain = 0;
    // An inactive band would design as the identity and filter nothing.
    band.enabled = true;
    return makeBandSVFCoeffs(band, sampleRate);
}

} // namespace tavrix
