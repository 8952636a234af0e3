#include "TavrixUI/Graph/PolygonFill.hpp"

#include "TavrixUI/Common/Model/DirectPixelWriters.hpp"
#include "TavrixUI/Common/PremultipliedPixel.hpp"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace tavrix {

const uint* GradientRows::of(const QLinearGradient& gradient, QPoint shift, QPointF brushOrigin, int height) {
    if (column_.isNull() || column_.height() != height || shift != shift_ || brushOrigin != brushOrigin_ ||
        !(gradient == gradient_)) {
        // The engine works a row's colour out from the device row through the painter's inverse
        // transform, so the column is painted under the very same shift and brush origin.
        column_ = QImage(1, std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
        column_.fill(0);
        QPainter p(&column_);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setTransform(QTransform::fromTranslate(shift.x(), shift.y()));
        p.setBrushOrigin(brushOrigin);
        p.fillRect(QRectF(-shift.x(), -shift.y(), 1, column_.height()), gradient);
        gradient_ = gradient;
        shift_ = shift;
        brushOrigin_ = brushOrigin;
    }
    return reinterpret_cast<const uint*>(column_.constBits());
}

namespace {

// The engine's scan conversion, kept as it is written: ends in 26.6, edges in 16.16 stepped one
// row at a time, a pixel filled when its centre lies inside.
using Fixed16 = PolygonFillScratch::Fixed16;
constexpr Fixed16 half16 = 1 << 15;
// The largest coordinate the engine's 64-bit build converts without cutting the shape first.
constexpr double coordinateLimit = (1 << 23) - 1;

using Edge = PolygonFillScratch::Edge;
using Point6 = PolygonFillScratch::Point6;

class Edges {
public:
    Edges(std::vector<Edge>& out, int top, int bottom, int left, int right)
        : out_(out), top_(top), bottom_(bottom), left_(Fixed16(left) << 16), right_(Fixed16(right + 1) << 16) {}

    void line(Point6 a, Point6 b) {
        if (a.y > b.y) std::swap(a, b);
        int top = std::max(top_, int((a.y + 32) >> 6));
        int bottom = std::min(bottom_, int((b.y - 32) >> 6));
        if (top > bottom) return;
        const Fixed16 ax = half16 + a.x * (1 << 10);
        if (b.x == a.x) return add(std::clamp(ax, left_, right_), 0, top, bottom);
        const double slope = double(b.x - a.x) / double(b.y - a.y);
        const Fixed16 step = Fixed16(slope * 65536.);
        Fixed16 x = ax + ((step * ((Fixed16(top) << 16) + half16 - a.y * (1 << 10))) >> 16);
        // Most edges lie wholly between the clip's sides, where cutting changes nothing.
        const Fixed16 last = x + step * (bottom - top);
        if (x > left_ && x < right_ && last > left_ && last < right_) return add(x, step, top, bottom);
        if (cut(x, top, bottom, step, left_)) return;
        if (cut(x, top, bottom, step, right_)) return;
        add(x, step, top, bottom);
    }

private:
    void add(Fixed16 x, Fixed16 step, int top, int bottom) { out_.push_back({x, step, top, bottom}); }

    // The rows of an edge past the clip's `side` become a vertical edge along it; true when
    // nothing of the edge is left inside.
    bool cut(Fixed16& x, int& top, int& bottom, Fixed16 step, Fixed16 side) {
        const bool right = side == right_;
        if (x == side) {
            if ((step > 0) ^ right) return false;
            add(side, 0, top, bottom);
            return true;
        }
        const Fixed16 last = x + step * (bottom - top);
        if (last == side) {
            if ((step < 0) ^ right) return false;
            add(side, 0, top, bottom);
            return true;
        }
        if ((last < side) ^ (x < side)) {
            const Fixed16 rows = Fixed16(double(side - x) / (double(step) * (1. / 65536.)));
            if ((x < side) ^ right) {
                const int height = int((rows + 1) >> 16);
                const int middle = top + height;
                add(side, 0, top, middle);
                if (middle == bottom) return true;
                x += step * (height + 1);
                top = middle + 1;
            } else {
                const int middle = top + int(rows >> 16);
                if (middle != bottom) {
                    add(side, 0, middle + 1, bottom);
                    bottom = middle;
                }
            }
            return false;
        }
        if ((x < side) ^ right) {
            add(side, 0, top, bottom);
            return true;
        }
        return false;
    }

    std::vector<Edge>& out_;
    int top_, bottom_;
    Fixed16 left_, right_;
};

// `color` over each of `n` pixels, as the engine blends a solid colour: eight pixels at a time the
// way its vector loops do, each channel on its own, and the rest one by one. One AVX2 register
// where the processor has it (a clone chosen at load), two SSE2 ones where not.
__attribute__((target_clones("avx2", "default"))) void blendRun(uint* d, int n, uint color) {
    const uint keep = qAlpha(~color);
    if (keep == 0) return std::fill(d, d + n, color);
    const Pixels8 colors = Pixels8{} + color;
    const Lanes16 scale = Lanes16{} + uint16_t(keep);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        Pixels8 v;
        std::memcpy(&v, d + i, sizeof v);
        scalePixels(v, scale);
        const Bytes32 sum = Bytes32(colors) + Bytes32(v);
        std::memcpy(d + i, &sum, sizeof sum);
    }
    for (; i < n; ++i) d[i] = color + scalePixel(d[i], keep);
}

} // namespace

bool fillPolygon(const HairlineTarget& target, PolygonFillScratch& scratch, const QRect& clip, const uint* rows,
                 const QPointF* points, int count) {
    // Four or five points may make a rectangle, which the engine fills another way.
    if (!target || count <= 5 || count > 0xffff) return false;
    const QRect device(QPoint(0, 0), target.size);
    const QRect area = clip.translated(target.shift) & device;
    const double sx = target.shift.x(), sy = target.shift.y();
    // The engine closes the shape unless it ends where it starts.
    const int corners = points[count - 1] == points[0] ? count : count + 1;
    double left = points[0].x(), right = left, high = points[0].y(), low = high;
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(points[i].x()) || !std::isfinite(points[i].y())) return false;
        left = std::min(left, points[i].x());
        right = std::max(right, points[i].x());
        high = std::min(high, points[i].y());
        low = std::max(low, points[i].y());
    }
    left += sx, right += sx, high += sy, low += sy;
    if (left < -coordinateLimit || right > coordinateLimit || high < -coordinateLimit || low > coordinateLimit ||
        right - left > coordinateLimit || low - high > coordinateLimit)
        return false;
    std::vector<Point6>& ends = scratch.ends;
    ends.resize(size_t(corners));
    for (int i = 0; i < corners; ++i) {
        const QPointF& q = points[i == count ? 0 : i];
        ends[size_t(i)] = {qRound((q.x() + sx) * 64), qRound((q.y() + sy) * 64)};
    }
    const auto [lowest, highest] =
        std::minmax_element(ends.begin(), ends.end(), [](const Point6& a, const Point6& b) { return a.y < b.y; });
    const int64_t minY = lowest->y, maxY = highest->y;
    if (area.isEmpty()) return true;
    const int top = std::max(area.top(), int((minY + 32) >> 6));
    const int bottom = std::min(area.bottom(), int((maxY - 32) >> 6));
    if (top > bottom) return true;

    std::vector<Edge>& edges = scratch.edges;
    edges.clear();
    Edges cutter(edges, top, bottom, area.left(), area.right());
    for (int i = 1; i < corners; ++i) cutter.line(ends[size_t(i - 1)], ends[size_t(i)]);

    // Each row's crossings in order; with odd-even filling every crossing turns the fill on or
    // off, whichever way its edge runs.
    const size_t rowCount = size_t(bottom - top + 1);
    std::vector<int>& starts = scratch.starts;
    std::vector<int>& crossings = scratch.crossings;
    starts.assign(rowCount + 1, 0);
    for (const Edge& e : edges) {
        ++starts[size_t(e.top - top)];
        --starts[size_t(e.bottom - top + 1)];
    }
    // From the edges alive on each row to where each row's crossings begin.
    int alive = 0, total = 0;
    for (size_t r = 0; r < rowCount; ++r) {
        alive += starts[r];
        starts[r] = total;
        total += alive;
    }
    starts[rowCount] = total;
    crossings.resize(size_t(total));
    std::vector<int>& filled = scratch.filled;
    filled.assign(rowCount, 0);
    for (const Edge& e : edges) {
        Fixed16 x = e.x;
        for (int y = e.top; y <= e.bottom; ++y, x += e.step) {
            const size_t r = size_t(y - top);
            crossings[size_t(starts[r] + filled[r]++)] = int(x >> 16);
        }
    }
    auto* pixels = reinterpret_cast<uint*>(target.bits);
    for (size_t r = 0; r < rowCount; ++r) {
        int* from = crossings.data() + starts[r];
        int* to = crossings.data() + starts[r + 1];
        std::sort(from, to);
        const int y = top + int(r);
        uint* line = pixels + target.stride * y;
        for (int* at = from; at + 1 < to; at += 2) blendRun(line + at[0], at[1] - at[0], rows[y]);
    }
    return true;
}

bool fillsPolygonsAsThePainter() {
    const auto probe = [] {
        // A spectrum-like shape down to its baseline, past the clip on both sides, and a star that
        // crosses itself, with edges through pixel centres and along rows and columns.
        std::vector<QPointF> shape{{-4.2, 40.5}};
        for (double x = -4.2; x < 70; x += 1.9) shape.push_back({x, 18 + 9 * std::sin(x / 4) + 3 * std::sin(x * 1.7)});
        shape.push_back({shape.back().x(), 40.5});
        const std::vector<QPointF> star{{5, 5}, {40.5, 30.5}, {2.5, 30}, {33, 2.25}, {20.5, 44}, {20.5, 12}, {60, 12}};
        QLinearGradient gradient(0, 3, 0, 41);
        gradient.setColorAt(0, QColor(40, 120, 220, 150));
        gradient.setColorAt(1, QColor(40, 120, 220, 8));
        GradientRows rows;
        PolygonFillScratch scratch;
        for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32})
            for (const auto& polygon : {shape, star})
                for (const QRect clip : {QRect(0, 0, 64, 48), QRect(13, 4, 17, 30)}) {
                    QImage painted(64, 48, format);
                    painted.fill(QColor(200, 214, 188, 230));
                    QImage direct = painted.copy();
                    const QPoint shift(3, -2);
                    {
                        QPainter p(&painted);
                        p.translate(shift);
                        p.setClipRect(clip);
                        p.setPen(Qt::NoPen);
                        p.setBrush(gradient);
                        p.drawPolygon(polygon.data(), int(polygon.size()));
                    }
                    {
                        QPainter p(&direct);
                        p.translate(shift);
                        p.setClipRect(clip);
                        const HairlineTarget target = HairlineTarget::imageOf(p);
                        if (!target ||
                            !fillPolygon(target, scratch, clip,
                                         rows.of(gradient, shift, p.brushOrigin(), direct.height()), polygon.data(),
                                         int(polygon.size())))
                            return false;
                    }
                    if (painted != direct) return false;
                }
        return true;
    };
    return DirectPixelWriters::probed(DirectWriter::spectrumFill, probe);
}

} // namespace tavrix
