#pragma once
// Designs that turn a band description into state-variable filter coefficients. Run by the
// writer side off the audio thread; pure functions on values.
//
// Unusable input never silences: a sample rate that is not a positive finite number, an
// inactive band or a coefficient that is not finite gives SVFCoeffs::identity.

#include "Tavrix/DSP/SVFCoeffs.hpp"
#include "TavrixShared/Model/EQBand.hpp"

namespace tavrix {

/// A static equalizer band. Its response equals the band's cookbook biquad, so what the graph
/// draws is what plays.
SVFCoeffs makeBandSVFCoeffs(const EQBand& band, double sampleRate) noexcept;

/// The filter that stands in for the whole cascade while the band is soloed, so the user hears
/// the region the band acts on. A disabled band can be auditioned.
SVFCoeffs makeSoloAuditionSVFCoeffs(const EQBand& band, double sampleRate) noexcept;

/// The level detector of a dynamic band; only the gain types have one.
SVFCoeffs makeDetectorSVFCoeffs(FilterType filterType, double freq, double q, double sampleRate) noexcept;

} // namespace tavrix
