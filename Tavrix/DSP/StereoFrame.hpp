#pragma once

namespace tavrix {

/// One frame of the processed stereo signal, linear full scale (1.0 = 0 dBFS).
struct StereoFrame {
    double left = 0;
    double right = 0;
    bool operator==(const StereoFrame&) const = default;
};

} // namespace tavrix
