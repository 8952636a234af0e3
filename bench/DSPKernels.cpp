// Speed of the DSP kernels. Each benchmark reports ns per stereo frame and the share of one
// core it would take at 48 kHz (100 % = all of the real time).

#include "Tavrix/DSP/BandCascadeKernels.hpp"
#include "Tavrix/DSP/DynamicBandSpec.hpp"
#include "Tavrix/DSP/LookaheadLimiter.hpp"
#include "Tavrix/DSP/PsychoacousticBassProcessor.hpp"
#include "Tavrix/DSP/SVFCoeffs.hpp"
#include "Tavrix/DSP/SVFDesign.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

using namespace tavrix;

namespace {

// Feeds synthetic blocks of interleaved stereo doubles through the filter, limiter and bass
// kernels, timing each one alone. Each benchmark makes its coefficients, kernel state and signal
// first and creates the PerFrameReport last, right before the loop, so setup stays out of the
// figure. Kernel state lives outside the loop and carries on from block to block, so the result
// shows steady running. Where a source block is copied in at every pass, the time of that copy is
// part of the result.
constexpr double rate = 48000;

// Times the benchmark loop as a whole (no clock reads inside it) and reports it per frame.
class PerFrameReport {
public:
    PerFrameReport(benchmark::State& state, int framesPerIteration)
        : state_(state), frames_(framesPerIteration), start_(std::chrono::steady_clock::now()) {}
    // Reports at scope exit. Declared after the buffers, the object is destroyed before them, so
    // freeing them is not timed. The state is held by reference and must outlive it.
    ~PerFrameReport() {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        const double frames = static_cast<double>(frames_) * static_cast<double>(state_.iterations());
        // Zero frames, as when the loop never began, would divide by zero below, so no counters
        // are set.
        if (frames <= 0) return;
        state_.counters["ns/frame"] = seconds * 1e9 / frames;
        // Frames / rate is the playing time of the audio processed. At 100 ns per frame, 48000
        // frames take 4.8 ms of their one second, which gives 0.48 %.
        state_.counters["%RT@48k"] = 100 * seconds / (frames / rate);
    }

private:
    benchmark::State& state_;
    int frames_;
    std::chrono::steady_clock::time_point start_;
};

// The wave starts at phase zero, so replaying the block jumps back there unless it holds whole
// cycles: 1024 frames at 997 Hz hold about 21.3.
std::vector<double> sineSignal(int frames, double amplitude, double freq) {
    std::vector<double> v(2 * frames);
    for (int i = 0; i < frames; ++i) {
        v[2 * i] = amplitude * std::sin(2 * std::numbers::pi * freq * i / rate);
        // The right channel is a quieter copy, so the left one sets the peak: amplitude 1.4 gives
        // 1.26 on the right.
        v[2 * i + 1] = 0.9 * v[2 * i];
    }
    return v;
}

// The fixed seed gives the same samples in every run of a build, so timings compare like with
// like. Left and right draw in turn and therefore differ.
std::vector<double> noiseSignal(int frames, double amplitude) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-amplitude, amplitude);
    std::vector<double> v(2 * frames);
    for (double& x : v) x = u(rng);
    return v;
}

// Fields not set here keep the defaults of EQBand; a caller that needs more, such as the dynamic
// range, sets it afterwards.
EQBand band(FilterType type, double freq, double q, double gain) {
    EQBand b;
    b.type = type;
    b.freq = freq;
    b.q = q;
    b.gain = gain;
    return b;
}

std::vector<SVFCoeffs> cascade(int bands) {
    const FilterType types[] = {FilterType::peaking, FilterType::lowshelf, FilterType::highshelf, FilterType::peaking};
    std::vector<SVFCoeffs> c;
    for (int i = 0; i < bands; ++i) {
        // Spaces the bands evenly in pitch between 25 Hz and 25 * 800 = 20000 Hz, each in the
        // middle of its slice. One band lands at about 707 Hz; eight run from about 38 Hz to 13.2
        // kHz, below half the sample rate.
        const double freq = 25 * std::pow(800.0, (i + 0.5) / bands);
        // Even bands cut by 4.5 dB and odd ones boost by 3 dB, so neighbours partly offset each
        // other instead of piling up gain.
        c.push_back(makeBandSVFCoeffs(band(types[i % 4], freq, 1.4, i % 2 ? 3.0 : -4.5), rate));
    }
    return c;
}

