/*
 * Measures the equalizer's filter mathematics in three parts: designing the biquad coefficients,
 * evaluating the cascade's magnitude over a frequency grid, and finding the peak of a preset's
 * curve. All three take their bands from one generated preset, so their times describe the same
 * load. Inputs are prepared before each timed loop, and results pass through DoNotOptimize so the
 * work is not removed.
 */
#include "TavrixShared/Model/EQDSPConstants.hpp"
#include "TavrixShared/Model/FilterMath.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

using namespace tavrix;

namespace {

constexpr double kSampleRate = 48000;
constexpr std::size_t kPoints = 512;

// A full preset: every type, spread log-evenly from 25 Hz to 18 kHz.
std::vector<EQBand> fullPreset() {
    // Eight entries, reused in turn: band 8 is peaking again, band 9 lowshelf.
    constexpr FilterType types[] = {FilterType::peaking,  FilterType::lowshelf, FilterType::highshelf,
                                    FilterType::peaking,  FilterType::notch,    FilterType::bandpass,
                                    FilterType::allpass,  FilterType::peaking};
    std::vector<EQBand> bands(EQDSPConstants::maxBands);
    for (std::size_t i = 0; i < bands.size(); ++i) {
        bands[i].type = types[i % std::size(types)];
        // The exponent runs from 0 to 1, so the first band sits at 25 Hz and the last at 25 * 720
        // = 18000 Hz. It needs at least two bands, as it divides by the count less one.
        bands[i].freq = 25 * std::pow(720.0, static_cast<double>(i) / (bands.size() - 1));
        // Q cycles from 0.5 to 2.0 in steps of 0.25. The gain below alternates in sign with a size
        // of 1 to 5: band 3 gets -4.
        bands[i].q = 0.5 + 0.25 * static_cast<double>(i % 7);
        bands[i].gain = (i % 2 ? -1.0 : 1.0) * (1.0 + static_cast<double>(i % 5));
    }
    return bands;
}

struct TrigPoint {
    double cosW, sinW, cos2W, sin2W;
};

// The graph's table: one entry per point of a 20 Hz to 20 kHz log grid.
std::vector<TrigPoint> trigTable() {
    std::vector<TrigPoint> t(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) {
        // From 20 Hz at the first point to 20 * 1000 = 20000 Hz at the last, below half the sample
        // rate.
        const double f = 20 * std::pow(1000.0, static_cast<double>(i) / (kPoints - 1));
        const double w = 2 * std::numbers::pi * f / kSampleRate;
        t[i] = {std::cos(w), std::sin(w), std::cos(2 * w), std::sin(2 * w)};
    }
    return t;
}

void BM_CascadeMagnitude32BandsAt512Points(benchmark::State& state) {
    // Sections and sines are computed ahead, so the loop times the evaluation alone.
    const std::vector<BiquadCoeffs> sections = precomputeActiveBiquadCoeffs(fullPreset(), kSampleRate);
    const std::vector<TrigPoint> table = trigTable();
    std::array<double, kPoints> curve{};
    for (auto _ : state) {
        for (std::size_t i = 0; i < kPoints; ++i) {
            const TrigPoint& p = table[i];
            curve[i] = evalCascadeMagnitudeDB(sections, p.cosW, p.sinW, p.cos2W, p.sin2W);
        }
        benchmark::DoNotOptimize(curve.data());
        benchmark::ClobberMemory();
    }
    // One item is one section at one point, counted from the sections actually returned.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPoints * sections.size()));
}
BENCHMARK(BM_CascadeMagnitude32BandsAt512Points);

void BM_DesignCoefficients32Bands(benchmark::State& state) {
    const std::vector<EQBand> bands = fullPreset();
    // Sized by the same constant as the preset, so index i stays in range.
    std::array<BiquadCoeffs, EQDSPConstants::maxBands> sections{};
    for (auto _ : state) {
        for (std::size_t i = 0; i < bands.size(); ++i) sections[i] = computeBiquadCoeffs(bands[i], kSampleRate);
        benchmark::DoNotOptimize(sections.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * bands.size()));
}
BENCHMARK(BM_DesignCoefficients32Bands);

void BM_CurvePeak32Bands(benchmark::State& state) {
    const std::vector<EQBand> bands = fullPreset();
    const QuickEQOffset quick{3, -2, 1.5};
    for (auto _ : state) benchmark::DoNotOptimize(maxPresetCurvePeakDB(bands, quick, kSampleRate));
}
BENCHMARK(BM_CurvePeak32Bands);

} // namespace
