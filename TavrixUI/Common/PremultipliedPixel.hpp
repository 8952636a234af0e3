#pragma once
// The raster engine's arithmetic on one premultiplied 32-bit pixel, for drawings written straight
// into an image that must leave the painter's very pixels.

#include <QtGlobal>

#include <cstdint>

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

/// Eight pixels for the vector loops, as 32-bit pixels, 16-bit lanes and bytes.
using Pixels8 = uint32_t __attribute__((vector_size(32)));
using Lanes16 = uint16_t __attribute__((vector_size(32)));
using Bytes32 = uint8_t __attribute__((vector_size(32)));

/// `scalePixel` on eight pixels in place, each pixel's channels by its two lanes of `alpha`, as the
/// raster engine's vector loops do. Inlined into each caller's own vector width (taken and given
/// back by reference, since a vector passed by value takes the width of the function's own build).
[[gnu::always_inline]] inline void scalePixels(Pixels8& pixels, const Lanes16& alpha) {
    const Pixels8 redBlue = Pixels8{} + 0x00ff00ffu;
    // x * a / 255 per channel, rounded as (t + t / 256 + 128) / 256.
    Lanes16 rb = Lanes16(pixels & redBlue) * alpha, ag = (Lanes16(pixels) >> 8) * alpha;
    rb = (rb + (rb >> 8) + 0x80) >> 8;
    ag = ag + (ag >> 8) + 0x80;
    pixels = (Pixels8(ag) & ~redBlue) | Pixels8(rb);
}

} // namespace tavrix
