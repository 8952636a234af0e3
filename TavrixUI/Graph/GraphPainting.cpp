#include "TavrixUI/Graph/GraphPainting.hpp"

#include "TavrixUI/Common/PaletteColors.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace tavrix {

namespace {

// A point closer than this to the chord of its neighbours changes no pixel of a stroke; the
// response curves are sampled far more densely than their flat stretches need, and a wide
// antialiased stroke costs the raster engine in proportion to its vertices.
constexpr double chordTolerance = 0.1;

/// Distances of points from the chord between two others; the chord's length is taken once for
/// all the points a span tests.
struct Chord {
    Chord(const GraphPoint& a, const GraphPoint& b) : a(a), dx(b.x - a.x), dy(b.y - a.y), length(std::hypot(dx, dy)) {}
    double distance(const GraphPoint& p) const {
        if (length == 0) return std::hypot(p.x - a.x, p.y - a.y);
        return std::abs(dy * (p.x - a.x) - dx * (p.y - a.y)) / length;
    }
    GraphPoint a;
    double dx, dy, length;
};

/// The points a stroke needs (Ramer-Douglas-Peucker within `chordTolerance`), in order.
std::vector<bool> keptPoints(const GraphPolyline& points) {
    std::vector<bool> keep(points.size(), false);
    if (points.empty()) return keep;
    keep.front() = keep.back() = true;
    std::vector<std::pair<size_t, size_t>> spans{{0, points.size() - 1}};
    while (!spans.empty()) {
        const auto [a, b] = spans.back();
        spans.pop_back();
        double farthest = 0;
        size_t at = a;
        const Chord chord(points[a], points[b]);
        for (size_t j = a + 1; j < b; ++j)
            if (const double d = chord.distance(points[j]); d > farthest) {
                farthest = d;
                at = j;
            }
        if (farthest <= chordTolerance) continue;
        keep[at] = true;
        spans.push_back({a, at});
        spans.push_back({at, b});
    }
    return keep;
}

} // namespace

QPainterPath openPath(const GraphPolyline& points) {
    QPainterPath path;
    if (points.empty()) return path;
    const std::vector<bool> keep = keptPoints(points);
    path.moveTo(points[0].x, points[0].y);
    for (size_t j = 1; j < points.size(); ++j)
        if (keep[j]) path.lineTo(points[j].x, points[j].y);
    return path;
}

QPainterPath areaToBaseline(const GraphPolyline& points, double baselineY, double lastX) {
    // A band's curve lies on the baseline for most of its width; those stretches enclose no area
    // yet cost the rasterizer as much as the hump, so the path covers only where the curve leaves it.
    constexpr double onBaseline = 0.5;
    const auto off = [&](const GraphPoint& p) { return std::abs(p.y - baselineY) > onBaseline; };
    const auto first = std::find_if(points.begin(), points.end(), off);
    QPainterPath path;
    if (first == points.end()) return path;
    const auto last = std::find_if(points.rbegin(), points.rend(), off).base();
    const auto from = first == points.begin() ? first : first - 1;
    const auto to = last == points.end() ? last : last + 1;
    path.moveTo(from->x, baselineY);
    for (auto it = from; it != to; ++it) path.lineTo(it->x, it->y);
    path.lineTo(to == points.end() ? lastX : (to - 1)->x, baselineY);
    path.closeSubpath();
    return path;
}

QPainterPath areaBetween(const GraphPolyline& upper, const GraphPolyline& lower) {
    QPainterPath path = openPath(upper);
    for (auto it = lower.rbegin(); it != lower.rend(); ++it) path.lineTo(it->x, it->y);
    path.closeSubpath();
    return path;
}

QRect inkBounds(std::initializer_list<const GraphPolyline*> polylines, std::optional<double> y, double width,
                int margin) {
    double top = y.value_or(std::numeric_limits<double>::infinity());
    double bottom = y.value_or(-std::numeric_limits<double>::infinity());
    for (const GraphPolyline* line : polylines)
        if (line)
            for (const GraphPoint& q : *line) {
                top = std::min(top, q.y);
                bottom = std::max(bottom, q.y);
            }
    if (!(top <= bottom)) return {};
    return QRect(0, int(std::floor(top)) - margin, int(std::ceil(width)), int(std::ceil(bottom - top)) + 2 * margin + 2);
}

QPen penOf(const StrokeStyle& style) {
    QPen pen(toQColor(style.color), style.width, Qt::SolidLine, style.round ? Qt::RoundCap : Qt::FlatCap,
             style.round ? Qt::RoundJoin : Qt::MiterJoin);
    if (!style.dash.empty()) {
        // Qt measures dashes in line widths.
        QList<qreal> pattern;
        for (double d : style.dash) pattern << d / style.width;
        pen.setDashPattern(pattern);
    }
    return pen;
}

void TelemetryListenerTokenBox::bind(GraphTelemetryFeed* feed, bool registerNow,
                                     GraphTelemetryFeed::FrameListener listener) {
    if (feed == feed_ && token_) return;
    detach();
    feed_ = feed;
    if (feed_ && registerNow) token_ = feed_->addFrameListener(std::move(listener));
}

void TelemetryListenerTokenBox::reattach(GraphTelemetryFeed::FrameListener listener) {
    if (feed_ && !token_) token_ = feed_->addFrameListener(std::move(listener));
}

void TelemetryListenerTokenBox::detach() {
    if (token_ && feed_) feed_->removeFrameListener(*token_);
    token_.reset();
}

} // namespace tavrix
