#include "../tests/TavrixUI/Graph/GraphTestStack.hpp"
#include "SamplePreset.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Support/Json.hpp"
#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Editor/EQEditorView.hpp"
#include "TavrixUI/Graph/BandHandle.hpp"
#include "TavrixUI/Graph/EQCurveLayer.hpp"
#include "TavrixUI/Graph/EQCurveRenderer.hpp"
#include "TavrixUI/Graph/GraphPainting.hpp"
#include "TavrixUI/Graph/Model/BandHandleDrag.hpp"
#include "TavrixUI/Graph/Model/SpectrumShape.hpp"
#include "TavrixUI/Graph/ResponseGraphView.hpp"
#include "TavrixUI/Graph/SpectrumLayer.hpp"
#include "TavrixUI/Graph/StaticEQGridLayer.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "tests/TestSupport/EQStoreSnapshot.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <random>

using namespace tavrix;
using tavrix::test::givenCoreChange;

namespace {

// Painting needs the application; offscreen, so the benchmark runs without a display.
QApplication& application() {
    static int argc = 1;
    static char name[] = "bench_UIGraphPaint";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

EQCurveLayerInput curveLayerInput32() {
    const EQPreset preset = bench::samplePreset(32);
    EQCurveLayerInput input;
    input.bands = preset.bands;
    input.preamp = preset.preamp;
    input.quickEQOffset = {2, -1, 1.5};
    input.loudnessAmount = 0.5;
    input.geometry = {1200, 400};
    return input;
}

// One repaint of the curve layer with 32 bands into a 1,200 x 400 image after a change that left
// every band as it was (here the loudness preview's amount): the band curves and fills come from
// their kept image, the curves over them are computed and drawn again.
void BM_CurveLayerPaint32Bands(benchmark::State& state) {
    application();
    EQCurveLayerInput input = curveLayerInput32();
    EQCurveRenderer renderer;
    renderer.setInput(input);
    renderer.image(1);
    bool more = false;
    for (auto _ : state) {
        more = !more;
        input.loudnessAmount = more ? 0.6 : 0.5;
        renderer.setInput(input);
        benchmark::DoNotOptimize(renderer.image(1).constBits());
    }
}
BENCHMARK(BM_CurveLayerPaint32Bands)->Unit(benchmark::kMicrosecond);

// One full repaint of the same layer with nothing kept, the drawing built once outside the timed
// region: what every repaint cost before the bands were kept.
void BM_CurveLayerPaint32BandsUncached(benchmark::State& state) {
    application();
    const EQCurveLayerInput input = curveLayerInput32();
    const EQCurveDrawing drawing = EQCurveDrawing::build(input);
    QImage image(1200, 400, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        EQCurveRenderer::paint(painter, drawing, input);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_CurveLayerPaint32BandsUncached)->Unit(benchmark::kMicrosecond);

// One drag step of a band among 32: the handle's move, the store's write and the applyPreset
// command encoded as the channel would send it, then the curve layer's new image. With
// `fullRepaint` every band's curve is computed and drawn again, as before the layer kept the
// unchanged bands.
void bandDragStep(benchmark::State& state, bool fullRepaint) {
    application();
    EQStore store;
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = bench::samplePreset(32); });
    size_t encodedBytes = 0;
    store.setMessageSender([&](const UIToCoreMessage& m) { encodedBytes += json::encode(m).value().size(); });
    HapticPlayer haptics;
    double now = 1000;
    const UUID id = store.preset().bands[12].id;
    BandHandleDrag drag(store, id, [](double) { return 0.0; }, haptics, [&] { return now; });
    const PlotFrame plot{32, 10, 1156, 368};
    QImage image(1200, 400, QImage::Format_ARGB32_Premultiplied);
    EQCurveRenderer renderer;
    int step = 0;
    for (auto _ : state) {
        now += 1.0 / 120;
        const double x = 300 + (step++ % 200);
        drag.move({x, 120.0 + (step % 40)}, {}, plot);
        EQCurveLayerInput input;
        input.bands = store.preset().bands;
        input.preamp = store.preset().preamp;
        input.geometry = {1200, 400};
        if (fullRepaint) {
            const EQCurveDrawing drawing = EQCurveDrawing::build(input);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            EQCurveRenderer::paint(painter, drawing, input);
            painter.end();
            benchmark::DoNotOptimize(image.constBits());
        } else {
            renderer.setInput(std::move(input));
            benchmark::DoNotOptimize(renderer.image(1).constBits());
        }
    }
    drag.end(std::nullopt, plot);
    benchmark::DoNotOptimize(encodedBytes);
}

void BM_BandDragStep32Bands(benchmark::State& state) { bandDragStep(state, false); }
BENCHMARK(BM_BandDragStep32Bands)->Unit(benchmark::kMicrosecond);

void BM_BandDragStep32BandsFullRepaint(benchmark::State& state) { bandDragStep(state, true); }
BENCHMARK(BM_BandDragStep32BandsFullRepaint)->Unit(benchmark::kMicrosecond);

/// Spectra as the analyzer gives them: a falling slope with two tones, moving a little from one
/// frame to the next.
class SpectrumFrames {
public:
    GraphTelemetryFrame next() {
        GraphTelemetryFrame f;
        ++generation_;
        for (size_t i = 0; i < f.spectrumBins.size(); ++i) {
            const double base = 0.62 - double(i) / 260.0 + 0.35 * std::exp(-std::pow((double(i) - 40) / 2.5, 2)) +
                                0.25 * std::exp(-std::pow((double(i) - 55) / 2.0, 2));
            f.spectrumBins[i] = float(base + jitter_(random_));
        }
        f.spectrumGeneration = generation_;
        return f;
    }

private:
    uint64_t generation_ = 0;
    std::mt19937 random_{7};
    std::uniform_real_distribution<double> jitter_{-0.025, 0.025};
};

/// Counts the paints a widget receives, so a run shows that every frame was painted.
class PaintCounter final : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

/// The editor's graph at 940 x 660 with 32 bands and the analyzer on, shown offscreen.
struct EditorGraph {
    QApplication& app = application();
    EQStore store;
    test::FakeTelemetryFeed feed;
    QWidget window;
    ResponseGraphView* graph;

