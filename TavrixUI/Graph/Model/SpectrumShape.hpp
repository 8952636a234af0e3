#pragma once
// Point builder of the spectrum layer: one point per bin spread evenly across the plot, full
// level at 88 % of the plot height, and the smoothed outline through the midpoints of
// neighbouring points. Built in y-up coordinates (origin bottom left) like the layer it draws;
// the widget flips once. Main thread.

#include "TavrixUI/Store/EQStoreCompanions.hpp"

#include <optional>
#include <span>
#include <vector>

namespace tavrix {

struct SpectrumShape {
    /// A quadratic segment to `to` with control point `control`.
    struct Quad {
        GraphPoint control;
        GraphPoint to;
        bool operator==(const Quad&) const = default;
    };
    GraphPoint start;
    std::vector<Quad> curves;
    GraphPoint last;
    /// The fill's baseline ends: (padL, padB) and (padL + W, padB).
    GraphPoint baseLeft, baseRight;

    /// None when the plot is 8 points or less either way, fewer than two bins or no bin above
    /// 0.0015; `points` is reused between calls.
    static std::optional<SpectrumShape> build(std::span<const float> bins, double width, double height, double padL,
                                              double padR, double padT, double padB,
                                              std::vector<GraphPoint>& points);
    /// The same into `shape`, whose curve list is reused so that a live frame allocates nothing;
    /// false (and `shape` left in no particular state) where the other gives none.
    static bool build(std::span<const float> bins, double width, double height, double padL, double padR,
                      double padT, double padB, std::vector<GraphPoint>& points, SpectrumShape& shape);

    bool operator==(const SpectrumShape&) const = default;
};

} // namespace tavrix
