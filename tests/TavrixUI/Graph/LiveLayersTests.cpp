/*
 * Drives the spectrum layer, the dynamic EQ overlay and the peak meter's canvas with hand-made
 * telemetry frames and judges them by the pixels they leave. The graph tests put a layer in a
 * host, attach a fake feed and commit frames to it, while the meter tests call the canvas's render
 * directly and read back the damage it asked for. A recurring pattern is to grab the screen after
 * a partial repaint, force a whole one and compare the two, so the grab has to come before the
 * forced update. Tests that step the peak text through several unforced renders move a fake clock
 * between frames.
 */
#include "GraphTestStack.hpp"

#include "Platform/Dispatch/Clock.hpp"

#include "TavrixUI/Graph/LiveDynamicEQOverlayLayer.hpp"
#include "TavrixUI/Graph/SpectrumLayer.hpp"
#include "TavrixUI/Graph/PeakMeterBarView.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/ScreenPixels.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrix;
using namespace tavrix::test;

namespace {

// The plot inside these paddings is 800 - 32 - 12 = 756 wide and 330 - 10 - 22 = 298 high, so it
// spans x 32 to 788 and y 10 to 308. The overlay tests derive the zero line and the node's
// position from it.
const GraphGeometry editor{800, 330, 32, 12, 10, 22};

// Other fields keep their defaults, so a test that alters one field of the returned copy isolates
// that field's effect.
SpectrumLayerState spectrumOn() {
    SpectrumLayerState s;
    s.isActive = true;
    s.isEnabled = true;
    return s;
}

// The generation is what marks the bins as new: a frame that repeats the last one is not rebuilt.
// A test that changes the bins has to raise it as well.
GraphTelemetryFrame spectrumFrame(uint64_t generation, std::vector<float> bins, bool lowPower = false) {
    GraphTelemetryFrame f;
    f.spectrumBins = std::move(bins);
    f.spectrumGeneration = generation;
    f.isBackgroundLowPower = lowPower;
    return f;
}

// The random id lets a test refer to this very band, as the solo test does. A negative range makes
// a cut and a positive one a boost.
EQBand dynamicBand(double range) {
    EQBand b;
    b.id = UUID::random();
    b.freq = 1000;
    b.dynamicRangeDB = range;
    return b;
}

DynamicEQOverlayInput overlayInput(std::vector<EQBand> bands) {
    DynamicEQOverlayInput in;
    in.bands = std::move(bands);
    in.geometry = editor;
    in.scheme = ColorScheme::dark;
    in.themeMode = AppThemeMode::dark;
    return in;
}

// Entry i belongs to the band at index i; the tests here use one band and so pass one value.
GraphTelemetryFrame deltas(std::vector<float> d) {
    GraphTelemetryFrame f;
    f.dynamicBandDeltasDB = std::move(d);
    return f;
}

// Compares exactly, without a tolerance. QRect's bottom() and right() are the last row and column
// inside the rectangle, hence the inclusive loops: QRect(60, 140, 200, 40) covers x 60 to 259 and
// y 140 to 179. The area has to lie inside both images.
int differingPixels(const QImage& a, const QImage& b, QRect area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++n;
    return n;
}

// The row on screen with both bars at -20 dB, drawn whole.
PeakMeterLiveCanvas* meterDrawnWhole(PeakMeterBarView& row, LiveTelemetryFrame& f) {
    row.setContent({AppLanguage::en, ColorScheme::dark, AppThemeMode::dark, false, false}, false, false);
    row.resize(420, 28);
    row.show();
    PeakMeterLiveCanvas* canvas = row.canvas();
    // The frame belongs to the caller, which goes on changing single fields of it. What it leaves
    // alone stays at -20 dB, so a later render sees just the intended difference.
    f.peakDB = f.peakLeftDB = f.peakRightDB = -20;
    // The forced render takes the text over at once, without waiting for its interval, and gives
    // the unforced renders that follow a known state to differ from.
    canvas->render(f, true);
    return canvas;
}

// A window that paints solid fills, as the editor's window and card do under the meter.
class FillHost final : public QWidget {
public:
    // The fills are painted in the order given, so an opaque colour goes first and a translucent
    // one, such as a panel's fill, is blended over it.
    explicit FillHost(std::vector<QColor> fills) : fills_(std::move(fills)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        for (const QColor& fill : fills_) p.fillRect(rect(), fill);
    }

private:
    std::vector<QColor> fills_;
};

// Frames that move both bars, turn them and the text hot, move them while hot, hold a clip, raise
// and drop the limiter's pill and fall back into silence, a fifth of a second apart so the text
// follows.
std::vector<LiveTelemetryFrame> meterSequence() {
    struct Levels {
        double mono, left, right, gainReduction;
        bool clipped;
    };
    // The mono level feeds the text and the other two feed the bars, so they can move apart: the
    // fifth entry keeps the mono level at -1.5 while both bars fall, which leaves the text as it
    // was. The clip hold lasts from the sixth entry to the ninth, and the limiter reduces gain in
    // the ninth and tenth.
    const Levels levels[] = {{-20, -20, -22, 0, false},     {-18.3, -18.3, -24, 0, false}, {-9.9, -9.9, -12, 0, false},
                             {-1.5, -3, -1.5, 0, false},     {-1.5, -3.5, -1.9, 0, false},  {-0.1, -0.1, -0.4, 0, true},
                             {-0.4, -0.6, -0.4, 0, true},    {-0.1, -2, -0.1, 0, true},     {-6, -6, -8, -3, true},
                             {-6.5, -7, -6.5, -2.5, false},  {-14, -14, -30, 0, false},     {-60, -60, -60, 0, false},
                             {-33.3, -40, -33.3, 0, false}};
    std::vector<LiveTelemetryFrame> frames;
    for (const Levels& l : levels) {
        LiveTelemetryFrame f;
        f.peakDB = l.mono;
        f.peakLeftDB = l.left;
        f.peakRightDB = l.right;
        f.limiterGR = l.gainReduction;
        f.clippedHold = l.clipped;
        frames.push_back(f);
    }
    return frames;
}

} // namespace

