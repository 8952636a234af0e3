/*
 * Exercises the graph's layers alone or in pairs on an 800 by 330 host, judging them by grabbed
 * pixels, by their render and build counters and by the areas they repaint. Expected positions
 * come from one shared geometry whose size and padding match the host and the numbers passed to
 * the layers, so a change to one must be made in the others too. Pixel checks use small windows
 * and loose thresholds, because antialiasing spreads a line over neighbouring pixels.
 */
#include "GraphTestStack.hpp"
#include "Model/GraphBands.hpp"

#include "TavrixUI/Graph/EQCurveLayer.hpp"
#include "TavrixUI/Graph/GraphPainting.hpp"
#include "TavrixUI/Graph/HoverCrosshairAndPillView.hpp"
#include "TavrixUI/Graph/SelectedBandHighlightCanvas.hpp"
#include "TavrixUI/Graph/StaticEQGridLayer.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/ScreenPixels.hpp"

#include <QPaintEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace tavrix;
using namespace tavrix::test;

namespace {

const GraphGeometry editor{800, 330, 32, 12, 10, 22};

EQCurveLayerInput curveInput(std::vector<EQBand> bands) {
    EQCurveLayerInput in;
    in.bands = std::move(bands);
    in.geometry = editor;
    in.scheme = ColorScheme::dark;
    in.themeMode = AppThemeMode::dark;
    return in;
}

/// The strongest lift of a column window over the canvas, summed over the three channels.
int columnLift(const QImage& image, const QColor& canvas, int x, int y) {
    // Starting at 0 means a window darker than the canvas counts as no lift. A pixel 10 levels
    // brighter in each channel gives 30.
    int best = 0;
    for (int dx = -1; dx <= 1; ++dx) {
        const QColor c = image.pixelColor(x + dx, y);
        best = std::max(best, c.red() - canvas.red() + c.green() - canvas.green() + c.blue() - canvas.blue());
    }
    return best;
}

} // namespace

TEST(StaticEQGridLayer, TheThousandHertzLineIsStrongerThanTheOthersAndTheZeroLineStrongest) {
    GraphHost host(darkPalette());
    host.add(new StaticEQGridLayer)->setInput({32, 12, 10, 22, ColorScheme::dark, AppThemeMode::dark, false});
    const QImage img = GrabProbe(host).image();
    // Row 2 lies above the plot, whose top padding is 10, so this is bare canvas.
    const QColor canvas = img.pixelColor(200, 2);
    const int k1 = columnLift(img, canvas, static_cast<int>(editor.x(1000)), 60);
    const int h500 = columnLift(img, canvas, static_cast<int>(editor.x(500)), 60);
    EXPECT_GT(h500, 0);
    // The 20 is summed over three channels, so it is about 7 levels in each.
    EXPECT_GT(k1, h500 + 20);
    // Only red is compared here, over three rows, since y(0) and y(6) need not fall on a whole
    // row.
    int zero = 0, six = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        const QColor z = img.pixelColor(300, static_cast<int>(editor.y(0)) + dy);
        const QColor s = img.pixelColor(300, static_cast<int>(editor.y(6)) + dy);
        zero = std::max(zero, z.red() - canvas.red());
        six = std::max(six, s.red() - canvas.red());
    }
    EXPECT_GT(zero, 2 * six);
}

TEST(StaticEQGridLayer, TheGridIsRedrawnOnlyWhenOneOfItsInputsChanges) {
    GraphHost host(darkPalette());
    auto* grid = host.add(new StaticEQGridLayer);
    const StaticEQGridInput dark{32, 12, 10, 22, ColorScheme::dark, AppThemeMode::light, false};
    grid->setInput(dark);
    GrabProbe first(host);
    GrabProbe again(host);
    // Two grabs paint the grid twice, yet the count stays 1: the drawn lines are kept between
    // paints.
    EXPECT_EQ(grid->renderCount(), 1u);
    grid->setInput(dark);
    GrabProbe same(host);
    EXPECT_EQ(grid->renderCount(), 1u);
    StaticEQGridInput graphite = dark;
    graphite.themeMode = AppThemeMode::graphite;
    grid->setInput(graphite);
    const QImage darkLines = GrabProbe(host).image();
    EXPECT_EQ(grid->renderCount(), 2u);
    // Light theme draws black lines, graphite white ones.
    const int x = static_cast<int>(editor.x(1000));
    // The line may be split between two columns, so their reds are added before the themes are
    // compared.
    EXPECT_GT(darkLines.pixelColor(x, 60).red() + darkLines.pixelColor(x + 1, 60).red(),
              first.image().pixelColor(x, 60).red() + first.image().pixelColor(x + 1, 60).red() + 10);
    // The input is unchanged, so the third render comes from the new size alone.
    grid->resize(700, 330);
    GrabProbe resized(host);
    EXPECT_EQ(grid->renderCount(), 3u);
}

TEST(EQCurveLayer, APeakOfSixDecibelsAtOneKilohertzCrossesItsColumnAtSixDecibels) {
    GraphHost host(darkPalette());
    host.add(new EQCurveLayer)->setInput(curveInput({peak(1000, 6)}));
    const QImage img = GrabProbe(host).image();
    // rowCentre averages the middles of the matching rows: rows 123 to 125 would give (123.5 +
    // 124.5 + 125.5) / 3 = 124.5, within 1 of the 124.6 that stands for +6 dB.
    const double y = rowCentre(img, 460, [](const QColor& c) { return c.red() > 180; });
    EXPECT_NEAR(y, 124.6, 1.0);
}

TEST(EQCurveLayer, ThePreampLineNeedsMoreThanATenthOfADecibel) {
    auto orangeColumns = [](double preamp) {
        GraphHost host(darkPalette());
        EQCurveLayerInput in = curveInput({peak(1000, 6)});
        in.preamp = preamp;
        // A solo leaves only the preamp line in this layer.
        in.soloBandID = in.bands[0].id;
        host.add(new EQCurveLayer)->setInput(in);
        const QImage img = GrabProbe(host).image();
        const int y = static_cast<int>(editor.y(preamp));
        int columns = 0;
        for (int x = 40; x < 780; ++x)
            for (int dy = -1; dy <= 1; ++dy)
                if (const QColor c = img.pixelColor(x, y + dy); c.red() > c.blue() + 15) {
                    // The break counts a column once even when two or three of its rows match.
                    ++columns;
                    break;
                }
        return columns;
    };
    EXPECT_EQ(orangeColumns(0.1), 0);
    // The scan covers 740 columns, x 40 to 779. An unbroken line would come near 740, so a count
    // between 200 and 700 points to gaps.
    const int dashed = orangeColumns(-0.2);
    EXPECT_GT(dashed, 200);
    EXPECT_LT(dashed, 700);
}

TEST(EQCurveLayer, ASoloHidesTheCurvesAndTheHighlightShowsItsDashedAuditionCurve) {
    const std::vector<EQBand> bands = {peak(1000, 6)};
    BandInteractionState interaction;
    GraphHost host(darkPalette());
    EQCurveLayerInput in = curveInput(bands);
    in.soloBandID = bands[0].id;
    host.add(new EQCurveLayer)->setInput(in);
    auto* highlight = host.add(new SelectedBandHighlightCanvas(interaction));
    const QImage soloed = [&] {
        highlight->setInput({bands, std::nullopt, bands[0].id, 48000, 32, 12, 10, 22});
        return GrabProbe(host).image();
    }();
    // rowCentre returns -1 when no row matches, so a negative value means no bright curve in the 1
    // kHz column.
    EXPECT_LT(rowCentre(soloed, 460, [](const QColor& c) { return c.red() > 180; }), 0);

    auto strokedShare = [&](const QImage& img, const GraphPolyline& curve) {
        int on = 0, total = 0;
        for (const GraphPoint& p : curve) {
            // Points near or beyond the top and bottom edges are left out, which also keeps the
            // row inside the image. If none remained, the share would be 0 / 0, a NaN that fails
            // each of the bounds below.
            if (p.y < 20 || p.y > 300) continue;
            ++total;
            if (img.pixelColor(static_cast<int>(p.x), static_cast<int>(p.y)).green() > 90) ++on;
        }
        return static_cast<double>(on) / total;
    };
    const double dashedShare = strokedShare(
        soloed,
        selectedBandHighlights(bands, std::nullopt, std::nullopt, std::nullopt, bands[0].id, 48000, editor)[0].points);
    // A dashed stroke covers part of its points and a solid one nearly all, hence a middle band
    // here and more than 0.9 for the hovered curve.
    EXPECT_GT(dashedShare, 0.3);
    EXPECT_LT(dashedShare, 0.85);

    // The same curve hovered instead of soloed is solid, and the notice alone repaints it.
    in.soloBandID.reset();
    highlight->setInput({bands, std::nullopt, std::nullopt, 48000, 32, 12, 10, 22});
    interaction.hoveredBandID.set(bands[0].id);
    EXPECT_GT(strokedShare(
                  GrabProbe(host).image(),
                  selectedBandHighlights(bands, std::nullopt, bands[0].id, std::nullopt, std::nullopt, 48000, editor)[0]
                      .points),
              0.9);
}

