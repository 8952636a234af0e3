/*
 * Converts spectrum bins into plot points and chains them into quadratic segments. The overload
 * returning an optional wraps the one that writes into the caller's shape.
 */
#include "TavrixUI/Graph/Model/SpectrumShape.hpp"

#include <algorithm>

namespace tavrix {

bool SpectrumShape::build(std::span<const float> bins, double width, double height, double padL, double padR,
                          double padT, double padB, std::vector<GraphPoint>& points, SpectrumShape& shape) {
    const double W = width - padL - padR;
    const double P = height - padT - padB;
    const size_t n = bins.size();
    // Two bins are the minimum because the step below divides by n - 1. The negated comparisons
    // also refuse a NaN size.
    if (n < 2 || !(W > 8) || !(P > 8)) return false;
    if (std::none_of(bins.begin(), bins.end(), [](float v) { return v > 0.0015f; })) return false;
    if (points.size() != n) points.resize(n);
    const double step = 1.0 / static_cast<double>(n - 1);
    for (size_t j = 0; j < n; ++j) {
        const double v = std::clamp(static_cast<double>(bins[j]), 0.0, 1.0);
        points[j] = {padL + static_cast<double>(j) * step * W, padB + v * 0.88 * P};
    }
    shape.start = points[0];
    shape.curves.clear();
    shape.curves.reserve(n - 1);
    for (size_t k = 1; k < n; ++k) {
        // The earlier point is the control and the midpoint is the end. For points at x = 0, 10
        // and 20 the segments end at 5 and 15, so the outline stops short of the final point,
        // which is why `last` is stored separately.
        const GraphPoint& a = points[k - 1];
        const GraphPoint& b = points[k];
        shape.curves.push_back({a, {(a.x + b.x) / 2, (a.y + b.y) / 2}});
    }
    shape.last = points[n - 1];
    shape.baseLeft = {padL, padB};
    shape.baseRight = {padL + W, padB};
    return true;
}

std::optional<SpectrumShape> SpectrumShape::build(std::span<const float> bins, double width, double height,
                                                  double padL, double padR, double padT, double padB,
                                                  std::vector<GraphPoint>& points) {
    SpectrumShape s;
    if (!build(bins, width, height, padL, padR, padT, padB, points, s)) return std::nullopt;
    return s;
}

} // namespace tavrix
