/*
 * Turns a GraphicEQ curve into peaking bands. parseGraphicEQ reads, limits, sorts and merges the
 * points; a short list then becomes one band per point, while a longer one goes to fitGraphicEQ.
 * The fit keeps frequencies and Q fixed and solves for the gains alone, by damped least squares:
 * it models the summed response on a grid, takes numeric slopes, solves for a correction and
 * repeats until the gains settle. No state is kept between calls.
 */
#include "TavrixUI/Profiles/Model/GraphicEQFit.hpp"

#include "TavrixShared/Model/FilterMath.hpp"
#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Support/Rounding.hpp"
#include "TavrixUI/Profiles/Model/EqualizerText.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace tavrix::AutoEQParser {

namespace {

constexpr size_t maxDirectBands = 32;
constexpr double modelSampleRate = 48000;
// 23,520 Hz, just under half the sample rate; grid points from here up take no part in the fit.
constexpr double maxGridFreqHz = 0.49 * modelSampleRate;
constexpr double maxCentreForQHz = 0.45 * modelSampleRate;
constexpr size_t gridSize = 160;
constexpr double baseQ = 2.8;
constexpr double minFittedQ = 0.65, maxFittedQ = 20;
constexpr double flatGainDB = 0.001;
// Has to stay above flatGainDB. The gains start at 0, and a smaller step would leave the stepped
// section flat too, making all slopes of the first pass zero.
constexpr double derivativeStepDB = 0.05;
constexpr double diagonalDamping = 0.02;
constexpr double pullTowardsZero = 0.002;
constexpr double pivotFloor = 1e-12;
constexpr int maxPasses = 7;
constexpr double convergedStepDB = 0.005;

std::vector<std::string_view> splitAt(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

EQBand peakingBand(std::string name, double freq, double q, double gain) {
    EQBand band;
    band.id = UUID::random();
    band.name = std::move(name);
    band.type = FilterType::peaking;
    band.freq = freq;
    band.q = q;
    band.gain = gain;
    band.enabled = true;
    return band;
}

std::vector<EQBand> directBands(const std::vector<GraphicEQPoint>& points) {
    const size_t n = points.size();
    std::vector<EQBand> bands;
    bands.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // The width is the distance to the neighbours in octaves: an end point uses its single
        // neighbour, an inner one half the span between both. For 500, 1000 and 2000 Hz the middle
        // width is 0.5 × log2(4) = 1, giving Q 1.41. A lone point keeps one octave.
        double width = 1.0;
        if (n > 1) {
            if (i == 0)
                width = std::log2(points[1].freq / points[0].freq);
            else if (i == n - 1)
                width = std::log2(points[n - 1].freq / points[n - 2].freq);
            else
                width = 0.5 * std::log2(points[i + 1].freq / points[i - 1].freq);
        }
        // Closely spaced points stop narrowing here: 0.15 octaves gives a Q of about 9.61.
        width = std::max(width, 0.15);
        double q = qFromOctaves(width);
        q = q < 0.5 ? 0.5 : q >= 10 ? 10 : q;
        bands.push_back(peakingBand("Peak " + std::to_string(i + 1), roundToDecimalPlaces(points[i].freq, 1),
                                    roundToDecimalPlaces(q, 2), roundToDecimalPlaces(points[i].gain, 1)));
    }
    return bands;
}

struct GridPoint {
    double freq, target;
    double cosW, sinW, cos2W, sin2W;
    bool used;
};

double interpolatedGain(const std::vector<GraphicEQPoint>& points, double f) {
    // Outside the curve the end gains are held. These two returns also guarantee that the search
    // below starts with `f` between its bounds.
    if (f <= points.front().freq) return points.front().gain;
    if (f >= points.back().freq) return points.back().gain;
    // The last point at or below f.
    size_t lo = 0, hi = points.size() - 1;
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        (points[mid].freq <= f ? lo : hi) = mid;
    }
    const double l0 = std::log10(points[lo].freq), l1 = std::log10(points[hi].freq);
    const double t = std::clamp((std::log10(f) - l0) / std::max(l1 - l0, 1e-9), 0.0, 1.0);
    return points[lo].gain + t * (points[hi].gain - points[lo].gain);
}

// Expects points in rising frequency. Up to 160 are used as they are; more are resampled at even
// steps of log frequency, where dividing by gridSize - 1 puts the last sample on the curve's end.
// The sines and cosines are computed once because each band reads them again in each pass.
std::vector<GridPoint> grid(std::span<const GraphicEQPoint> points) {
    std::vector<GraphicEQPoint> curve(points.begin(), points.end());
    if (curve.size() > gridSize) {
        const double first = std::log10(curve.front().freq), last = std::log10(curve.back().freq);
        std::vector<GraphicEQPoint> resampled;
        resampled.reserve(gridSize);
        for (size_t k = 0; k < gridSize; ++k) {
            const double g = std::pow(10.0, first + double(k) / double(gridSize - 1) * (last - first));
            resampled.push_back({g, interpolatedGain(curve, g)});
        }
        curve = std::move(resampled);
    }
    std::vector<GridPoint> out;
    out.reserve(curve.size());
    for (const GraphicEQPoint& p : curve) {
        const double w = 2 * std::numbers::pi * p.freq / modelSampleRate;
        const double c = std::cos(w), s = std::sin(w);
        out.push_back({p.freq, p.gain, c, s, 2 * c * c - 1, 2 * s * c, p.freq < maxGridFreqHz});
    }
    return out;
}

/// The normalized peaking section at gain g (cookbook form): A = 10^(g/40),
/// H = (1 + αA − 2cosω₀ z⁻¹ + (1 − αA) z⁻²) / (1 + α/A − 2cosω₀ z⁻¹ + (1 − α/A) z⁻²).
BiquadCoeffs peaking(double g, double cosW0, double alpha) {
    if (std::fabs(g) <= flatGainDB) return BiquadCoeffs::identity();
    const double A = std::pow(10.0, g / 40);
    const double a0 = std::max(1 + alpha / A, 1e-12);
    BiquadCoeffs c;
    c.b0 = (1 + alpha * A) / a0;
    c.b1 = -2 * cosW0 / a0;
    c.b2 = (1 - alpha * A) / a0;
    c.a1 = c.b1;
    c.a2 = (1 - alpha / A) / a0;
    return c;
}

/// Solves N Δ = b for a symmetric positive definite N (row-major, n × n) by Cholesky: N = L Lᵀ,
/// then L y = b and Lᵀ Δ = y.
std::vector<double> solveCholesky(std::vector<double> N, std::vector<double> b, size_t n) {
    std::vector<double> L(n * n, 0.0);
    for (size_t j = 0; j < n; ++j) {
        double d = N[j * n + j];
        for (size_t k = 0; k < j; ++k)
            d -= L[j * n + k] * L[j * n + k];
        // When rounding leaves a remainder near or below 0, the floor gives a pivot of 0.000001 in
        // place of a square root of a negative number or a division by 0.
        const double pivot = std::sqrt(d > pivotFloor ? d : pivotFloor);
        L[j * n + j] = pivot;
        for (size_t i = j + 1; i < n; ++i) {
            double s = N[i * n + j];
            for (size_t k = 0; k < j; ++k)
                s -= L[i * n + k] * L[j * n + k];
            L[i * n + j] = s / pivot;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        for (size_t k = 0; k < i; ++k)
            b[i] -= L[i * n + k] * b[k];
        b[i] /= L[i * n + i];
    }
    for (size_t i = n; i-- > 0;) {
        for (size_t k = i + 1; k < n; ++k)
            b[i] -= L[k * n + i] * b[k];
        b[i] /= L[i * n + i];
    }
    return b;
}

} // namespace

std::optional<std::vector<EQBand>> parseGraphicEQ(std::string_view text) {
    std::vector<GraphicEQPoint> points;
    for (std::string_view piece : splitAt(text, ';')) {
        const auto tokens = whitespaceTokens(piece);
        if (tokens.size() < 2) continue;
        const auto freq = readNumber(tokens[0]);
        const auto gain = readNumber(tokens[1]);
        if (!freq || !(*freq > 0) || !gain) continue;
        points.push_back({std::clamp(*freq, InputSanitizer::hardMinFreqHz, InputSanitizer::hardMaxFreqHz),
                          std::clamp(*gain, InputSanitizer::hardMinGainDB, InputSanitizer::hardMaxGainDB)});
    }
    if (points.empty()) return std::nullopt;
    // The sort is stable so that points of equal frequency stay in text order, and the merge below
    // then keeps the one written last.
    std::stable_sort(points.begin(), points.end(),
                     [](const auto& a, const auto& b) { return a.freq < b.freq; });

    std::vector<GraphicEQPoint> merged;
    merged.reserve(points.size());
    for (const GraphicEQPoint& p : points) {
        // The distance is measured from the point that replaced the last one, so 100.00, 100.04
        // and 100.08 collapse into 100.08. Merging also keeps neighbours apart, so directBands
        // never sees two equal frequencies.
        if (!merged.empty() && p.freq - merged.back().freq < 0.05)
            merged.back() = p;
        else
            merged.push_back(p);
    }
    if (merged.size() <= maxDirectBands) return directBands(merged);

    std::vector<double> centres;
    // The margin of a tenth admits centres just outside the curve: points from 20 to 20,000 Hz
    // allow centres from 18 to 22,000 Hz.
    const double low = 0.9 * merged.front().freq, high = 1.1 * merged.back().freq;
    for (double c : isoCentreFrequencies)
        if (c >= low && c <= high) centres.push_back(c);
    if (centres.empty()) centres.assign(isoCentreFrequencies.begin(), isoCentreFrequencies.end());
    return fitGraphicEQ(merged, centres);
}

