// Spectrum frames in the whole editor window, light and dark, at the default size and the
// largest: what the layers over and under the spectrum and Qt's walk through them cost a frame.
// The runs of forty iterations paint the very same frames whatever the build's speed.

#include "EditorSpectrumFrames.hpp"

using namespace tavrix;
using bench::editorSpectrumFrame;

namespace {

void BM_EditorStackFrame940x660Light(benchmark::State& s) { editorSpectrumFrame(s, {940, 660}, AppThemeMode::light); }
void BM_EditorStackFrame940x660Dark(benchmark::State& s) { editorSpectrumFrame(s, {940, 660}, AppThemeMode::dark); }
void BM_EditorStackFrame1600x975Light(benchmark::State& s) { editorSpectrumFrame(s, {1600, 975}, AppThemeMode::light); }
void BM_EditorStackFrame1600x975Dark(benchmark::State& s) { editorSpectrumFrame(s, {1600, 975}, AppThemeMode::dark); }
BENCHMARK(BM_EditorStackFrame940x660Light)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_EditorStackFrame940x660Dark)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_EditorStackFrame1600x975Light)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_EditorStackFrame1600x975Dark)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
// A fixed number of frames, so that two builds' instruction counts cover the very same frames.
BENCHMARK(BM_EditorStackFrame940x660Light)->Iterations(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorStackFrame940x660Dark)->Iterations(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorStackFrame1600x975Light)->Iterations(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorStackFrame1600x975Dark)->Iterations(40)->Unit(benchmark::kMicrosecond);

} // namespace
