#include "SamplePreset.hpp"
#include "TavrixUI/Graph/EQCurveLayer.hpp"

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

} // namespace
