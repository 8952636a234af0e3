/*
 * Measures band levels in dB and eases the displayed levels towards them. analyze refreshes the
 * bin maps when the rate changes, runs the windowed FFT, stores one raw dB value per band and ends
 * in smooth. smooth can also run alone between analyses, because it needs only the stored raw
 * values and the maps. The lazy controller at the end owns the analyzer and keeps the sample
 * buffer at the length analyze accepts.
 */
#include "TavrixUI/Store/SpectrumAnalyzer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavrix {

namespace {

static_assert(SpectrumAnalyzer::fftSize == SpectrumFFT::size);

constexpr double fallbackSampleRate = 48000;
constexpr double minFrequencyHz = 20;
constexpr double pivotHz = 1000;
constexpr double attackSeconds = 0.068;
constexpr double releaseSeconds = 0.34;

float tiltSlope(SpectrumTilt tilt) { return static_cast<float>(toRaw(tilt)); }

} // namespace

double toRaw(SpectrumTilt tilt) {
    switch (tilt) {
    case SpectrumTilt::flat: return 0.0;
    case SpectrumTilt::pink: return 3.0;
    case SpectrumTilt::music: return 4.5;
    }
    return 0.0;
}

// Exact comparison works because 0, 3 and 4.5 have exact binary forms; a NaN matches none.
std::optional<SpectrumTilt> spectrumTiltFromRaw(double raw) {
    for (SpectrumTilt t : allSpectrumTilts)
        if (toRaw(t) == raw) return t;
    return std::nullopt;
}

SpectrumAnalyzer::SpectrumAnalyzer(SpectrumTilt tilt)
    : tilt_(tilt), window_(fftSize), magnitudes_(binCount, 0.0f), latestRawDB_(bandCount, silentRawDB),
      smoothed_(bandCount, 0.0f) {
    // The periodic Hann window: w[n] = 0.5 · (1 − cos(2πn / N)); its sum is N / 2.
    double sum = 0;
    for (int n = 0; n < fftSize; ++n) {
        window_[n] = static_cast<float>(0.5 * (1 - std::cos(2 * std::numbers::pi * n / fftSize)));
        sum += window_[n];
    }
    // The sum is 2048. A full-scale sine on a bin has |X| = 1024, doubled 2048, so its squared
    // value times this norm is 1, which is 0 dB.
    coherentPowerNorm_ = 1.0 / std::pow(std::max(sum, 1.0), 2);
    binMaps_.reserve(bandCount);
}

SpectrumAnalyzer::~SpectrumAnalyzer() = default;

void SpectrumAnalyzer::rebuildBinMaps(double r) {
    const double width = r / fftSize;
    binMaps_.clear();
    for (int c = 0; c < bandCount; ++c) {
        // The bands split three decades evenly, 32 to a decade: band 0 runs from 20 Hz to about
        // 21.5 Hz.
        const double fLo = std::pow(10.0, 3.0 * c / bandCount + std::log10(minFrequencyHz));
        const double fHi = std::pow(10.0, 3.0 * (c + 1) / bandCount + std::log10(minFrequencyHz));
        BinMap m;
        // Bin 0 is kept out because its entry mixes DC and Nyquist.
        m.loBin = std::max(static_cast<int>(std::floor(fLo / width)), 1);
        // For a band beyond the last bin, hiBin follows loBin past the array. Equal bins send
        // bandPower to the branch that reads only through interpB0, which is clamped so that
        // interpB0 + 1 is at most 2047.
        m.hiBin = std::max(m.loBin, std::min(static_cast<int>(std::ceil(fHi / width)), binCount - 1));
        const double centre = std::sqrt(fLo * fHi);
        m.centerFreqHz = centre;
        const double position = centre / width;
        m.interpB0 = static_cast<int>(std::clamp(std::floor(position), 1.0, double(binCount - 2)));
        m.interpFrac = static_cast<float>(std::clamp(position - m.interpB0, 0.0, 1.0));
        m.log2FromPivot = static_cast<float>(std::log2(centre / pivotHz));
        binMaps_.push_back(m);
    }
}

// A peak with both neighbours lower is read as the sum of the three bins · 2/3, which puts a
// full-scale sine at 0 dB on a bin and about -0.09 dB halfway between two.
float SpectrumAnalyzer::bandPower(const BinMap& map) const {
    const std::vector<float>& m = magnitudes_;
    // The bounds keep p - 1 off the DC entry and p + 1 inside the array.
    auto isRefinablePeak = [&m](int p) { return p >= 2 && p <= binCount - 2 && m[p] >= m[p - 1] && m[p] >= m[p + 1]; };
    // On a bin the Hann window gives each neighbour a quarter of the peak's power: (0.25 + 1 +
    // 0.25) · 2/3 = 1.
    auto threeBins = [&m](int p) { return (m[p - 1] + m[p] + m[p + 1]) * (2.0f / 3.0f); };
    // Happens for narrow low bands at high rates: at 96 kHz a bin is 23.4 Hz wide, and band 0 has
    // bin 1 at both ends. Without a peak nearby, the value is interpolated at the band centre.
    if (map.loBin == map.hiBin) {
        const int b = map.interpB0;
        const int p = m[b + 1] > m[b] ? b + 1 : b;
        if (isRefinablePeak(p)) return threeBins(p);
        return (1 - map.interpFrac) * m[b] + map.interpFrac * m[b + 1];
    }
    int p = map.loBin;
    for (int k = map.loBin + 1; k <= map.hiBin; ++k)
        if (m[k] > m[p]) p = k;
    return isRefinablePeak(p) ? threeBins(p) : m[p];
}

