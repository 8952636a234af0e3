#pragma once
// The line drawing of each filter type: a few straight and cubic segments in a rectangle (y
// downwards), one open path, never closed. Any thread (plain values).

#include "TavrixShared/Model/FilterType.hpp"
#include "TavrixUI/Store/EQStoreCompanions.hpp"

#include <vector>

namespace tavrix {

struct FilterShapePath {
    struct Segment {
        /// A straight line when false: only `to` counts.
        bool cubic = false;
        GraphPoint c1, c2, to;
        bool operator==(const Segment&) const = default;
    };
    GraphPoint start;
    std::vector<Segment> segments;

    /// The glyph of `type` in the rectangle (x, y, w, h).
    static FilterShapePath glyphPath(FilterType type, double x, double y, double w, double h);
};

} // namespace tavrix
