#pragma once
// Random polylines for checks that a direct drawing equals the painter's: every kind of step a
// shape can take, on and off the image.

#include <QPointF>
#include <QSize>

#include <random>
#include <vector>

namespace tavrix::test {

/// A first point anywhere over `size` or up to 20 pixels beyond it, then `steps` more, each a
/// jump anywhere, a repeat of the last point, a steep step, or a small one; with `rowCentres`,
/// some steps land on a whole column at a row's centre too.
std::vector<QPointF> randomWalk(std::mt19937& rng, QSize size, int steps, bool rowCentres);

} // namespace tavrix::test
