#include "TavrixUI/Graph/HairlineStroke.hpp"

#include "TavrixUI/Common/Model/DirectPixelWriters.hpp"
#include "TavrixUI/Common/PremultipliedPixel.hpp"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>

namespace tavrix {

namespace {

HairlineTarget targetOf(QPainter& painter) { return {WholePixelImage::of(painter)}; }

} // namespace

// The walk follows this version of the raster engine; another may draw its lines otherwise, so
// the first use draws a probe both ways and keeps the painter's drawing if any pixel differs.
bool strokesHairlinesAsThePainter() {
    const auto probe = [] {
        const QPointF points[] = {{1.3, 2.7}, {9.6, 4.1}, {14.2, 13.8}, {15.9, 14.05}, {6.4, 28.7}, {30.2, 21.5}, {30.2, 3}};
        const QColor color(40, 120, 220, 170);
        for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
            QImage painted(32, 32, format);
            painted.fill(QColor(200, 214, 188));
            QImage direct = painted.copy();
            {
                QPainter p(&painted);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(QPen(color, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawPolyline(points, int(std::size(points)));
            }
            {
                QPainter p(&direct);
                HairlineInks inks;
                strokeHairline(targetOf(p), inks, direct.rect(), color, points, int(std::size(points)));
            }
            if (painted != direct) return false;
        }
        return true;
    };
    return DirectPixelWriters::probed(DirectWriter::spectrumOutline, probe);
}

HairlineTarget HairlineTarget::imageOf(QPainter& painter) { return targetOf(painter); }

HairlineTarget HairlineTarget::of(QPainter& painter) {
    const HairlineTarget target = targetOf(painter);
    return target && strokesHairlinesAsThePainter() ? target : HairlineTarget{};
}

namespace {

// The engine's fixed-point line walk, kept as it is written: 26.6 ends, 16.16 steps.
using Fixed16 = int64_t;
constexpr int capBegin = 1, capEnd = 2;

int toFixed6(double v) { return static_cast<int>(v * 64.); }

struct Walk {
    uint* pixels;
    qsizetype ppl;
    QRect clip;
    const std::array<uint, 256>& inks;
    double xmin, xmax, ymin, ymax;

    template <bool checked>
    void plot(int x, int y, int coverage) const {
        if (checked && (x < clip.x() || x > clip.right() || y < clip.y() || y > clip.bottom())) return;
        uint& d = pixels[x + ppl * y];
        const uint c = inks[size_t(coverage)];
        d = c + scalePixel(d, qAlpha(~c));
    }

    // Cuts the piece to the image and a pixel around it, across x and then across y; false
    // when nothing is left.
    bool cut(double& x1, double& y1, double& x2, double& y2) const {
        if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return false;
        return cutAcross(x1, y1, x2, y2, xmin, xmax) && cutAcross(y1, x1, y2, x2, ymin, ymax);
    }

    // Cuts along `a` to [lo, hi], moving `b` with it.
    static bool cutAcross(double& a1, double& b1, double& a2, double& b2, double lo, double hi) {
        if (a1 < lo) {
            if (a2 <= lo) return false;
            b1 += (b2 - b1) / (a2 - a1) * (lo - a1);
            a1 = lo;
        } else if (a1 > hi) {
            if (a2 >= hi) return false;
            b1 += (b2 - b1) / (a2 - a1) * (hi - a1);
            a1 = hi;
        }
        if (a2 < lo) {
            b2 += (b2 - b1) / (a2 - a1) * (lo - a2);
            a2 = lo;
        } else if (a2 > hi) {
            b2 += (b2 - b1) / (a2 - a1) * (hi - a2);
            a2 = hi;
        }
        return true;
    }

    // One piece along its longer axis `a` (the other is `b`), two pixels across per step; each
    // pixel checked against the clip unless the piece lies well inside it.
    template <bool alongY, bool checked>
    void piece(int a1, int a2, int b1, int b2, int caps) const {
        const int da = a2 - a1, db = b2 - b1;
        const Fixed16 inc = Fixed16(db) * (1 << 16) / da;
        if (a1 > a2) {
            std::swap(a1, a2);
            std::swap(b1, b2);
            caps = ((caps & capBegin) << 1) | ((caps & capEnd) >> 1);
        }
        Fixed16 b = Fixed16(b1 - 32) * (1 << 10);
        b -= (((a1 & 63) - 32) * inc) >> 6;
        if (caps & capBegin) {
            a1 -= 32;
            b -= inc >> 1;
        }
        if (caps & capEnd) a2 += 32;
        int a = a1 >> 6;
        const int as = a2 >> 6;
        int alphaStart, alphaEnd;
        if (a == as) {
            alphaStart = a2 - a1;
            alphaEnd = 0;
        } else {
            alphaStart = 64 - (a1 & 63);
            alphaEnd = a2 & 63;
        }
        const auto step = [&](int at, int scale) {
            const uint alpha = static_cast<quint8>(b >> 8);
            const int across = int(b >> 16);
            const int near = scale < 0 ? int(255 - alpha) : int((255 - alpha) * uint(scale) >> 6);
            const int far = scale < 0 ? int(alpha) : int(alpha * uint(scale) >> 6);
            if constexpr (alongY) {
                plot<checked>(across, at, near);
                plot<checked>(across + 1, at, far);
            } else {
                plot<checked>(at, across, near);
                plot<checked>(at, across + 1, far);
            }
        };
        step(a, alphaStart);
        b += inc;
        ++a;
        for (; a < as; ++a) {
            step(a, -1);
            b += inc;
        }
        if (alphaEnd) step(a, alphaEnd);
    }

    void line(double rx1, double ry1, double rx2, double ry2, int caps) const {
        if (!cut(rx1, ry1, rx2, ry2)) return;
        const int x1 = toFixed6(rx1), y1 = toFixed6(ry1), x2 = toFixed6(rx2), y2 = toFixed6(ry2);
        const int dx = x2 - x1, dy = y2 - y1;
        // A piece's pixels lie within a pixel and a half of its ends, caps and the pixel across
        // included.
        const bool inside = (std::min(x1, x2) >> 6) - 2 >= clip.x() && (std::max(x1, x2) >> 6) + 2 <= clip.right() &&
                            (std::min(y1, y2) >> 6) - 2 >= clip.y() && (std::max(y1, y2) >> 6) + 2 <= clip.bottom();
        if (std::abs(dx) < std::abs(dy))
            inside ? piece<true, false>(y1, y2, x1, x2, caps) : piece<true, true>(y1, y2, x1, x2, caps);
        else if (dx)
            inside ? piece<false, false>(x1, x2, y1, y2, caps) : piece<false, true>(x1, x2, y1, y2, caps);
    }
};

} // namespace

const std::array<uint, 256>& HairlineInks::of(uint c) {
    if (!built_ || c != color_) {
        for (uint coverage = 0; coverage < 256; ++coverage) at_[coverage] = scalePixel(c, coverage);
        color_ = c;
        built_ = true;
    }
    return at_;
}

void strokeHairline(const HairlineTarget& target, HairlineInks& inks, const QRect& clip, const QColor& color,
                    const QPointF* points, int count) {
    if (!target || count < 2) return;
    const QRgba64 premultiplied = color.rgba64().premultiplied();
    if (premultiplied.alpha() == 0) return;
    const QRect device(QPoint(0, 0), target.size);
    const Walk walk{reinterpret_cast<uint*>(target.bits),
                    target.stride,
                    clip.translated(target.shift) & device,
                    inks.of(premultiplied.toArgb32()),
                    double(device.left() - 1),
                    double(device.right() + 2),
                    double(device.top() - 1),
                    double(device.bottom() + 2)};
    if (walk.clip.isEmpty()) return;
    // A polyline that ends where it starts is closed and has no ends to round.
    const bool closed = points[0] == points[count - 1];
    const double sx = target.shift.x(), sy = target.shift.y();
    for (int i = 1; i < count; ++i) {
        const int caps = closed ? 0 : (i == 1 ? capBegin : 0) | (i == count - 1 ? capEnd : 0);
        walk.line(points[i - 1].x() + sx, points[i - 1].y() + sy, points[i].x() + sx, points[i].y() + sy, caps);
    }
}

} // namespace tavrix