TEST(HoverCrosshairAndPillView, ThePillAndDotFollowThePublishedPointAndVanishOutsideThePlot) {
    CrosshairHUDState crosshair;
    GraphHost host(darkPalette());
    auto* view = host.add(new HoverCrosshairAndPillView(crosshair));
    const EQBand b = peak(1000, 6);
    view->setInput({32, 12, 10, 22, darkPalette(), {computeBiquadCoeffs(b, 48000)}, std::nullopt, 0, 48000});
    const QImage empty = GrabProbe(host).image();
    // The pointer's row, 200, is not where the dot goes: the dot takes its height from the band's
    // response, row 124 for +6 dB.
    crosshair.point.set(GraphPoint{460, 200});
    crosshair.freq.set(1000.0);
    ASSERT_TRUE(view->readout());
    const QImage shown = GrabProbe(host).image();
    // The dot sits on the curve at +6 dB.
    EXPECT_GT(shown.pixelColor(460, 124).red(), 200);
    EXPECT_NE(shown, empty);
    // x = 10 is left of the plot, which starts at 32, so the readout goes away although the
    // frequency is still 1000.
    crosshair.point.set(GraphPoint{10, 200});
    EXPECT_FALSE(view->readout());
    EXPECT_EQ(GrabProbe(host).image(), empty);
}

TEST(EQCurveLayer, AnEqualInputDoesNotRebuildTheCurvesButAChangedBandDoes) {
    GraphHost host(darkPalette());
    auto* layer = host.add(new EQCurveLayer);
    const EQCurveLayerInput in = curveInput({peak(1000, 6), peak(4000, -3)});
    EXPECT_TRUE(layer->setInput(in));
    GrabProbe first(host);
    // The count is read after a grab, so a build put off until painting is included.
    EXPECT_EQ(layer->buildCount(), 1u);
    EXPECT_FALSE(layer->setInput(in));
    GrabProbe again(host);
    EXPECT_EQ(layer->buildCount(), 1u);
    EQCurveLayerInput moved = in;
    moved.bands[1].gain = -2.5;
    // setInput reports whether the input changed, and half a decibel in one band is enough.
    EXPECT_TRUE(layer->setInput(moved));
    GrabProbe changed(host);
    EXPECT_EQ(layer->buildCount(), 2u);
    EXPECT_NE(changed.image(), first.image());
}

