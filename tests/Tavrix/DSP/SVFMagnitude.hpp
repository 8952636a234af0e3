#pragma once
// The magnitude of a state-variable filter read off its analog prototype, for tests that check
// what a designed filter does rather than how it was computed.

#include "Tavrix/DSP/SVFCoeffs.hpp"

#include <cmath>
#include <complex>
#include <numbers>

namespace tavrix::test {

/// m0 + (m1 s + m2) / (s^2 + k s + 1) at the pre-warped s = j tan(pi f / fs) / g, in dB.
inline double svfMagnitudeDB(const SVFCoeffs& c, double f, double fs) {
    const std::complex<double> s(0, std::tan(std::numbers::pi * f / fs) / c.g);
    return 20 * std::log10(std::abs(c.m0 + (c.m1 * s + c.m2) / (s * s + c.k * s + 1.0)));
}

} // namespace tavrix::test
