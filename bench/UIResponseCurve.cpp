#include "SamplePreset.hpp"
#include "TavrixUI/Common/Model/EQCurveTrigLUT.hpp"
#include "TavrixUI/Graph/Model/GraphCurves.hpp"

#include <benchmark/benchmark.h>

using namespace tavrix;

namespace {

// The table is rebuilt for every plot-width or rate change; built here without the cache.
void BM_LUTBuild512(benchmark::State& state) {
    for (auto _ : state) {
        EQCurveTrigLUT lut(512, 48000);
        benchmark::DoNotOptimize(lut.phi4.data());
    }
}
BENCHMARK(BM_LUTBuild512);

// The composite curve of a 32-band preset: what every band drag recomputes.
void BM_ResponseDB32Sections(benchmark::State& state) {
    const EQPreset preset = bench::samplePreset(32);
    const auto cascade = precomputeActiveBiquadCoeffs(preset.bands, 48000);
    const auto lut = EQCurveTrigLUT::shared(512, 48000);
    for (auto _ : state) benchmark::DoNotOptimize(lut->responseDB(cascade, preset.preamp));
    state.counters["sections"] = double(cascade.size());
}
BENCHMARK(BM_ResponseDB32Sections);

// Every point the curve layer draws for 32 bands: per-band curves, composite and its fill.
void BM_CurvePoints32Bands(benchmark::State& state) {
    const EQPreset preset = bench::samplePreset(32);
    EQCurveLayerInput input;
    input.bands = preset.bands;
    input.preamp = preset.preamp;
    input.quickEQOffset = {2, -1, 1.5};
    input.loudnessAmount = 0.5;
    input.geometry = {1200, 400};
    for (auto _ : state) benchmark::DoNotOptimize(EQCurveDrawing::build(input));
}
BENCHMARK(BM_CurvePoints32Bands);

} // namespace
