#pragma once
// The shared filter mathematics of the equalizer: band activity, biquad coefficients
// (Audio EQ Cookbook forms), the solo audition filter, magnitude responses of a section
// and of a cascade, and the highest point of a curve.
//
// Pure functions on values, callable from any thread. No function fails: unusable input
// gives the identity section or 0 dB, and no coefficient is ever non-finite. The
// magnitude functions allocate nothing; only the list builders allocate.

#include "TavrixShared/Model/EQBand.hpp"
#include "TavrixShared/Model/ToneTrim.hpp"

#include <span>
#include <vector>

namespace tavrix {

/// One normalized section: H(z) = (b0 + b1·z⁻¹ + b2·z⁻²) / (1 + a1·z⁻¹ + a2·z⁻²).
/// Default-constructed, it is the identity section.
struct BiquadCoeffs {
    double b0 = 1;
    double b1 = 0;
    double b2 = 0;
    double a1 = 0;
    double a2 = 0;

    static constexpr BiquadCoeffs identity() { return {}; }
    bool operator==(const BiquadCoeffs&) const = default;
};

/// Enabled, finite freq and q, and either a non-gain type or a finite gain above 0.001 dB.
bool isBandActive(const EQBand& band) noexcept;
/// The band's own dynamic-activity test.
bool isBandDynamicActive(const EQBand& band) noexcept;
/// The DSP builds a filter exactly for the bands that pass this.
bool isBandActiveInDSP(const EQBand& band) noexcept;

// The clamps a band is designed with; the DSP applies the same ones.
/// max(20, min(freq, 20000, 0.45·sampleRate)); the floor wins at very low rates.
double clampBandFreqHz(double freq, double sampleRate) noexcept;
/// q clamped to [0.1, 20].
double clampBandQ(double q) noexcept;
/// gain clamped to ±24 dB; a non-finite gain counts as 0.
double clampBandGainDB(double gain) noexcept;

/// The section of a band; identity unless the rate is finite and positive and the band
/// passes `isBandActive`.
BiquadCoeffs computeBiquadCoeffs(const EQBand& band, double sampleRate) noexcept;
/// What the user hears while the band is soloed: a band-pass around it, or a high- or
/// low-pass for the edge types. Ignores `enabled` and the gain.
BiquadCoeffs computeSoloAuditionCoeffs(const EQBand& band, double sampleRate) noexcept;
/// The sections of the statically active bands, in band order; empty unless sampleRate > 0.
std::vector<BiquadCoeffs> precomputeActiveBiquadCoeffs(std::span<const EQBand> bands, double sampleRate);

/// Magnitude in dB (10·log10 of the power ratio) of one section at ω given by its
/// trigonometric values; floored at -180 dB.
double evalBiquadMagnitudeDB(const BiquadCoeffs& coeffs, double cosW, double sinW, double cos2W,
                             double sin2W) noexcept;
/// The same at a frequency in Hz; 0 unless sampleRate > 0 and freq < 0.49·sampleRate.
double evalBiquadMagnitudeDB(const BiquadCoeffs& coeffs, double freq, double sampleRate) noexcept;
/// The response of one band at a frequency; 0 for an inactive band or an unusable rate or frequency.
double biquadMagnitudeDB(const EQBand& band, double freq, double sampleRate) noexcept;

/// Sum of the sections' responses in dB, as a product guarded against under- and overflow;
/// 0 for an empty list.
double evalCascadeMagnitudeDB(std::span<const BiquadCoeffs> coeffsList, double cosW, double sinW, double cos2W,
                              double sin2W) noexcept;
/// The same at a frequency in Hz; 0 for an empty list, sampleRate <= 0 or freq >= 0.49·sampleRate.
double evalCascadeMagnitudeDB(std::span<const BiquadCoeffs> coeffsList, double freq, double sampleRate) noexcept;

/// Highest point, in dB and never below 0, of the response of the bands together with the
/// Quick EQ bands (preamp excluded), searched on a 161-point log grid from 20 Hz to 20 kHz
/// plus three probes around every active band.
double maxPresetCurvePeakDB(std::span<const EQBand> bands, const QuickEQOffset& quickEQOffset, double sampleRate);

/// The same for a preset (anything holding its `bands` as a list of `EQBand`).
template <class Preset>
    requires requires(const Preset& p) { std::span<const EQBand>(p.bands); }
double maxPresetCurvePeakDB(const Preset& preset, const QuickEQOffset& quickEQOffset, double sampleRate) {
    return maxPresetCurvePeakDB(std::span<const EQBand>(preset.bands), quickEQOffset, sampleRate);
}

} // namespace tavrix
