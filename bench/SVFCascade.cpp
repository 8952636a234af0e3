// The 32-band static cascade over a 512-frame stereo buffer at 48 kHz: the reference kernel,
// the wavefront kernel, and a plain double transposed direct-form II biquad cascade of 32
// sections over the same buffer. The last one prints wavefront / biquad and reference / biquad.

#include "Tavrix/DSP/SVFCascadeKernel.hpp"
#include "Tavrix/DSP/SVFDesign.hpp"

#include "TavrixShared/Model/FilterMath.hpp"
#include "TransposedBiquadCascade.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

using namespace tavrix;

namespace {

constexpr double rate = 48000;
constexpr int frames = 512;
constexpr int bands = 32;
constexpr std::uint64_t allBands = 0xffffffffull;

double referenceNs = 0;
double wavefrontNs = 0;

EQBand presetBand(int i) {
    EQBand b;
    b.type = i == 0 ? FilterType::lowshelf : (i == bands - 1 ? FilterType::highshelf : FilterType::peaking);
    b.freq = 25 * std::pow(2.0, i * 9.5 / (bands - 1));
    b.q = 1.2;
    b.gain = (i % 2 ? 3.0 : -2.5) + 0.1 * i;
    return b;
}

std::vector<double> noise() {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> d(-0.5, 0.5);
    std::vector<double> x(2 * frames);
    for (double& v : x) v = d(rng);
    return x;
}

// Times the loop as a whole and returns ns per frame.
template <typename Body> double timeLoop(benchmark::State& state, Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double ns = seconds * 1e9 / (static_cast<double>(frames) * static_cast<double>(state.iterations()));
    state.counters["ns/frame"] = ns;
    state.counters["%RT@48k"] = 100 * ns * 1e-9 * rate;
    return ns;
}

/// path < 0 runs the reference; otherwise the CascadeKernelPath of that number.
void cascade(benchmark::State& state, int path, double& nsOut) {
    if (path >= 0 && !isCascadeKernelPathAvailable(CascadeKernelPath(path))) {
        state.SkipWithError("path not available on this processor");
        return;
    }
    std::array<SVFCoeffs, 64> coeffs;
    coeffs.fill(SVFCoeffs::identity);
    for (int i = 0; i < bands; ++i) coeffs[i] = makeBandSVFCoeffs(presetBand(i), rate);
    std::array<SVFStereoState, 64> states{};
    const std::vector<double> input = noise();
    std::vector<double> work(input.size());
    nsOut = timeLoop(state, [&] {
        std::memcpy(work.data(), input.data(), input.size() * sizeof(double));
        if (path >= 0) {
            processStaticCascadeOn(CascadeKernelPath(path), work.data(), frames, allBands, coeffs.data(), states.data());
        } else {
            processStaticCascadeReference(work.data(), frames, allBands, coeffs.data(), states.data());
        }
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    });
}

void BM_ReferenceCascade32(benchmark::State& state) {
    cascade(state, -1, referenceNs);
}
BENCHMARK(BM_ReferenceCascade32);

/// Each path by number (portable, avx128, avx256); the one this processor prefers is the one
/// compared below.
void BM_WavefrontCascade32(benchmark::State& state) {
    const int path = static_cast<int>(state.range(0));
    double ns = 0;
    cascade(state, path, ns);
    if (CascadeKernelPath(path) == preferredCascadeKernelPath()) {
        wavefrontNs = ns;
        state.SetLabel("preferred");
    }
}
BENCHMARK(BM_WavefrontCascade32)->DenseRange(0, 2);


/// Per section and channel: y = b0 x + z1, z1 = b1 x - a1 y + z2, z2 = b2 x - a2 y.
void BM_TransposedBiquadCascade32(benchmark::State& state) {
    std::array<BiquadCoeffs, bands> q{};
    for (int i = 0; i < bands; ++i) q[i] = computeBiquadCoeffs(presetBand(i), rate);
    std::array<std::array<double, 4>, bands> z{};
    const std::vector<double> input = noise();
    std::vector<double> work(input.size());
    const double ns = timeLoop(state, [&] {
        std::memcpy(work.data(), input.data(), input.size() * sizeof(double));
        bench::processTransposedBiquadCascade(work.data(), frames, q, z);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    });
    if (ns > 0 && wavefrontNs > 0) state.counters["wavefront/biquad"] = wavefrontNs / ns;
    if (ns > 0 && referenceNs > 0) state.counters["reference/biquad"] = referenceNs / ns;
}
BENCHMARK(BM_TransposedBiquadCascade32);

} // namespace
