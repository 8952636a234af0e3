/*
 * Builds each glyph from a start point followed by segments that continue from the previous end
 * point. Three small lambdas place points and append lines or cubics, and the switch lists them in
 * drawing order. Heights are worked out first as absolute positions, while horizontal positions
 * stay fractions of the width.
 */
#include "TavrixUI/Graph/Model/FilterShapePath.hpp"

namespace tavrix {

FilterShapePath FilterShapePath::glyphPath(FilterType type, double X, double Y, double W, double H) {
    // With Y = 0 and H = 100 these levels are 14, 22, 54 and 88; larger is lower on screen.
    const double yTop = Y + 0.14 * H, yHigh = Y + 0.22 * H, yRef = Y + 0.54 * H, yBottom = Y + 0.88 * H;
    FilterShapePath p;
    // Scales and offsets x alone; the second argument must already be an absolute y.
    auto at = [&](double fx, double yy) { return GraphPoint{X + fx * W, yy}; };
    auto line = [&](GraphPoint to) { p.segments.push_back({false, {}, {}, to}); };
    // Takes the end point first and the two control points after it, unlike the member order of
    // Segment.
    auto curve = [&](GraphPoint to, GraphPoint c1, GraphPoint c2) { p.segments.push_back({true, c1, c2, to}); };
    switch (type) {
    case FilterType::lowshelf:
        p.start = at(0, yHigh);
        line(at(0.3, yHigh));
        // Each control point shares the height of its neighbouring end, so the curve leaves and
        // arrives horizontally and joins the flat parts without a kink. Here it falls from 22 to
        // 70 for H = 100.
        curve(at(0.7, yRef + 0.16 * H), at(0.5, yHigh), at(0.5, yRef + 0.16 * H));
        line(at(1, yRef + 0.16 * H));
        break;
    case FilterType::peaking:
        p.start = at(0, yRef);
        line(at(0.16, yRef));
        // The two halves mirror each other around 0.5: 0.3 pairs with 0.7 and 0.36 with 0.64.
        // Changing one side alone skews the bell.
        curve(at(0.5, yTop), at(0.3, yRef), at(0.36, yTop));
        curve(at(0.84, yRef), at(0.64, yTop), at(0.7, yRef));
        line(at(1, yRef));
        break;
    case FilterType::highshelf:
        p.start = at(0, yRef + 0.16 * H);
        line(at(0.3, yRef + 0.16 * H));
        curve(at(0.7, yHigh), at(0.5, yRef + 0.16 * H), at(0.5, yHigh));
        line(at(1, yHigh));
        break;
    case FilterType::highpass:
        // 0.9 scales the absolute bottom level, Y included.
        p.start = at(0.04, yBottom);
        curve(at(0.44, yHigh + 0.04 * H), at(0.18, 0.9 * yBottom), at(0.25, yHigh + 0.04 * H));
        line(at(1, yHigh + 0.04 * H));
        break;
    case FilterType::lowpass:
        p.start = at(0, yHigh + 0.04 * H);
        line(at(0.56, yHigh + 0.04 * H));
        curve(at(0.96, yBottom), at(0.75, yHigh + 0.04 * H), at(0.82, 0.9 * yBottom));
        break;
    case FilterType::notch:
        p.start = at(0, Y + 0.28 * H);
        line(at(0.28, Y + 0.28 * H));
        curve(at(0.5, yBottom), at(0.4, Y + 0.28 * H), at(0.44, yBottom));
        curve(at(0.72, Y + 0.28 * H), at(0.56, yBottom), at(0.6, Y + 0.28 * H));
        line(at(1, Y + 0.28 * H));
        break;
    case FilterType::bandpass:
        p.start = at(0.02, yBottom);
        curve(at(0.5, yTop + 0.04 * H), at(0.22, yBottom), at(0.3, yTop + 0.04 * H));
        curve(at(0.98, yBottom), at(0.7, yTop + 0.04 * H), at(0.78, yBottom));
        break;
    case FilterType::allpass:
        p.start = at(0, Y + 0.5 * H);
        curve(at(0.34, yTop + 0.04 * H), at(0.14, Y + 0.5 * H), at(0.2, yTop + 0.04 * H));
        // The middle piece runs from 18 down to 84 for H = 100, and its level control points keep
        // both joints smooth.
        curve(at(0.66, yBottom - 0.04 * H), at(0.48, yTop + 0.04 * H), at(0.52, yBottom - 0.04 * H));
        curve(at(1, Y + 0.5 * H), at(0.8, yBottom - 0.04 * H), at(0.86, Y + 0.5 * H));
        break;
    }
    return p;
}

} // namespace tavrix
