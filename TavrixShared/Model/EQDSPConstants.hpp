#pragma once
// Limits and small gain curves that the DSP and the UI must agree on, so that what the
// graph draws and what the mixer shows is what the render plays. Pure; callable from any
// thread, including the audio thread (no allocation, no lock).

#include <cstddef>

namespace tavrix::EQDSPConstants {

inline constexpr std::size_t maxBands = 32;
inline constexpr std::size_t maxMixerSlots = 24;

inline constexpr std::size_t fftRingSize = 4096;
inline constexpr std::size_t fftSpscSize = 16384;
inline constexpr std::size_t fftSpscMask = fftSpscSize - 1;
static_assert((fftSpscSize & fftSpscMask) == 0, "the spectrum ring is indexed by masking");

inline constexpr double limiterLookaheadMs = 1.8;

inline constexpr double warmDuckingCutoffHz = 800.0;
inline constexpr double warmDuckingQ = 0.7071067811865476;

inline constexpr double defaultDuckingDepthDB = 12.0;
inline constexpr double minDuckingDepthDB = 3.0;
inline constexpr double maxDuckingDepthDB = 24.0;

inline constexpr double loudnessHeadroomMultiplier = -0.75;

// The design limits of a band. The upper frequency stays below 0.45 of the rate because
// the bilinear transform cramps responses near Nyquist.
inline constexpr double minBandFreqHz = 20.0;
inline constexpr double maxBandFreqHz = 20000.0;
inline constexpr double maxBandFreqFractionOfSampleRate = 0.45;
inline constexpr double minBandQ = 0.1;
inline constexpr double maxBandQ = 20.0;
inline constexpr double maxBandGainDB = 24.0;
/// A gain band whose gain is within this many dB of 0 changes nothing and gets no filter.
inline constexpr double bandActivityEpsilonDB = 0.001;

/// A non-finite depth gives the default; otherwise the depth clamped to [3, 24] dB.
double clampDuckingDepthDB(double depthDB) noexcept;
/// 10^(-d/20) of the clamped depth d.
double duckingLinearGain(double depthDB) noexcept;

/// Weight 0...1 of loudness compensation at a master volume: 1 at 0.05 and below, a
/// smoothstep down to 0 at 0.6; 0 at 0.6 and above, at 1 or more, and for NaN.
double loudnessIntensity(float masterVolume) noexcept;

struct LoudnessBoost {
    double bassDB = 0;
    double airDB = 0;
    bool operator==(const LoudnessBoost&) const = default;
};
/// Shelf boosts (5.5·i, 2.4·i) dB for an intensity clamped to [0, 1]; NaN counts as 0.
LoudnessBoost loudnessBoostDB(double intensity) noexcept;
/// -0.75 times a finite positive bass boost; otherwise 0.
double loudnessHeadroomDB(double bassBoostDB) noexcept;

/// The software master-volume taper x²·(5/3 - (2/3)·x): 1/3 at the middle, 1 at the top;
/// 0 when muted or at 0.001 and below, 1 at 0.999 and above.
double softwareMasterLinearGain(float sliderPosition, bool muted) noexcept;

} // namespace tavrix::EQDSPConstants
