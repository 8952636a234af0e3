#include "TavrixUI/Editor/Model/AcousticTestBenchSynthesizer.hpp"

#include <benchmark/benchmark.h>

#include <vector>

using namespace tavrix;
using AcousticTestBenchSynthesizer::GeneratorState;

namespace {

// One output buffer of the test bench player: what its callback renders under the box lock.
void BM_RenderOneBuffer(benchmark::State& state) {
    const auto signal = static_cast<AcousticTestSignal>(state.range(0));
    GeneratorState generator = *GeneratorState::make(signal, 48000);
    std::vector<float> buffer(2 * 2048);
    for (auto _ : state) {
        // The sweep ends after 6 s; start it over so every block is a sounding one.
        if (generator.isFinished) generator = *GeneratorState::make(signal, 48000);
        benchmark::DoNotOptimize(generator.render(buffer.data(), 2048));
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string(toRaw(signal)));
    state.SetItemsProcessed(int64_t(state.iterations()) * 2048);
}
BENCHMARK(BM_RenderOneBuffer)->DenseRange(0, 3);

} // namespace
