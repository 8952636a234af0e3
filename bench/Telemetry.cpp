#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <vector>

using tavrix::SharedTelemetryRegion;

namespace {

// The UI's read of the newest 4,096 samples from a live ring, across the wrap.
void BM_SpectrumCopy(benchmark::State& state) {
    auto region = SharedTelemetryRegion::createOwner();
    std::vector<float> frames(20000, 0.25f);
    region->publishSpectrumCursor(region->storeSpectrumFrames(0, frames.data(), frames.data(), frames.size()));
    std::vector<float> out(SharedTelemetryRegion::fftRingSize);
    for (auto _ : state) {
        benchmark::DoNotOptimize(region->readLatestSpectrumSamples(out));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_SpectrumCopy);

// The audio thread's per-block peak update: a rising peak takes the compare-and-exchange, a
// lower one stops after the load.
void BM_PeakUpdate(benchmark::State& state) {
    const bool rising = state.range(0) != 0;
    auto region = SharedTelemetryRegion::createOwner();
    region->raiseOutputPeaks(0.5f, 0.5f);
    const uint32_t base = std::bit_cast<uint32_t>(0.001f);
    uint32_t step = 0;
    for (auto _ : state) {
        const float peak = rising ? std::bit_cast<float>(base + (++step & 0xFFFFF)) : 0.25f;
        region->raiseOutputPeaks(peak, peak);
        if (rising && (step & 0xFFFFF) == 0) region->readAndResetStereoMeter();
    }
}
BENCHMARK(BM_PeakUpdate)->ArgName("rising")->Arg(0)->Arg(1);

// Writing one 512-frame I/O cycle into the ring and publishing it.
void BM_SpectrumWrite512(benchmark::State& state) {
    auto region = SharedTelemetryRegion::createOwner();
    std::vector<float> left(512, 0.1f), right(512, -0.1f);
    uint64_t cursor = 0;
    for (auto _ : state) {
        cursor = region->storeSpectrumFrames(cursor, left.data(), right.data(), left.size());
        region->publishSpectrumCursor(cursor);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 512);
}
BENCHMARK(BM_SpectrumWrite512);

} // namespace
