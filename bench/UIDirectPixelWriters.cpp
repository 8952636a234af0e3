// What each of the live graph's direct pixel writers saves: the editor's spectrum frame and its
// live tick with every writer on, every one off, and each one off alone, at the default size and
// the largest. The device pixel ratio is the screen's (QT_SCALE_FACTOR=2 for 2). The runs of
// forty iterations paint the very same frames; under callgrind each benchmark dumps its own
// count (scripts/bench-direct-writers makes the table).

#include "EditorLiveTick.hpp"
#include "EditorSpectrumFrames.hpp"
#include "TavrixUI/Common/Model/DirectPixelWriters.hpp"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

#include <string>

using namespace tavrix;

namespace {

struct Writers {
    const char* name;
    DirectPixelWriters writers;
};

Writers writers(const char* name, bool fill, bool outline, bool rows) {
    Writers w{name, {}};
    w.writers.spectrumFill = fill;
    w.writers.spectrumOutline = outline;
    w.writers.opaqueRowCopy = rows;
    return w;
}

const Writers configurations[] = {
    writers("AllOn", true, true, true),
    writers("AllOff", false, false, false),
    writers("NoSpectrumFill", false, true, true),
    writers("NoSpectrumOutline", true, false, true),
    writers("NoOpaqueRowCopy", true, true, false),
};

template <class Run>
void withWriters(benchmark::State& state, const std::string& name, const Writers& w, const Run& run) {
    bench::offscreenApplication();
    DirectPixelWriters& current = DirectPixelWriters::current();
    const DirectPixelWriters before = current;
    current.spectrumFill = w.writers.spectrumFill;
    current.spectrumOutline = w.writers.spectrumOutline;
    current.opaqueRowCopy = w.writers.opaqueRowCopy;
    CALLGRIND_ZERO_STATS;
    run();
    CALLGRIND_DUMP_STATS_AT(name.c_str());
    current = before;
    state.counters["dpr"] = qApp->devicePixelRatio();
}

const bool registered = [] {
    for (const QSize size : {QSize(940, 660), QSize(1600, 975)})
        for (const Writers& w : configurations) {
            const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height()) + "/" + w.name;
            const auto frame = [size, w, name = "BM_EditorStackFrame" + at](benchmark::State& s) {
                withWriters(s, name, w, [&] { bench::editorSpectrumFrame(s, size, AppThemeMode::light); });
            };
            const auto tick = [size, w, name = "BM_EditorLiveTick" + at](benchmark::State& s) {
                withWriters(s, name, w, [&] { bench::editorLiveTick(s, size); });
            };
            benchmark::RegisterBenchmark(("BM_EditorStackFrame" + at).c_str(), frame)
                ->Unit(benchmark::kMicrosecond)
                ->MeasureProcessCPUTime();
            benchmark::RegisterBenchmark(("BM_EditorLiveTick" + at).c_str(), tick)
                ->Unit(benchmark::kMicrosecond)
                ->MeasureProcessCPUTime();
            // A fixed number of frames, so that every configuration's count covers the same frames.
            benchmark::RegisterBenchmark(("BM_EditorStackFrame" + at + "/Frames40").c_str(), frame)
                ->Iterations(40)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("BM_EditorLiveTick" + at + "/Frames40").c_str(), tick)
                ->Iterations(40)
                ->Unit(benchmark::kMicrosecond);
        }
    return true;
}();

} // namespace
