// What the render costs: a full cycle of 512 stereo frames at 48 kHz in several settings, and
// the 32-band cascade beside a plain cascade of 32 double-precision transposed direct-form II
// biquads over the same buffer. Each reports ns per frame and the share of the buffer's real
// time one core spends on it (%RT); the reference also reports the ratio of our cascade to it.

#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/DSP/DynamicBandSpec.hpp"
#include "Tavrix/DSP/FixedBandDesign.hpp"
#include "Tavrix/DSP/SVFDesign.hpp"
#include "Tavrix/DSP/ScopedFlushDenormals.hpp"
#include "Tavrix/DSP/SlotToneSpec.hpp"
#include "tests/TestSupport/DSPProcessorTestAccess.hpp"

#include "TavrixShared/Model/FilterMath.hpp"
#include "TransposedBiquadCascade.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include <time.h>

using namespace tavrix;

namespace {

constexpr double rate = 48000;
constexpr int frames = 512;
constexpr int bands = 32;

/// Times the benchmark loop as a whole on the thread's CPU clock (a shared machine's load does
/// not inflate it) and reports it per frame; finish returns ns per frame.
class PerFrameReport {
public:
    explicit PerFrameReport(benchmark::State& state) : state_(state), start_(threadSeconds()) {}
    double finish() {
        const double seconds = threadSeconds() - start_;
        const double total = double(frames) * double(state_.iterations());
        if (total <= 0) return 0;
        const double nsPerFrame = seconds * 1e9 / total;
        state_.counters["ns/frame"] = nsPerFrame;
        state_.counters["%RT"] = 100 * seconds / (total / rate);
        return nsPerFrame;
    }

private:
    static double threadSeconds() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }

    benchmark::State& state_;
    double start_;
};

/// Noise with a little tone in it, in (-0.3, 0.3): loud enough that nothing sleeps.
std::vector<float> programme(int seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-0.15f, 0.15f);
    std::vector<float> v(2 * frames);
    for (int i = 0; i < frames; ++i) {
        const float tone = 0.15f * float(std::sin(2 * std::numbers::pi * 220 * i / rate));
        v[2 * i] = tone + u(rng);
        v[2 * i + 1] = tone + u(rng);
    }
    return v;
}

/// Bands spread from 25 Hz to 18 kHz between two shelves, alternating boosts and cuts.
EQBand presetBand(int i, int count, bool dynamic) {
    EQBand b;
    b.type = i == 0 ? FilterType::lowshelf : (i == count - 1 ? FilterType::highshelf : FilterType::peaking);
    b.freq = 25 * std::pow(18000.0 / 25, double(i) / (count - 1));
    b.q = 1.4;
    b.gain = (i % 2 ? -1 : 1) * (2 + i % 5);
    b.enabled = true;
    if (dynamic) {
        b.dynamicRangeDB = -6;
        b.dynamicThresholdDB = -30;
    }
    return b;
}

struct RenderSetup {
    int bandCount = 0;
    bool dynamic = false;
    bool everyStage = false;
    int appSlots = 1;
    bool slotTones = false;
};

/// A processor in a given setting with its buffers, as an I/O procedure drives it.
class RenderRig {
public:
    explicit RenderRig(const RenderSetup& s) : p_(std::make_unique<DSPProcessor>()) {
        p_->updateDSPShadow(std::nullopt, [&](DSPParamSlot& w) {
            w.bandCount = s.bandCount;
            for (int i = 0; i < s.bandCount; ++i) {
                const EQBand b = presetBand(i, s.bandCount, s.dynamic);
                w.bandKeys[i] = std::uint64_t(i) + 2;
                w.coeffs[i] = makeBandSVFCoeffs(b, rate);
                w.dynamicSpecs[i] = s.dynamic ? makeDynamicBandSpec(b, i, rate) : DynamicBandSpec::inactive;
            }
            w.limiter = s.everyStage;
            if (s.everyStage) {
                w.quickEQActive = true;
                w.quickEQBass = makeFixedBandSVFCoeffs("QBass", FilterType::lowshelf, 100, 0.7071067811865476,
                                                       3, true, rate);
                w.quickEQMid = makeFixedBandSVFCoeffs("QMid", FilterType::peaking, 1000, 0.8, -2, true, rate);
                w.quickEQTreble = makeFixedBandSVFCoeffs("QAir", FilterType::highshelf, 8500,
                                                         0.7071067811865476, 2, true, rate);
                w.loudnessActive = true;
                w.loudnessLow =
                    makeFixedBandSVFCoeffs("LoudLow", FilterType::lowshelf, 78, 0.68, 2.75, true, rate);
                w.loudnessHigh =
                    makeFixedBandSVFCoeffs("LoudHigh", FilterType::highshelf, 10500, 0.7, 1.2, true, rate);
                w.bassMagicAmount = 0.6;
                w.crossfeed = CrossfeedMode::gentle;
                w.captureSpectrum = true;
                w.softwareMasterGain = 0.8;
                w.gainL = w.gainR = 0.9;
            }
        });
        p_->updateMixerShadow(std::nullopt, [&](MixerShadow& w) {
            w.slotCount = s.appSlots;
            w.captureMixerPeaks = s.appSlots > 1;
            for (int i = 0; i < s.appSlots; ++i) {
                w.slotGains[i] = s.appSlots > 1 ? 0.3f : 1.0f;
                if (s.slotTones) w.slotTones[i] = makeSlotToneSpec(3 + i % 3, -2, 4 - i % 4, rate);
            }
            ++w.snapGainsEpoch;
        });
        for (int i = 0; i < s.appSlots; ++i) inputs_.push_back(programme(i + 1));
        for (auto& v : inputs_) inBuffers_.push_back({2, std::uint32_t(v.size() * sizeof(float)), v.data()});
        in_ = {std::uint32_t(inBuffers_.size()), inBuffers_.data()};
        output_.resize(2 * frames);
        outBuffer_ = {2, std::uint32_t(output_.size() * sizeof(float)), output_.data()};
        out_ = {1, &outBuffer_};
        for (int i = 0; i < 200; ++i) cycle(); // past the ramps and the start-up fade
    }

