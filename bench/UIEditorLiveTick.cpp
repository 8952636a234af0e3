/*
 * Times the editor's live tick at two window sizes, 940 x 660 and 1600 x 975, both benchmarks
 * going through one shared routine.
 */
#include "EditorLiveTick.hpp"

using namespace tavrix;
using bench::editorLiveTick;

namespace {

void BM_EditorLiveTick940x660(benchmark::State& state) { editorLiveTick(state, {940, 660}); }
BENCHMARK(BM_EditorLiveTick940x660)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_EditorLiveTick1600x975(benchmark::State& state) { editorLiveTick(state, {1600, 975}); }
BENCHMARK(BM_EditorLiveTick1600x975)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace
