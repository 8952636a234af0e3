/*
 * Builds a polyline in which each step starts afresh or from the last point, drawing every choice
 * from the caller's generator and so advancing it.
 */
#include "UITestSupport/RandomWalk.hpp"

#include <cmath>

namespace tavrix::test {

std::vector<QPointF> randomWalk(std::mt19937& rng, QSize size, int steps, bool rowCentres) {
    std::uniform_real_distribution<double> inX(-20, size.width() + 20), inY(-20, size.height() + 20), near(-3, 3);
    std::vector<QPointF> walk{{inX(rng), inY(rng)}};
    for (int i = 0; i < steps; ++i) {
        const QPointF last = walk.back();
        switch (rng() % (rowCentres ? 6 : 5)) {
        case 0: walk.push_back({inX(rng), inY(rng)}); break;
        case 1: walk.push_back(last); break;
        // Sideways at most 0.375, up or down as much as 15.
        case 2: walk.push_back({last.x() + near(rng) / 8, last.y() + near(rng) * 5}); break;
        // Drawn without rowCentres too, then falling through to a small step. With it, (7.3, 4.2)
        // moved by 1.4 gives (9, 4.5).
        case 3:
            if (rowCentres) {
                walk.push_back({std::round(last.x() + near(rng)), std::round(last.y()) + 0.5});
                break;
            }
            [[fallthrough]];
        default: walk.push_back(last + QPointF(near(rng), near(rng))); break;
        }
    }
    return walk;
}

} // namespace tavrix::test
