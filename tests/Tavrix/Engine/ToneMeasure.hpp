#pragma once
// What a device played, measured: the amplitude of one tone in a capture.

#include "Platform/CoreAudio/MachineControls.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tavrix::test {

/// The amplitude of `frequency` in the left channel over `seconds` from `fromSeconds` after the
/// capture began (a whole number of periods, so one DFT bin holds it).
inline double toneAmplitude(const coreaudio::DeviceCapture& c, double frequency, double fromSeconds, double seconds) {
    const auto first = std::uint64_t(fromSeconds * c.sampleRate);
    const auto n = std::uint64_t(seconds * c.sampleRate);
    EXPECT_GE(c.frames(), first + n);
    double re = 0, im = 0;
    for (std::uint64_t i = 0; i < n && first + i < c.frames(); ++i) {
        const double phase = 2 * std::numbers::pi * frequency * double(i) / c.sampleRate;
        re += c.at(first + i, 0) * std::cos(phase);
        im += c.at(first + i, 0) * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / double(n);
}

} // namespace tavrix::test
