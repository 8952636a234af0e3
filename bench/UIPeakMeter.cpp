#include "EditorBench.hpp"
#include "Platform/Dispatch/Clock.hpp"
#include "TavrixUI/Common/SolidBackdrop.hpp"
#include "TavrixUI/Graph/PeakMeterBarView.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <functional>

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

// Shows `window` with the meter's row at `place`, draws it whole, then runs the frames: each
// reaches the canvas, which asks to repaint the bars' moving ends (and, every eighth of a second
// of the frames' clock, the new peak text), and the window repaints them.
void runMeterFrames(benchmark::State& state, QWidget& window, QRect place, bool embedded,
                    const std::function<bool(const PeakMeterLiveCanvas&)>& ready = {}) {
    dispatch::FakeClock clock;
    dispatch::ScopedClock scope{clock};
    auto* row = new PeakMeterBarView(&window);
    row->setContent({AppLanguage::en, ColorScheme::light, AppThemeMode::light, false, false}, false, embedded);
    row->setGeometry(place);
    window.show();
    PeakMeterLiveCanvas* canvas = row->canvas();
    MeterFrames frames;
    canvas->render(frames.next(), true);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    if (ready && !ready(*canvas)) state.SkipWithError("the meter is not drawn as asked");
    double damagedColumns = 0;
    for (auto _ : state) {
        clock.advanceBy(1.0 / 60);
        canvas->render(frames.next(), false);
        damagedColumns += canvas->lastDamage().boundingRect().width();
        QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
    }
    state.counters["damagedColumns"] = benchmark::Counter(damagedColumns, benchmark::Counter::kAvgIterations);
}

// One meter frame of the editor's output row at the width it has in a 940 px wide window.
void BM_PeakMeterFrame(benchmark::State& state) {
    bench::offscreenApplication();
    QWidget window;
    window.resize(900, 40);
    runMeterFrames(state, window, {0, 6, 900, 28}, false);
}
BENCHMARK(BM_PeakMeterFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The editor's stack beneath its meter: the window's opaque colour, the card's translucent fill
// and the embedded row, which paints nothing. With the argument 1 the fills are told, so the
// meter paints them itself and its frames repaint nothing beneath it; with 0 they are painted
// by the widgets beneath, as by widgets that do not tell.
class EditorLikeHost final : public QWidget, public SolidBackdrop {
public:
    explicit EditorLikeHost(bool tells) : tells_(tells) {}
    std::optional<std::vector<QColor>> fillsUnder(const QRect&) const override {
        if (!tells_) return std::nullopt;
        return std::vector{window, card};
    }
    const QColor window{242, 245, 248}, card{255, 255, 255, 189};

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        for (const QColor& fill : {window, card})
            for (const QRect& r : event->region()) p.fillRect(r, fill);
    }

private:
    bool tells_;
};

void BM_PeakMeterFrameOverTheEditorsFills(benchmark::State& state) {
    bench::offscreenApplication();
    const bool tells = state.range(0) == 1;
    EditorLikeHost window(tells);
    window.resize(900, 40);
    runMeterFrames(state, window, {12, 6, 876, 28}, true,
                   [tells](const PeakMeterLiveCanvas& canvas) { return canvas.drawsItsBackdrop() == tells; });
}
BENCHMARK(BM_PeakMeterFrameOverTheEditorsFills)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace
