/*
 * Checks that the response graph, its layers and its handles repaint as little as they claim and
 * still leave the pixels of a whole repaint. Frames go from a fake feed into the graph, whose
 * spectrum and overlay layers report their damage; the screen is grabbed after that partial
 * repaint and again after a forced whole one. The curve renderer is tested directly: it is given a
 * changed input and asked for its image, which is compared with one painted without any kept
 * images, while counters show which kept images were rendered again. Since those images persist
 * between calls, the order of the steps within a test matters.
 */
#include "GraphTestStack.hpp"
#include "Model/GraphBands.hpp"

#include "TavrixUI/Common/Model/DirectPixelWriters.hpp"
#include "TavrixUI/Common/LayerImageCache.hpp"
#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixUI/Graph/BandHandle.hpp"
#include "TavrixUI/Graph/EQCurveLayer.hpp"
#include "TavrixUI/Graph/EQCurveRenderer.hpp"
#include "TavrixUI/Graph/GraphPainting.hpp"
#include "TavrixUI/Graph/LiveDynamicEQOverlayLayer.hpp"
#include "TavrixUI/Graph/ResponseGraphView.hpp"
#include "TavrixUI/Graph/SelectedBandHighlightCanvas.hpp"
#include "TavrixUI/Graph/SpectrumLayer.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/ScreenPixels.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <QEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace tavrix;
using namespace tavrix::test;

