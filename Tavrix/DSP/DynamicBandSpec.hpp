#pragma once
// A dynamic equalizer band as the audio thread sees it: everything needed to detect the level
// in the band's region and to redesign the band at a new gain once per control block.
//
// makeDynamicBandSpec runs on the writer side; makeDynamicGainSVFCoeffs runs on the audio
// thread and takes no tangent.

#include "Platform/RealtimeAnnotations.hpp"
#include "Tavrix/DSP/SVFCoeffs.hpp"
#include "TavrixShared/Model/EQBand.hpp"

#include <cstdint>

namespace tavrix {

struct DynamicBandSpec {
    bool active = false;
    /// The band's position in the preset (0...31), under which its gain change is published.
    std::uint8_t presetBandIndex = 0;
    FilterType filterType = FilterType::peaking;
    double freq = 1000;
    double q = 1;
    double staticGainDB = 0;
    /// Signed: the largest change the detector may add; negative cuts, positive boosts.
    double dynamicRangeDB = 0;
    double thresholdDB = -24;
    SVFCoeffs sidechainCoeffs = SVFCoeffs::identity;
    /// tan(pi freq / fs), kept so the audio thread can redesign without a tangent.
    double baseG0 = 0.1;
    double invQ = 1;
    double rmsTauSec = 0.012;

    static const DynamicBandSpec inactive;

    bool operator==(const DynamicBandSpec&) const = default;
};

inline constexpr DynamicBandSpec DynamicBandSpec::inactive{};

/// Audio-thread state of one dynamic band. At rest: all numbers zero, spec inactive.
struct DynamicBandRTState {
    SVFStereoState sidechainState;
    double rmsSqEnv = 0;
    double peakEnv = 0;
    double sustainMemory = 0;
    double smoothedDeltaDB = 0;
    float lastPublishedDeltaDB = 0;
    DynamicBandSpec spec = DynamicBandSpec::inactive;
};

DynamicBandSpec makeDynamicBandSpec(const EQBand& band, int presetBandIndex, double sampleRate) noexcept;

/// The band at a total gain of gainDB, equal up to rounding to makeBandSVFCoeffs of the band
/// at that gain.
SVFCoeffs makeDynamicGainSVFCoeffs(const DynamicBandSpec& spec, double gainDB) noexcept TAVRIX_NONBLOCKING;

} // namespace tavrix
