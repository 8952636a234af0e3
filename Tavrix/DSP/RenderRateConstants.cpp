#include "Tavrix/DSP/RenderRateConstants.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

// Halves away from zero; the rate is clamped first, so every value fits an int.
int nearest(double x) noexcept TAVRIX_NONBLOCKING { return static_cast<int>(std::round(x)); }

// A time constant as a one-pole smoothing coefficient.
double onePole(double tauSeconds, double fs) noexcept TAVRIX_NONBLOCKING { return 1 - std::exp(-1 / (tauSeconds * fs)); }

} // namespace

double clampRenderSampleRate(double sampleRate) noexcept TAVRIX_NONBLOCKING {
    return std::isfinite(sampleRate) ? std::clamp(sampleRate, 8000.0, 384000.0) : 48000.0;
}

double clampStartupFadeMs(double ms) noexcept TAVRIX_NONBLOCKING {
    return std::isfinite(ms) ? std::clamp(ms, 2.5, 25.0) : 2.5;
}

RenderRateConstants makeRenderRateConstants(double sampleRate, double startupFadeMs) noexcept TAVRIX_NONBLOCKING {
    const double fs = clampRenderSampleRate(sampleRate);
    const double ms = clampStartupFadeMs(startupFadeMs);
    RenderRateConstants c;
    c.sampleRate = fs;
    c.fadeTotal = std::max(48, nearest(ms / 1000 * fs));
    c.rebuildFadeOutTotal = std::max(48, nearest(0.005 * fs));
    c.masterGainRampCoeff = onePole(0.004, fs);
    c.slotGainRampCoeff = static_cast<float>(onePole(0.005, fs));
    c.coeffRampSamples = std::max(64, nearest(0.008 * fs));
    c.bgDuckRampSamples = std::max(256, nearest(0.04 * fs));
    c.bypassRampStep = 1.0 / c.coeffRampSamples;
    c.limiterCrossfadeStep = 1.0 / std::max(32, nearest(0.003 * fs));
    // 80 µs of interaural delay; the ring holds 128 frames and the read needs two of headroom.
    c.cfDelaySamples = std::clamp(nearest(0.00008 * fs), 1, 126);
    // A 700 Hz one-pole low-pass: exp(-2 pi 700 / fs).
    c.cfLPCoeff = std::exp(-4398.22971502571 / fs);
    c.cfRampSamples = std::max(128, nearest(0.018 * fs));
    return c;
}

} // namespace tavrix