void BM_ProcessRampedSVF(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    const SVFCoeffs from = makeBandSVFCoeffs(band(FilterType::peaking, 200, 0.7, -6), rate);
    const SVFCoeffs to = makeBandSVFCoeffs(band(FilterType::highshelf, 4000, 1, 6), rate);
    std::vector<double> buffer = noiseSignal(frames, 0.5);
    SVFStereoState filterState;
    const PerFrameReport report(state, frames);
    for (auto _ : state) {
        // A fresh copy for each pass, so every block begins its glide at the same coefficients
        // whatever the last call left behind.
        SVFCoeffs current = from;
        // The whole block glides: the costly case.
        processRampedSVF(buffer.data(), frames, frames, current, to, filterState);
        benchmark::DoNotOptimize(buffer.data());
    }
}
// Runs 64, 256, 1024 and 4096 frames.
BENCHMARK(BM_ProcessRampedSVF)->RangeMultiplier(4)->Range(64, 4096);

void BM_StaticSVFCascade(benchmark::State& state) {
    const int bands = static_cast<int>(state.range(0));
    const int frames = static_cast<int>(state.range(1));
    const std::vector<SVFCoeffs> coeffs = cascade(bands);
    std::vector<SVFStereoState> states(bands);
    std::vector<double> buffer = noiseSignal(frames, 0.5);
    const PerFrameReport report(state, frames);
    for (auto _ : state) {
        // Each band covers the whole block before the next one reads its output. As every band has
        // its own state, the order must follow the cascade. The buffer is not refilled, so a pass
        // filters the result of the one before.
        for (int b = 0; b < bands; ++b) {
            const SVFCoeffs& c = coeffs[b];
            SVFStereoState& s = states[b];
            for (int i = 0; i < frames; ++i) {
                buffer[2 * i] = svfStep(c, buffer[2 * i], s.ic1[0], s.ic2[0]);
                buffer[2 * i + 1] = svfStep(c, buffer[2 * i + 1], s.ic1[1], s.ic2[1]);
            }
            // Runs once per band and block, not per sample, so its cost per frame shrinks as
            // blocks grow: spread over 64 frames at the smallest size, over 4096 at the largest.
            applyStateHygiene(s);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
}
// Twelve runs, band count first and frames second, matching range(0) and range(1). The figures are
// for the whole cascade, not for one band.
BENCHMARK(BM_StaticSVFCascade)->ArgsProduct({{1, 8, 32}, {64, 256, 1024, 4096}});

// One dynamic band over a refilled block: detector, gain law and glide in every control block.
// Noise peaking at -6 dBFS against a -30 dB threshold keeps the band moving.
void BM_DynamicBand(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    EQBand b = band(FilterType::peaking, 1000, 1.4, 3);
    b.enabled = true;
    b.dynamicRangeDB = -6;
    b.dynamicThresholdDB = -30;
    DynamicBandRTState rt;
    // The spec is derived from the band, so the dynamic fields must be set before this line, and
    // the starting coefficients below need the finished spec.
    rt.spec = makeDynamicBandSpec(b, 0, rate);
    SVFStereoState filterState;
    SVFCoeffs current = makeDynamicGainSVFCoeffs(rt.spec, rt.spec.staticGainDB);
    int ramp = 0;
    const std::vector<double> source = noiseSignal(frames, 0.5);
    std::vector<double> buffer(source.size());
    const PerFrameReport report(state, frames);
    for (auto _ : state) {
        std::memcpy(buffer.data(), source.data(), source.size() * sizeof(double));
        processDynamicBand(buffer.data(), frames, rt, filterState, current, ramp, rate);
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_DynamicBand)->Arg(32)->Arg(512)->Arg(4096);

// The full limiter, or with delayOnly the mode that keeps its detector current while the
// limiter is not wanted (the render's idle path).
void runLimiter(benchmark::State& state, const std::vector<double>& source, bool delayOnly = false) {
    // Two doubles make a frame, so the source must hold an even number of samples.
    const int frames = static_cast<int>(source.size() / 2);
    auto limiter = std::make_unique<LookaheadLimiter>();
    std::vector<double> buffer(source.size());
    const LookaheadLimiter::Levels levels = LookaheadLimiter::otherLevels;
    const PerFrameReport report(state, frames);
    for (auto _ : state) {
        std::memcpy(buffer.data(), source.data(), source.size() * sizeof(double));
        // Both results are reset for each block, so one block's gain or clip flag does not reach
        // the next.
        double minGain = 1;
        bool clip = false;
        if (delayOnly) {
            limiter->processDelayOnly(buffer.data(), frames, clip, levels.threshold);
        } else {
            limiter->processBlock(buffer.data(), frames, minGain, clip, levels.threshold, levels.kneeStart,
                                  levels.ceiling);
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::DoNotOptimize(minGain);
        benchmark::DoNotOptimize(clip);
    }
}

void BM_LimiterSilence(benchmark::State& state) {
    runLimiter(state, std::vector<double>(2 * state.range(0), 0.0));
}
void BM_LimiterQuietNoise(benchmark::State& state) { runLimiter(state, noiseSignal(static_cast<int>(state.range(0)), 0.5)); }
void BM_LimiterLoudSine(benchmark::State& state) { runLimiter(state, sineSignal(static_cast<int>(state.range(0)), 1.4, 997)); }
// Uniform noise up to 1.2 puts about one sample in six beyond full scale (0.2 / 1.2).
void BM_LimiterNoise(benchmark::State& state) { runLimiter(state, noiseSignal(static_cast<int>(state.range(0)), 1.2)); }
void BM_LimiterDelayOnlyQuietNoise(benchmark::State& state) {
    runLimiter(state, noiseSignal(static_cast<int>(state.range(0)), 0.5), true);
}
BENCHMARK(BM_LimiterSilence)->RangeMultiplier(8)->Range(64, 4096);
BENCHMARK(BM_LimiterQuietNoise)->RangeMultiplier(8)->Range(64, 4096);
BENCHMARK(BM_LimiterLoudSine)->RangeMultiplier(8)->Range(64, 4096);
BENCHMARK(BM_LimiterNoise)->RangeMultiplier(8)->Range(64, 4096);
BENCHMARK(BM_LimiterDelayOnlyQuietNoise)->RangeMultiplier(8)->Range(64, 4096);

// Both delay modes over one render quantum: quiet noise that never nears the threshold, a sine
// whose peaks sit between the threshold and the soft clip, and noise that clips.
enum class LimiterSignal { quiet, aboveThreshold, clipping };

void BM_LimiterQuantum(benchmark::State& state, bool delayOnly, LimiterSignal signal) {
    // At 48 kHz this is about 21.3 ms of audio.
    constexpr int frames = 1024;
    switch (signal) {
    case LimiterSignal::quiet: runLimiter(state, noiseSignal(frames, 0.5), delayOnly); break;
    case LimiterSignal::aboveThreshold: runLimiter(state, sineSignal(frames, 0.98, 997), delayOnly); break;
    case LimiterSignal::clipping: runLimiter(state, noiseSignal(frames, 1.2), delayOnly); break;
    }
}
// The second argument becomes part of the benchmark's name, as in
// BM_LimiterQuantum/delayOnly_quiet, and the rest are passed to the function. A name filter can
// thus pick one mode or one signal.
BENCHMARK_CAPTURE(BM_LimiterQuantum, delayOnly_quiet, true, LimiterSignal::quiet);
BENCHMARK_CAPTURE(BM_LimiterQuantum, delayOnly_aboveThreshold, true, LimiterSignal::aboveThreshold);
BENCHMARK_CAPTURE(BM_LimiterQuantum, delayOnly_clipping, true, LimiterSignal::clipping);
BENCHMARK_CAPTURE(BM_LimiterQuantum, block_quiet, false, LimiterSignal::quiet);
BENCHMARK_CAPTURE(BM_LimiterQuantum, block_aboveThreshold, false, LimiterSignal::aboveThreshold);
BENCHMARK_CAPTURE(BM_LimiterQuantum, block_clipping, false, LimiterSignal::clipping);

void runBass(benchmark::State& state, const std::vector<double>& source) {
    const int frames = static_cast<int>(source.size() / 2);
    auto bass = std::make_unique<PsychoacousticBassProcessor>();
    bass->isRunning = true;
    bass->targetActive = true;
    // Both amounts start equal, so there is no gap between them to close during the run.
    bass->targetAmount = bass->currentAmount = 0.8;
    // The size comes from the processor's own constant, not from the block length.
    std::vector<double> scratch(PsychoacousticBassProcessor::scratchDoubles);
    std::vector<double> buffer(source.size());
    float activity = 0;
    const PerFrameReport report(state, frames);
    for (auto _ : state) {
        std::memcpy(buffer.data(), source.data(), source.size() * sizeof(double));
        // Takes the block twice: the copy in the buffer, and the source, which is const and stays
        // intact for the next refill.
        bass->process(buffer.data(), source.data(), scratch.data(), frames, activity);
        benchmark::DoNotOptimize(buffer.data());
    }
}

// A 55 Hz cycle lasts about 873 frames, so a 64-frame block holds only the first rise of the wave
// and 4096 frames hold about 4.7 cycles.
void BM_BassSine(benchmark::State& state) { runBass(state, sineSignal(static_cast<int>(state.range(0)), 0.3, 55)); }
void BM_BassNoise(benchmark::State& state) { runBass(state, noiseSignal(static_cast<int>(state.range(0)), 0.5)); }
BENCHMARK(BM_BassSine)->RangeMultiplier(8)->Range(64, 4096);
BENCHMARK(BM_BassNoise)->RangeMultiplier(8)->Range(64, 4096);

} // namespace
