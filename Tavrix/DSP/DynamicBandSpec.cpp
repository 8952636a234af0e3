/*
 * Turns an equalizer band into a clamped, precomputed spec, and a spec plus a momentary gain into
 * filter coefficients. The tangent and the Q reciprocal are computed with the spec, so the
 * non-blocking coefficient function needs neither the sample rate nor the band.
 */
#include "Tavrix/DSP/DynamicBandSpec.hpp"

#include "Tavrix/DSP/SVFDesign.hpp"

#include <algorithm>
#include <numbers>

namespace tavrix {

DynamicBandSpec makeDynamicBandSpec(const EQBand& band, int presetBandIndex, double fs) noexcept {
    DynamicBandSpec spec = DynamicBandSpec::inactive;
    spec.presetBandIndex = static_cast<std::uint8_t>(std::min(std::max(presetBandIndex, 0), 31));
    // An inactive band or unusable rate still returns its clamped index, with everything else as
    // in the inactive spec.
    if (!band.isDynamicActive() || !std::isfinite(fs) || fs <= 0) return spec;

    const double r = std::max(std::min(fs, 384000.0), 8000.0);
    const double freq = std::clamp(std::isfinite(band.freq) ? band.freq : 1000.0, 20.0, 20000.0);
    // Staying below Nyquist keeps the tangent below finite and positive: at 32 kHz, a 20 kHz band
    // moves to 14.4 kHz.
    const double f = std::max(20.0, std::min(freq, 0.45 * r));
    const double q = std::clamp(std::isfinite(band.q) ? band.q : 1.0, 0.1, 20.0);

    spec.filterType = band.type;
    spec.freq = f;
    spec.q = q;
    spec.staticGainDB = std::clamp(std::isfinite(band.gain) ? band.gain : 0.0, -24.0, 24.0);
    spec.dynamicRangeDB = band.effectiveDynamicRangeDB();
    spec.thresholdDB = band.effectiveDynamicThresholdDB();
    spec.sidechainCoeffs = makeDetectorSVFCoeffs(band.type, f, q, r);
    spec.baseG0 = std::tan(std::numbers::pi * f / r);
    spec.invQ = 1 / q;
    // An RMS window of 1.5 periods of the band, between 10 and 24 ms.
    spec.rmsTauSec = std::clamp(1.5 / f, 0.01, 0.024);
    spec.active = true;
    return spec;
}

SVFCoeffs makeDynamicGainSVFCoeffs(const DynamicBandSpec& spec, double gainDB) noexcept TAVRIX_NONBLOCKING {
    const double gain = std::clamp(gainDB, -24.0, 24.0);
    const double g0 = spec.baseG0;
    const double k0 = spec.invQ;
    // The 1, 0, 0 mix passes the input unchanged, while g0 and k0 stay the band's own.
    if (std::fabs(gain) < 1e-6 || !usesGain(spec.filterType)) return makeClampedSVFCoeffs(g0, k0, 1, 0, 0);

    // 10^(gain/40) and its square root without pow: ln(10)/40 and ln(10)/80.
    const double A = std::exp(gain * 0.05756462732485114);
    const double sqrtA = std::exp(gain * 0.02878231366242557);
    switch (spec.filterType) {
    case FilterType::lowshelf:
        return makeClampedSVFCoeffs(g0 / sqrtA, k0, 1, (A - 1) * k0, A * A - 1);
    case FilterType::peaking: {
        // At the centre the response is 1 + (A * A - 1) = A * A; +12 dB gives A ≈ 1.995 and a
        // factor of about 3.98.
        const double k = k0 / A;
        return makeClampedSVFCoeffs(g0, k, 1, (A * A - 1) * k, 0);
    }
    case FilterType::highshelf:
        return makeClampedSVFCoeffs(g0 * sqrtA, k0, A * A, (1 - A) * k0 * A, 1 - A * A);
    default:
        return SVFCoeffs::identity;
    }
}

} // namespace tavrix
