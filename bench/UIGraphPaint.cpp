#include "SamplePreset.hpp"
#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixUI/Graph/EQCurveLayer.hpp"
#include "TavrixUI/Graph/Model/BandHandleDrag.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

using namespace tavrix;

namespace {

// Painting needs the GUI application; offscreen, so the benchmark runs without a display.
QGuiApplication& guiApplication() {
    static int argc = 1;
    static char name[] = "bench_UIGraphPaint";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

// One full repaint of the curve layer with 32 bands into a 1,200 x 400 image, the drawing built
// once outside the timed region as the layer caches it between input changes.
void BM_CurveLayerPaint32Bands(benchmark::State& state) {
    guiApplication();
    const EQPreset preset = bench::samplePreset(32);
    EQCurveLayerInput input;
    input.bands = preset.bands;
    input.preamp = preset.preamp;
    input.quickEQOffset = {2, -1, 1.5};
    input.loudnessAmount = 0.5;
    input.geometry = {1200, 400};
    const EQCurveDrawing drawing = EQCurveDrawing::build(input);
    QImage image(1200, 400, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        EQCurveLayer::paint(painter, drawing, input);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_CurveLayerPaint32Bands)->Unit(benchmark::kMicrosecond);

// One drag step of a band among 32: the handle's move, the store's write and the applyPreset
// command encoded as the channel would send it, then the curve layer rebuilt and repainted.
void BM_BandDragStep32Bands(benchmark::State& state) {
    guiApplication();
    EQStore store;
    store.preset.set(bench::samplePreset(32));
    size_t encodedBytes = 0;
    store.onSendMessage = [&](const UIToCoreMessage& m) { encodedBytes += json::encode(m).value().size(); };
    HapticPlayer haptics;
    double now = 1000;
    const UUID id = store.preset().bands[12].id;
    BandHandleDrag drag(store, id, [](double) { return 0.0; }, haptics, [&] { return now; });
    const PlotFrame plot{32, 10, 1156, 368};
    QImage image(1200, 400, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        now += 1.0 / 120;
        const double x = 300 + (step++ % 200);
        drag.move({x, 120.0 + (step % 40)}, {}, plot);
        EQCurveLayerInput input;
        input.bands = store.preset().bands;
        input.preamp = store.preset().preamp;
        input.geometry = {1200, 400};
        const EQCurveDrawing drawing = EQCurveDrawing::build(input);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        EQCurveLayer::paint(painter, drawing, input);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    drag.end(std::nullopt, plot);
    benchmark::DoNotOptimize(encodedBytes);
}
BENCHMARK(BM_BandDragStep32Bands)->Unit(benchmark::kMicrosecond);

} // namespace
