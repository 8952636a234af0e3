#include "TavrixUI/Graph/Model/SpectrumShape.hpp"

#include <algorithm>

namespace tavrix {

std::optional<SpectrumShape> SpectrumShape::build(std::span<const float> bins, double width, double height,
                                                  double padL, double padR, double padT, double padB,
                                                  std::vector<GraphPoint>& points) {
    const double W = width - padL - padR;
    const double P = height - padT - padB;
    const size_t n = bins.size();
    if (n < 2 || !(W > 8) || !(P > 8)) return std::nullopt;
    if (std::none_of(bins.begin(), bins.end(), [](float v) { return v > 0.0015f; })) return std::nullopt;
    if (points.size() != n) points.resize(n);
    const double step = 1.0 / static_cast<double>(n - 1);
    for (size_t j = 0; j < n; ++j) {
        const double v = std::clamp(static_cast<double>(bins[j]), 0.0, 1.0);
        points[j] = {padL + static_cast<double>(j) * step * W, padB + v * 0.88 * P};
    }
    SpectrumShape s;
    s.start = points[0];
    s.curves.reserve(n - 1);
    for (size_t k = 1; k < n; ++k) {
        const GraphPoint& a = points[k - 1];
        const GraphPoint& b = points[k];
        s.curves.push_back({a, {(a.x + b.x) / 2, (a.y + b.y) / 2}});
    }
    s.last = points[n - 1];
    s.baseLeft = {padL, padB};
    s.baseRight = {padL + W, padB};
    return s;
}

} // namespace tavrix
