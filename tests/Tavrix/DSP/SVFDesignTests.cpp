/*
 * Pins down the state-variable filter coefficients against the biquad design, against designs made
 * from already clamped input, and against values worked out by hand. For the biquads the
 * comparison is made in the frequency domain: svfResponse turns the per-sample step into a complex
 * response, graphMagnitude turns decibels into a linear magnitude, and both are taken at the same
 * probe frequencies. The other tests look at the coefficients directly, often with exact equality,
 * so reordering the arithmetic of a design can fail them even where the sound is unchanged.
 */
#include "Tavrix/DSP/SVFDesign.hpp"
#include "TavrixShared/Model/FilterMath.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

using namespace tavrix;

namespace {

constexpr double pi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

EQBand band(FilterType type, double freq, double q, double gain, bool enabled = true) {
    EQBand b;
    b.type = type;
    b.freq = freq;
    b.q = q;
    b.gain = gain;
    b.enabled = enabled;
    return b;
}

// The filter's frequency response read off the per-sample step itself. The step is linear in
// (ic1, ic2, x), so three probes give its state-space form exactly:
//     s[n+1] = A s[n] + B x[n],  y[n] = C s[n] + D x[n],  H(z) = C (zI - A)^-1 B + D.
std::complex<double> svfResponse(const SVFCoeffs& c, double w) {
    struct Probe {
        double ic1, ic2, y;
    };
    // Each probe starts from its own state, so no call sees what an earlier one left behind. The
    // returned ic1 and ic2 are the next state, because svfStep updates s in place.
    const auto probe = [&](double ic1, double ic2, double x) {
        ScalarSVFState s{ic1, ic2};
        const double y = svfStep(c, x, s);
        return Probe{s.ic1, s.ic2, y};
    };
    // p1 and p2 hold the columns of A in ic1 and ic2 and the entries of C in y; px holds B the
    // same way, with D in y.
    const Probe p1 = probe(1, 0, 0), p2 = probe(0, 1, 0), px = probe(0, 0, 1);
    const std::complex<double> z = std::polar(1.0, w);
    // (zI - A)^-1 B for the 2x2 case.
    const std::complex<double> m00 = z - p1.ic1, m01 = -p2.ic1, m10 = -p1.ic2, m11 = z - p2.ic2;
    const std::complex<double> det = m00 * m11 - m01 * m10;
    const std::complex<double> v0 = (m11 * px.ic1 - m01 * px.ic2) / det;
    const std::complex<double> v1 = (-m10 * px.ic1 + m00 * px.ic2) / det;
    return p1.y * v0 + p2.y * v1 + px.y;
}

// The linear magnitude of the section the graph draws for the same band.
double graphMagnitude(const BiquadCoeffs& c, double freq, double fs) {
    return std::pow(10.0, evalBiquadMagnitudeDB(c, freq, fs) / 20);
}

struct ResponseCase {
    FilterType type;
    double freq, q, gain, fs;
};

} // namespace

TEST(SVFDesign, TheBandAndSoloFiltersSoundLikeTheBiquadsTheGraphDraws) {
    std::vector<ResponseCase> cases;
    const FilterType types[] = {FilterType::lowshelf, FilterType::peaking,  FilterType::highshelf, FilterType::highpass,
                                FilterType::lowpass,  FilterType::notch,    FilterType::bandpass,  FilterType::allpass};
    for (FilterType t : types) {
        cases.push_back({t, 1000, 0.707, 6, 48000});
        cases.push_back({t, 80, 4, -9, 48000});
        cases.push_back({t, 12000, 2, 12, 44100});
        cases.push_back({t, 30000, 0.5, -24, 44100}); // designed at 0.45 fs
        cases.push_back({t, 5, 50, 30, 96000});       // 20 Hz, Q 20, +24 dB
        cases.push_back({t, 250, 0.01, 3, 8000});     // Q 0.1
    }
    // Both are the same bilinear design, so only rounding separates them: 1e-9 relative on the
    // linear magnitude, and 1e-8 absolute at a notch's zero, where the biquad form cancels.
    const auto expectSame = [](const SVFCoeffs& svf, const BiquadCoeffs& graph, const ResponseCase& rc,
                               const char* what) {
        // 61 points spaced evenly in log frequency cover three decades from 20 Hz: i = 20 gives
        // 200 Hz and i = 60 gives 20 kHz.
        for (int i = 0; i <= 60; ++i) {
            const double f = 20 * std::pow(10.0, 3.0 * i / 60);
            if (f >= 0.49 * rc.fs) break;
            const double expected = graphMagnitude(graph, f, rc.fs);
            // The absolute bound is the larger one up to a magnitude of 10. A +24 dB peak, about
            // 15.85, is allowed about 1.6e-8.
            EXPECT_NEAR(std::abs(svfResponse(svf, 2 * pi * f / rc.fs)), expected, std::max(1e-9 * expected, 1e-8))
                << what << " of type " << static_cast<int>(rc.type) << ", " << rc.freq << " Hz, Q " << rc.q << ", "
                << rc.gain << " dB at " << rc.fs << " Hz; probe " << f << " Hz";
        }
    };
    for (const ResponseCase& rc : cases) {
        const EQBand b = band(rc.type, rc.freq, rc.q, rc.gain);
        expectSame(makeBandSVFCoeffs(b, rc.fs), computeBiquadCoeffs(b, rc.fs), rc, "band");
        expectSame(makeSoloAuditionSVFCoeffs(b, rc.fs), computeSoloAuditionCoeffs(b, rc.fs), rc, "solo");
    }
}

TEST(SVFDesign, UnusableInputGivesTheIdentityExactly) {
    const EQBand loud = band(FilterType::peaking, 1000, 1, 6);
    for (double fs : {0.0, -48000.0, kNaN, kInf}) {
        EXPECT_EQ(makeBandSVFCoeffs(loud, fs), SVFCoeffs::identity) << fs;
        EXPECT_EQ(makeSoloAuditionSVFCoeffs(loud, fs), SVFCoeffs::identity) << fs;
        EXPECT_EQ(makeDetectorSVFCoeffs(FilterType::peaking, 1000, 1, fs), SVFCoeffs::identity) << fs;
    }
    // Each entry has one reason to be inactive. The last two are types whose 0 dB gain doesn't
    // count, so it is the NaN frequency and the infinite Q that must stop the design.
    const EQBand inactive[] = {
        band(FilterType::peaking, 1000, 1, 6, false),  band(FilterType::peaking, 1000, 1, 0),
        band(FilterType::lowshelf, 100, 1, 0.0005),    band(FilterType::highshelf, 8000, 1, kNaN),
        band(FilterType::lowpass, kNaN, 1, 0),          band(FilterType::notch, 1000, kInf, 0),
    };
    for (const EQBand& b : inactive) EXPECT_EQ(makeBandSVFCoeffs(b, 48000), SVFCoeffs::identity) << b.freq;
    for (FilterType t : {FilterType::highpass, FilterType::lowpass, FilterType::notch, FilterType::bandpass,
                         FilterType::allpass}) {
        EXPECT_EQ(makeDetectorSVFCoeffs(t, 1000, 1, 48000), SVFCoeffs::identity);
    }
    // The pass types ignore their gain, even a NaN one.
    EXPECT_FALSE(makeBandSVFCoeffs(band(FilterType::notch, 1000, 1, kNaN), 48000).isIdentity());
}

