#pragma once
// The filters the DSP designs from bands of its own rather than the user's (loudness, Quick
// EQ, application tones): a band with a fixed name and a fresh id, no dynamic settings,
// designed like any preset band. Writer side; pure apart from the fresh id.

#include "Tavrix/DSP/SVFCoeffs.hpp"
#include "TavrixShared/Model/FilterType.hpp"

#include <string_view>

namespace tavrix {

SVFCoeffs makeFixedBandSVFCoeffs(std::string_view name, FilterType type, double freq, double q, double gainDB,
                                 bool enabled, double sampleRate);

} // namespace tavrix
