/*
 * Computes bars, faders, curve samples and strokes from fixed measurements in points. snap rounds
 * edges to the pixel grid, tw rounds thicknesses without letting them vanish, and
 * pixelAlignedCoordinate places the centre of a stroke. curveShape feeds both the curve points and
 * the bar heights, so bars and curve share one outline.
 */
#include "Tavrix/Shell/MenuBarIconGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix::MenuBarIconRenderer {

namespace {

constexpr double trackBottom = 2.5;
constexpr double trackTop = 15.5;
constexpr double curveBase = 8.6;

// The height is never less than the width, so the rounded ends always fit; a bar whose top falls
// near or below its bottom becomes a dot.
IconRect verticalBar(double centreX, double width, double bottom, double top, int s) {
    const double y = snap(bottom, s);
    return {snap(centreX - width / 2, s), y, width, std::max(width, snap(top, s) - y), width / 2};
}

} // namespace

int deviceScale(double unitWidthInDevice) {
    // The absolute value accepts a flipped axis, and the floor of 1 keeps the scale usable as a
    // divisor: -2 gives 2, 1.5 gives 2 and 0.2 gives 1.
    return std::max(1, static_cast<int>(std::floor(std::fabs(unitWidthInDevice) + 0.5)));
}

// At scale 2, 2.3 becomes round(4.6) / 2 = 2.5.
double snap(double v, int scale) { return std::round(v * scale) / scale; }

double tw(double t, int scale) { return std::max(std::round(t * scale), 1.0) / scale; }

double pixelAlignedCoordinate(double v, double lineWidth, int scale) {
    const double pixels = std::max(std::round(lineWidth * scale), 1.0);
    // A line an odd number of pixels wide must be centred in a pixel, an even one on a boundary.
    // For v = 9 and width 1, scale 1 gives 9.5 and scale 2 gives 9.
    if (std::fmod(pixels, 2.0) == 1.0) return (std::floor(v * scale) + 0.5) / scale;
    return std::round(v * scale) / scale;
}

double curveShape(double x) {
    auto bump = [x](double centre, double width) {
        const double u = (x - centre) / width;
        return std::exp(-u * u);
    };
    // Each bump has almost faded at the neighbouring knots, so the values at 4, 9 and 14 are about
    // 0.62, -0.45 and 0.78.
    return 0.62 * bump(4, 2.25) - 0.46 * bump(9, 2.05) + 0.78 * bump(14, 2.25);
}

std::vector<IconPoint> curvePoints(double base, double amplitude) {
    std::vector<IconPoint> points;
    points.reserve(49);
    for (int i = 0; i <= 48; ++i) {
        const double x = 1.5 + 15.0 * i / 48.0;
        points.push_back({x, base + amplitude * curveShape(x)});
    }
    return points;
}

BarGeometry barGeometry(MixerVariant::Kind kind, int s) {
    double trackAlpha = 0.28, barWidth = 1.5, barAlpha = 0.84, amplitude = 4.6, offset = -0.6;
    if (kind == MixerVariant::Kind::eqActive) {
        trackAlpha = 0.24;
        barAlpha = 0.36;
        amplitude = 5.1;
        offset = 0;
    } else if (kind == MixerVariant::Kind::masterMuted) {
        barWidth = 2.0;
        barAlpha = 0.78;
        offset = 0;
    }
    BarGeometry g;
    g.trackAlpha = trackAlpha;
    g.barAlpha = barAlpha;
    const double w = tw(barWidth, s);
    for (std::size_t i = 0; i < knotPositions.size(); ++i) {
        const double x = knotPositions[i];
        g.tracks[i] = verticalBar(x, tw(1, s), trackBottom, trackTop, s);
        // For normal at scale 2 the middle bar's top is 8.6 - 2.07 - 0.6 = 5.93, snapped to 6;
        // from the bottom at 2.5 that leaves a height of 3.5.
        g.bars[i] = verticalBar(x, w, trackBottom, curveBase + amplitude * curveShape(x) + offset, s);
    }
    return g;
}

std::array<FaderGeometry, 3> faderGeometry(int s) {
    constexpr std::array<double, 3> knobHeights = {11.5, 6.5, 12.5};
    std::array<FaderGeometry, 3> faders;
    for (std::size_t i = 0; i < knotPositions.size(); ++i) {
        const double x = knotPositions[i];
        const double k = snap(knobHeights[i], s);
        // The track stops 2 points from the knob's centre on either side, and a side without room
        // stays empty. At scale 2 the first knob, at 11.5, leaves an upper part from 13.5 to 15.5.
        if (k + 2 < trackTop) faders[i].upper = verticalBar(x, tw(1, s), k + 2, trackTop, s);
        if (k - 2 > trackBottom) faders[i].lower = verticalBar(x, tw(1.5, s), trackBottom, k - 2, s);
        faders[i].knob = {snap(x - 1.75, s), snap(k - 1, s), snap(3.5, s), snap(2.0, s), 1};
    }
    return faders;
}

FocusBubbleGeometry focusBubbleGeometry(int s) {
    const double side = tw(1.5, s);
    return {{verticalBar(2.5, side, 4.5, 12.5, s), verticalBar(15.5, side, 4.5, 12.5, s)},
            verticalBar(9, tw(1, s), 5.7, 12.3, s)};
}

MicrophoneStrokes microphoneStrokes(int s) {
    // Only the coordinate across each stroke is aligned, x for the stem and y for the foot; the
    // ends along the stroke stay as given.
    const double x = pixelAlignedCoordinate(9, 1.15, s);
    const double y = pixelAlignedCoordinate(5.1, 1.1, s);
    return {{x, 6.85}, {x, 5.1}, {7.7, y}, {10.3, y}};
}

double eqBaseline(int s) { return pixelAlignedCoordinate(8.5, 1, s); }

} // namespace tavrix::MenuBarIconRenderer
