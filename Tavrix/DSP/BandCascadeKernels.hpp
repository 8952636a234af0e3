#pragma once
// The two kernels of the equalizer band cascade, one filter slot over one block of
// interleaved stereo Double frames in place: a static band (gliding, ringing down after its
// removal) and a dynamic band (a level detector and a gain law once per control block).
// These are the reference forms; any faster cascade must reproduce them bit for bit.
//
// Audio thread; no allocation.

#include "Tavrix/DSP/DynamicBandSpec.hpp"
#include "Platform/RealtimeAnnotations.hpp"
#include "Tavrix/DSP/SVFCoeffs.hpp"

namespace tavrix {

/// A static slot. A wanted slot filters the block, gliding over the first frames of a ramp in
/// progress. A slot no longer wanted has glided (or glides) to its neutral form and then only
/// rings its state down with input 0 (g at least 0.08, k at least 1/sqrt(2): fast and never
/// resonant), leaving the buffer untouched. Returns true once a fading slot's four state
/// values are all below 1e-7: the caller frees it.
bool processStaticBandSlot(double* buffer, int frameCount, bool wanted, SVFStereoState& state, SVFCoeffs& current,
                           const SVFCoeffs& target, int& rampRemaining) noexcept TAVRIX_NONBLOCKING;

/// A dynamic band over a block, in control blocks of 32 frames (64 above 64 kHz): the
/// detector measures the band's region of the input, RMS and peak envelopes follow it, a 2:1
/// law with a 6 dB soft knee sets a gain change of at most the band's range, smoothed with
/// attack and sustain-dependent release, and the band is redesigned at its static gain plus
/// that change and glided to it across the block. A take-step ramp in progress glides over
/// its own length while the detector keeps working. Nothing happens for 0 frames or an
/// inactive spec.
void processDynamicBand(double* buffer, int frameCount, DynamicBandRTState& rt, SVFStereoState& state,
                        SVFCoeffs& current, int& rampRemaining, double sampleRate) noexcept TAVRIX_NONBLOCKING;

} // namespace tavrix