    void cycle() { p_->renderWithDenormalsFlushed(&in_, &out_); }
    DSPProcessor& processor() { return *p_; }
    const float* output() const { return output_.data(); }

private:
    std::unique_ptr<DSPProcessor> p_;
    std::vector<std::vector<float>> inputs_;
    std::vector<AudioBuffer> inBuffers_;
    AudioBufferList in_;
    std::vector<float> output_;
    AudioBuffer outBuffer_;
    AudioBufferList out_;
};

void runRender(benchmark::State& state, const RenderSetup& setup) {
    RenderRig rig(setup);
    PerFrameReport report(state);
    for (auto _ : state) {
        rig.cycle();
        benchmark::DoNotOptimize(rig.output());
        benchmark::ClobberMemory();
    }
    report.finish();
}

void BM_RenderFull32StaticBands(benchmark::State& state) {
    runRender(state, {.bandCount = bands, .everyStage = true});
}
BENCHMARK(BM_RenderFull32StaticBands);

void BM_RenderFull32DynamicBands(benchmark::State& state) {
    runRender(state, {.bandCount = bands, .dynamic = true, .everyStage = true});
}
BENCHMARK(BM_RenderFull32DynamicBands);

// What a desktop mostly runs: ten bands and nothing else, the limiter off.
void BM_RenderTenBands(benchmark::State& state) { runRender(state, {.bandCount = 10}); }
BENCHMARK(BM_RenderTenBands);

void BM_RenderNothingActive(benchmark::State& state) { runRender(state, {}); }
BENCHMARK(BM_RenderNothingActive);

void BM_Render24AppSlotsWithTone(benchmark::State& state) {
    runRender(state, {.appSlots = DSPProcessor::maxAppSlots, .slotTones = true});
}
BENCHMARK(BM_Render24AppSlotsWithTone);

double cascadeNsPerFrame = 0;

/// The band cascade alone on the render's work buffer, refilled each iteration.
void BM_BandCascade32Static(benchmark::State& state) {
    RenderRig rig({.bandCount = bands});
    DSPProcessor& p = rig.processor();
    std::vector<double> input(2 * frames);
    const std::vector<float> src = programme(1);
    for (int i = 0; i < 2 * frames; ++i) input[i] = src[i];
    const ScopedFlushDenormals flush;
    PerFrameReport report(state);
    for (auto _ : state) {
        std::memcpy(tavrix::test::writableRenderState(p).stereoWorkBuf.data(), input.data(),
                    input.size() * sizeof(double));
        p.processBandCascade(frames);
        benchmark::DoNotOptimize(p.renderState().stereoWorkBuf.data());
        benchmark::ClobberMemory();
    }
    cascadeNsPerFrame = report.finish();
}
BENCHMARK(BM_BandCascade32Static);

/// The usual peer kernel: per band the graph's biquad b0..a2, per channel
///     y = b0 x + z1,  z1 = b1 x - a1 y + z2,  z2 = b2 x - a2 y.
void BM_ReferenceBiquadCascade32(benchmark::State& state) {
    std::array<BiquadCoeffs, bands> q{};
    for (int i = 0; i < bands; ++i) q[i] = computeBiquadCoeffs(presetBand(i, bands, false), rate);
    std::array<std::array<double, 4>, bands> z{}; // z1, z2 left, z1, z2 right
    std::vector<double> input(2 * frames), work(2 * frames);
    const std::vector<float> src = programme(1);
    for (int i = 0; i < 2 * frames; ++i) input[i] = src[i];
    const ScopedFlushDenormals flush;
    PerFrameReport report(state);
    for (auto _ : state) {
        std::memcpy(work.data(), input.data(), input.size() * sizeof(double));
        bench::processTransposedBiquadCascade(work.data(), frames, q, z);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    const double ns = report.finish();
    if (ns > 0 && cascadeNsPerFrame > 0) state.counters["cascade/ref"] = cascadeNsPerFrame / ns;
}
BENCHMARK(BM_ReferenceBiquadCascade32);

} // namespace
