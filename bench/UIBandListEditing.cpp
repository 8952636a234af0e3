#include "EditorBench.hpp"
#include "TavrixUI/Inspector/BandRowView.hpp"
#include "TavrixUI/Inspector/Model/DockBandActions.hpp"

#include <benchmark/benchmark.h>

#include <QScrollArea>

using namespace tavrix;

namespace {

// One pointer step of a gain drag on the first of 32 band rows in the list: the track maps it,
// the store takes the edit and sends it, and the rows in view repaint.
void BM_BandListGainDragStep32Rows(benchmark::State& state) {
    bench::EditorBench b;
    BandInspectorDock* dock = b.view->dock();
    dock->setViewMode(EQBandViewMode::list);
    QApplication::processEvents();
    StudioPrecisionTrack* track = dock->bandRows().front()->track(DockQuantity::gain);
    bench::dragBackAndForth(state, track, dock->listScroll()->viewport());
    benchmark::DoNotOptimize(b.sent);
}
// Process time: the graph's layers draw on a thread of the pool.
BENCHMARK(BM_BandListGainDragStep32Rows)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace
