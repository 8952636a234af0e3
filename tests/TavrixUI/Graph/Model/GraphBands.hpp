#pragma once
// Bands for the graph's tests: a type, frequency, gain and Q, each with an id of its own.

#include "TavrixShared/Model/EQBand.hpp"

#include <optional>

namespace tavrix::test {

inline EQBand graphBand(FilterType type, double freq, double gain, double q = 1,
                        std::optional<double> dynamicRangeDB = std::nullopt) {
    EQBand b;
    b.id = UUID::random();
    b.type = type;
    b.freq = freq;
    b.gain = gain;
    b.q = q;
    b.dynamicRangeDB = dynamicRangeDB;
    return b;
}

inline EQBand peak(double freq, double gain, double q = 1) { return graphBand(FilterType::peaking, freq, gain, q); }

} // namespace tavrix::test
