/*
 * Checks the two steps behind a dynamic band. makeDynamicBandSpec turns an EQBand into limited
 * detector and gain settings, or into an inactive spec that carries just the index, and
 * makeDynamicGainSVFCoeffs turns such a spec and a momentary gain into filter coefficients. The
 * second step has to agree with makeBandSVFCoeffs at the static gain and be neutral at 0 dB, so a
 * dynamic band at rest sounds like the fixed one.
 */
#include "Tavrix/DSP/DynamicBandSpec.hpp"
#include "Tavrix/DSP/SVFDesign.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace tavrix;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A range of nullopt describes a band that is not dynamic. Leaving out the threshold keeps it
// absent, which tests the fallback of -24 dB.
EQBand dynamicBand(FilterType type, double freq, double q, double gain, std::optional<double> range,
                   std::optional<double> threshold = std::nullopt) {
    EQBand b;
    b.type = type;
    b.freq = freq;
    b.q = q;
    b.gain = gain;
    b.dynamicRangeDB = range;
    b.dynamicThresholdDB = threshold;
    return b;
}

} // namespace

TEST(DynamicBandSpec, IndexThresholdRangeAndDetectorTimeAreClamped) {
    struct Case {
        const char* what;
        EQBand band;
        int index;
        std::uint8_t expectedIndex;
        double expectedThreshold, expectedRange, expectedTau;
    };
    // Limits shown by the rows: index 0...31, threshold -60...0 dB with -24 for a missing or NaN
    // value, range -24...24 dB. The detector time shrinks as the frequency rises: 0.024 s at 20
    // Hz, 0.015 s at 100 Hz, which is 1.5 periods, and 0.01 s from 160 Hz up.
    const Case cases[] = {
        {"index 40", dynamicBand(FilterType::peaking, 1000, 1, 0, -6, -30), 40, 31, -30, -6, 0.01},
        {"index -1", dynamicBand(FilterType::peaking, 1000, 1, 0, -6, -30), -1, 0, -30, -6, 0.01},
        {"threshold -80", dynamicBand(FilterType::peaking, 1000, 1, 0, -6, -80), 3, 3, -60, -6, 0.01},
        {"threshold +5", dynamicBand(FilterType::peaking, 1000, 1, 0, -6, 5), 3, 3, 0, -6, 0.01},
        {"threshold missing", dynamicBand(FilterType::peaking, 1000, 1, 0, -6), 3, 3, -24, -6, 0.01},
        {"threshold NaN", dynamicBand(FilterType::peaking, 1000, 1, 0, -6, kNaN), 3, 3, -24, -6, 0.01},
        {"range -30", dynamicBand(FilterType::lowshelf, 1000, 1, 0, -30), 3, 3, -24, -24, 0.01},
        {"range +30", dynamicBand(FilterType::highshelf, 1000, 1, 0, 30), 3, 3, -24, 24, 0.01},
        {"20 Hz", dynamicBand(FilterType::lowshelf, 20, 1, 0, 6), 3, 3, -24, 6, 0.024},
        {"100 Hz", dynamicBand(FilterType::lowshelf, 100, 1, 0, 6), 3, 3, -24, 6, 0.015},
        {"160 Hz", dynamicBand(FilterType::lowshelf, 160, 1, 0, 6), 3, 3, -24, 6, 0.01},
    };
    for (const Case& c : cases) {
        const DynamicBandSpec spec = makeDynamicBandSpec(c.band, c.index, 48000);
        EXPECT_TRUE(spec.active) << c.what;
        EXPECT_EQ(spec.presetBandIndex, c.expectedIndex) << c.what;
        EXPECT_EQ(spec.thresholdDB, c.expectedThreshold) << c.what;
        EXPECT_EQ(spec.dynamicRangeDB, c.expectedRange) << c.what;
        EXPECT_DOUBLE_EQ(spec.rmsTauSec, c.expectedTau) << c.what;
        // The detector filter follows the band's type, frequency and Q but takes no gain, so the
        // level it measures does not depend on what the band is doing.
        EXPECT_EQ(spec.sidechainCoeffs, makeDetectorSVFCoeffs(c.band.type, c.band.freq, c.band.q, 48000)) << c.what;
    }
}

TEST(DynamicBandSpec, BandsThatAreNotDynamicGetTheInactiveSpecWithTheirIndex) {
    struct Case {
        const char* what;
        EQBand band;
        double fs;
    };
    EQBand disabled = dynamicBand(FilterType::peaking, 1000, 1, 3, -6);
    disabled.enabled = false;
    // Each row breaks one condition of an otherwise valid dynamic band, so a failure points at the
    // check that is missing.
    const Case cases[] = {
        {"no range", dynamicBand(FilterType::peaking, 1000, 1, 3, std::nullopt), 48000},
        {"range below 0.05 dB", dynamicBand(FilterType::peaking, 1000, 1, 3, 0.04), 48000},
        {"pass type", dynamicBand(FilterType::notch, 1000, 1, 3, -6), 48000},
        {"disabled", disabled, 48000},
        {"gain NaN", dynamicBand(FilterType::peaking, 1000, 1, kNaN, -6), 48000},
        {"rate 0", dynamicBand(FilterType::peaking, 1000, 1, 3, -6), 0},
        {"rate NaN", dynamicBand(FilterType::peaking, 1000, 1, 3, -6), kNaN},
    };
    for (const Case& c : cases) {
        // Comparing the whole struct makes sure no half-filled setting is left in an inactive
        // spec. The index is the one field that still differs from the constant.
        DynamicBandSpec expected = DynamicBandSpec::inactive;
        expected.presetBandIndex = 7;
        EXPECT_EQ(makeDynamicBandSpec(c.band, 7, c.fs), expected) << c.what;
    }
}

TEST(DynamicBandSpec, AtTheStaticGainTheDynamicDesignIsTheBandDesign) {
    struct Case {
        FilterType type;
        double freq, q, gain;
    };
    const Case bands[] = {
        {FilterType::lowshelf, 90, 0.7, 6},     {FilterType::lowshelf, 300, 2, -12},   {FilterType::peaking, 1000, 1, 4},
        {FilterType::peaking, 3500, 8, -18},    {FilterType::peaking, 15000, 0.3, 24}, {FilterType::highshelf, 6000, 0.7, 9},
        {FilterType::highshelf, 12000, 3, -24}, {FilterType::peaking, 30000, 1, 3},
    };
    // At 8000 Hz the Nyquist limit is 4000 Hz, so several bands lie above it, and the 30000 Hz
    // band does so up to 48000. Both designs must treat such frequencies alike, or the
    // coefficients would part here.
    for (double fs : {8000.0, 44100.0, 48000.0, 96000.0, 384000.0}) {
        for (const Case& c : bands) {
            const EQBand b = dynamicBand(c.type, c.freq, c.q, c.gain, -6);
            const DynamicBandSpec spec = makeDynamicBandSpec(b, 0, fs);
            const SVFCoeffs dynamic = makeDynamicGainSVFCoeffs(spec, spec.staticGainDB);
            const SVFCoeffs fixed = makeBandSVFCoeffs(b, fs);
            const double fields[][2] = {{dynamic.g, fixed.g},   {dynamic.k, fixed.k},   {dynamic.a1, fixed.a1},
                                        {dynamic.a2, fixed.a2}, {dynamic.a3, fixed.a3}, {dynamic.m0, fixed.m0},
                                        {dynamic.m1, fixed.m1}, {dynamic.m2, fixed.m2}};
            for (const auto& f : fields) {
                // The tolerance is relative for coefficients above 1 in size and absolute below
                // that, so values close to 0 do not ask for impossible precision.
                EXPECT_NEAR(f[0], f[1], 1e-12 * std::max(1.0, std::fabs(f[1])))
                    << static_cast<int>(c.type) << " " << c.freq << " Hz at " << fs;
            }
        }
    }
}

TEST(DynamicBandSpec, AtNoGainTheDynamicFilterIsNeutralButKeepsItsTuning) {
    const DynamicBandSpec spec = makeDynamicBandSpec(dynamicBand(FilterType::peaking, 1000, 2, 0, 6), 0, 48000);
    const SVFCoeffs c = makeDynamicGainSVFCoeffs(spec, 0);
    EXPECT_TRUE(c.isIdentity());
    // Gains glide from here, so the band's own tuning is kept rather than the identity's.
    EXPECT_EQ(c.g, spec.baseG0);
    // k is 1 / Q at 0 dB, here 1 / 2 = 0.5.
    EXPECT_EQ(c.k, 0.5);
    // The momentary gain is limited to 24 dB, so 40 gives the same filter. A NaN gain gives the
    // plain identity, without the band's tuning.
    EXPECT_EQ(makeDynamicGainSVFCoeffs(spec, 40), makeDynamicGainSVFCoeffs(spec, 24));
    EXPECT_EQ(makeDynamicGainSVFCoeffs(spec, kNaN), SVFCoeffs::identity);
}
