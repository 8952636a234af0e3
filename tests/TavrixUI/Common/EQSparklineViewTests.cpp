/*
 * Renders the small equalizer curve off screen and reads the height of the line back from the
 * pixels of single columns. The helpers repeat the view's geometry for a 68 × 22 canvas, so a test
 * can turn a frequency into a column and a level into a row and compare that with what was drawn.
 * Other tests compare whole images or the paint count, and the last one writes a sheet for
 * viewing.
 */
#include "TavrixUI/Common/EQSparklineView.hpp"

#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrix;
using tavrix::test::GrabProbe;

namespace {

EQBand peak(double freq, double gain, double q = 1) {
    EQBand b;
    b.freq = freq;
    b.gain = gain;
    b.q = q;
    return b;
}

EQSparklineInput darkActive() {
    EQSparklineInput in;
    in.scheme = ColorScheme::dark;
    return in;
}

/// Where the line crosses column x: the centre of the rows whose green (the accent's strong
/// channel) rises well above the canvas, in the view's continuous coordinates.
double lineCentre(const QImage& image, int x) {
    // The threshold is relative to the brightest pixel of the column, so faint antialiased rows
    // drop out whatever the line's overall brightness.
    int maxGreen = 0;
    for (int y = 0; y < image.height(); ++y) maxGreen = std::max(maxGreen, image.pixelColor(x, y).green());
    double sum = 0, weight = 0;
    // Leaves out the first and last row, where the border would pull the average away from the
    // line.
    for (int y = 1; y < image.height() - 1; ++y) {
        const int g = image.pixelColor(x, y).green();
        if (g < 0.6 * maxGreen) continue;
        // A row's centre lies half a pixel below its top. Rows 10 and 11 equally bright give (10.5
        // + 11.5) / 2 = 11, which is the zero line.
        sum += (y + 0.5) * g;
        weight += g;
    }
    return weight > 0 ? sum / weight : -1;
}

QImage render(const EQSparklineInput& in, QSize size = {68, 22}) {
    EQSparklineView view;
    view.setFixedSize(size);
    view.setInput(in);
    return GrabProbe(view).image();
}

// Three decades from 20 Hz to 20 kHz spread over 62 pixels after an inset of 3: 20 Hz falls on 3,
// 1000 Hz on about 38.1 and 20 kHz on 65.
double xAt(double freq) { return std::log10(freq / 20) / 3 * 62 + 3; }

constexpr double zeroY = 11.0;
// The height of 22 less 2.5 at the top and bottom. It spans 28 dB, 14 on either side of the zero
// line.
constexpr double plotH = 17.0;

} // namespace

TEST(EQSparklineView, TheFlatLineLiesOnTheZeroLineOrAtThePreampBelowIt) {
    EXPECT_NEAR(lineCentre(render(darkActive()), 34), zeroY, 0.3);
    EQSparklineInput in = darkActive();
    in.preamp = -3;
    // A level of -3 dB lies 3 / 28 × 17 = 1.82 below the zero line, at about 12.8, since rows
    // count downwards.
    EXPECT_NEAR(lineCentre(render(in), 34), zeroY + 3.0 / 28 * plotH, 0.3);
}

TEST(EQSparklineView, APeakAboveFourteenDecibelsIsClippedFlatAtTheTopInset) {
    EQSparklineInput in = darkActive();
    // The low Q keeps the curve above 14 dB at 800 and 1250 Hz too, so the three columns have to
    // share one row: 11 - 14 / 28 × 17 = 2.5.
    in.bands = {peak(1000, 20, 0.5)};
    const QImage img = render(in);
    for (double f : {800.0, 1000.0, 1250.0})
        EXPECT_NEAR(lineCentre(img, static_cast<int>(xAt(f))), 2.5, 0.4) << f;
}

TEST(EQSparklineView, ARateOfZeroIsComputedAt8kHzWithThePreampFrom3920HzUp) {
    EQSparklineInput in = darkActive();
    in.bands = {peak(2500, 12, 0.7)};
    in.sampleRate = 0;
    const QImage img = render(in);
    // 5000 Hz falls on 52.6 and is rounded up to column 53, beyond 3920 Hz at about 50.4. The
    // preamp is not set, so the line is expected back at zero there.
    EXPECT_NEAR(lineCentre(img, static_cast<int>(std::ceil(xAt(5000)))), zeroY, 0.3);
    EXPECT_NEAR(lineCentre(img, 64), zeroY, 0.3);
    // Shows that the band itself is still drawn below the limit: smaller rows are higher, so the
    // peak lies more than 4 pixels above the zero line.
    EXPECT_LT(lineCentre(img, static_cast<int>(xAt(2500))), zeroY - 4);
}

TEST(EQSparklineView, ANarrowCanvasDrawsOnlyTheBackgroundAndBorder) {
    EQSparklineInput with = darkActive();
    with.bands = {peak(1000, 12)};
    with.preamp = 6;
    const EQSparklineInput without = darkActive();
    // At 8 wide bands and preamp change nothing; at 9 wide they show.
    EXPECT_EQ(render(with, {8, 22}), render(without, {8, 22}));
    EXPECT_NE(render(with, {9, 22}), render(without, {9, 22}));
    // The height has a limit as well: 6 less the two insets of 2.5 leaves 1 pixel for the curve.
    EXPECT_EQ(render(with, {68, 6}), render(without, {68, 6}));
}

TEST(EQSparklineView, ItRepaintsOnlyWhenItsInputChanges) {
    EQSparklineView view;
    view.setInput(darkActive());
    view.show();
    QApplication::processEvents();
    // Read after the first paint has been processed, or that paint would be counted as a repaint
    // below.
    const uint64_t painted = view.paintCount();
    EXPECT_FALSE(view.setInput(darkActive()));
    QApplication::processEvents();
    EXPECT_EQ(view.paintCount(), painted);
    EQSparklineInput inactive = darkActive();
    inactive.isActive = false;
    EXPECT_TRUE(view.setInput(inactive));
    QApplication::processEvents();
    EXPECT_GT(view.paintCount(), painted);
    EXPECT_TRUE(view.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(EQSparklineView, ScreenshotActiveAndInactiveInDarkAndLight) {
    const int scale = 4;
    // Room for two columns and two rows at four times the size, with gaps of 20: 604 × 236 pixels.
    QImage sheet(2 * (68 * scale + 20) + 20, 2 * (22 * scale + 20) + 20, QImage::Format_ARGB32);
    sheet.fill(QColor(128, 128, 128));
    QPainter out(&sheet);
    int row = 0;
    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        for (int col = 0; col < 2; ++col) {
            EQSparklineInput in;
            in.scheme = scheme;
            in.isActive = col == 0;
            in.preamp = -2;
            in.bands = {peak(60, 5, 0.8), peak(1200, -4, 1.5), peak(6000, 7, 1)};
            in.quickEQOffset.trebleDB = 2;
            EQSparklineView view;
            view.setInput(in);
            const QImage img = view.grab().toImage().scaled(68 * scale, 22 * scale, Qt::IgnoreAspectRatio,
                                                            Qt::SmoothTransformation);
            out.drawImage(20 + col * (68 * scale + 20), 20 + row * (22 * scale + 20), img);
        }
        ++row;
    }
    // The painter has to let go of the image before it is written.
    out.end();
    test::writeScreenshot("eq-sparkline", sheet);
}
