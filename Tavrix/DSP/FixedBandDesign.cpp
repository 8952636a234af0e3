/*
 * Packs loose filter parameters into a temporary EQBand and returns the coefficients
 * makeBandSVFCoeffs designs from it.
 */
#include "Tavrix/DSP/FixedBandDesign.hpp"

#include "Tavrix/DSP/SVFDesign.hpp"

namespace tavrix {

SVFCoeffs makeFixedBandSVFCoeffs(std::string_view name, FilterType type, double freq, double q, double gainDB,
                                 bool enabled, double sampleRate) {
    // Fields not assigned below, such as any dynamic settings, keep EQBand's defaults.
    EQBand band;
    band.id = UUID::random();
    band.name = std::string(name);
    band.type = type;
    band.freq = freq;
    band.q = q;
    band.gain = gainDB;
    band.enabled = enabled;
    return makeBandSVFCoeffs(band, sampleRate);
}

} // namespace tavrix
