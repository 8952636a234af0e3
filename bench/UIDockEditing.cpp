#include "EditorBench.hpp"
#include "TavrixUI/Inspector/BandValueBlock.hpp"
#include "TavrixUI/Inspector/SelectedBandCard.hpp"
#include "TavrixUI/Onboarding/OnboardingView.hpp"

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

// The same step with the Welcome window shown once and closed, as after a first launch: its
// view stays subscribed to the store.
void BM_DockGainDragStep32BandsWelcomeClosed(benchmark::State& state) {
    bench::EditorBench b;
    OnboardingView welcome(b.store, OnboardingWindowActions{});
    welcome.show();
    QApplication::processEvents();
    welcome.hide();
    BandInspectorDock* dock = b.view->dock();
    StudioPrecisionTrack* track = dock->card()->gainBlock()->track();
    bench::dragBackAndForth(state, track, dock);
    benchmark::DoNotOptimize(b.sent);
}
BENCHMARK(BM_DockGainDragStep32BandsWelcomeClosed)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace
