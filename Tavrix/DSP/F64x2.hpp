#pragma once
// Two doubles worked on together: one SSE2 register on x86-64, a plain pair elsewhere. Every
// operation gives, lane by lane, exactly the value of the scalar operator or std function it is
// named after (IEEE operations are correctly rounded in both forms, and min, max and clamp keep
// the std argument order, which decides what a NaN or a signed zero gives), so a kernel
// written on it is bit-identical to the same kernel written on double.
//
// Pure value computations; usable on the audio thread.

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <emmintrin.h>
#define TAVRIX_F64X2_SSE2 1
#endif

namespace tavrix {

#ifdef TAVRIX_F64X2_SSE2

struct F64x2 {
    __m128d v;

    static F64x2 splat(double x) noexcept { return {_mm_set1_pd(x)}; }
    static F64x2 of(double lane0, double lane1) noexcept { return {_mm_set_pd(lane1, lane0)}; }
    static F64x2 load(const double* p) noexcept { return {_mm_loadu_pd(p)}; }
    void store(double* p) const noexcept { _mm_storeu_pd(p, v); }
    double lane0() const noexcept { return _mm_cvtsd_f64(v); }
    double lane1() const noexcept { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
};

/// A lane-wise comparison result. Comparisons and select use the compiler's vector operators
/// (same semantics as the scalar ones) rather than bit operations, so that a caller compiled
/// for SSE4.1 or later gets a blend instruction.
struct Mask64x2 {
    using Lanes = double __attribute__((vector_size(16)));
    using Bits = long long __attribute__((vector_size(16)));
    Bits v;
};

inline F64x2 operator+(F64x2 a, F64x2 b) noexcept { return {_mm_add_pd(a.v, b.v)}; }
inline F64x2 operator-(F64x2 a, F64x2 b) noexcept { return {_mm_sub_pd(a.v, b.v)}; }
inline F64x2 operator*(F64x2 a, F64x2 b) noexcept { return {_mm_mul_pd(a.v, b.v)}; }
inline F64x2 operator/(F64x2 a, F64x2 b) noexcept { return {_mm_div_pd(a.v, b.v)}; }
inline F64x2 operator-(F64x2 a) noexcept { return {_mm_xor_pd(a.v, _mm_set1_pd(-0.0))}; }
inline Mask64x2 operator<(F64x2 a, F64x2 b) noexcept {
    return {Mask64x2::Lanes(a.v) < Mask64x2::Lanes(b.v)};
}
inline Mask64x2 operator>(F64x2 a, F64x2 b) noexcept {
    return {Mask64x2::Lanes(a.v) > Mask64x2::Lanes(b.v)};
}
inline Mask64x2 operator>=(F64x2 a, F64x2 b) noexcept {
    return {Mask64x2::Lanes(a.v) >= Mask64x2::Lanes(b.v)};
}
inline Mask64x2 operator<=(F64x2 a, F64x2 b) noexcept {
    return {Mask64x2::Lanes(a.v) <= Mask64x2::Lanes(b.v)};
}
inline Mask64x2 operator&(Mask64x2 a, Mask64x2 b) noexcept { return {a.v & b.v}; }

inline F64x2 sqrt(F64x2 a) noexcept { return {_mm_sqrt_pd(a.v)}; }
inline F64x2 fabs(F64x2 a) noexcept { return {_mm_andnot_pd(_mm_set1_pd(-0.0), a.v)}; }
/// std::max(a, b), that is a < b ? b : a.
inline F64x2 max(F64x2 a, F64x2 b) noexcept { return {_mm_max_pd(b.v, a.v)}; }
/// std::min(a, b), that is b < a ? b : a.
inline F64x2 min(F64x2 a, F64x2 b) noexcept { return {_mm_min_pd(b.v, a.v)}; }
inline F64x2 select(Mask64x2 m, F64x2 ifTrue, F64x2 ifFalse) noexcept {
    return {__m128d(m.v ? Mask64x2::Lanes(ifTrue.v) : Mask64x2::Lanes(ifFalse.v))};
}
/// (a lane 0, b lane 0) and (a lane 1, b lane 1): two interleaved pairs split into their parts.
inline F64x2 lows(F64x2 a, F64x2 b) noexcept { return {_mm_unpacklo_pd(a.v, b.v)}; }
inline F64x2 highs(F64x2 a, F64x2 b) noexcept { return {_mm_unpackhi_pd(a.v, b.v)}; }
inline F64x2 swapped(F64x2 a) noexcept { return {_mm_shuffle_pd(a.v, a.v, 1)}; }
/// (a lane 1, b lane 0).
inline F64x2 crossed(F64x2 a, F64x2 b) noexcept { return {_mm_shuffle_pd(a.v, b.v, 1)}; }

#else

struct F64x2 {
    double v[2];

