#pragma once
// A GraphicEQ point list ("20 -3.1; 25 -2.8; …") as peaking bands: up to 32 points become one
// band each, a longer curve is fitted with bands at the one-third-octave centres by damped
// least squares on the magnitude response at 48 kHz. Pure functions: any thread.

#include "TavrixShared/Model/EQBand.hpp"

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tavrix::AutoEQParser {

struct GraphicEQPoint {
    double freq = 0;
    double gain = 0;
    bool operator==(const GraphicEQPoint&) const = default;
};

/// The one-third-octave preferred frequencies from 20 Hz to 20 kHz.
inline constexpr std::array<double, 31> isoCentreFrequencies = {
    20,  25,   31.5, 40,   50,   63,   80,   100,  125,  160,  200,  250,   315,   400,   500,   630,
    800, 1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000,
};

/// The points separated by ";" as bands; none when no piece reads as a point.
std::optional<std::vector<EQBand>> parseGraphicEQ(std::string_view text);

/// Bands at `centres` ("ISO 1" …) whose gains follow the points, which ascend in frequency.
std::vector<EQBand> fitGraphicEQ(std::span<const GraphicEQPoint> points, std::span<const double> centres);

} // namespace tavrix::AutoEQParser