TEST(SpectrumLayer, QuietFramesAndBackgroundFramesLeaveTheCanvasAndOneLoudBinFillsIt) {
    FakeTelemetryFeed feed;
    GraphHost host(darkPalette());
    host.show();
    // The reference is taken before the layer is added, so it holds the bare canvas.
    const QImage canvas = GrabProbe(host).image();
    auto* layer = host.add(new SpectrumLayer);
    layer->update(spectrumOn());
    layer->attach(&feed);

    // Bins of 0.0015 count as quiet: the frame is delivered to an attached, shown layer and still
    // draws nothing.
    feed.commit(spectrumFrame(1, std::vector<float>(96, 0.0015f)));
    EXPECT_EQ(GrabProbe(host).image(), canvas);
    std::vector<float> one(96, 0);
    // Bin 48 of 96 lies halfway along the plot, around x = 32 + 756 / 2 = 410, which is the column
    // sampled below. Row 300 is just above the plot's bottom edge at 308.
    one[48] = 0.6f;
    feed.commit(spectrumFrame(2, one));
    const QImage filled = GrabProbe(host).image();
    EXPECT_TRUE(layer->isShapeShown());
    // The fill reaches down to the plot's bottom edge under the loud bin.
    EXPECT_NE(filled.pixel(410, 300), canvas.pixel(410, 300));
    // The same generation comes again, now flagged as background. The flag has to clear the shape
    // by itself, and the next commit without it has to bring the same pixels back although the
    // generation has not moved.
    feed.commit(spectrumFrame(2, one, true));
    EXPECT_EQ(GrabProbe(host).image(), canvas);
    feed.commit(spectrumFrame(2, one));
    EXPECT_EQ(GrabProbe(host).image(), filled);
}

TEST(SpectrumLayer, AFrameIsRebuiltOnlyForANewGenerationOrAfterAGeometryOrStateChange) {
    FakeTelemetryFeed feed;
    GraphHost host(darkPalette());
    host.show();
    auto* layer = host.add(new SpectrumLayer);
    layer->update(spectrumOn());
    layer->attach(&feed);
    const std::vector<float> bins(96, 0.5f);
    feed.commit(spectrumFrame(7, bins));
    // A repeated generation is skipped even though it arrives as a separate commit, so the count
    // stays at one.
    feed.commit(spectrumFrame(7, bins));
    EXPECT_EQ(layer->pathBuilds(), 1u);
    SpectrumLayerState bypassed = spectrumOn();
    bypassed.isBypassed = true;
    // Bypassing changes how the shape looks but not where its points lie, so the built path is
    // kept.
    layer->update(bypassed);
    EXPECT_EQ(layer->pathBuilds(), 1u);
    SpectrumLayerState inset = bypassed;
    // A wider left padding shifts the points, and so does the resize further down. Both rebuild at
    // once, with no new frame committed in between.
    inset.padL = 40;
    layer->update(inset);
    EXPECT_EQ(layer->pathBuilds(), 2u);
    layer->resize(700, 330);
    EXPECT_EQ(layer->pathBuilds(), 3u);
    SpectrumLayerState off = inset;
    off.isEnabled = false;
    layer->update(off);
    EXPECT_FALSE(layer->isShapeShown());
}

TEST(SpectrumLayer, TheListenerIsHeldOnlyWhileTheLayerIsShown) {
    FakeTelemetryFeed feed;
    GraphHost host(darkPalette());
    auto* layer = host.add(new SpectrumLayer);
    layer->update(spectrumOn());
    layer->attach(&feed);
    // The feed is attached but the host is still hidden, so attaching alone must not register a
    // listener.
    EXPECT_TRUE(feed.listeners.empty());
    // Setting the latest frame directly notifies nobody. The shape can therefore appear on show()
    // only if the layer picks up the feed's latest frame as it starts listening.
    feed.latest = spectrumFrame(3, std::vector<float>(96, 0.4f));
    host.show();
    EXPECT_EQ(feed.listeners.size(), 1u);
    EXPECT_TRUE(layer->isShapeShown());
    layer->hide();
    EXPECT_TRUE(feed.listeners.empty());
    layer->show();
    EXPECT_EQ(feed.listeners.size(), 1u);
    // The layer is deleted while shown and listening, so its destruction has to take the listener
    // off the feed, which outlives it here.
    delete layer;
    EXPECT_TRUE(feed.listeners.empty());
}

TEST(LiveDynamicEQOverlayLayer, ACutDrawsCyanBelowTheStaticCurveAndABoostOrangeAbove) {
    // No feed is attached, so what is grabbed is the still overlay drawn from the band's range
    // alone.
    auto grab = [](double range) {
        GraphHost host(darkPalette());
        host.add(new LiveDynamicEQOverlayLayer)->setInput(overlayInput({dynamicBand(range)}));
        return GrabProbe(host).image();
    };
    const int x = 520;
    const double zeroY = editor.zeroY();
    // The margin of 40 levels between the channels keeps greys and the near-neutral canvas from
    // counting as either colour.
    auto cyan = [](const QColor& c) { return c.blue() > c.red() + 40; };
    auto orange = [](const QColor& c) { return c.red() > c.blue() + 40; };
    const QImage cut = grab(-6);
    // The search starts three rows past the zero line so that a curve drawn along the line itself
    // is not taken for the overlay. A negative result means that no row matched, which is what the
    // opposite side has to give.
    EXPECT_GT(rowCentre(cut, x, cyan, static_cast<int>(zeroY) + 3), 0);
    EXPECT_LT(rowCentre(cut, x, cyan, 0, static_cast<int>(zeroY) - 3), 0);
    const QImage boost = grab(6);
    EXPECT_GT(rowCentre(boost, x, orange, 0, static_cast<int>(zeroY) - 3), 0);
    EXPECT_LT(rowCentre(boost, x, orange, static_cast<int>(zeroY) + 3), 0);
}

