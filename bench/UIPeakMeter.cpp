#include "EditorBench.hpp"
#include "Platform/Dispatch/Clock.hpp"
#include "TavrixUI/Graph/PeakMeterBarView.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>

#include <algorithm>

using namespace tavrix;

namespace {

/// Music-like peaks: each channel falls 0.6 dB a frame (36 dB/s at 60 frames a second) and is
/// struck again every few frames, so both bar ends move every frame as on the running editor.
class MeterFrames {
public:
    const LiveTelemetryFrame& next() {
        ++n_;
        left_ = n_ % 9 == 0 ? -4.5 : left_ - 0.6;
        right_ = n_ % 7 == 0 ? -6.0 : right_ - 0.6;
        frame_.peakLeftDB = left_;
        frame_.peakRightDB = right_;
        frame_.peakDB = std::max(left_, right_);
        return frame_;
    }

private:
    int n_ = 0;
    double left_ = -10, right_ = -12;
    LiveTelemetryFrame frame_;
};

// One meter frame of the editor's output row at the width it has in a 940 px wide window: the
// frame reaches the canvas, which asks to repaint the bars' moving ends (and, every eighth of a
// second of the frames' clock, the new peak text), and the window repaints them.
void BM_PeakMeterFrame(benchmark::State& state) {
    bench::offscreenApplication();
    dispatch::FakeClock clock;
    dispatch::ScopedClock scope{clock};
    QWidget window;
    window.resize(900, 40);
    auto* row = new PeakMeterBarView(&window);
    row->setContent({AppLanguage::en, ColorScheme::light, AppThemeMode::light, false, false}, false, false);
    row->setGeometry(0, 6, 900, 28);
    window.show();
    PeakMeterLiveCanvas* canvas = row->canvas();
    MeterFrames frames;
    canvas->render(frames.next(), true);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    double damagedColumns = 0;
    for (auto _ : state) {
        clock.advanceBy(1.0 / 60);
        canvas->render(frames.next(), false);
        damagedColumns += canvas->lastDamage().boundingRect().width();
        QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
    }
    state.counters["damagedColumns"] = benchmark::Counter(damagedColumns, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PeakMeterFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace
