#pragma once
// The raster engine's arithmetic on one premultiplied 32-bit pixel, for drawings written straight
// into an image that must leave the painter's very pixels.

#include <QtGlobal>

namespace tavrix {

/// Each channel of the premultiplied `pixel` times `alpha` / 255, rounded as the raster engine
/// rounds it when it blends.
inline uint scalePixel(uint pixel, uint alpha) {
    quint64 t = (quint64(pixel) | (quint64(pixel) << 24)) & 0x00ff00ff00ff00ffULL;
    t *= alpha;
    t = (t + ((t >> 8) & 0xff00ff00ff00ffULL) + 0x80008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return uint(t) | uint(t >> 24);
}

} // namespace tavrix