TEST(LiveDynamicEQOverlayLayer, ADeltaAboveFourHundredthsOfADecibelAddsTheLiveCompositeAndGauge) {
    FakeTelemetryFeed feed;
    GraphHost host(darkPalette());
    host.show();
    auto* layer = host.add(new LiveDynamicEQOverlayLayer);
    layer->setInput(overlayInput({dynamicBand(-0.3)}));
    layer->attach(&feed);
    ASSERT_TRUE(layer->isVisible());
    EXPECT_EQ(feed.listeners.size(), 1u);
    const QImage still = GrabProbe(host).image();
    // This sits right at the threshold and must change nothing. As a float, 0.04 is stored
    // slightly below its decimal value, so a comparison for more than 0.04 fails here, while the
    // -0.05 that follows passes it.
    feed.commit(deltas({-0.04f}));
    EXPECT_EQ(GrabProbe(host).image(), still);
    feed.commit(deltas({-0.05f}));
    const QImage moving = GrabProbe(host).image();
    // The live composite runs across the plot, far from the band's node.
    EXPECT_GT(differingPixels(still, moving, QRect(60, 140, 200, 40)), 100);
    // The gauge's arc starts at the top of its circle around the node.
    const int xn = static_cast<int>(editor.x(1000)), yn = static_cast<int>(editor.y(0));
    // The rectangle covers the eight columns left of the node's centre and the rows 15 to 10 above
    // it, which is where the arc of a negative delta has to leave its first pixels.
    EXPECT_GT(differingPixels(still, moving, QRect(xn - 8, yn - 15, 8, 6)), 3);
}

TEST(LiveDynamicEQOverlayLayer, TheLayerIsAbsentWithoutVisibleDynamicsAndRepaintsOnlyOnNewDeltas) {
    FakeTelemetryFeed feed;
    GraphHost host(darkPalette());
    host.show();
    auto* layer = host.add(new LiveDynamicEQOverlayLayer);
    DynamicEQOverlayInput solo = overlayInput({dynamicBand(-6)});
    // The soloed band is the dynamic one itself, so a solo hides the overlay even when it picks
    // the band the overlay would draw.
    solo.soloBandID = solo.bands[0].id;
    layer->setInput(solo);
    layer->attach(&feed);
    EXPECT_FALSE(layer->isVisible());
    EXPECT_TRUE(feed.listeners.empty());
    // The feed is not attached a second time: the layer remembers it and registers again once its
    // input gives it something to show.
    layer->setInput(overlayInput({dynamicBand(-6)}));
    EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(feed.listeners.size(), 1u);
    // Setting the input may request repaints of its own, so the count is read afterwards. Of the
    // two equal commits below, the first must add one and the second none.
    const uint64_t before = layer->repaintRequests();
    feed.commit(deltas({-1}));
    feed.commit(deltas({-1}));
    EXPECT_EQ(layer->repaintRequests(), before + 1);
    // A range of 0.03 dB is too small to show, whereas the -0.3 dB band in the test before this
    // one is visible.
    layer->setInput(overlayInput({dynamicBand(0.03)}));
    EXPECT_FALSE(layer->isVisible());
    EXPECT_TRUE(feed.listeners.empty());
}

TEST(PeakMeterLiveCanvas, AFrameThatOnlyMovesTheBarsRepaintsTheirEndsAndLeavesWhatAFullRepaintWould) {
    PeakMeterBarView row;
    LiveTelemetryFrame f;
    PeakMeterLiveCanvas* canvas = meterDrawnWhole(row, f);
    // Grabbing delivers the pending whole repaint, so the steps below start from a fully drawn
    // screen.
    screenPixels(*canvas);
    // The first step raises both bars, the second drops the left one while the right one rises,
    // and the third brings them to the same level. The mono peak stays at -20, so the text takes
    // no part in the damage.
    for (auto [left, right] : {std::pair{-12.0, -14.0}, std::pair{-30.0, -2.0}, std::pair{-25.0, -25.0}}) {
        f.peakLeftDB = left;
        f.peakRightDB = right;
        canvas->render(f, false);
        const QRect damage = canvas->lastDamage().boundingRect();
        EXPECT_LT(damage.width(), canvas->width() / 2) << left << " " << right;
        // Grabbed before update(), this shows the partial repaint over the older pixels;
        // afterwards a stale column could no longer be seen.
        const QImage onScreen = screenPixels(*canvas);
        canvas->update();
        const QImage whole = screenPixels(*canvas);
        EXPECT_EQ(visiblyDifferingPixels(onScreen, whole), 0) << left << " " << right;
    }
}

TEST(PeakMeterLiveCanvas, AFrameThatKeepsTheBarsAndTheTextsAsksForNoRepaint) {
    PeakMeterBarView row;
    LiveTelemetryFrame f;
    PeakMeterLiveCanvas* canvas = meterDrawnWhole(row, f);
    canvas->render(f, false);
    EXPECT_TRUE(canvas->lastDamage().isEmpty());
    // Either bar moving alone still repaints its end.
    struct Step {
        double left, right;
        bool repaints;
    };
    // The steps come in pairs: one bar moves while the other holds, then the same levels are
    // rendered again. The repeat has to clear the damage left from the step before it.
    for (const Step s : {Step{-12, -20, true}, Step{-12, -20, false}, Step{-12, -6, true}, Step{-12, -6, false}}) {
        f.peakLeftDB = s.left;
        f.peakRightDB = s.right;
        canvas->render(f, false);
        EXPECT_EQ(!canvas->lastDamage().isEmpty(), s.repaints) << s.left << " " << s.right;
    }
}

TEST(PeakMeterLiveCanvas, TheDescriptionFollowsThePeakTextAndNotTheBars) {
    PeakMeterBarView row;
    LiveTelemetryFrame f;
    PeakMeterLiveCanvas* canvas = meterDrawnWhole(row, f);
    EXPECT_EQ(canvas->accessibleDescription(), "-20.0 dB");
    // Falling into silence shows at once, without waiting for the text's interval.
    f.peakDB = f.peakLeftDB = f.peakRightDB = -60;
    canvas->render(f, false);
    EXPECT_EQ(canvas->accessibleDescription(), "Silent");
    f.peakDB = f.peakLeftDB = f.peakRightDB = -7.5;
    // No fake clock runs here, so the render is forced for the text to follow at once.
    canvas->render(f, true);
    EXPECT_EQ(canvas->accessibleDescription(), "-7.5 dB");
}

TEST(PeakMeterLiveCanvas, ANewPeakTextRepaintsTheTextAndTheBarsEndsAndLeavesWhatAFullRepaintWould) {
    dispatch::FakeClock clock{1000.0};
    // The clock has to outlive the scope that installs it, and the row has to go before both; the
    // order of declaration gives that.
    dispatch::ScopedClock scope{clock};
    PeakMeterBarView row;
    LiveTelemetryFrame f;
    PeakMeterLiveCanvas* canvas = meterDrawnWhole(row, f);
    screenPixels(*canvas);
    struct Step {
        const char* what;
        double mono, left, right, gainReduction;
        bool whole;
    };
    // The mono peak differs from step to step, so the text changes in all five. A text turning hot
    // stays a small repaint, but a bar turning hot or the pill appearing repaints the whole
    // canvas.
    const Step steps[] = {
        {"the text alone", -18.3, -20, -20, 0, false},
        {"the text and both bars", -9.9, -9.9, -12, 0, false},
        {"the text turning hot", -1.5, -9.9, -12, 0, false},
        {"a bar turning hot", -1.2, -1.2, -12, 0, true},
        {"the limiter's pill", -6, -6, -8, -3, true},
    };
    for (const Step& s : steps) {
        clock.advanceBy(0.2);
        f.peakDB = s.mono;
        f.peakLeftDB = s.left;
        f.peakRightDB = s.right;
        f.limiterGR = s.gainReduction;
        const std::string before = canvas->state().peakText();
        canvas->render(f, false);
        // Guards the step itself: had the text not changed, a small damage would prove nothing
        // about it.
        EXPECT_NE(canvas->state().peakText(), before) << s.what;
        int area = 0;
        // The rectangles of a QRegion do not overlap, so their areas add up to the exact area
        // repainted.
        for (const QRect& r : canvas->lastDamage()) area += r.width() * r.height();
        if (s.whole)
            EXPECT_EQ(canvas->lastDamage(), QRegion(canvas->rect())) << s.what;
        else
            EXPECT_LT(area, canvas->width() * canvas->height() / 3) << s.what;
        const QImage onScreen = screenPixels(*canvas);
        canvas->update();
        const QImage whole = screenPixels(*canvas);
        EXPECT_EQ(visiblyDifferingPixels(onScreen, whole), 0) << s.what;
    }
}

TEST(PeakMeterLiveCanvas, ABarDrawnForItsDamagedColumnsEqualsTheWholeBarThere) {
    // Both bars' rows and a width with a fractional end, as the canvas lays them out.
    const QRectF tracks[] = {{0, 2.5, 300.5, 4.25}, {0, 9.25, 300.5, 4.25}};
    QLinearGradient gradient(0, 0, 300.5, 0);
    gradient.setColorAt(0, QColor(61, 219, 122));
    gradient.setColorAt(0.5, QColor(255, 204, 0));
    gradient.setColorAt(1, QColor(255, 163, 46));
    const QColor track(255, 255, 255, 31);
    // Both variants are clipped to the same columns, whose second number is exclusive. The one
    // difference is whether paintBar is told about them, so unequal images mean that it cut the
    // bar wrongly. With lit at 100.27 the first span is 97 to 104 and straddles the lit end.
    const auto draw = [&](const QRectF& t, double lit, std::pair<int, int> columns, bool cut) {
        QImage image(320, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(28, 30, 36));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipRect(QRect(columns.first, 0, columns.second - columns.first, 16));
        PeakMeterLiveCanvas::paintBar(p, t, lit, track, gradient, cut ? std::optional(columns) : std::nullopt);
        return image;
    };
    int compared = 0;
    for (const QRectF& t : tracks) {
        // The lit end inside the span, left of it, right of it, and the spans next to the rounded ends.
        for (double lit = 0; lit <= 300.5; lit += 0.37) {
            const int at = int(std::floor(lit));
            for (std::pair<int, int> columns :
                 {std::pair{at - 3, at + 4}, std::pair{at + 2, at + 9}, std::pair{at - 9, at - 1}, std::pair{4, 12},
                  std::pair{290, 297}}) {
                // Spans that would reach outside the image are left out, which happens near the
                // left edge for lit ends below 9.
                if (columns.first < 0 || columns.second > 320) continue;
                ASSERT_EQ(draw(t, lit, columns, true), draw(t, lit, columns, false))
                    << "top " << t.top() << " lit " << lit << " columns " << columns.first << "..." << columns.second;
                ++compared;
            }
        }
    }
    // The loop takes 813 lit values for both tracks with five spans, 8130 in all. 34 spans per
    // track start left of the image and are skipped, which leaves 8062, so the bound notices if
    // more were dropped.
    EXPECT_GT(compared, 8000);
}