namespace {

// The rectangles of a region do not overlap, so the sum is exact. An empty region gives 0 and the
// full size gives 1; the size itself must not be empty.
double share(const QRegion& region, QSize of) {
    double area = 0;
    for (const QRect& r : region) area += double(r.width()) * r.height();
    return area / (double(of.width()) * of.height());
}

/// A falling spectrum with a tone that moves a little from frame to frame.
GraphTelemetryFrame liveFrame(uint64_t generation, float delta) {
    GraphTelemetryFrame f;
    // The bins keep the size a new frame has. The tone's centre cycles through bins 40 to 42: in
    // generation 4 it is at 41, where the slope gives about 0.46 and the tone adds 0.3. The small
    // sine shifts with the generation, so the rest of the curve moves slightly too.
    for (size_t i = 0; i < f.spectrumBins.size(); ++i)
        f.spectrumBins[i] = float(0.6 - double(i) / 300.0 +
                                  0.3 * std::exp(-std::pow((double(i) - 40 - double(generation % 3)) / 2.5, 2)) +
                                  0.02 * std::sin(double(i + generation)));
    f.spectrumGeneration = generation;
    // Index 0 is the dynamic band of LiveGraph's preset, so this is the value that moves the
    // overlay.
    f.dynamicBandDeltasDB[0] = delta;
    return f;
}

/// The layer as it shows over the graph's dark canvas: kept images composed in eight bits may
/// round a translucent pixel apart from the same pixel painted in one go, but not on screen.
QImage onCanvas(const QImage& layer) {
    QImage image(layer.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(layer.devicePixelRatio());
    // An opaque base is needed: two translucent pixels of different alpha can look alike on the
    // canvas, and that look is what gets compared.
    image.fill(toQColor(darkPalette().graphCanvasFill().withAlpha(1)));
    QPainter p(&image);
    p.drawImage(0, 0, layer);
    return image;
}

/// The layer painted in one go, with nothing kept.
QImage layerAlone(const EQCurveLayerInput& input, qreal dpr = 1) {
    // The size is scaled to device pixels and rounded to whole ones, so a caller with a fractional
    // ratio should take its own buffer's size from this image.
    QImage image((QSizeF(input.geometry.width, input.geometry.height) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // A new QImage has undefined contents, so it is cleared before translucent strokes are blended
    // into it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    EQCurveRenderer::paint(p, EQCurveDrawing::build(input), input);
    p.end();
    return image;
}

QImage paintedAlone(const EQCurveLayerInput& input) { return onCanvas(layerAlone(input)); }

EQCurveLayerInput eightPeaks() {
    EQCurveLayerInput input;
    // The frequencies double from 40 to 5120 Hz, with -3 dB at even indices and +4 dB at odd ones.
    // Band 3, which the drag tests move, therefore starts at 320 Hz and +4 dB, with neighbours on
    // both sides.
    for (int i = 0; i < 8; ++i) input.bands.push_back(peak(40.0 * std::pow(2.0, i), i % 2 ? 4 : -3, 1.2));
    input.preamp = -2;
    input.geometry = {800, 330, 32, 12, 10, 22};
    return input;
}

/// The editor's graph in a shown window with four bands, one of them selected and one dynamic,
/// and the spectrum and dynamic overlay live.
struct LiveGraph {
    explicit LiveGraph(ColorScheme scheme = ColorScheme::dark, QSize size = {800, 330}) {
        givenCoreChange(store, [&](CoreStateSnapshot& core) {
            core.engineState = EngineState::Active{"Speakers", 48000, 0};
            core.themeMode = scheme == ColorScheme::dark ? AppThemeMode::dark : AppThemeMode::light;
        });
        // Only the first band has a dynamic range, -6 dB, which matches liveFrame writing its
        // delta at index 0.
        preset.bands = {graphBand(FilterType::peaking, 400, -3, 1.4, -6.0), graphBand(FilterType::lowshelf, 90, 4, 0.7),
                        peak(2500, 3), graphBand(FilterType::highshelf, 9000, -2, 0.7)};
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = preset; });
        // The selection names a band by its id, so it follows the change that puts the preset into
        // the store.
        store.selectBand(preset.bands[2].id);
        window.resize(size);
        graph.setGeometry(window.rect());
        graph.setColorScheme(scheme, false);
        graph.setTelemetryFeed(&feed);
        window.show();
        // The window is shown first because the layers listen while they are visible. This commit
        // uses up generation 1, so tests go on from 2; repeating 1 would not count as a new
        // spectrum.
        feed.commit(liveFrame(1, -1));
        // Delivers the first whole repaint, so that the next frame's damage is the frame's own.
        screenPixels(graph);
    }
    EQStore store;
    EQPreset preset = EQPreset::flat();
    FakeTelemetryFeed feed;
    QWidget window;
    // The graph is declared last and so is destroyed first. It takes itself out of the window's
    // children before the window goes, which would otherwise delete a member, and the store and
    // the feed it refers to are still alive at that point.
    ResponseGraphView graph{store, GraphPaddings{}, &window};
};

/// Counts the paint events a widget receives.
class PaintCount final : public QObject {
public:
    explicit PaintCount(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;
    // Returning false lets the event go on to the widget, so counting does not alter what gets
    // painted.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

} // namespace

TEST(ResponseGraphLiveRepaint, SpectrumAndDynamicFramesRepaintOnlyWhereTheyMovedAndLeaveWhatAWholeRepaintWould) {
    LiveGraph f;
    ResponseGraphView& graph = f.graph;
    FakeTelemetryFeed& feed = f.feed;
    // Without a visible overlay its damage would stay empty and the checks on it below would pass
    // for nothing.
    ASSERT_TRUE(graph.dynamicLayer()->isVisible());

    for (uint64_t g = 2; g < 6; ++g) {
        // The delta goes from -2.6 dB in frame 2 to -5 dB in frame 5, so the overlay moves along
        // with the spectrum.
        feed.commit(liveFrame(g, -1.0f - 0.8f * float(g)));
        EXPECT_LT(share(graph.spectrumLayer()->lastDamage(), graph.size()), 0.4) << "frame " << g;
        EXPECT_LT(share(graph.dynamicLayer()->lastDamage(), graph.size()), 0.4) << "frame " << g;
        // The live grab has to precede update(): the whole repaint would cover up whatever the
        // partial one left behind.
        const QImage live = screenPixels(graph);
        graph.update();
        const QImage whole = screenPixels(graph);
        EXPECT_EQ(visiblyDifferingPixels(live, whole), 0) << "frame " << g;
    }
}

TEST(ResponseGraphLiveRepaint, SpectrumFramesPaintedInStripsAcrossTheDamagesBandsGiveTheVeryPixelsOfAWholeRepaint) {
    // The editor's graph at its largest, with the dynamic band's live curve moving each frame:
    // the spectrum's damage groups its lanes in a few wide rectangles and the overlay's spans lie
    // across them, so the union comes in bands whose columns do not line up.
    LiveGraph f(ColorScheme::dark, {1570, 362});
    ResponseGraphView& graph = f.graph;
    size_t cutFrames = 0;
    for (uint64_t g = 2; g < 10; ++g) {
        f.feed.commit(liveFrame(g, -1.0f - 0.8f * float(g)));
        // The layers fill the graph; the spectrum repaints where the dynamic overlay moved too.
        const QRegion damage = graph.spectrumLayer()->lastDamage() | graph.dynamicLayer()->lastDamage();
        // More strips than rectangles means that at least one rectangle was cut at another's
        // column edge, which is the case under test.
        if (columnStrips(damage).size() > size_t(damage.rectCount())) ++cutFrames;
        const QImage live = screenPixels(graph);
        graph.update();
        // The comparison is exact here, not merely to the eye: painting in strips must not change
        // a single pixel.
        EXPECT_EQ(live, screenPixels(graph)) << "frame " << g;
    }
    EXPECT_GT(cutFrames, 0u) << "no frame's damage was cut into strips";
}

TEST(ResponseGraphLiveRepaint, SpectrumFramesAtTheEditorsSizesLeaveTheVeryPixelsOfAWholeRepaintInEitherScheme) {
    struct Case {
        const char* name;
        ColorScheme scheme;
        QSize size; // the graph in the editor's window at 940 x 660 and at 1600 x 975
    };
    for (const Case& c : {Case{"dark, small", ColorScheme::dark, {910, 262}},
                          Case{"light, small", ColorScheme::light, {910, 262}},
                          Case{"dark, large", ColorScheme::dark, {1570, 362}},
                          Case{"light, large", ColorScheme::light, {1570, 362}}}) {
        LiveGraph f(c.scheme, c.size);
        for (uint64_t g = 2; g < 12; ++g) {
            // The delta cycles through four values, -1.6, -1.9, -1.0 and -1.3 dB for frames 2 to
            // 5, so the overlay moves both ways and returns to places it has left.
            f.feed.commit(liveFrame(g, -1.0f - 0.3f * float(g % 4)));
            // An empty damage would mean that the frame was ignored, and the two grabs would then
            // agree without testing anything.
            EXPECT_FALSE(f.graph.spectrumLayer()->lastDamage().isEmpty()) << c.name << ", frame " << g;
            const QImage live = screenPixels(f.graph);
            f.graph.update();
            EXPECT_EQ(live, screenPixels(f.graph)) << c.name << ", frame " << g;
        }
    }
}

TEST(SpectrumLayer, LiveFramesWrittenDirectlyLeaveThePixelsOfTheFillAndOutlineDrawnByThePainter) {
    struct Case {
        const char* name;
        ColorScheme scheme;
        AppThemeMode theme;
        bool bypassed;
        QSize size;
    };
    for (const Case& c : {Case{"light", ColorScheme::light, AppThemeMode::light, false, {910, 262}},
                          Case{"dark", ColorScheme::dark, AppThemeMode::dark, false, {910, 262}},
                          Case{"bypassed, light", ColorScheme::light, AppThemeMode::light, true, {1570, 362}},
                          Case{"bypassed, dark", ColorScheme::dark, AppThemeMode::dark, true, {1570, 362}}}) {
        FakeTelemetryFeed feed;
        GraphHost host(ThemePalette{c.scheme, c.theme, false}, c.size);
        host.show();
        auto* layer = host.add(new SpectrumLayer);
        SpectrumLayerState state;
        state.isActive = state.isEnabled = true;
        state.isBypassed = c.bypassed;
        state.scheme = c.scheme;
        state.themeMode = c.theme;
        layer->update(state);
        layer->attach(&feed);
        for (uint64_t g = 1; g < 8; ++g) {
            feed.commit(liveFrame(g, -1));
            // The frame's own partial repaint, written directly, against a whole one by the painter.
            const QImage live = screenPixels(host);
            // This is a reference to the switches in force, so writing to it changes how later
            // paints are done.
            DirectPixelWriters& writers = DirectPixelWriters::current();
            // The copy keeps the switches as they were, whichever of them were on.
            const DirectPixelWriters on = writers;
            writers.spectrumFill = writers.spectrumOutline = writers.opaqueRowCopy = false;
            // The whole host is invalidated, so the layer is painted again over a fresh canvas
            // without the direct writers.
            host.update();
            const QImage painted = screenPixels(host);
            // The switches are put back before the assertions, since a failing ASSERT leaves the
            // test at once and would carry the changed settings into the tests that follow.
            writers = on;
            ASSERT_TRUE(layer->isShapeShown());
            ASSERT_EQ(live, painted) << c.name << ", frame " << g;
        }
    }
}

TEST(ResponseGraphLiveRepaint, LiveFramesOverAnOpaqueCanvasRepaintNothingUnderTheGraphAndLeaveItsVeryPixels) {
    struct Case {
        const char* name;
        ColorScheme shownIn, scheme;
        bool windowRepainted;
    };
    // The light canvas covers what is under it; the dark one lets the window through, also after
    // the scheme changes while the graph is shown.
    for (const Case& c : {Case{"light", ColorScheme::light, ColorScheme::light, false},
                          Case{"dark", ColorScheme::dark, ColorScheme::dark, true},
                          Case{"dark, then light", ColorScheme::dark, ColorScheme::light, false},
                          Case{"light, then dark", ColorScheme::light, ColorScheme::dark, true}}) {
        LiveGraph f(c.shownIn);
        if (c.scheme != c.shownIn) {
            // The scheme is changed both in the store and on the graph, so that the two agree, and
            // the grab afterwards takes the repaints of the change out of the count.
            test::givenCoreChange(f.store, [&](CoreStateSnapshot& s) { s.themeMode = c.scheme == ColorScheme::dark ? AppThemeMode::dark : AppThemeMode::light; });
            f.graph.setColorScheme(c.scheme, false);
            screenPixels(f.graph);
        }
        // The filter sits on the window behind the graph. A paint counted there during a live
        // frame means that the repaint reached through the graph's canvas.
        const PaintCount window(f.window);
        int liveWindowPaints = 0;
        for (uint64_t g = 2; g < 8; ++g) {
            const int before = window.count;
            f.feed.commit(liveFrame(g, -1.0f - 0.5f * float(g)));
            const QImage live = screenPixels(f.graph);
            // Just the paints between the commit and the live grab are added. The window grab and
            // the whole repaint below can paint the window as well and must stay out of the sum.
            liveWindowPaints += window.count - before;
            // Drawn afresh, with nothing left on the screen from the frames before.
            const QImage fresh =
                f.window.grab(f.graph.geometry()).toImage().convertToFormat(QImage::Format_ARGB32);
            EXPECT_EQ(live, fresh) << c.name << ", frame " << g;
            f.graph.update();
            EXPECT_EQ(live, screenPixels(f.graph)) << c.name << ", frame " << g;
        }
        // The count is checked both ways: an opaque canvas has to spare the window, and a
        // translucent one has to have it repainted, or old pixels would remain beneath the blend.
        EXPECT_EQ(liveWindowPaints > 0, c.windowRepainted)
            << c.name << ": " << liveWindowPaints << " repaints of the window";
    }
}

TEST(EQCurveRenderer, ADragKeepsTheOtherBandsImagesAndDrawsWhatAWholeRepaintWould) {
    EQCurveLayerInput input = eightPeaks();
    EQCurveRenderer renderer;
    renderer.setInput(input);
    renderer.image(1);
    // Read after the first image, so that the renders it took do not count towards the drag.
    const uint64_t kept = renderer.bandImageRenders();

    for (double gain : {1.0, 2.5, 6.0}) {
        // Changing one band against the previous input is what makes the renderer treat the step
        // as a drag of that band.
        input.bands[3].gain = gain;
        renderer.setInput(input);
        const QImage drawn = onCanvas(renderer.image(1));
        EXPECT_EQ(renderer.splitBand(), std::optional<size_t>(3));
        EXPECT_EQ(visiblyDifferingPixels(drawn, paintedAlone(input)), 0) << gain;
    }
    // Three drag steps cost two renders: one image for the bands below the dragged one and one for
    // those above it. The first step makes them and the next two reuse them.
    EXPECT_EQ(renderer.bandImageRenders(), kept + 2) << "the images below and above the band, once";

    // Band 3 keeps its last gain of 6 while band 5 moves, so the split has to shift to index 5 and
    // the kept images must take in band 3 as it now is.
    input.bands[5].gain = -6;
    renderer.setInput(input);
    EXPECT_EQ(visiblyDifferingPixels(onCanvas(renderer.image(1)), paintedAlone(input)), 0);
    EXPECT_EQ(renderer.splitBand(), std::optional<size_t>(5));
    input.preamp = 1;
    renderer.setInput(input);
    EXPECT_EQ(renderer.splitBand(), std::nullopt) << "a preamp change is not a band's";
    EXPECT_EQ(visiblyDifferingPixels(onCanvas(renderer.image(1)), paintedAlone(input)), 0);
}

TEST(EQCurveRenderer, AtFractionalRatiosARepaintOfPartsOfTheGraphWritesEveryPixelTheyCoverThroughADrag) {
    // Rows and columns a live frame repaints, at odd offsets, while one band is dragged.
    const std::vector<QRegion> repaints = {QRegion(0, 0, 800, 330), QRegion(33, 17, 301, 3) + QRegion(401, 97, 5, 200),
                                           QRegion(7, 121, 790, 1) + QRegion(7, 203, 790, 2),
                                           QRegion(211, 11, 1, 300) + QRegion(523, 11, 3, 300)};
    for (const qreal dpr : {1.25, 1.5, 1.75}) {
        EQCurveLayerInput input = eightPeaks();
        EQCurveRenderer renderer;
        renderer.setInput(input);
        // Rendering the undragged input first gives the renderer something to compare the dragged
        // input with.
        renderer.image(dpr);
        for (const double gain : {1.0, 6.0}) {
            input.bands[3].gain = gain;
            renderer.setInput(input);
            // Makes sure that the images are composed from the split parts, which is the path
            // where edges could be missed.
            ASSERT_EQ(renderer.splitBand(), std::optional<size_t>(3));
            const QImage alone = layerAlone(input, dpr);
            for (size_t i = 0; i < repaints.size(); ++i) {
                QImage painted(alone.size(), QImage::Format_ARGB32_Premultiplied);
                painted.setDevicePixelRatio(dpr);
                painted.fill(toQColor(darkPalette().graphCanvasFill().withAlpha(1)));
                // Both images start from the same canvas colour. The copy detaches as soon as
                // either is painted, so the two do not affect one another.
                QImage whole = painted;
                {
                    QPainter p(&painted);
                    // The renderer gets the region as an argument and no clip is set on the
                    // painter, whereas the reference below relies on the painter's clip.
                    renderer.paint(p, repaints[i], dpr);
                }
                {
                    QPainter p(&whole);
                    p.setClipRegion(repaints[i]);
                    p.drawImage(0, 0, alone);
                }
                // Eight-bit compositions round a translucent pixel a few levels apart; a pixel
                // left unwritten shows the canvas where a band's fill or curve should be.
                int unwritten = 0;
                // All pixels are compared, not just those in the region, so painting outside it
                // counts as an error as well. A pixel fails once one of its channels is more than
                // 8 levels off.
                for (int y = 0; y < painted.height(); ++y)
                    for (int x = 0; x < painted.width(); ++x) {
                        const QColor a = painted.pixelColor(x, y), b = whole.pixelColor(x, y);
                        unwritten += std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                               std::abs(a.blue() - b.blue())}) > 8;
                    }
                EXPECT_EQ(unwritten, 0) << "ratio " << dpr << ", gain " << gain << ", repaint " << i;
            }
        }
    }
}

TEST(EQCurveRenderer, StrokesDrawnInStripsGiveTheVeryPixelsOfOneStrokeThroughADragsFrames) {
    // Bands that leave their curve flat across most of the graph, each dragged over six frames;
    // the pens of a selected band, its highlight and the composite, translucent so that a column
    // drawn twice would show.
    const std::vector<EQBand> kinds = {peak(60, 0, 1.2), peak(2500, 0, 4), graphBand(FilterType::lowshelf, 120, 0, 0.7),
                                       graphBand(FilterType::highshelf, 6000, 0), graphBand(FilterType::highpass, 80, 0),
                                       graphBand(FilterType::lowpass, 9000, 0)};
    const std::vector<StrokeStyle> pens = {{bandColor(0).opacity(0.62), 1.2, {}},
                                           {bandColor(3).opacity(0.55), 1.35, {}},
                                           {bandColor(5).opacity(0.95), 2.25, {}, true}};
    int stripped = 0, strokes = 0;
    for (double dpr : {1.0, 2.0})
        for (const EQBand& kind : kinds)
            for (int frame = 0; frame < 6; ++frame) {
                // Among seven neighbours, so that the composite winds across the graph.
                EQCurveLayerInput input = eightPeaks();
                // The band under test takes the place of the first peak at index 0, which is where
                // its own curve is looked up further down.
                input.bands.erase(input.bands.begin());
                input.bands.insert(input.bands.begin(), kind);
                // The pass filters keep a gain of 0. For the others it climbs from -12 dB by 4.3
                // per frame to 9.5 dB in the sixth, crossing zero between the third and the
                // fourth.
                input.bands[0].gain = kind.type == FilterType::highpass || kind.type == FilterType::lowpass
                                          ? 0
                                          : -12 + 4.3 * frame;
                // The frequency grows by 7.1 percent of its start per frame: the peak at 2500 Hz
                // ends at 3387.5 Hz, so the curve moves sideways too.
                input.bands[0].freq = kind.freq * (1 + 0.071 * frame);
                input.geometry = {912, 303, 32, 12, 10, 22};
                const EQCurveDrawing d = EQCurveDrawing::build(input);
                // The pointers refer to points inside d, which therefore has to stay alive and
                // unchanged until both lines are stroked.
                std::vector<const GraphPolyline*> lines = {&d.composite.value().points};
                for (size_t k = 0; k < d.bandCurves.size(); ++k)
                    if (d.bandCurveIndex.at(k) == 0) lines.push_back(&d.bandCurves[k].points);
                // One line is the composite and the other is the curve of band 0; a missing curve
                // would halve the test unnoticed.
                ASSERT_EQ(lines.size(), 2u);
                for (const GraphPolyline* line : lines)
                    for (const StrokeStyle& style : pens) {
                        const auto blank = [&] {
                            QImage image(int(912 * dpr), int(303 * dpr), QImage::Format_ARGB32_Premultiplied);
                            image.setDevicePixelRatio(dpr);
                            image.fill(Qt::transparent);
                            return image;
                        };
                        QImage whole = blank(), inStrips = blank();
                        QPainter w(&whole);
                        w.setRenderHint(QPainter::Antialiasing);
                        w.strokePath(openPath(*line), penOf(style));
                        w.end();
                        QPainter s(&inStrips);
                        s.setRenderHint(QPainter::Antialiasing);
                        // The return value is the number of strips the stroke was drawn in, so
                        // more than one means that it was really divided.
                        if (strokeOpenPath(s, openPath(*line), penOf(style)) > 1) ++stripped;
                        s.end();
                        ++strokes;
                        ASSERT_TRUE(inStrips == whole) << "ratio " << dpr << ", band type " << int(kind.type)
                                                       << ", frame " << frame << ", pen " << style.width;
                    }
            }
    // That makes 2 ratios, 6 kinds, 6 frames, 2 lines and 3 pens, 432 strokes in all. A stroke
    // drawn in one piece would equal the reference trivially, so none may be.
    EXPECT_EQ(stripped, strokes) << "each stroke crosses strips";
}

TEST(EQCurveRenderer, ChangesThatLeaveTheBandsDrawOverTheirKeptImageTheVeryPixelsOfAWholeRepaint) {
    EQCurveLayerInput input = eightPeaks();
    EQCurveRenderer renderer;
    renderer.setInput(input);
    renderer.image(1);
    struct Step {
        const char* name;
        std::function<void(EQCurveLayerInput&)> change;
        bool drawsBands;
    };
    // The changes pile up on one input: the bypass, for instance, stays on through the steps after
    // it. The flag tells whether a step alters what is in the bands' kept image and so has to
    // render it again.
    const std::vector<Step> steps = {
        {"quick EQ", [](EQCurveLayerInput& in) { in.quickEQOffset = {3, -2, 1}; }, false},
        {"loudness", [](EQCurveLayerInput& in) { in.loudnessAmount = 0.7; }, false},
        {"bypass", [](EQCurveLayerInput& in) { in.isBypassed = true; }, false},
        {"quick EQ off", [](EQCurveLayerInput& in) { in.quickEQOffset = {}; }, false},
        {"selection", [](EQCurveLayerInput& in) { in.selectedBandID = in.bands[2].id; }, true},
        {"preamp", [](EQCurveLayerInput& in) { in.preamp = 1; }, true},
        {"effect off", [](EQCurveLayerInput& in) { in.eqEffectActive = false; }, true},
    };
    // Starts from the count after the first image; the three steps marked true then raise it by
    // one apiece, and the other four leave it alone.
    uint64_t renders = renderer.bandImageRenders();
    for (const Step& step : steps) {
        step.change(input);
        renderer.setInput(input);
        // The image is asked for before the counter is read, because rendering is left until then.
        EXPECT_EQ(renderer.image(1), layerAlone(input)) << step.name;
        renders += step.drawsBands ? 1 : 0;
        EXPECT_EQ(renderer.bandImageRenders(), renders) << step.name;
    }
}

TEST(ResponseGraphLiveRepaint, RestingAndHoveredHandlesStayDrawnThroughLiveFrames) {
    LiveGraph f;
    BandHandle* resting = f.graph.handle(f.preset.bands[0].id);
    BandHandle* hovered = f.graph.handle(f.preset.bands[3].id);
    // The middle of a dot, where it is opaque whatever passes beneath.
    const auto dot = [](BandHandle* h) { return h->geometry().adjusted(11, 11, -11, -11); };
    // Hiding the handle gives a picture of what lies beneath it. It is shown again before
    // returning, and the next grab draws it anew.
    const auto without = [&](BandHandle* h) {
        h->hide();
        const QImage screen = screenPixels(f.graph);
        h->show();
        return screen;
    };
    const QImage noResting = without(resting);
    const QImage shown = screenPixels(f.graph);
    // Proves first that the dot can be told from the graph behind it; without that, an unchanged
    // dot later on would say little.
    EXPECT_GT(visiblyDifferingPixels(shown.copy(dot(resting)), noResting.copy(dot(resting))), 20);

    // Three frames run without a grab in between, so their damage adds up before it is painted.
    for (uint64_t g = 2; g < 5; ++g) f.feed.commit(liveFrame(g, -2));
    const QImage framed = screenPixels(f.graph);
    EXPECT_EQ(visiblyDifferingPixels(framed.copy(dot(resting)), shown.copy(dot(resting))), 0);

    // The hover is set through the store and no mouse event is sent, so it does not depend on
    // where the pointer is.
    f.store.bandInteraction().hoveredBandID.set(f.preset.bands[3].id);
    const QImage hover = screenPixels(f.graph);
    EXPECT_GT(visiblyDifferingPixels(hover.copy(hovered->geometry()), framed.copy(hovered->geometry())), 0)
        << "a hovered handle draws its ring";
    const QImage noHovered = without(hovered);
    EXPECT_GT(visiblyDifferingPixels(hover.copy(dot(hovered)), noHovered.copy(dot(hovered))), 20);
    f.store.bandInteraction().hoveredBandID.set(std::nullopt);
    const QImage after = screenPixels(f.graph);
    // The spectrum has not moved since the framed grab, so the handle's whole rectangle can be
    // compared, and a leftover of the ring would show.
    EXPECT_EQ(visiblyDifferingPixels(after.copy(hovered->geometry()), framed.copy(hovered->geometry())), 0);
}

TEST(ResponseGraphLiveRepaint, AHandleLaidOutWhereAndAsItWasRepaintsNothingAndOneWhoseLookChangedShowsIt) {
    EQStore store;
    EQPreset preset = EQPreset::flat();
    preset.bands = {peak(400, -3), peak(2500, 3)};
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = preset; });
    HapticPlayer haptics;
    QWidget window;
    window.resize(800, 330);
    BandHandle handle(store, preset.bands[0].id, [](double) { return 0.0; }, haptics, &window);
    // The same plot as the editor's: 800 - 32 - 12 = 756 wide and 330 - 10 - 22 = 298 high,
    // starting at (32, 10).
    const PlotFrame plot{32, 10, 756, 298};
    handle.layOut(preset.bands[0], 0, plot);
    window.show();
    screenPixels(window);
    // The window's first focus falls on the handle and highlights it whatever else changes.
    handle.clearFocus();
    store.selectBand(preset.bands[1].id);
    handle.layOut(preset.bands[0], 0, plot);
    screenPixels(window);
    ASSERT_FALSE(handle.isHighlighted());
    // Counting starts after the handle has settled in its plain state, so the paints of showing,
    // unfocusing and laying it out are left out.
    PaintCount paints(handle);
    const auto wholeRepaint = [&] {
        window.update();
        return screenPixels(window);
    };

    // Another band's drag step lays this one out again as it was.
    for (int step = 0; step < 3; ++step) handle.layOut(preset.bands[0], 0, plot);
    screenPixels(window);
    EXPECT_EQ(paints.count, 0);

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    EQBand moved = preset.bands[0];
    moved.gain = 4;
    // The copy is taken from the moved band, so the layouts at the end differ from one another in
    // one respect at a time: first the gain, then the enabled flag, then the index.
    EQBand disabled = moved;
    disabled.enabled = false;
    const std::vector<Change> changes = {
        {"hovered", [&] { store.bandInteraction().hoveredBandID.set(preset.bands[0].id); }},
        {"hover gone", [&] { store.bandInteraction().hoveredBandID.set(std::nullopt); }},
        {"selected", [&] { store.selectBand(preset.bands[0].id); }},
        {"another selected", [&] { store.selectBand(preset.bands[1].id); }},
    };
    for (const Change& c : changes) {
        c.apply();
        // Requested paints are delivered at the grab, so resetting the count here still catches
        // those the change itself asked for.
        paints.count = 0;
        handle.layOut(preset.bands[0], 0, plot);
        const QImage shown = screenPixels(window);
        EXPECT_GT(paints.count, 0) << c.what;
        // The handle's own repaint was grabbed above. The whole repaint runs afterwards and shows
        // whether the handle asked for enough of its area.
        EXPECT_EQ(visiblyDifferingPixels(shown, wholeRepaint()), 0) << c.what;
    }
    // Here the look changes through the arguments of layOut and not through the store, so the
    // handle has to notice it by comparing them with its last layout.
    for (const auto& [what, band, index] : {std::tuple("moved", moved, size_t(0)), std::tuple("disabled", disabled, size_t(0)),
                                            std::tuple("renumbered", disabled, size_t(1))}) {
        handle.layOut(band, index, plot);
        const QImage shown = screenPixels(window);
        EXPECT_EQ(visiblyDifferingPixels(shown, wholeRepaint()), 0) << what;
    }
}