// Points must come sorted by frequency. Returns one band per centre, in the same order, or none
// when either list is empty.
std::vector<EQBand> fitGraphicEQ(std::span<const GraphicEQPoint> points, std::span<const double> centres) {
    const size_t n = centres.size();
    if (n == 0 || points.empty()) return {};
    const std::vector<GridPoint> g = grid(points);
    const size_t P = g.size();

    std::vector<double> freq(n), q(n), cosW0(n), alpha(n), gain(n, 0.0);
    for (size_t j = 0; j < n; ++j) {
        const double c = centres[j];
        freq[j] = roundToDecimalPlaces(c, 1);
        const double w0 =
            2 * std::numbers::pi * std::min(std::max(c, 20.0), maxCentreForQHz) / modelSampleRate;
        // Q shrinks as the centre nears half the sample rate: about 2.79 at 1000 Hz and 1.16 at
        // 16,000 Hz, while at the 21,600 Hz cap the raw 0.31 is raised to 0.65.
        const double raw = baseQ * std::sin(w0) / std::max(w0, 0.000001);
        q[j] = raw < maxFittedQ ? roundToDecimalPlaces(std::max(raw, minFittedQ), 2) : maxFittedQ;
        cosW0[j] = std::cos(w0);
        alpha[j] = std::sin(w0) / (2 * q[j]);
    }

    std::vector<double> J(n * P), model(P), residual(P), N(n * n), b(n);
    for (int pass = 0; pass < maxPasses; ++pass) {
        std::fill(model.begin(), model.end(), 0.0);
        for (size_t j = 0; j < n; ++j) {
            const BiquadCoeffs at = peaking(gain[j], cosW0[j], alpha[j]);
            const BiquadCoeffs stepped = peaking(gain[j] + derivativeStepDB, cosW0[j], alpha[j]);
            for (size_t p = 0; p < P; ++p) {
                // A zero slope here and a zero residual below drop the point from all the sums.
                if (!g[p].used) {
                    J[j * P + p] = 0;
                    continue;
                }
                const double r = evalBiquadMagnitudeDB(at, g[p].cosW, g[p].sinW, g[p].cos2W, g[p].sin2W);
                const double r2 =
                    evalBiquadMagnitudeDB(stepped, g[p].cosW, g[p].sinW, g[p].cos2W, g[p].sin2W);
                // Bands run in series, so their responses in decibels add up.
                model[p] += r;
                J[j * P + p] = (r2 - r) / derivativeStepDB;
            }
        }
        for (size_t p = 0; p < P; ++p)
            residual[p] = g[p].used ? g[p].target - model[p] : 0;
        for (size_t j = 0; j < n; ++j) {
            for (size_t k = 0; k <= j; ++k) {
                double s = 0;
                for (size_t p = 0; p < P; ++p)
                    s += J[j * P + p] * J[k * P + p];
                N[j * n + k] = N[k * n + j] = s;
            }
            // Keeps the matrix positive definite even when a band reaches no used grid point and
            // its row is all zeros; such a band gets a correction of 0. It also shortens the steps
            // of overlapping bands.
            N[j * n + j] += diagonalDamping;
            double s = 0;
            for (size_t p = 0; p < P; ++p)
                s += J[j * P + p] * residual[p];
            // The small pull towards 0 dB holds back gains that the curve hardly determines.
            b[j] = s - pullTowardsZero * gain[j];
        }
        const std::vector<double> delta = solveCholesky(N, b, n);
        double step = 0;
        for (size_t j = 0; j < n; ++j) {
            const double next =
                std::clamp(gain[j] + delta[j], InputSanitizer::hardMinGainDB, InputSanitizer::hardMaxGainDB);
            // Measured after limiting, so a gain pressed against its limit counts as settled and
            // does not force further passes.
            step = std::max(step, std::fabs(next - gain[j]));
            gain[j] = next;
        }
        if (step < convergedStepDB) break;
    }

    std::vector<EQBand> bands;
    bands.reserve(n);
    for (size_t j = 0; j < n; ++j) {
        const double fitted = gain[j] < InputSanitizer::hardMinGainDB    ? InputSanitizer::hardMinGainDB
                              : gain[j] >= InputSanitizer::hardMaxGainDB ? InputSanitizer::hardMaxGainDB
                                                                         : roundToDecimalPlaces(gain[j], 1);
        // The number is the band's place among the centres passed in, not in the full table of
        // centres.
        bands.push_back(peakingBand("ISO " + std::to_string(j + 1), freq[j], q[j], fitted));
    }
    return bands;
}

} // namespace tavrix::AutoEQParser