TEST(PeakMeterLiveCanvas, ItsPartialRepaintsOverWhatLiesBeneathEqualAWholeRepaintAtEitherPixelRatio) {
    // The window and the row paint the damage, then the canvas paints it, region by region over
    // what they painted before; at each step the canvas must show what a whole repaint shows.
    dispatch::FakeClock clock{1000.0};
    dispatch::ScopedClock scope{clock};
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
        for (const bool embedded : {false, true})
            for (const double ratio : {1.0, 2.0}) {
                const ThemePalette palette{scheme, scheme == ColorScheme::dark ? AppThemeMode::dark : AppThemeMode::light,
                                           false};
                SCOPED_TRACE(std::string(scheme == ColorScheme::dark ? "dark" : "light") +
                             (embedded ? " embedded" : " in its row") + " at ratio " + std::to_string(ratio));
                // The first fill is opaque and stands for the window; the panel's own fill is
                // blended over it.
                FillHost host({QColor(236, 238, 242), toQColor(palette.panelFill())});
                host.resize(440, 40);
                auto* row = new PeakMeterBarView(&host);
                row->setContent({AppLanguage::en, scheme, palette.themeMode, false, false}, false, embedded);
                row->setGeometry(10, 6, 420, 28);
                host.show();
                PeakMeterLiveCanvas* canvas = row->canvas();
                const QPoint at = canvas->mapTo(&host, QPoint());
                const auto image = [&] {
                    // The buffer is sized in device pixels, and setting its ratio lets the
                    // painting go on in logical coordinates.
                    QImage i(int(canvas->width() * ratio), int(canvas->height() * ratio), QImage::Format_RGB32);
                    i.setDevicePixelRatio(ratio);
                    // Magenta is in neither fill, so a pixel that a repaint failed to cover stands
                    // out in the comparison.
                    i.fill(Qt::magenta);
                    return i;
                };
                // The region lands with its bounding rectangle's corner at the offset.
                const auto paint = [&](QImage& into, const QRegion& damage) {
                    // The damage is in the canvas's coordinates and the host wants its own, hence
                    // the translation. If the canvas sits at (20, 10), damage at (200, 4) is
                    // rendered from (220, 14) and lands at (200, 4) again.
                    host.render(&into, damage.boundingRect().topLeft(), damage.translated(at), QWidget::DrawChildren);
                };
                QImage screen = image();
                paint(screen, QRegion(canvas->rect()));
                int partial = 0;
                for (const LiveTelemetryFrame& f : meterSequence()) {
                    clock.advanceBy(0.2);
                    canvas->render(f, false);
                    if (canvas->lastDamage() != QRegion(canvas->rect())) ++partial;
                    // The same buffer is painted on from frame to frame, so an error in one
                    // partial repaint stays in it and shows up.
                    paint(screen, canvas->lastDamage());
                    QImage whole = image();
                    paint(whole, QRegion(canvas->rect()));
                    ASSERT_EQ(visiblyDifferingPixels(screen, whole), 0)
                        << "peak " << f.peakDB << " left " << f.peakLeftDB << " right " << f.peakRightDB;
                }
                // If the canvas fell back to whole repaints, the comparison would hold trivially.
                // At least four of the thirteen frames have to be partial.
                EXPECT_GE(partial, 4) << partial;
            }
}