SpectrumLevels SpectrumAnalyzer::analyze(std::span<const float> samples, std::optional<SpectrumTilt> tiltOverride,
                                         double sampleRate, double dt) {
    if (samples.size() != static_cast<std::size_t>(fftSize)) return {smoothed_, 0.0f};

    // A NaN would pass max(rate, 1) and reach the integer bin indexes.
    const double rate = std::isfinite(sampleRate) ? std::max(sampleRate, 1.0) : fallbackSampleRate;
    // A drift of up to 1 Hz keeps the maps. The size test forces the first build even at a rate of
    // 1 Hz, which is within 1 of the initial 0.
    if (std::fabs(rate - cachedSampleRate_) > 1.0 || binMaps_.size() != static_cast<std::size_t>(bandCount)) {
        rebuildBinMaps(rate);
        cachedSampleRate_ = rate;
    }

    // |2·X(k)|²: the doubled one-sided amplitude, so that with the coherent norm a full-scale
    // sine reads 0 dB.
    fft_.powers(samples, window_, magnitudes_);

    for (int i = 0; i < bandCount; ++i) {
        const double D = bandPower(binMaps_[i]);
        // The floor avoids the logarithm of zero and limits silence to -140 dB.
        latestRawDB_[i] = static_cast<float>(10 * std::log10(std::max(D * coherentPowerNorm_, 1e-14)));
    }
    return smooth(tiltOverride, dt);
}

SpectrumLevels SpectrumAnalyzer::smooth(std::optional<SpectrumTilt> tiltOverride, double dt) {
    if (binMaps_.size() != static_cast<std::size_t>(bandCount)) return {smoothed_, 0.0f};
    const float s = tiltSlope(tiltOverride.value_or(tilt_));
    // Written as a negation so that a NaN also takes the 0.1 s limit; zero and negative times
    // become 4 ms.
    const double step = !(dt < 0.1) ? 0.1 : std::max(dt, 0.004);
    // The share of the gap that remains after the step: 0.068 s leaves about 37% when rising.
    const float a = static_cast<float>(std::exp(-step / attackSeconds));
    const float b = static_cast<float>(std::exp(-step / releaseSeconds));
    // The display range is -72...0 dB after the tilt.
    float peak = 0;
    for (int i = 0; i < bandCount; ++i) {
        // With a slope of 4.5, -36 dB at 2 kHz becomes (4.5 - 36 + 72) / 72 = 0.5625.
        const float target = std::clamp((binMaps_[i].log2FromPivot * s + latestRawDB_[i] + 72.0f) * (1.0f / 72.0f),
                                        0.0f, 1.0f);
        const float v = smoothed_[i];
        const float coefficient = target > v ? a : b;
        float next = v + (target - v) * (1.0f - coefficient);
        // An exponential fall never reaches zero by itself, so small remainders are cut off.
        if (next < 0.001f) next = 0;
        smoothed_[i] = next;
        peak = std::max(peak, next);
    }
    return {smoothed_, peak};
}

void SpectrumAnalyzer::reset() {
    std::fill(smoothed_.begin(), smoothed_.end(), 0.0f);
    // Without this, the next smooth would climb back to the old measurement.
    std::fill(latestRawDB_.begin(), latestRawDB_.end(), silentRawDB);
}

SpectrumAnalyzer& LazySpectrumAnalyzerController::analyzer(SpectrumTilt tilt) {
    if (!analyzer_) {
        analyzer_ = std::make_unique<SpectrumAnalyzer>(tilt);
        sampleScratch.assign(SpectrumAnalyzer::fftSize, 0.0f);
    } else if (sampleScratch.size() != static_cast<std::size_t>(SpectrumAnalyzer::fftSize)) {
        // sampleScratch is public, so its length is restored here if a caller changed it.
        sampleScratch.assign(SpectrumAnalyzer::fftSize, 0.0f);
    }
    return *analyzer_;
}

void LazySpectrumAnalyzerController::reset() {
    if (analyzer_) analyzer_->reset();
}

void LazySpectrumAnalyzerController::release() {
    // References from analyzer() and spans from its results dangle after this.
    analyzer_.reset();
    sampleScratch = {};
}

} // namespace tavrix
