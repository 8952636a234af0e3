#pragma once
// A backdrop with a different translucent or opaque pixel everywhere, so that every blend over
// it shows: the ground for checks that a direct drawing equals the painter's.

#include <QImage>
#include <QSize>

#include <cstdint>

namespace tavrix::test {

/// Random premultiplied pixels, opaque in a format without alpha; the same for the same seed.
QImage noiseImage(QSize size, QImage::Format format, uint32_t seed);

} // namespace tavrix::test