TEST(PeakMeterLiveCanvas,
     AtEveryPixelRatioARepaintOfTheBarsEndsLeavesNoDevicePixelOfTheirTracksAtTheBackdrop) {
    // The canvas alone over one fill; both bars' ends swept across many columns so they land at
    // every fraction of a device pixel. Each repaint is what the window paints: the fill, then the
    // canvas, over the damage in device pixels.
    dispatch::FakeClock clock{1000.0};
    dispatch::ScopedClock scope{clock};
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
        for (const double ratio : {1.0, 1.25, 1.5, 1.75, 2.0}) {
            const ThemePalette palette{
                scheme, scheme == ColorScheme::dark ? AppThemeMode::dark : AppThemeMode::light, false};
            SCOPED_TRACE(std::string(scheme == ColorScheme::dark ? "dark" : "light") + " at ratio " +
                         std::to_string(ratio));
            // The panel's fill is made opaque so that a single, exactly known colour lies behind
            // the tracks.
            const QColor backdrop = toQColor(palette.panelFill().withAlpha(1));
            FillHost host({backdrop});
            host.resize(440, 40);
            auto* row = new PeakMeterBarView(&host);
            row->setContent({AppLanguage::en, scheme, palette.themeMode, false, false}, false, true);
            row->setGeometry(10, 6, 420, 28);
            host.show();
            PeakMeterLiveCanvas* canvas = row->canvas();
            const QPoint at = canvas->mapTo(&host, QPoint());
            QImage screen(int(canvas->width() * ratio), int(canvas->height() * ratio), QImage::Format_RGB32);
            screen.setDevicePixelRatio(ratio);
            screen.fill(Qt::magenta);
            const auto paint = [&](const QRegion& damage) {
                host.render(&screen, damage.boundingRect().topLeft(), damage.translated(at),
                            QWidget::DrawChildren);
            };
            LiveTelemetryFrame f;
            f.peakDB = f.peakLeftDB = f.peakRightDB = -30;
            canvas->render(f, true);
            paint(QRegion(canvas->rect()));
            // The device pixels wholly inside each track, clear of its rounded ends; the lit part
            // and the track alike differ from the backdrop in every channel's sum.
            const double barH = 4.25, radius = barH / 2, m = canvas->height() / 2.0;
            const auto trackAt = [&](int x, int y) {
                // The tracks lie evenly about the middle: the upper runs from m - 5.5 to m - 1.25
                // and the lower from m + 1.25 to m + 5.5. These numbers repeat the canvas's layout
                // and have to follow it if it changes.
                for (const double top : {m - 1.25 - barH, m + 5.5 - barH}) {
                    const double width = std::max(canvas->width() - 16.5 - 63, 16.0);
                    // Rounding the near edges up and the far ones down keeps just the device
                    // pixels wholly inside. At ratio 1.25 the left inset is 3.125 * 1.25 = 3.9, so
                    // column 4 is the first one checked.
                    if (x >= std::ceil((radius + 1) * ratio) &&
                        x + 1 <= std::floor((width - radius - 1) * ratio) && y >= std::ceil(top * ratio) &&
                        y + 1 <= std::floor((top + barH) * ratio))
                        return true;
                }
                return false;
            };
            const auto fromBackdrop = [&](const QColor& c) {
                return std::abs(c.red() - backdrop.red()) + std::abs(c.green() - backdrop.green()) +
                       std::abs(c.blue() - backdrop.blue());
            };
            int partial = 0, checked = 0;
            for (double db = -36; db <= -3; db += 0.43) {
                clock.advanceBy(0.01);
                f.peakLeftDB = db;
                // The right bar trails by 1.7 dB, so the two ends fall on different columns in the
                // same frame. The mono peak stays at -30 and the text with it.
                f.peakRightDB = db - 1.7;
                canvas->render(f, false);
                if (canvas->lastDamage() != QRegion(canvas->rect())) ++partial;
                paint(canvas->lastDamage());
                QImage whole(screen.size(), QImage::Format_RGB32);
                whole.setDevicePixelRatio(ratio);
                host.render(&whole, QPoint(), QRegion(canvas->rect()).translated(at), QWidget::DrawChildren);
                // The check is one-sided: a pixel may come up to 3 levels, summed over the
                // channels, closer to the backdrop than in the whole repaint, and being farther
                // from it passes.
                for (int y = 0; y < screen.height(); ++y)
                    for (int x = 0; x < screen.width(); ++x) {
                        if (!trackAt(x, y)) continue;
                        ++checked;
                        // A seam: the pixel shows the backdrop through part of the track or bar.
                        ASSERT_GE(fromBackdrop(screen.pixelColor(x, y)),
                                  fromBackdrop(whole.pixelColor(x, y)) - 3)
                            << "device pixel " << x << "," << y << " after left " << db << " dB";
                    }
            }
            // The sweep has 77 frames, and more than half of them have to be partial for the test
            // to say anything about partial repaints.
            EXPECT_GE(partial, 40) << partial;
            EXPECT_GT(checked, 1000);
        }
}