    static F64x2 splat(double x) noexcept { return {{x, x}}; }
    static F64x2 of(double lane0, double lane1) noexcept { return {{lane0, lane1}}; }
    static F64x2 load(const double* p) noexcept { return {{p[0], p[1]}}; }
    void store(double* p) const noexcept {
        p[0] = v[0];
        p[1] = v[1];
    }
    double lane0() const noexcept { return v[0]; }
    double lane1() const noexcept { return v[1]; }
};

struct Mask64x2 {
    bool v[2];
};

inline F64x2 operator+(F64x2 a, F64x2 b) noexcept { return {{a.v[0] + b.v[0], a.v[1] + b.v[1]}}; }
inline F64x2 operator-(F64x2 a, F64x2 b) noexcept { return {{a.v[0] - b.v[0], a.v[1] - b.v[1]}}; }
inline F64x2 operator*(F64x2 a, F64x2 b) noexcept { return {{a.v[0] * b.v[0], a.v[1] * b.v[1]}}; }
inline F64x2 operator/(F64x2 a, F64x2 b) noexcept { return {{a.v[0] / b.v[0], a.v[1] / b.v[1]}}; }
inline F64x2 operator-(F64x2 a) noexcept { return {{-a.v[0], -a.v[1]}}; }
inline Mask64x2 operator<(F64x2 a, F64x2 b) noexcept { return {{a.v[0] < b.v[0], a.v[1] < b.v[1]}}; }
inline Mask64x2 operator>(F64x2 a, F64x2 b) noexcept { return {{a.v[0] > b.v[0], a.v[1] > b.v[1]}}; }
inline Mask64x2 operator>=(F64x2 a, F64x2 b) noexcept { return {{a.v[0] >= b.v[0], a.v[1] >= b.v[1]}}; }
inline Mask64x2 operator<=(F64x2 a, F64x2 b) noexcept { return {{a.v[0] <= b.v[0], a.v[1] <= b.v[1]}}; }
inline Mask64x2 operator&(Mask64x2 a, Mask64x2 b) noexcept { return {{a.v[0] && b.v[0], a.v[1] && b.v[1]}}; }

inline F64x2 sqrt(F64x2 a) noexcept { return {{std::sqrt(a.v[0]), std::sqrt(a.v[1])}}; }
inline F64x2 fabs(F64x2 a) noexcept { return {{std::fabs(a.v[0]), std::fabs(a.v[1])}}; }
inline F64x2 max(F64x2 a, F64x2 b) noexcept { return {{std::max(a.v[0], b.v[0]), std::max(a.v[1], b.v[1])}}; }
inline F64x2 min(F64x2 a, F64x2 b) noexcept { return {{std::min(a.v[0], b.v[0]), std::min(a.v[1], b.v[1])}}; }
inline F64x2 select(Mask64x2 m, F64x2 ifTrue, F64x2 ifFalse) noexcept {
    return {{m.v[0] ? ifTrue.v[0] : ifFalse.v[0], m.v[1] ? ifTrue.v[1] : ifFalse.v[1]}};
}
inline F64x2 lows(F64x2 a, F64x2 b) noexcept { return {{a.v[0], b.v[0]}}; }
inline F64x2 highs(F64x2 a, F64x2 b) noexcept { return {{a.v[1], b.v[1]}}; }
inline F64x2 swapped(F64x2 a) noexcept { return {{a.v[1], a.v[0]}}; }
inline F64x2 crossed(F64x2 a, F64x2 b) noexcept { return {{a.v[1], b.v[0]}}; }

#endif

/// std::clamp(v, lo, hi) for lo <= hi: v < lo ? lo : (hi < v ? hi : v).
inline F64x2 clamp(F64x2 v, F64x2 lo, F64x2 hi) noexcept { return min(max(v, lo), hi); }

inline F64x2 operator+(F64x2 a, double b) noexcept { return a + F64x2::splat(b); }
inline F64x2 operator-(F64x2 a, double b) noexcept { return a - F64x2::splat(b); }
inline F64x2 operator*(F64x2 a, double b) noexcept { return a * F64x2::splat(b); }
inline F64x2 operator/(F64x2 a, double b) noexcept { return a / F64x2::splat(b); }
inline F64x2 operator+(double a, F64x2 b) noexcept { return F64x2::splat(a) + b; }
inline F64x2 operator-(double a, F64x2 b) noexcept { return F64x2::splat(a) - b; }
inline F64x2 operator*(double a, F64x2 b) noexcept { return F64x2::splat(a) * b; }
inline F64x2 operator/(double a, F64x2 b) noexcept { return F64x2::splat(a) / b; }

} // namespace tavrix