TEST(EQCurveRenderer, TheLoudnessAmountAloneDrawsOnlyItsPreviewOverAKeptImageOfTheRest) {
    EQCurveLayerInput input = eightPeaks();
    // With a quick EQ offset already in place, the kept image has more than the bands to hold
    // beneath the loudness preview.
    input.quickEQOffset = {2, -1, 1.5};
    EQCurveRenderer renderer;
    renderer.setInput(input);
    renderer.image(1);
    struct Step {
        const char* name;
        std::function<void(EQCurveLayerInput&)> change;
        // A running total, so a step that reuses the image repeats the number of the step before
        // it.
        uint64_t underRenders; // after the step
    };
    // The image beneath the preview is rendered when the amount changes and no valid one is kept.
    // A quick EQ, selection or bypass change makes it stale without rendering it, so the total
    // rises at the next change of amount: from 1 to 2 after the quick EQ, then to 3 and to 4.
    const std::vector<Step> steps = {
        {"first amount", [](EQCurveLayerInput& in) { in.loudnessAmount = 0.3; }, 1},
        {"next amount", [](EQCurveLayerInput& in) { in.loudnessAmount = 0.7; }, 1},
        {"preview gone", [](EQCurveLayerInput& in) { in.loudnessAmount = 0; }, 1},
        {"preview back", [](EQCurveLayerInput& in) { in.loudnessAmount = 0.5; }, 1},
        {"quick EQ", [](EQCurveLayerInput& in) { in.quickEQOffset = {3, -2, 1}; }, 1},
        {"amount after quick EQ", [](EQCurveLayerInput& in) { in.loudnessAmount = 0.9; }, 2},
        {"selection", [](EQCurveLayerInput& in) { in.selectedBandID = in.bands[2].id; }, 2},
        {"amount after a selection", [](EQCurveLayerInput& in) { in.loudnessAmount = 0.4; }, 3},
        {"bypass", [](EQCurveLayerInput& in) { in.isBypassed = true; }, 3},
        {"amount while bypassed", [](EQCurveLayerInput& in) { in.loudnessAmount = 0.6; }, 4},
    };
    for (const Step& step : steps) {
        step.change(input);
        renderer.setInput(input);
        // Checked at every step, including those that reuse the image, since a stale one would
        // show up as differing pixels.
        EXPECT_EQ(renderer.image(1), layerAlone(input)) << step.name;
        EXPECT_EQ(renderer.underLoudnessRenders(), step.underRenders) << step.name;
    }
}

