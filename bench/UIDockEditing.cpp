#include "EditorBench.hpp"
#include "TavrixUI/Inspector/BandValueBlock.hpp"
#include "TavrixUI/Inspector/SelectedBandCard.hpp"

#include <benchmark/benchmark.h>

using namespace tavrix;

namespace {

// One pointer step of a gain drag on the selected-band card of a 32-band preset: the track maps
// it, the store takes the edit and sends it, and the dock repaints.
void BM_DockGainDragStep32Bands(benchmark::State& state) {
    bench::EditorBench b;
    BandInspectorDock* dock = b.view->dock();
    StudioPrecisionTrack* track = dock->card()->gainBlock()->track();
    bench::dragBackAndForth(state, track, dock);
    benchmark::DoNotOptimize(b.sent);
}
// Process time: the graph's layers draw on a thread of the pool.
BENCHMARK(BM_DockGainDragStep32Bands)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace
