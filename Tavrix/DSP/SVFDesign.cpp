/*
 * Turns band settings into coefficients for the state-variable filter. Each design bounds its
 * inputs, maps a frequency to g with tan(pi f / fs), picks a mix of input, band-pass and low-pass
 * by filter type, and hands both to makeClampedSVFCoeffs, which derives the rest. An unusable rate
 * yields the identity. No state is kept between calls.
 */
#include "Tavrix/DSP/SVFDesign.hpp"

#include "TavrixShared/Model/FilterMath.hpp"

#include <algorithm>
#include <numbers>

namespace tavrix {

namespace {

constexpr double pi = std::numbers::pi;
// The audition and detector filters' Butterworth damping: one ulp below sqrt(2), unlike the
// bass processor's filters, which use sqrt(2) itself.
constexpr double butterworthK = 1.414213562373095;

bool isUsableRate(double fs) { return std::isfinite(fs) && fs > 0; }

SVFCoeffs butterworthLowpass(double cutoff, double fs) {
    return makeClampedSVFCoeffs(std::tan(pi * cutoff / fs), butterworthK, 0, 0, 1);
}

SVFCoeffs butterworthHighpass(double cutoff, double fs) {
    return makeClampedSVFCoeffs(std::tan(pi * cutoff / fs), butterworthK, 1, -butterworthK, -1);
}

SVFCoeffs unityBandpass(double centre, double k, double fs) {
    // The band-pass signal peaks at 1 / k at the centre, so a mix of k brings the peak to unity
    // whatever the width.
    return makeClampedSVFCoeffs(std::tan(pi * centre / fs), k, 0, k, 0);
}

} // namespace

SVFCoeffs makeBandSVFCoeffs(const EQBand& band, double fs) noexcept {
    if (!isUsableRate(fs) || !isBandActive(band)) return SVFCoeffs::identity;

    // The clamps of the biquad the graph draws, so what plays is what is drawn.
    const double A = std::pow(10.0, clampBandGainDB(band.gain) / 40);
    const double f = clampBandFreqHz(std::isfinite(band.freq) ? band.freq : 1000.0, fs);
    const double Q = clampBandQ(std::isfinite(band.q) ? band.q : 1.0);
    const double t = std::tan(pi * f / fs);

    double g = t, k = 1 / Q, m0 = 1, m1 = 0, m2 = 0;
    switch (band.type) {
    // At DC the band-pass is 0 and the low-pass equals the input, so the gain is 1 + (A * A - 1):
    // for +12 dB, A is about 1.995 and the gain about 3.98.
    case FilterType::lowshelf:
        g = t / std::sqrt(A);
        m1 = k * (A - 1);
        m2 = A * A - 1;
        break;
    case FilterType::peaking:
        // The centre gain is again A * A; dividing k by A makes a cut the exact inverse of an
        // equal boost.
        k = 1 / (Q * A);
        m1 = k * (A * A - 1);
        break;
    // Here m0 sets the gain far above the corner to A * A, and m0 + m2 = 1 leaves DC alone.
    case FilterType::highshelf:
        g = t * std::sqrt(A);
        m0 = A * A;
        m1 = k * A * (1 - A);
        m2 = 1 - A * A;
        break;
    case FilterType::highpass:
        m1 = -k;
        m2 = -1;
        break;
    case FilterType::lowpass:
        m0 = 0;
        m2 = 1;
        break;
    case FilterType::notch:
        m1 = -k;
        break;
    case FilterType::bandpass:
        m0 = 0;
        m1 = k;
        break;
    case FilterType::allpass:
        // At the centre 1 - 2k / k = -1: full level, inverted phase.
        m1 = -2 * k;
        break;
    }
    return makeClampedSVFCoeffs(g, k, m0, m1, m2);
}

SVFCoeffs makeSoloAuditionSVFCoeffs(const EQBand& band, double fs) noexcept {
    if (!isUsableRate(fs)) return SVFCoeffs::identity;

    const double freq = std::isfinite(band.freq) ? band.freq : 1000.0;
    const double c = std::max(25.0, std::min({freq, 20000.0, 0.45 * fs}));
    double w;
    // Tested first, so an infinite q gets 1.35 and not the cap. A q of 1 also gives 1.35; a q of 5
    // gives 6.75, held at 6.
    if (!std::isfinite(band.q)) w = 1.35;
    else if (band.q >= 20) w = 6;
    else if (band.q < 0.1) w = 0.7;
    else w = std::clamp(1.35 * band.q, 0.7, 6.0);

    switch (band.type) {
    case FilterType::peaking:
    case FilterType::notch:
    case FilterType::bandpass:
    case FilterType::allpass:
        return unityBandpass(c, 1 / w, fs);
    case FilterType::highshelf:
    case FilterType::highpass: {
        const double cc = band.type == FilterType::highshelf ? 0.65 * c : c;
        return butterworthHighpass(std::max(25.0, std::min(cc, 0.45 * fs)), fs);
    }
    case FilterType::lowshelf:
    case FilterType::lowpass: {
        const double cc = band.type == FilterType::lowshelf ? 1.6 * c : c;
        return butterworthLowpass(std::max(40.0, std::min(cc, 0.45 * fs)), fs);
    }
    }
    return SVFCoeffs::identity;
}

SVFCoeffs makeDetectorSVFCoeffs(FilterType filterType, double freq, double q, double sampleRate) noexcept {
    if (!isUsableRate(sampleRate)) return SVFCoeffs::identity;

    double fs = sampleRate;
    double f = std::max(freq, 20.0);
    // 172800 and 3600 are 0.45 of the bounded rates, which keeps the tangent's argument below its
    // pole at pi / 2.
    if (fs >= 384000) {
        fs = 384000;
        f = std::min(f, 172800.0);
    } else if (fs < 8000) {
        fs = 8000;
        f = std::min(f, 3600.0);
    } else {
        f = std::min(f, std::max(20.0, 0.45 * fs));
    }
    const double Q = std::clamp(std::isfinite(q) ? q : 1.0, 0.1, 20.0);
    const double top = 0.45 * fs;

    switch (filterType) {
    case FilterType::lowshelf:
        return butterworthLowpass(std::max(35.0, std::min(1.5 * f, top)), fs);
    case FilterType::peaking:
        return unityBandpass(f, 1 / std::clamp(Q, 0.7, 4.0), fs);
    case FilterType::highshelf:
        // A high shelf at 6000 Hz is detected from 4000 Hz up.
        return butterworthHighpass(std::max(25.0, std::min(f / 1.5, top)), fs);
    default:
        return SVFCoeffs::identity;
    }
}

} // namespace tavrix