TEST(GraphPainting, AStrokeKeepsOnlyThePointsMoreThanATenthOfAPointOffTheChordOfTheirNeighbours) {
    struct Case {
        const char* name;
        GraphPolyline points;
        std::vector<QPointF> kept;
    };
    const std::vector<Case> cases = {
        {"a point on a straight run", {{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {2, 2}}},
        {"0.09 off the chord", {{0, 0}, {5, 0.09}, {10, 0}}, {{0, 0}, {10, 0}}},
        {"0.11 off the chord", {{0, 0}, {5, 0.11}, {10, 0}}, {{0, 0}, {5, 0.11}, {10, 0}}},
        // Off the chord from (0,0) to (8,6): (2,1.75) by 0.2 and (4,3.5) by 0.4; then (2,1.75)
        // lies on the chord from (0,0) to (4,3.5).
        {"a slanted chord", {{0, 0}, {2, 1.75}, {4, 3.5}, {8, 6}}, {{0, 0}, {4, 3.5}, {8, 6}}},
        // Ends at the same place: each point's distance is from that place (a path drops the line
        // back to where it stands).
        {"a closed run", {{0, 0}, {0.05, 0.05}, {0, 0}}, {{0, 0}}},
        {"a closed loop", {{0, 0}, {3, 4}, {0, 0}}, {{0, 0}, {3, 4}, {0, 0}}},
        // Split at the peak, each half is tested against its own chord: (2,0.05) is 0.05 off the
        // chord from (0,0) to (4,0) and goes, (8,0.2) is 0.2 off the one from (6,0) to (10,0).
        {"nested spans", {{0, 0}, {2, 0.05}, {4, 0}, {5, 3}, {6, 0}, {8, 0.2}, {10, 0}},
         {{0, 0}, {4, 0}, {5, 3}, {6, 0}, {8, 0.2}, {10, 0}}},
    };
    for (const Case& c : cases) {
        const QPainterPath path = openPath(c.points);
        std::vector<QPointF> kept;
        // An open run of lines has one path element for each kept point, so the elements can be
        // compared with the expected list directly.
        for (int i = 0; i < path.elementCount(); ++i) kept.push_back(path.elementAt(i));
        EXPECT_EQ(kept, c.kept) << c.name;
    }
}

namespace {

/// The bounding rectangle of every region a widget is asked to paint.
class PaintedArea final : public QObject {
public:
    explicit PaintedArea(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        // Areas are united across paints, so separate ones grow into one box and top() is the
        // highest row touched. With no paint at all the rect stays null, top() is 0 and a check
        // for more than 40 fails as well.
        if (e->type() == QEvent::Paint) area |= static_cast<QPaintEvent*>(e)->region().boundingRect();
        // False passes the event on; true would stop the widget from painting.
        return false;
    }
    QRect area;
};

} // namespace

TEST(EQCurveLayer, ABandsChangeRepaintsTheRowsOfItsCurvesBeforeAndAfterAndShowsWhatAWholeRepaintShows) {
    std::vector<EQBand> bands;
    // Centres double from 40 to 5120 Hz with gains of -1.5 and 2 in turn, so band 3 starts at 320
    // Hz and +2 dB.
    for (int i = 0; i < 8; ++i) bands.push_back(peak(40.0 * std::pow(2.0, i), i % 2 ? 2 : -1.5, 1.2));
    BandInteractionState interaction;
    // Each layer on a graph of its own, so that neither repaints what the other changed.
    GraphHost curveHost(darkPalette()), highlightHost(darkPalette());
    EQCurveLayerInput in = curveInput(bands);
    auto* curves = curveHost.add(new EQCurveLayer);
    auto* highlight = highlightHost.add(new SelectedBandHighlightCanvas(interaction));
    const auto show = [&] {
        curves->setInput(in);
        highlight->setInput({in.bands, in.bands[3].id, std::nullopt, 48000, 32, 12, 10, 22});
    };
    show();
    curveHost.show();
    highlightHost.show();
    // Reading the screen here gets the first, whole paint out of the way; otherwise the first step
    // would record it and its top would be row 0.
    screenPixels(curveHost);
    screenPixels(highlightHost);
    struct Step {
        const char* name;
        size_t band;
        void (*edit)(EQBand&);
    };
    // The edits add up, since each works on the bands the last one left: "narrowed" acts on band 3
    // when it is already at -4 dB and 900 Hz.
    const Step steps[] = {
        {"the selected band raised", 3, [](EQBand& b) { b.gain = 5; }},
        {"raised further", 3, [](EQBand& b) { b.gain = 9; }},
        {"cut", 3, [](EQBand& b) { b.gain = -4; }},
        {"moved", 3, [](EQBand& b) { b.freq = 900; }},
        {"narrowed", 3, [](EQBand& b) { b.q = 4; }},
        {"another band", 5, [](EQBand& b) { b.gain = -6; }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        std::optional<PaintedArea> curveArea(curves), highlightArea(highlight);
        s.edit(in.bands[s.band]);
        show();
        // Taken before the whole repaint below, so pixels of the old curve left outside the
        // partial area would show up as a difference.
        const QImage live[] = {screenPixels(curveHost), screenPixels(highlightHost)};
        // The rows above the curves (the top padding and the plot's upper part) are left alone.
        EXPECT_GT(curveArea->area.top(), 40);
        EXPECT_GT(highlightArea->area.top(), 40);
        curveArea.reset();
        highlightArea.reset();
        curves->update();
        highlight->update();
        EXPECT_EQ(live[0], screenPixels(curveHost)) << "curves";
        EXPECT_EQ(live[1], screenPixels(highlightHost)) << "highlight";
    }
}
