#include "TavrixShared/Model/FilterMath.hpp"

#include "TavrixShared/Model/EQDSPConstants.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavrix {

namespace {

namespace K = EQDSPConstants;

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kButterworthQ = 0.7071067811865476;
// 1e-18 is -180 dB: the deepest a single section may read.
constexpr double kPowerFloor = 1e-18;
constexpr double kNyquistGuard = 0.49;

// NaN fails the comparison and so takes the floor.
double floored(double x, double floor) { return x > floor ? x : floor; }

double nyquistFreqLimit(double sampleRate) { return kNyquistGuard * sampleRate; }

/*
 Cookbook section of `type` at the design frequency f and quality Q, amplitude A = 10^(g/40):
   ω = 2π·f/fs,  s = sin ω,  c = cos ω,  α = s / (2Q)
 divided through by a0.
*/
BiquadCoeffs designSection(FilterType type, double f, double Q, double A, double sampleRate) {
    const double w = kTwoPi * f / sampleRate;
    const double s = std::sin(w);
    const double c = std::cos(w);
    const double alpha = s / (2.0 * Q);
    const double twoSqrtAalpha = 2.0 * std::sqrt(A) * alpha;

    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (type) {
    case FilterType::peaking:
        b0 = 1 + alpha * A, b1 = -2 * c, b2 = 1 - alpha * A;
        a0 = 1 + alpha / A, a1 = -2 * c, a2 = 1 - alpha / A;
        break;
    case FilterType::lowshelf:
        b0 = A * ((A + 1) - (A - 1) * c + twoSqrtAalpha);
        b1 = 2 * A * ((A - 1) - (A + 1) * c);
        b2 = A * ((A + 1) - (A - 1) * c - twoSqrtAalpha);
        a0 = (A + 1) + (A - 1) * c + twoSqrtAalpha;
        a1 = -2 * ((A - 1) + (A + 1) * c);
        a2 = (A + 1) + (A - 1) * c - twoSqrtAalpha;
        break;
    case FilterType::highshelf:
        b0 = A * ((A + 1) + (A - 1) * c + twoSqrtAalpha);
        b1 = -2 * A * ((A - 1) + (A + 1) * c);
        b2 = A * ((A + 1) + (A - 1) * c - twoSqrtAalpha);
        a0 = (A + 1) - (A - 1) * c + twoSqrtAalpha;
        a1 = 2 * ((A - 1) - (A + 1) * c);
        a2 = (A + 1) - (A - 1) * c - twoSqrtAalpha;
        break;
    case FilterType::highpass:
        b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
        a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        break;
    case FilterType::lowpass:
        b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
        a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        break;
    case FilterType::notch:
        b0 = 1, b1 = -2 * c, b2 = 1;
        a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        break;
    case FilterType::bandpass:
        b0 = alpha, b1 = 0, b2 = -alpha;
        a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        break;
    case FilterType::allpass:
        b0 = 1 - alpha, b1 = -2 * c, b2 = 1 + alpha;
        a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        break;
    }
    // Also catches a NaN a0, as from a subnormal rate whose ω overflows.
    if (!(std::fabs(a0) > 1e-12)) return BiquadCoeffs::identity();
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

bool usableSampleRate(double sampleRate) { return std::isfinite(sampleRate) && sampleRate > 0; }

/*
 Power ratio of a section at ω, both parts floored at 1e-18:
   N = b0 + b1·e^{-jω} + b2·e^{-j2ω},  D = 1 + a1·e^{-jω} + a2·e^{-j2ω},  P = |N|² / |D|²
*/
double sectionPower(const BiquadCoeffs& k, double cosW, double sinW, double cos2W, double sin2W) {
    const double nr = k.b0 + k.b1 * cosW + k.b2 * cos2W;
    const double ni = -(k.b1 * sinW + k.b2 * sin2W);
    const double dr = 1 + k.a1 * cosW + k.a2 * cos2W;
    const double di = -(k.a1 * sinW + k.a2 * sin2W);
    const double p = (nr * nr + ni * ni) / floored(dr * dr + di * di, kPowerFloor);
    return floored(p, kPowerFloor);
}

struct Trig {
    double cosW, sinW, cos2W, sin2W;
};

Trig trigAt(double w) {
    const double c = std::cos(w);
    const double s = std::sin(w);
    return {c, s, 2 * c * c - 1, 2 * s * c};
}

} // namespace

bool isBandActive(const EQBand& band) noexcept {
    if (!band.enabled || !std::isfinite(band.freq) || !std::isfinite(band.q)) return false;
    if (!usesGain(band.type)) return true;
    return std::isfinite(band.gain) && std::fabs(band.gain) > K::bandActivityEpsilonDB;
}

bool isBandDynamicActive(const EQBand& band) noexcept { return band.isDynamicActive(); }

bool isBandActiveInDSP(const EQBand& band) noexcept { return isBandActive(band) || isBandDynamicActive(band); }

double clampBandFreqHz(double freq, double sampleRate) noexcept {
    return std::max(K::minBandFreqHz,
                    std::min({freq, K::maxBandFreqHz, K::maxBandFreqFractionOfSampleRate * sampleRate}));
}

double clampBandQ(double q) noexcept { return std::clamp(q, K::minBandQ, K::maxBandQ); }

double clampBandGainDB(double gain) noexcept {
    return std::isfinite(gain) ? std::clamp(gain, -K::maxBandGainDB, K::maxBandGainDB) : 0.0;
}

BiquadCoeffs computeBiquadCoeffs(const EQBand& band, double sampleRate) noexcept {
    if (!usableSampleRate(sampleRate) || !isBandActive(band)) return BiquadCoeffs::identity();
    const double A = std::pow(10.0, clampBandGainDB(band.gain) / 40.0);
    return designSection(band.type, clampBandFreqHz(band.freq, sampleRate), clampBandQ(band.q), A, sampleRate);
}

BiquadCoeffs computeSoloAuditionCoeffs(const EQBand& band, double sampleRate) noexcept {
    if (!usableSampleRate(sampleRate)) return BiquadCoeffs::identity();
    const double top = K::maxBandFreqFractionOfSampleRate * sampleRate;
    const double fc = std::max(25.0, std::min({std::isfinite(band.freq) ? band.freq : 1000.0, K::maxBandFreqHz, top}));
    // A narrow detector for narrow bands, but never so narrow it rings or so wide it is no solo.
    const double detectorQ = std::isfinite(band.q) ? std::clamp(1.35 * band.q, 0.7, 6.0) : 1.35;

    switch (band.type) {
    case FilterType::peaking:
    case FilterType::notch:
    case FilterType::bandpass:
    case FilterType::allpass:
        return designSection(FilterType::bandpass, fc, detectorQ, 1, sampleRate);
    case FilterType::highpass:
    case FilterType::highshelf: {
        // A shelf's audible region starts below its corner frequency.
        const double edge = band.type == FilterType::highshelf ? 0.65 * fc : fc;
        return designSection(FilterType::highpass, std::max(25.0, std::min(edge, top)), kButterworthQ, 1, sampleRate);
    }
    case FilterType::lowpass:
    case FilterType::lowshelf: {
        const double edge = band.type == FilterType::lowshelf ? 1.6 * fc : fc;
        return designSection(FilterType::lowpass, std::max(40.0, std::min(edge, top)), kButterworthQ, 1, sampleRate);
    }
    }
    return BiquadCoeffs::identity();
}

std::vector<BiquadCoeffs> precomputeActiveBiquadCoeffs(std::span<const EQBand> bands, double sampleRate) {
    std::vector<BiquadCoeffs> out;
    if (!(sampleRate > 0)) return out;
    out.reserve(bands.size());
    for (const EQBand& b : bands)
        if (isBandActive(b)) out.push_back(computeBiquadCoeffs(b, sampleRate));
    return out;
}

double evalBiquadMagnitudeDB(const BiquadCoeffs& coeffs, double cosW, double sinW, double cos2W,
                             double sin2W) noexcept {
    return 10.0 * std::log10(sectionPower(coeffs, cosW, sinW, cos2W, sin2W));
}

double evalBiquadMagnitudeDB(const BiquadCoeffs& coeffs, double freq, double sampleRate) noexcept {
    if (!(sampleRate > 0) || !(freq < nyquistFreqLimit(sampleRate))) return 0;
    const Trig t = trigAt(kTwoPi * freq / sampleRate);
    return evalBiquadMagnitudeDB(coeffs, t.cosW, t.sinW, t.cos2W, t.sin2W);
}

double biquadMagnitudeDB(const EQBand& band, double freq, double sampleRate) noexcept {
    if (!isBandActive(band) || !(sampleRate > 0) || !(freq < nyquistFreqLimit(sampleRate))) return 0;
    return evalBiquadMagnitudeDB(computeBiquadCoeffs(band, sampleRate), freq, sampleRate);
}

/*
 The cascade multiplies power ratios instead of adding logarithms: one log10 per cascade,
 not per section. The product is flushed into the dB sum whenever it leaves [1e-100, 1e100],
 so thirty-two -180 dB sections (1e-576) neither underflow nor overflow.
*/
double evalCascadeMagnitudeDB(std::span<const BiquadCoeffs> coeffsList, double cosW, double sinW, double cos2W,
                              double sin2W) noexcept {
    if (coeffsList.empty()) return 0;
    double sumDB = 0;
    double product = 1;
    for (const BiquadCoeffs& k : coeffsList) {
        product *= sectionPower(k, cosW, sinW, cos2W, sin2W);
        if (product < 1e-100 || product > 1e100) {
            sumDB += 10.0 * std::log10(floored(product, 1e-300));
            product = 1;
        }
    }
    return sumDB + 10.0 * std::log10(floored(product, 1e-300));
}

double evalCascadeMagnitudeDB(std::span<const BiquadCoeffs> coeffsList, double freq, double sampleRate) noexcept {
    if (coeffsList.empty() || !(sampleRate > 0) || !(freq < nyquistFreqLimit(sampleRate))) return 0;
    const Trig t = trigAt(kTwoPi * freq / sampleRate);
    return evalCascadeMagnitudeDB(coeffsList, t.cosW, t.sinW, t.cos2W, t.sin2W);
}

double maxPresetCurvePeakDB(std::span<const EQBand> bands, const QuickEQOffset& quickEQOffset, double sampleRate) {
    const bool quickActive = std::fabs(quickEQOffset.bassDB) > 0.05 || std::fabs(quickEQOffset.midDB) > 0.05 ||
                             std::fabs(quickEQOffset.trebleDB) > 0.05;
    const std::vector<EQBand> quickBands = quickActive ? quickEQOffset.activeBands() : std::vector<EQBand>{};

    std::vector<BiquadCoeffs> sections = precomputeActiveBiquadCoeffs(bands, sampleRate);
    const std::vector<BiquadCoeffs> quickSections = precomputeActiveBiquadCoeffs(quickBands, sampleRate);
    sections.insert(sections.end(), quickSections.begin(), quickSections.end());
    if (sections.empty()) return 0;

    // ω is taken at no less than 8 kHz; the Nyquist guard uses the true rate.
    const double omegaRate = std::max(sampleRate, 8000.0);
    const double limit = nyquistFreqLimit(sampleRate);
    double peak = -100;
    auto probe = [&](double f) {
        if (!std::isfinite(f) || f < K::minBandFreqHz || !(f < limit)) return;
        const Trig t = trigAt(f * kTwoPi / omegaRate);
        const double db = evalCascadeMagnitudeDB(sections, t.cosW, t.sinW, t.cos2W, t.sin2W);
        if (db > peak) peak = db;
    };

    const double log10Low = std::log10(K::minBandFreqHz);
    for (int i = 0; i <= 160; ++i) probe(std::pow(10.0, 3.0 * i / 160.0 + log10Low));

    // Narrow peaks fall between grid points: look at every active band's centre and flanks.
    auto probeAround = [&](const EQBand& b) {
        if (!isBandActive(b)) return;
        const double m = clampBandFreqHz(b.freq, sampleRate);
        probe(m);
        const double w = b.q >= 20 ? 0.0125 : b.q < 0.1 ? 0.05 : std::clamp(0.25 / b.q, 0.002, 0.05);
        probe((1 - w) * m);
        probe((1 + w) * m);
    };
    for (const EQBand& b : bands) probeAround(b);
    for (const EQBand& b : quickBands) probeAround(b);

    return std::max(peak, 0.0);
}

} // namespace tavrix
