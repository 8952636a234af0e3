#pragma once
// A realistic preset for the benchmarks: a low shelf and peaking bands spread over the octaves.

#include "TavrixShared/Model/EQPreset.hpp"

#include <string>

namespace tavrix::bench {

inline EQPreset samplePreset(int bands, double gainOffsetDB = 0) {
    EQPreset p;
    p.preamp = -3;
    for (int i = 0; i < bands; ++i) {
        EQBand b;
        b.id = UUID::random();
        b.name = "Band " + std::to_string(i + 1);
        b.type = i == 0 ? FilterType::lowshelf : FilterType::peaking;
        b.freq = 31.25 * (1 << (i % 10)) + i;
        b.q = 1.41;
        b.gain = -4.5 + 0.5 * (i % 19) + gainOffsetDB;
        p.bands.push_back(b);
    }
    p.limiterEnabled = true;
    p.crossfeed = CrossfeedMode::off;
    return p;
}

} // namespace tavrix::bench