TEST(ResponseGraphLiveRepaint, TheCurveDynamicAndHighlightLayersDrawnByTheGraphGiveThePixelsOfEachDrawingItself) {
    // The selected band's highlight lies over its curve and the dynamic band's live fill over
    // both: drawn in another order, the translucent pixels where they cross come out otherwise.
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        LiveGraph f(scheme);
        ResponseGraphView& graph = f.graph;
        f.feed.commit(liveFrame(2, -3.5f));
        // Each entry switches one layer between being painted by the graph and painting itself as
        // a widget of its own.
        const std::vector<std::function<void(bool)>> leave = {
            [&](bool byGraph) { graph.curveLayer()->setPaintedByHost(byGraph); },
            [&](bool byGraph) { graph.dynamicLayer()->setPaintedByHost(byGraph); },
            [&](bool byGraph) { graph.highlightLayer()->setPaintedByHost(byGraph); },
        };
        for (int frame = 3; frame < 6; ++frame) {
            // The delta runs from -4 to -6 dB over the three frames, so the dynamic fill crosses
            // the other two curves in different places.
            f.feed.commit(liveFrame(uint64_t(frame), -1.0f - float(frame)));
            // A whole repaint is forced in both modes, so the comparison concerns the order and
            // the result of drawing and not the partial damage.
            graph.update();
            const QImage byGraph = screenPixels(graph);
            for (const auto& l : leave) l(false);
            graph.update();
            const QImage byThemselves = screenPixels(graph);
            // The graph takes the layers back before the next frame is committed, so that frame
            // starts out in the graph's own mode.
            for (const auto& l : leave) l(true);
            EXPECT_EQ(byGraph, byThemselves) << "frame " << frame;
        }
    }
}