TEST(SVFDesign, BandFrequencyQAndGainAreClampedBeforeTheDesign) {
    struct Case {
        EQBand given, designedAs;
        double fs;
    };
    // The upper frequency limit follows the sample rate, 0.45 * 44100 = 19845 Hz, while the limits
    // of 20 Hz, 24 dB and Q 0.1 to 20 are fixed.
    const Case cases[] = {
        {band(FilterType::peaking, 30000, 1, 6), band(FilterType::peaking, 19845, 1, 6), 44100},
        {band(FilterType::peaking, 5, 1, 6), band(FilterType::peaking, 20, 1, 6), 44100},
        {band(FilterType::peaking, 1000, 1, 30), band(FilterType::peaking, 1000, 1, 24), 48000},
        {band(FilterType::lowpass, 1000, 0.01, 0), band(FilterType::lowpass, 1000, 0.1, 0), 48000},
        {band(FilterType::lowpass, 1000, 50, 0), band(FilterType::lowpass, 1000, 20, 0), 48000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(makeBandSVFCoeffs(c.given, c.fs), makeBandSVFCoeffs(c.designedAs, c.fs)) << c.given.freq;
    }
    // Both sides of each pair above pass through the same function, so these two checks tie g to
    // an absolute value, tan(pi f / fs) at the clamped frequency.
    EXPECT_EQ(makeBandSVFCoeffs(band(FilterType::peaking, 30000, 1, 6), 44100).g, std::tan(pi * 19845 / 44100));
    EXPECT_EQ(makeBandSVFCoeffs(band(FilterType::lowpass, 5, 1, 0), 44100).g, std::tan(pi * 20 / 44100));
}

TEST(SVFDesign, SoloAuditionAndDetectorFiltersSitWhereTheBandActs) {
    // The square root of 2, which is k = 1 / Q for a Butterworth section with a Q of about 0.707.
    constexpr double bw = 1.414213562373095;
    struct Case {
        const char* what;
        SVFCoeffs actual;
        // fs is the rate the design runs at, which differs from the rate passed in for the last
        // two rows. The mix m0, m1, m2 selects the shape: (0, k, 0) is a band-pass with unity
        // peak, (0, 0, 1) a low-pass and (1, -k, -1) a high-pass.
        double fs, cutoff, k, m0, m1, m2;
    };
    // Cutoffs are moved and then limited. Solo takes a low shelf at 100 Hz to 160 Hz, but the 20
    // Hz low-pass gets 40 Hz, and a high shelf at 100 Hz goes to 65 Hz, but the one at 30 Hz gets
    // 25 Hz, not 19.5. The detector uses a factor of 1.5 instead, and 5000 * 1.5 is held to 0.45 *
    // 8000 = 3600 Hz.
    const Case cases[] = {
        {"solo of a 10 Hz peak", makeSoloAuditionSVFCoeffs(band(FilterType::peaking, 10, 1, 6), 48000), 48000, 25,
         1 / 1.35, 0, 1 / 1.35, 0},
        {"solo of a disabled notch, Q 0.05",
         makeSoloAuditionSVFCoeffs(band(FilterType::notch, 500, 0.05, 0, false), 48000), 48000, 500, 1 / 0.7, 0, 1 / 0.7,
         0},
        {"solo of a bandpass, Q 30", makeSoloAuditionSVFCoeffs(band(FilterType::bandpass, 500, 30, 0), 48000), 48000, 500,
         1.0 / 6, 0, 1.0 / 6, 0},
        {"solo of a 100 Hz lowshelf", makeSoloAuditionSVFCoeffs(band(FilterType::lowshelf, 100, 1, 6), 48000), 48000,
         160, bw, 0, 0, 1},
        {"solo of a 20 Hz lowpass", makeSoloAuditionSVFCoeffs(band(FilterType::lowpass, 20, 1, 0), 48000), 48000, 40, bw,
         0, 0, 1},
        {"solo of a 100 Hz highshelf", makeSoloAuditionSVFCoeffs(band(FilterType::highshelf, 100, 1, 6), 48000), 48000,
         65, bw, 1, -bw, -1},
        {"solo of a 30 Hz highshelf", makeSoloAuditionSVFCoeffs(band(FilterType::highshelf, 30, 1, 6), 48000), 48000, 25,
         bw, 1, -bw, -1},
        {"detector of a peak, Q 10", makeDetectorSVFCoeffs(FilterType::peaking, 1000, 10, 48000), 48000, 1000, 0.25, 0,
         0.25, 0},
        {"detector of a peak, Q 0.5", makeDetectorSVFCoeffs(FilterType::peaking, 1000, 0.5, 48000), 48000, 1000, 1 / 0.7,
         0, 1 / 0.7, 0},
        {"detector of a 100 Hz lowshelf", makeDetectorSVFCoeffs(FilterType::lowshelf, 100, 1, 48000), 48000, 150, bw, 0,
         0, 1},
        {"detector of a 100 Hz highshelf", makeDetectorSVFCoeffs(FilterType::highshelf, 100, 1, 48000), 48000, 100 / 1.5,
         bw, 1, -bw, -1},
        {"detector above 384 kHz runs at 384 kHz", makeDetectorSVFCoeffs(FilterType::peaking, 200000, 1, 500000), 384000,
         172800, 1, 0, 1, 0},
        {"detector below 8 kHz runs at 8 kHz", makeDetectorSVFCoeffs(FilterType::lowshelf, 5000, 1, 4000), 8000, 3600, bw,
         0, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(c.actual.g, std::tan(pi * c.cutoff / c.fs)) << c.what;
        EXPECT_DOUBLE_EQ(c.actual.k, c.k) << c.what;
        EXPECT_EQ(c.actual.m0, c.m0) << c.what;
        EXPECT_DOUBLE_EQ(c.actual.m1, c.m1) << c.what;
        EXPECT_EQ(c.actual.m2, c.m2) << c.what;
        // Computed from the actual g and k, so a rounding difference tolerated above can't spill
        // into this exact check. The order of the operands matters for the last bit.
        EXPECT_EQ(c.actual.a1, 1 / ((c.actual.g + c.actual.k) * c.actual.g + 1)) << c.what;
    }
}
