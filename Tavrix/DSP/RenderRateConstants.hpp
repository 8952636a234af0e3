#pragma once
// Every time-based quantity of the render, derived from the sample rate once, outside the
// per-sample loops. Pure; used on the audio thread (no allocation).

#include "Platform/RealtimeAnnotations.hpp"

namespace tavrix {

struct RenderRateConstants {
    /// The rate everything below was made for: clamped to 8,000...384,000 Hz, 48,000 when not finite.
    double sampleRate = 48000;
    int fadeTotal = 120;
    int rebuildFadeOutTotal = 240;
    double masterGainRampCoeff = 0;
    float slotGainRampCoeff = 0;
    int coeffRampSamples = 384;
    int bgDuckRampSamples = 1920;
    double bypassRampStep = 1.0 / 384;
    double limiterCrossfadeStep = 1.0 / 144;
    int cfDelaySamples = 4;
    double cfLPCoeff = 0;
    int cfRampSamples = 864;

    bool operator==(const RenderRateConstants&) const = default;
};

/// Clamped to 8,000...384,000 Hz; 48,000 when not finite.
double clampRenderSampleRate(double sampleRate) noexcept TAVRIX_NONBLOCKING;
/// Clamped to 2.5...25 ms; 2.5 when not finite.
double clampStartupFadeMs(double ms) noexcept TAVRIX_NONBLOCKING;

/// The constants at a rate (clamped) with a startup fade (clamped).
RenderRateConstants makeRenderRateConstants(double sampleRate, double startupFadeMs) noexcept TAVRIX_NONBLOCKING;

} // namespace tavrix
