#pragma once
// What a drawing written straight into an image is checked against the painter's with: every
// colour set of the spectrum, clips across and beyond the image, and random polylines taking
// every kind of step a shape can take, on and off the image.

#include "TavrixUI/Graph/SpectrumLayer.hpp"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

#include <random>
#include <vector>

namespace tavrix::test {

/// The spectrum's colours in the light look, live and then bypassed, then the same in the dark.
std::vector<SpectrumColors> everySpectrumColors();

/// A clip rectangle under a painter shifted by whole pixels.
struct PaintClip {
    const char* name;
    QPoint shift;
    QRect clip;
};

/// Over an image of `size`: all of it, a strip, a band, a shifted strip, and a clip past its edges.
std::vector<PaintClip> paintClips(QSize size);

/// A first point anywhere over `size` or up to 20 pixels beyond it, then `steps` more, each a
/// jump anywhere, a repeat of the last point, a steep step, or a small one; with `rowCentres`,
/// some steps land on a whole column at a row's centre too.
std::vector<QPointF> randomWalk(std::mt19937& rng, QSize size, int steps, bool rowCentres);

} // namespace tavrix::test
