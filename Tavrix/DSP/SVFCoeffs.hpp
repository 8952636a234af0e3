#pragma once
// The one filter topology of the audio path: a trapezoidal-integrated state-variable filter
// whose output mixes its input, band-pass and low-pass signals. This file holds the
// coefficient record, the filter states, the per-sample step, state hygiene and the block
// kernel that glides a filter between two coefficient sets.
//
// Everything here is a pure computation on plain values; nothing allocates, locks or throws.
// processRampedSVF is called on the audio thread.

#include "Platform/RealtimeAnnotations.hpp"

#include <array>
#include <cmath>

namespace tavrix {

/// Invariant kept by every design and by the ramp kernel: g in [1e-6, 1e4], k in [1e-4, 1e4],
/// and a1..a3 derived from exactly the stored g and k.
struct SVFCoeffs {
    static constexpr double minG = 1e-6;
    static constexpr double maxG = 1e4;
    static constexpr double minK = 1e-4;
    static constexpr double maxK = 1e4;

    double g = 0.1;
    double k = 1.4142135623730951;
    double a1 = 0.8684917945832322;
    double a2 = 0.08684917945832323;
    double a3 = 0.008684917945832323;
    double m0 = 1;
    double m1 = 0;
    double m2 = 0;

    /// Output equals input. Every design falls back to it; kernels park a filter at it.
    static const SVFCoeffs identity;

    /// The mix is (1, 0, 0) within 1e-12, whatever g and k are.
    bool isIdentity() const noexcept {
        return std::fabs(m0 - 1) < 1e-12 && std::fabs(m1) < 1e-12 && std::fabs(m2) < 1e-12;
    }

    bool operator==(const SVFCoeffs&) const = default;
};

inline constexpr SVFCoeffs SVFCoeffs::identity{};

/// The identity when any input is not finite; otherwise g and k clamped to the invariant range
/// and a1..a3 derived from the clamped values. The mix is taken as given, so a design computes
/// it from the unclamped k first.
inline SVFCoeffs makeClampedSVFCoeffs(double g, double k, double m0, double m1, double m2) noexcept {
    if (!std::isfinite(g) || !std::isfinite(k) || !std::isfinite(m0) || !std::isfinite(m1) || !std::isfinite(m2)) {
        return SVFCoeffs::identity;
    }
    SVFCoeffs c;
    c.g = g < SVFCoeffs::minG ? SVFCoeffs::minG : (g > SVFCoeffs::maxG ? SVFCoeffs::maxG : g);
    c.k = k < SVFCoeffs::minK ? SVFCoeffs::minK : (k > SVFCoeffs::maxK ? SVFCoeffs::maxK : k);
    c.a1 = 1 / ((c.g + c.k) * c.g + 1);
    c.a2 = c.g * c.a1;
    c.a3 = c.g * c.a2;
    c.m0 = m0;
    c.m1 = m1;
    c.m2 = m2;
    return c;
}

/// The two integrator states of a stereo filter (index 0 left, 1 right); both channels share
/// one SVFCoeffs. All zero is at rest.
struct SVFStereoState {
    std::array<double, 2> ic1{};
    std::array<double, 2> ic2{};
    bool operator==(const SVFStereoState&) const = default;
};

/// The same for a mono filter.
struct ScalarSVFState {
    double ic1 = 0;
    double ic2 = 0;
    bool operator==(const ScalarSVFState&) const = default;
};

/// One channel, one sample:
///     e  = x - ic2
///     bp = a1 ic1 + a2 e
///     lp = ic2 + a2 ic1 + a3 e
///     ic1 = 2 bp - ic1,  ic2 = 2 lp - ic2
///     y  = m0 x + m1 bp + m2 lp
/// The vectorised kernels must reproduce this bit for bit, so the order of every operation is
/// fixed here and nothing is contracted into fused multiply-adds.
inline double svfStep(const SVFCoeffs& c, double x, double& ic1, double& ic2) noexcept TAVRIX_NONBLOCKING {
    const double e = x - ic2;
    const double bp = c.a1 * ic1 + c.a2 * e;
    const double lp = ic2 + c.a2 * ic1 + c.a3 * e;
    ic1 = 2 * bp - ic1;
    ic2 = 2 * lp - ic2;
    return c.m0 * x + c.m1 * bp + c.m2 * lp;
}

inline double svfStep(const SVFCoeffs& c, double x, ScalarSVFState& s) noexcept TAVRIX_NONBLOCKING {
    return svfStep(c, x, s.ic1, s.ic2);
}

/// Applied to every touched state at the end of a block, so one bad sample cannot latch a
/// filter and denormal tails cannot linger: any non-finite value clears all of them, otherwise
/// magnitudes below 1e-22 become exactly 0.
template <typename... Values>
inline void applyStateHygiene(double& first, Values&... rest) noexcept TAVRIX_NONBLOCKING {
    if (!(std::isfinite(first) && ... && std::isfinite(rest))) {
        first = 0;
        ((rest = 0), ...);
        return;
    }
    const auto flush = [](double& v) noexcept TAVRIX_NONBLOCKING {
        if (std::fabs(v) < 1e-22) v = 0;
    };
    flush(first);
    (flush(rest), ...);
}

inline void applyStateHygiene(SVFStereoState& s) noexcept TAVRIX_NONBLOCKING {
    applyStateHygiene(s.ic1[0], s.ic1[1], s.ic2[0], s.ic2[1]);
}

inline void applyStateHygiene(ScalarSVFState& s) noexcept TAVRIX_NONBLOCKING {
    applyStateHygiene(s.ic1, s.ic2);
}

/// Processes frameCount interleaved stereo frames of `buffer` in place while gliding `current`
/// towards `target` over rampRemaining frames: g geometrically (so the cutoff moves evenly in
/// pitch without a tangent per sample), k and the mix linearly. The caller owns the ramp
/// counter and lowers it by min(rampRemaining, frameCount) afterwards. When both ends are the
/// identity the buffer and state are not touched at all.
void processRampedSVF(double* buffer, int frameCount, int rampRemaining, SVFCoeffs& current, const SVFCoeffs& target,
                      SVFStereoState& state) noexcept TAVRIX_NONBLOCKING;

} // namespace tavrix
