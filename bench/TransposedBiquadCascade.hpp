#pragma once
// The usual peer kernel the cascade benchmarks compare against: double-precision transposed
// direct-form II biquads over interleaved stereo, per section and channel
//     y = b0 x + z1,  z1 = b1 x - a1 y + z2,  z2 = b2 x - a2 y.

#include "TavrixShared/Model/FilterMath.hpp"

#include <array>
#include <span>

namespace tavrix::bench {

/// z holds per section z1, z2 of the left then the right channel.
inline void processTransposedBiquadCascade(double* work, int frames, std::span<const BiquadCoeffs> sections,
                                           std::span<std::array<double, 4>> z) {
    for (size_t b = 0; b < sections.size(); ++b) {
        const BiquadCoeffs& f = sections[b];
        double z1L = z[b][0], z2L = z[b][1], z1R = z[b][2], z2R = z[b][3];
        for (int i = 0; i < frames; ++i) {
            const double xL = work[2 * i], xR = work[2 * i + 1];
            const double yL = f.b0 * xL + z1L;
            const double yR = f.b0 * xR + z1R;
            z1L = f.b1 * xL - f.a1 * yL + z2L;
            z1R = f.b1 * xR - f.a1 * yR + z2R;
            z2L = f.b2 * xL - f.a2 * yL;
            z2R = f.b2 * xR - f.a2 * yR;
            work[2 * i] = yL;
            work[2 * i + 1] = yR;
        }
        z[b] = {z1L, z2L, z1R, z2R};
    }
}

} // namespace tavrix::bench
