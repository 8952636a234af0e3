/*
 * Builds the inputs for comparing two ways of drawing: colour sets, clips and polylines. No state
 * is kept between calls; the walk takes its randomness from the caller's generator alone.
 */
#include "UITestSupport/DirectDrawingCases.hpp"

#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <cmath>

namespace tavrix::test {

std::vector<SpectrumColors> everySpectrumColors() {
    std::vector<SpectrumColors> colors;
    for (const ThemePalette& palette : {ThemePalette{ColorScheme::light, AppThemeMode::light, false},
                                        ThemePalette{ColorScheme::dark, AppThemeMode::dark, false}})
        for (bool bypassed : {false, true}) colors.push_back(SpectrumColors::of(palette, bypassed));
    return colors;
}

std::vector<PaintClip> paintClips(QSize size) {
    const int w = size.width(), h = size.height();
    // Only the first clip follows the size; the others are fixed, so on a small image they can lie
    // partly or wholly outside.
    return {{"whole", {0, 0}, {0, 0, w, h}},
            {"strip", {0, 0}, {37, 0, 9, h}},
            {"band", {0, 0}, {20, 30, 80, 7}},
            {"shifted strip", {11, -4}, {50, 10, 13, 70}},
            {"past the edge", {-30, 20}, {0, 0, 200, 200}}};
}

std::vector<QPointF> randomWalk(std::mt19937& rng, QSize size, int steps, bool rowCentres) {
    std::uniform_real_distribution<double> inX(-20, size.width() + 20), inY(-20, size.height() + 20), near(-3, 3);
    std::vector<QPointF> walk{{inX(rng), inY(rng)}};
    for (int i = 0; i < steps; ++i) {
        const QPointF last = walk.back();
        // Without rowCentres the draw is 0 to 4 and case 3 falls through to the small step; with
        // it the draw is 0 to 5.
        switch (rng() % (rowCentres ? 6 : 5)) {
        case 0: walk.push_back({inX(rng), inY(rng)}); break;
        case 1: walk.push_back(last); break;
        case 2: walk.push_back({last.x() + near(rng) / 8, last.y() + near(rng) * 5}); break;
        case 3:
            if (rowCentres) {
                // From (10.2, 7.8) with a draw of 1.1, x becomes 11 and y 8.5.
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
