/*
 * Fills an image row by row from one generator seeded anew in each call.
 */
#include "UITestSupport/NoiseImage.hpp"

#include <random>

namespace tavrix::test {

QImage noiseImage(QSize size, QImage::Format format, uint32_t seed) {
    QImage image(size, format);
    std::mt19937 rng(seed);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // RGB32 takes no draw for alpha, so its colour sequence differs from other formats'.
            const int a = format == QImage::Format_RGB32 ? 255 : int(rng() % 256);
            image.setPixel(x, y, qPremultiply(qRgba(int(rng() % 256), int(rng() % 256), int(rng() % 256), a)));
        }
    return image;
}

} // namespace tavrix::test