    EditorGraph() {
        test::givenCoreChange(store, [](CoreStateSnapshot& core) {
            core.engineState = EngineState::Active{"Speakers", 48000, 0};
        });
        store.setThemeMode(AppThemeMode::dark);
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = bench::samplePreset(32); });
        window.resize(940, 660);
        graph = new ResponseGraphView(store, GraphPaddings{}, &window);
        graph->setGeometry(window.rect());
        graph->setColorScheme(ColorScheme::dark, false);
        graph->setTelemetryFeed(&feed);
        window.show();
        settle();
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
};

// What every spectrum frame cost while each layer was a full-size sibling repainting in whole:
// the canvas gradient, the grid's image, the spectrum, every band curve and fill, the composite
// and the 32 handles, drawn over the whole graph. The handles copy their kept images here, so
// this is, if anything, less than the old repaint.
void BM_SpectrumFrame940x660FullRepaint(benchmark::State& state) {
    EditorGraph editor;
    ResponseGraphView& graph = *editor.graph;
    const ThemePalette palette{ColorScheme::dark, AppThemeMode::dark, false};
    const QSize size = graph.size();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QImage grid(size, QImage::Format_ARGB32_Premultiplied);
    grid.fill(Qt::transparent);
    {
        QPainter p(&grid);
        StaticEQGridLayer::draw(p, size, {32, 12, 10, 22, ColorScheme::dark, AppThemeMode::dark, false});
    }
    const EQCurveLayerInput curveInput = graph.curveLayer()->input();
    const EQCurveDrawing curves = EQCurveDrawing::build(curveInput);
    std::vector<BandHandle*> handles;
    for (const EQBand& b : editor.store.preset().bands) handles.push_back(graph.handle(b.id));
    const SpectrumColors colors = SpectrumColors::of(palette, false);
    const GraphPaddings pad;
    SpectrumFrames frames;
    std::vector<GraphPoint> scratch;
    for (auto _ : state) {
        const GraphTelemetryFrame frame = frames.next();
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient canvasGradient(0, 0, 0, size.height());
        canvasGradient.setColorAt(0, toQColor(palette.graphCanvasFill()));
        canvasGradient.setColorAt(1, toQColor(palette.graphCanvasFillDeep()));
        QPainterPath canvas;
        canvas.addRoundedRect(QRectF(QPointF(), size).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(canvas, canvasGradient);
        p.strokePath(canvas, QPen(toQColor(palette.graphCanvasBorder()), 1));
        p.drawImage(0, 0, grid);
        if (const auto shape = SpectrumShape::build(frame.spectrumBins, size.width(), size.height(), pad.padL, pad.padR,
                                                    pad.padT, pad.padB, scratch)) {
            const double H = size.height();
            auto at = [H](const GraphPoint& q) { return QPointF(q.x, H - q.y); };
            QPainterPath stroke(at(shape->start)), fill(at(shape->baseLeft));
            fill.lineTo(at(shape->start));
            for (const auto& q : shape->curves) {
                stroke.quadTo(at(q.control), at(q.to));
                fill.quadTo(at(q.control), at(q.to));
            }
            stroke.lineTo(at(shape->last));
            fill.lineTo(at(shape->last));
            fill.lineTo(at(shape->baseRight));
            fill.closeSubpath();
            QLinearGradient gradient(0, pad.padT, 0, size.height() - pad.padB);
            gradient.setColorAt(0, toQColor(colors.strong));
            gradient.setColorAt(1, toQColor(colors.faint));
            p.fillPath(fill, gradient);
            p.strokePath(stroke, QPen(toQColor(colors.stroke), 1.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        EQCurveRenderer::paint(p, curves, curveInput);
        for (BandHandle* h : handles) {
            p.save();
            p.translate(h->pos());
            h->paintLook(p, QRegion(h->rect()));
            p.restore();
        }
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_SpectrumFrame940x660FullRepaint)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// One spectrum frame as the running program paints it now: the frame reaches the spectrum
// layer, which asks to repaint the strips its outline moved through, and the window repaints
// that region over the kept images of the canvas, grid, curves and handles.
void BM_SpectrumFrame940x660(benchmark::State& state) {
    EditorGraph editor;
    SpectrumFrames frames;
    editor.feed.commit(frames.next());
    EditorGraph::settle();
    PaintCounter paints;
    editor.graph->spectrumLayer()->installEventFilter(&paints);
    double damagedShare = 0, damageRects = 0;
    for (auto _ : state) {
        editor.feed.commit(frames.next());
        QApplication::processEvents();
        const QRegion& damage = editor.graph->spectrumLayer()->lastDamage();
        double area = 0;
        for (const QRect& r : damage) area += double(r.width()) * r.height();
        damagedShare += area / (940.0 * 660.0);
        damageRects += damage.rectCount();
    }
    state.counters["repaintedShare"] = benchmark::Counter(damagedShare, benchmark::Counter::kAvgIterations);
    state.counters["damageRects"] = benchmark::Counter(damageRects, benchmark::Counter::kAvgIterations);
    state.counters["spectrumPaints"] = benchmark::Counter(double(paints.count), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SpectrumFrame940x660)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// One frame reaching the editor and its repaint, apart so that an instruction count can collect
// just these.
[[gnu::noinline]] void showEditorFrame(test::FakeTelemetryFeed& feed, SpectrumFrames& frames) {
    feed.commit(frames.next());
    QApplication::processEvents();
}

// The same frames in the whole editor window, as the running program shows them: what a frame
// repaints under the graph and around it counts too.
void editorSpectrumFrame(benchmark::State& state, QSize size, AppThemeMode theme) {
    application();
    EQStore store;
    test::givenCoreChange(store,
                          [](CoreStateSnapshot& core) { core.engineState = EngineState::Active{"Speakers", 48000, 0}; });
    test::givenCoreChange(store, [&](CoreStateSnapshot& s) { s.themeMode = theme; });
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = bench::samplePreset(32); });
    test::FakeTelemetryFeed feed;
    EQEditorView view(store);
    view.resize(size);
    view.graph()->setTelemetryFeed(&feed);
    view.show();
    SpectrumFrames frames;
    feed.commit(frames.next());
    EditorGraph::settle();
    PaintCounter editorPaints, spectrumPaints;
    view.installEventFilter(&editorPaints);
    view.graph()->spectrumLayer()->installEventFilter(&spectrumPaints);
    double damagedShare = 0, damageRects = 0;
    for (auto _ : state) {
        showEditorFrame(feed, frames);
        const QRegion& damage = view.graph()->spectrumLayer()->lastDamage();
        double area = 0;
        for (const QRect& r : damage) area += double(r.width()) * r.height();
        damagedShare += area / (double(size.width()) * size.height());
        damageRects += damage.rectCount();
    }
    state.counters["repaintedShare"] = benchmark::Counter(damagedShare, benchmark::Counter::kAvgIterations);
    state.counters["damageRects"] = benchmark::Counter(damageRects, benchmark::Counter::kAvgIterations);
    state.counters["editorPaints"] =
        benchmark::Counter(double(editorPaints.count), benchmark::Counter::kAvgIterations);
    state.counters["spectrumPaints"] =
        benchmark::Counter(double(spectrumPaints.count), benchmark::Counter::kAvgIterations);
}

void BM_EditorSpectrumFrame940x660Light(benchmark::State& state) {
    editorSpectrumFrame(state, {940, 660}, AppThemeMode::light);
}
BENCHMARK(BM_EditorSpectrumFrame940x660Light)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The editor's window as large as the screen allows, where the live editor costs the most.
void BM_EditorSpectrumFrame1600x975Light(benchmark::State& state) {
    editorSpectrumFrame(state, {1600, 975}, AppThemeMode::light);
}
BENCHMARK(BM_EditorSpectrumFrame1600x975Light)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The dark canvas lets the window through, so a frame repaints the window under the graph too.
void BM_EditorSpectrumFrame940x660Dark(benchmark::State& state) {
    editorSpectrumFrame(state, {940, 660}, AppThemeMode::dark);
}
BENCHMARK(BM_EditorSpectrumFrame940x660Dark)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_EditorSpectrumFrame1600x975Dark(benchmark::State& state) {
    editorSpectrumFrame(state, {1600, 975}, AppThemeMode::dark);
}
BENCHMARK(BM_EditorSpectrumFrame1600x975Dark)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace
