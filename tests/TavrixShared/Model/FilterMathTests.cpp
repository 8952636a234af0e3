/*
 * Checks the equaliser's filter maths, its gain curves and its frequency labels against tables of
 * expected values. Bands built by a small helper go through the coefficient design functions, and
 * the results are compared with reference sections and decibel points from an included fixture
 * table that several tests read. The same response is also asked for by different routes, from a
 * band, from one section and from a cascade, and the routes have to agree. Where two designs
 * should come from the same computation the comparison is exact; against reference numbers it has
 * a tolerance.
 */
#include "TavrixShared/Model/EQDSPConstants.hpp"
#include "TavrixShared/Model/FilterMath.hpp"
#include "TavrixShared/Model/FrequencyText.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tavrix;

namespace {

// NaN equals nothing, itself included, so it serves here only as an input or a coefficient; an
// expected value of NaN could not be matched with EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct FixturePoint {
    double freq;
    double db;
};

// One reference design: the band's settings, the coefficients they must give and the response in
// dB at some frequencies. The text in what is the lookup key for fixture(), so renaming a row
// breaks the tests that ask for it. The flag solo selects which design function the row is checked
// against.
struct FixtureSection {
    const char* what;
    FilterType type;
    double freq, q, gain, sampleRate;
    bool solo;
    BiquadCoeffs expected;
    std::vector<FixturePoint> points;
};

#include "TavrixShared/Model/fixtures/FilterFixture.inc"

// Fields without a parameter here, such as the dynamic range, keep the defaults of EQBand; a test
// that needs them sets them on the returned copy.
EQBand band(FilterType type, double freq, double q, double gain, bool enabled = true) {
    EQBand b;
    b.type = type;
    b.freq = freq;
    b.q = q;
    b.gain = gain;
    b.enabled = enabled;
    return b;
}

// The tolerance is absolute and applies to each coefficient by itself, so a failure names the one
// that drifted.
void expectCoeffsNear(const BiquadCoeffs& actual, const BiquadCoeffs& expected, double tol) {
    EXPECT_NEAR(actual.b0, expected.b0, tol);
    EXPECT_NEAR(actual.b1, expected.b1, tol);
    EXPECT_NEAR(actual.b2, expected.b2, tol);
    EXPECT_NEAR(actual.a1, expected.a1, tol);
    EXPECT_NEAR(actual.a2, expected.a2, tol);
}

// Returns a reference into the table, found by exact text. A misspelt name throws, which
// GoogleTest reports as a failure, so a test cannot go on with a wrong row.
const FixtureSection& fixture(const std::string& what) {
    for (const auto& row : kFixtureSections)
        if (row.what == what) return row;
    throw std::runtime_error("no fixture row " + what);
}

// Matches the frequency exactly and does not interpolate, so only a frequency listed in that row
// can be asked for; another one throws.
double fixtureDB(const std::string& what, double freq) {
    for (const auto& p : fixture(what).points)
        if (p.freq == freq) return p.db;
    throw std::runtime_error("no fixture point");
}

} // namespace

TEST(FilterMath, sectionsAndTheirMagnitudesMatchTheBilinearReference) {
    for (const auto& row : kFixtureSections) {
        SCOPED_TRACE(row.what);
        const EQBand b = band(row.type, row.freq, row.q, row.gain);
        const BiquadCoeffs k =
            row.solo ? computeSoloAuditionCoeffs(b, row.sampleRate) : computeBiquadCoeffs(b, row.sampleRate);
        // Coefficients are held to 1e-12 but decibels only to 1e-6, because the logarithm
        // magnifies small errors where the response is deep down.
        expectCoeffsNear(k, row.expected, 1e-12);
        for (const auto& p : row.points) {
            SCOPED_TRACE(p.freq);
            EXPECT_NEAR(evalBiquadMagnitudeDB(k, p.freq, row.sampleRate), p.db, 1e-6);
            // biquadMagnitudeDB designs the ordinary section from the band itself, so it has no
            // counterpart for a solo row, whose reference belongs to the audition filter.
            if (!row.solo) {
                EXPECT_NEAR(biquadMagnitudeDB(b, p.freq, row.sampleRate), p.db, 1e-6);
            }
        }
    }
}

TEST(FilterMath, cascadeOfActiveBandsIsTheSumOfTheirResponses) {
    std::vector<EQBand> bands;
    // Only rows at the cascade's own rate qualify: the sum in kCascadePoints holds for one sample
    // rate, and solo rows are not part of the ordinary chain.
    for (const auto& row : kFixtureSections)
        if (!row.solo && row.sampleRate == kCascadeSampleRate) bands.push_back(band(row.type, row.freq, row.q, row.gain));
    bands.push_back(band(FilterType::peaking, 2000, 1, 0.0005)); // below the activity threshold
    // Disabled despite its 12 dB. Both bands that must be dropped stand at the end, so the index
    // of a section is still the index of its band in the loop below.
    bands.push_back(band(FilterType::peaking, 2000, 1, 12, false));

    const std::vector<BiquadCoeffs> sections = precomputeActiveBiquadCoeffs(bands, kCascadeSampleRate);
    // Has to be an ASSERT: the loop indexes bands by the section count, and a wrong count would
    // pair sections with the wrong bands or read past the end.
    ASSERT_EQ(sections.size(), bands.size() - 2);
    for (std::size_t i = 0; i < sections.size(); ++i)
        EXPECT_EQ(sections[i], computeBiquadCoeffs(bands[i], kCascadeSampleRate));
    for (const auto& p : kCascadePoints) {
        SCOPED_TRACE(p.freq);
        EXPECT_NEAR(evalCascadeMagnitudeDB(sections, p.freq, kCascadeSampleRate), p.db, 1e-6);
    }
    // A rate of zero or below gives an empty list, not a list of identity sections, although the
    // bands themselves are active.
    EXPECT_TRUE(precomputeActiveBiquadCoeffs(bands, 0).empty());
    EXPECT_TRUE(precomputeActiveBiquadCoeffs(bands, -48000).empty());
}

// Each section is floored by itself and the cascade adds decibels: 3 · 600 - 7 · 180 = 540.
// Multiplying plain magnitudes would not survive the long rows. Twenty sections of 1e30 make
// 1e600, beyond the largest double of about 1.8e308, and twenty floors of 1e-18 in power make
// 1e-360, which underflows to zero.
TEST(FilterMath, magnitudesAreFlooredAndLongCascadesNeitherUnderflowNorOverflow) {
    const BiquadCoeffs silent{0, 0, 0, 0, 0};   // numerator 0: -180 dB
    const BiquadCoeffs loud{1e30, 0, 0, 0, 0};  // +600 dB
    const BiquadCoeffs pole{1, 0, 0, -1, 0};    // denominator 0 at DC: +180 dB
    const BiquadCoeffs broken{kNaN, 0, 0, 0, 0};
    struct Case {
        const char* what;
        std::vector<BiquadCoeffs> sections;
        double db;
    };
    const std::vector<Case> cases = {
        {"empty cascade", {}, 0},
        {"one silent section", {silent}, -180},
        {"a NaN coefficient reads as the floor", {broken}, -180},
        {"a vanishing denominator is floored", {pole}, 180},
        {"twenty silent sections", std::vector<BiquadCoeffs>(20, silent), -3600},
        {"twenty loud sections", std::vector<BiquadCoeffs>(20, loud), 12000},
        {"loud then silent", {loud, loud, loud, silent, silent, silent, silent, silent, silent, silent}, 540},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // At DC: cos ω = cos 2ω = 1, sin ω = sin 2ω = 0.
        EXPECT_NEAR(evalCascadeMagnitudeDB(c.sections, 1, 0, 1, 0), c.db, 1e-9);
        // A cascade of one must read the same as the single-section function, here at 0 Hz, where
        // the cosines and sines are those passed above.
        if (c.sections.size() == 1) {
            EXPECT_NEAR(evalBiquadMagnitudeDB(c.sections[0], 0.0, 48000.0), c.db, 1e-9);
        }
    }
}

// The guard lies at 0.49 of the rate and includes its limit: 0.49 · 48000 = 23520 reads 0 dB,
// while 23519.9 still gets the real response. NaN frequencies and rates, and rates of zero or
// below, read 0 dB as well.
TEST(FilterMath, responsesAreZeroAtAndAboveTheNyquistGuardAndForUnusableRates) {
    const EQBand lowpass = band(FilterType::lowpass, 1000, 0.7, 0);
    const BiquadCoeffs k = computeBiquadCoeffs(lowpass, 48000);
    const std::vector<BiquadCoeffs> list = {k};
    struct Case {
        double freq, sampleRate;
        bool zero;
    };
    const Case cases[] = {
        {23520, 48000, true}, {23519.9, 48000, false}, {30000, 48000, true}, {kNaN, 48000, true},
        {1000, 0, true},      {1000, -48000, true},    {1000, kNaN, true},   {10000, 48000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.freq << " Hz at " << c.sampleRate);
        // Three routes to one response. They share the guard, so a change to it in one of them
        // alone shows up here.
        const double one = evalBiquadMagnitudeDB(k, c.freq, c.sampleRate);
        const double cascade = evalCascadeMagnitudeDB(list, c.freq, c.sampleRate);
        const double ofBand = biquadMagnitudeDB(lowpass, c.freq, c.sampleRate);
        if (c.zero) {
            EXPECT_EQ(one, 0);
            EXPECT_EQ(cascade, 0);
            EXPECT_EQ(ofBand, 0);
        } else {
            // The real response must be clearly different from the 0 dB of the guard. Both
            // frequencies in such rows are at least a decade above the 1 kHz cutoff, where a
            // second-order lowpass is far below -20 dB.
            EXPECT_LT(one, -20);
            EXPECT_DOUBLE_EQ(cascade, one);
            EXPECT_DOUBLE_EQ(ofBand, one);
        }
    }
}

// Input that cannot be designed, and bands that would do nothing, give exactly the identity
// section, which passes audio unchanged and reads 0 dB. The rate 1e-310 is positive and finite, so
// a plain check lets it through, yet even 20 Hz divided by it is 2e311, more than a double can
// hold.
TEST(FilterMath, unusableInputGivesTheIdentitySection) {
    struct Case {
        const char* what;
        EQBand band;
        double sampleRate;
    };
    const EQBand peak = band(FilterType::peaking, 1000, 1, 6);
    const std::vector<Case> cases = {
        {"rate 0", peak, 0},
        {"negative rate", peak, -44100},
        {"infinite rate", peak, kInf},
        {"NaN rate", peak, kNaN},
        {"subnormal rate overflows the angle", peak, 1e-310},
        {"disabled", band(FilterType::peaking, 1000, 1, 6, false), 48000},
        {"NaN frequency", band(FilterType::lowpass, kNaN, 1, 0), 48000},
        {"infinite Q", band(FilterType::highpass, 100, kInf, 0), 48000},
        {"gain within 0.001 dB", band(FilterType::peaking, 1000, 1, 0.0005), 48000},
        {"small cut", band(FilterType::highshelf, 1000, 1, -0.0009), 48000},
        {"NaN gain of a shelf", band(FilterType::lowshelf, 100, 1, kNaN), 48000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(computeBiquadCoeffs(c.band, c.sampleRate), BiquadCoeffs::identity());
        EXPECT_EQ(biquadMagnitudeDB(c.band, 1000, c.sampleRate), 0);
    }
    // The audition filter is tested with bad rates only, because it does not give up on a disabled
    // band, a flat gain or a NaN frequency; the next test shows what it does with those.
    for (double rate : {0.0, -1.0, kInf, kNaN, 1e-310}) {
        SCOPED_TRACE(rate);
        EXPECT_EQ(computeSoloAuditionCoeffs(peak, rate), BiquadCoeffs::identity());
    }
}

// Compares an out-of-range band with one set to the limit. The top frequency is the lower of 20
// kHz and 0.45 of the rate: 0.45 · 44100 = 19845 wins at 44.1 kHz, but 0.45 · 48000 = 21600 gives
// way to 20 kHz.
TEST(FilterMath, clampsAndFallbacksDesignTheSameSectionAsTheirLimit) {
    struct Case {
        const char* what;
        bool solo;
        EQBand given, same;
        double sampleRate;
    };
    // A shelf's coefficients depend on frequency, Q and gain alike, so a missing clamp on one of
    // them changes the result.
    const auto hs = [](double f, double q, double g) { return band(FilterType::highshelf, f, q, g); };
    const std::vector<Case> cases = {
        {"30 kHz at 44.1 kHz is 0.45 of the rate", false, hs(30000, 1, 6), hs(19845, 1, 6), 44100},
        {"30 kHz at 48 kHz is 20 kHz", false, hs(30000, 1, 6), hs(20000, 1, 6), 48000},
        {"5 Hz is 20 Hz", false, hs(5, 1, 6), hs(20, 1, 6), 48000},
        {"Q 0 is 0.1", false, hs(1000, 0, 6), hs(1000, 0.1, 6), 48000},
        {"Q 50 is 20", false, hs(1000, 50, 6), hs(1000, 20, 6), 48000},
        {"+40 dB is +24", false, hs(1000, 1, 40), hs(1000, 1, 24), 48000},
        {"-40 dB is -24", false, hs(1000, 1, -40), hs(1000, 1, -24), 48000},
        {"a notch ignores a NaN gain", false, band(FilterType::notch, 1000, 4, kNaN),
         band(FilterType::notch, 1000, 4, 0), 48000},
        {"a bandpass ignores an infinite gain", false, band(FilterType::bandpass, 1000, 4, kInf),
         band(FilterType::bandpass, 1000, 4, -3), 48000},
        {"solo ignores enabled and gain", true, band(FilterType::peaking, 500, 2, 0, false),
         band(FilterType::peaking, 500, 2, 9), 48000},
        {"solo of a NaN frequency is at 1 kHz", true, band(FilterType::bandpass, kNaN, 2, 0),
         band(FilterType::bandpass, 1000, 2, 0), 48000},
        {"solo of a NaN Q uses a detector Q of 1.35", true, band(FilterType::notch, 700, kNaN, 0),
         band(FilterType::notch, 700, 1, 0), 48000},
        {"solo centre is at least 25 Hz", true, band(FilterType::peaking, 10, 1, 0),
         band(FilterType::peaking, 25, 1, 0), 48000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.solo) {
            EXPECT_EQ(computeSoloAuditionCoeffs(c.given, c.sampleRate), computeSoloAuditionCoeffs(c.same, c.sampleRate));
            // Without this check a row would also pass if both bands fell back to the identity
            // section.
            EXPECT_NE(computeSoloAuditionCoeffs(c.given, c.sampleRate), BiquadCoeffs::identity());
        } else {
            EXPECT_EQ(computeBiquadCoeffs(c.given, c.sampleRate), computeBiquadCoeffs(c.same, c.sampleRate));
            EXPECT_NE(computeBiquadCoeffs(c.given, c.sampleRate), BiquadCoeffs::identity());
        }
    }
}

TEST(FilterMath, bandActivityTests) {
    // With a static gain of 0 the band is not active, yet its dynamic range of 6 dB means the DSP
    // has to keep it.
    EQBand dynamicOnly = band(FilterType::peaking, 1000, 1, 0);
    dynamicOnly.dynamicRangeDB = 6;
    EQBand disabledDynamic = dynamicOnly;
    disabledDynamic.enabled = false;
    struct Case {
        const char* what;
        EQBand band;
        bool active, dynamic, dsp;
    };
    const std::vector<Case> cases = {
        {"boosting peak", band(FilterType::peaking, 1000, 1, 3), true, false, true},
        {"flat peak", band(FilterType::peaking, 1000, 1, 0.001), false, false, false},
        {"notch with NaN gain", band(FilterType::notch, 1000, 1, kNaN), true, false, true},
        {"disabled lowpass", band(FilterType::lowpass, 1000, 1, 0, false), false, false, false},
        {"NaN frequency", band(FilterType::lowpass, kNaN, 1, 0), false, false, false},
        {"only dynamic", dynamicOnly, false, true, true},
        {"disabled dynamic", disabledDynamic, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isBandActive(c.band), c.active);
        EXPECT_EQ(isBandDynamicActive(c.band), c.dynamic);
        EXPECT_EQ(isBandActiveInDSP(c.band), c.dsp);
    }
}

// The peak starts from 0 dB, so curves that only cut report 0. A grid alone could step over a
// narrow band: with Q 10 the 6 dB top at 1000 Hz is reached exactly only by probing the band's own
// frequency.
TEST(FilterMath, curvePeakFindsTheHighestPointButNeverBelowZero) {
    const double quickBassAt20Hz = fixtureDB("lowshelf +3 dB at 100 Hz", 20);
    struct Case {
        const char* what;
        std::vector<EQBand> bands;
        QuickEQOffset quick;
        double sampleRate;
        double peak;
    };
    const std::vector<Case> cases = {
        {"empty preset, Quick EQ bass +3 dB peaks at the lowest grid point", {}, {3, 0, 0}, 48000, quickBassAt20Hz},
        {"a narrow peak between grid points is found by its probe",
         {band(FilterType::peaking, 1000, 10, 6)}, {}, 48000, 6.0},
        {"cuts only", {band(FilterType::peaking, 1000, 1, -6), band(FilterType::lowshelf, 100, 0.5, -3)}, {}, 48000, 0},
        {"all disabled", {band(FilterType::peaking, 1000, 1, 6, false)}, {}, 48000, 0},
        {"Quick EQ below 0.05 dB counts for nothing", {}, {0.04, 0.04, -0.04}, 48000, 0},
        {"no usable rate", {band(FilterType::peaking, 1000, 1, 6)}, {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(maxPresetCurvePeakDB(c.bands, c.quick, c.sampleRate), c.peak, 1e-9);
    }

    // This type has nothing but a bands member, which shows that the overload taking a preset asks
    // for no more than that.
    struct Holder {
        std::vector<EQBand> bands;
    };
    const Holder preset{{band(FilterType::highshelf, 8000, 0.7071067811865475, 4.5)}};
    // The highest grid point below 0.49·48 kHz is 20 kHz, just short of the fixture's 21.6 kHz.
    const double peak = maxPresetCurvePeakDB(preset, QuickEQOffset{}, 48000);
    // The fixture has no point at 20 kHz, so the peak is bracketed: a high shelf with this Q keeps
    // rising with frequency, and 20 kHz lies between 10 and 21.6 kHz.
    EXPECT_GT(peak, fixtureDB("highshelf +4.5 dB at 8 kHz", 10000));
    EXPECT_LT(peak, fixtureDB("highshelf +4.5 dB at 8 kHz", 21600));
}

TEST(EQDSPConstants, gainCurves) {
    // Depths are limited to 3 to 24 dB, and a value that is not finite becomes 12. Minus infinity
    // also gives 12 and not 3, so finiteness has to be tested before the limits.
    struct Ducking {
        double depth, usedDepth;
    };
    for (const auto& c : {Ducking{1, 3}, Ducking{40, 24}, Ducking{kNaN, 12}, Ducking{-kInf, 12}, Ducking{12, 12},
                          Ducking{7.5, 7.5}}) {
        SCOPED_TRACE(c.depth);
        EXPECT_EQ(EQDSPConstants::clampDuckingDepthDB(c.depth), c.usedDepth);
        // The raw depth is passed on purpose: duckingLinearGain applies the limits itself. For 12
        // dB the gain is 10^(-0.6), about 0.2512.
        EXPECT_NEAR(EQDSPConstants::duckingLinearGain(c.depth), std::pow(10.0, -c.usedDepth / 20), 1e-15);
    }
    EXPECT_NEAR(EQDSPConstants::duckingLinearGain(12), 0.2512, 1e-4);

    // The weight is 1 up to a volume of 0.05 and 0 from 0.6 on, with a smooth step between, so the
    // midpoint 0.325 gives 0.5. A NaN volume gives 0, hence no boost.
    struct Loudness {
        float volume;
        double weight;
    };
    // 0.4: t = 0.2/0.55, t²(3 - 2t) = 0.300526...
    for (const auto& c : {Loudness{0.05f, 1}, Loudness{0.325f, 0.5}, Loudness{0.6f, 0}, Loudness{1.0f, 0},
                          Loudness{-0.2f, 1}, Loudness{0.0f, 1}, Loudness{0.4f, 0.30052592036063106},
                          Loudness{std::numeric_limits<float>::quiet_NaN(), 0}, Loudness{2.0f, 0}}) {
        SCOPED_TRACE(c.volume);
        EXPECT_NEAR(EQDSPConstants::loudnessIntensity(c.volume), c.weight, 1e-6);
    }

    // Intensity is limited to 0 to 1 and scales a full boost of 5.5 dB bass and 2.4 dB air.
    // Headroom takes back three quarters of the bass: 0.75 · 2.75 = 2.0625.
    struct Boost {
        double intensity;
        EQDSPConstants::LoudnessBoost boost;
        double headroom;
    };
    for (const auto& c : {Boost{0.5, {2.75, 1.2}, -2.0625}, Boost{2, {5.5, 2.4}, -4.125}, Boost{-1, {0, 0}, 0},
                          Boost{kNaN, {0, 0}, 0}}) {
        SCOPED_TRACE(c.intensity);
        const auto b = EQDSPConstants::loudnessBoostDB(c.intensity);
        EXPECT_NEAR(b.bassDB, c.boost.bassDB, 1e-12);
        EXPECT_NEAR(b.airDB, c.boost.airDB, 1e-12);
        EXPECT_NEAR(EQDSPConstants::loudnessHeadroomDB(b.bassDB), c.headroom, 1e-12);
    }
    for (double bad : {-3.0, 0.0, kInf, kNaN}) EXPECT_EQ(EQDSPConstants::loudnessHeadroomDB(bad), 0) << bad;

    // The rows between the ends lie on x²(5 - 2x)/3; for 0.5 that is 0.25 · 4/3 = 1/3. Very close
    // to the ends the gain snaps: 0.9995 gives 1, where the curve would give 0.99933, and 0.0009
    // gives 0. Muting overrides the position.
    struct Master {
        float position;
        bool muted;
        double gain;
    };
    for (const auto& c : {Master{0.5f, false, 1.0 / 3}, Master{0.9995f, false, 1}, Master{0.0009f, false, 0},
                          Master{0.5f, true, 0}, Master{1.0f, true, 0}, Master{0.25f, false, 0.09375},
                          Master{0.75f, false, 0.65625}, Master{0.9f, false, 0.864}, Master{0.997f, false, 0.995997},
                          Master{std::numeric_limits<float>::quiet_NaN(), false, 0}}) {
        SCOPED_TRACE(testing::Message() << c.position << (c.muted ? " muted" : ""));
        EXPECT_NEAR(EQDSPConstants::softwareMasterLinearGain(c.position, c.muted), c.gain, 1e-6);
    }
}

TEST(FrequencyText, frequenciesAndNotes) {
    // The unit is chosen before rounding, so 999.6 becomes "1000 Hz" and not "1 kHz". A trailing
    // ".0" is dropped, which turns 1960 into "2 kHz", and a half rounds up, 62.5 to 63.
    struct Freq {
        double freq;
        const char* text;
    };
    for (const auto& c : {Freq{999.4, "999 Hz"}, Freq{999.6, "1000 Hz"}, Freq{1000, "1 kHz"}, Freq{1960, "2 kHz"},
                          Freq{1500, "1.5 kHz"}, Freq{12340, "12.3 kHz"}, Freq{20, "20 Hz"}, Freq{62.5, "63 Hz"},
                          Freq{19845, "19.8 kHz"}, Freq{kNaN, "\u2014"}, Freq{kInf, "\u2014"}}) {
        EXPECT_EQ(formatFrequency(c.freq), c.text) << c.freq;
    }

    // The nearest semitone counted from A4 = 440 Hz names the note, limited to C0 through F10. For
    // 21999 Hz, 12 · log2(21999/440) is about 67.7, so 68 semitones up, F10. NaN ends at the top
    // limit, minus infinity at the bottom one.
    struct Note {
        double freq;
        const char* name;
    };
    for (const auto& c : {Note{440, "A4"}, Note{261.63, "C4"}, Note{466.16, "A#4"}, Note{27.5, "A0"},
                          Note{4186.01, "C8"}, Note{16, "C0"}, Note{5, "C0"}, Note{-kInf, "C0"},
                          Note{21999, "F10"}, Note{22000, "F10"}, Note{kNaN, "F10"}, Note{1e9, "F10"}}) {
        EXPECT_EQ(musicalNoteName(c.freq), c.name) << c.freq;
    }
}
