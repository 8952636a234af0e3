#pragma once
// One stored sample of a StreamSampleFormat to linear full scale and back. Decoding feeds the
// mix and the extra-channel passthrough; encoding ends every path to a device. Inline: these
// run per sample on the audio thread.
//
// Encoding takes a finite value (callers replace NaN and infinities by 0 first). Integer
// formats round half away from zero and clamp in Double before the cast, so +1.0 lands on the
// format's largest value instead of overflowing. 16-bit output is dithered; silence is not.

#include "Platform/RealtimeAnnotations.hpp"
#include "Tavrix/DSP/StreamSampleFormat.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tavrix {

inline float decodeSample(const unsigned char* p, StreamSampleFormat format) noexcept TAVRIX_NONBLOCKING {
    switch (format) {
    case StreamSampleFormat::float32: {
        float v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case StreamSampleFormat::float64: {
        double v;
        std::memcpy(&v, p, sizeof v);
        return static_cast<float>(v);
    }
    case StreamSampleFormat::int16: {
        std::int16_t v;
        std::memcpy(&v, p, sizeof v);
        return static_cast<float>(v) * 0x1p-15f;
    }
    case StreamSampleFormat::int24: {
        // Up into the top of a word and arithmetically back down: sign-extension from bit 23.
        const std::uint32_t raw = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
        return static_cast<float>(static_cast<std::int32_t>(raw << 8) >> 8) * 0x1p-23f;
    }
    case StreamSampleFormat::int24In32Low: {
        std::uint32_t raw;
        std::memcpy(&raw, p, sizeof raw);
        return static_cast<float>(static_cast<std::int32_t>(raw << 8) >> 8) * 0x1p-23f;
    }
    case StreamSampleFormat::int32: {
        std::int32_t v;
        std::memcpy(&v, p, sizeof v);
        return static_cast<float>(static_cast<double>(v) * 0x1p-31);
    }
    case StreamSampleFormat::unsupported: return 0;
    }
    return 0;
}

/// Half away from zero, as truncation of x ± 0.49999999999999994 (the largest Double below one
/// half, so values just under .5 round down), clamped to [lo, hi] before the cast.
inline std::int32_t roundToSample(double x, double lo, double hi) noexcept TAVRIX_NONBLOCKING {
    double r = x >= 0 ? x + 0.49999999999999994 : x - 0.49999999999999994;
    if (!(r >= lo)) r = lo; // NaN too
    if (r > hi) r = hi;
    return static_cast<std::int32_t>(r);
}

/// Triangular dither of one least significant bit peak from one xorshift64* step:
/// x ^= x >> 12; x ^= x << 25; x ^= x >> 27; r = x * 0x2545f4914f6cdd1d;
/// dither = ((r >> 40) - ((r >> 16) & 0xffffff)) * 2^-24, in (-1, 1).
inline double nextTriangularDither(std::uint64_t& state) noexcept TAVRIX_NONBLOCKING {
    std::uint64_t x = state;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    state = x;
    const std::uint64_t r = x * 0x2545f4914f6cdd1dULL;
    const auto a = static_cast<std::int64_t>(r >> 40);
    const auto b = static_cast<std::int64_t>((r >> 16) & 0xffffff);
    return static_cast<double>(a - b) * 0x1p-24;
}

/// The 24-bit value of v: 2^23 for v >= 1, else max(v, -1) x 2^23, rounded and clamped.
inline std::int32_t encode24(double v) noexcept TAVRIX_NONBLOCKING {
    const double x = v >= 1 ? 0x1p23 : std::fmax(v, -1.0) * 0x1p23;
    return roundToSample(x, -8388608.0, 8388607.0);
}

/// Writes v in `format` at p. `dither` advances only for a non-silent 16-bit sample.
inline void encodeSample(double v, StreamSampleFormat format, unsigned char* p, std::uint64_t& dither) noexcept
    TAVRIX_NONBLOCKING {
    switch (format) {
    case StreamSampleFormat::float32: {
        const float f = static_cast<float>(v);
        std::memcpy(p, &f, sizeof f);
        return;
    }
    case StreamSampleFormat::float64: std::memcpy(p, &v, sizeof v); return;
    case StreamSampleFormat::int16: {
        std::int16_t s = 0;
        if (std::fabs(v) > 1e-12) {
            double x = v >= 1 ? 32768.0 : std::fmax(v, -1.0) * 32768.0;
            x += nextTriangularDither(dither);
            s = static_cast<std::int16_t>(roundToSample(x, -32768.0, 32767.0));
        }
        std::memcpy(p, &s, sizeof s);
        return;
    }
    case StreamSampleFormat::int24: {
        const auto u = static_cast<std::uint32_t>(encode24(v));
        p[0] = static_cast<unsigned char>(u);
        p[1] = static_cast<unsigned char>(u >> 8);
        p[2] = static_cast<unsigned char>(u >> 16);
        return;
    }
    case StreamSampleFormat::int24In32Low: {
        const std::int32_t s = encode24(v);
        std::memcpy(p, &s, sizeof s);
        return;
    }
    case StreamSampleFormat::int32: {
        const double x = v >= 1 ? 0x1p31 : std::fmax(v, -1.0) * 0x1p31;
        const std::int32_t s = roundToSample(x, -2147483648.0, 2147483647.0);
        std::memcpy(p, &s, sizeof s);
        return;
    }
    case StreamSampleFormat::unsupported: return;
    }
}

/// Zero in every format is all zero bytes.
inline void encodeZero(StreamSampleFormat format, unsigned char* p) noexcept TAVRIX_NONBLOCKING {
    if (format == StreamSampleFormat::unsupported) return;
    std::memset(p, 0, static_cast<std::size_t>(bytesPerSample(format)));
}

/// NaN and infinities as 0.
inline double finiteOrZero(double v) noexcept TAVRIX_NONBLOCKING { return std::isfinite(v) ? v : 0.0; }
inline float finiteOrZero(float v) noexcept TAVRIX_NONBLOCKING { return std::isfinite(v) ? v : 0.0f; }

/// A float's magnitude as bits, which order like the magnitudes themselves (a NaN's above
/// infinity's): a peak taken as the integer maximum of these vectorises where a float maximum,
/// which must pass over NaN, does not.
inline std::int32_t magnitudeBits(float v) noexcept TAVRIX_NONBLOCKING {
    std::int32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits & 0x7fffffff;
}
inline float fromMagnitudeBits(std::int32_t bits) noexcept TAVRIX_NONBLOCKING {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

} // namespace tavrix
