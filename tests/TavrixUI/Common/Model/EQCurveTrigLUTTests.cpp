/*
 * Checks the precomputed frequency tables behind the EQ curve against a direct evaluation of the
 * same filters. Tables come from a process-wide cache keyed by step count and whole-number rate,
 * and a cascade of biquad coefficients is then evaluated over the table's grid with an offset in
 * dB added. Points at or above 0.49 of the sample rate are not evaluated and give just the offset.
 * The cache outlives each test, so the tests that probe its size use keys of their own and can't
 * assume it starts empty.
 */
#include "TavrixUI/Common/Model/EQCurveTrigLUT.hpp"
#include "TavrixUI/Graph/Model/GraphBands.hpp"

#include "TavrixShared/Model/NamedPreset.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace tavrix;
using namespace tavrix::test;

TEST(EQCurveTrigLUT, SharedTablesClampStepsAndNormaliseTheRate) {
    // A grid has one point more than it has steps, so 9 points mean that 0 steps were raised to 8.
    EXPECT_EQ(EQCurveTrigLUT::shared(0, 48000)->count, 9);
    EXPECT_EQ(EQCurveTrigLUT::shared(5000, 48000)->steps, 2048);
    // The constructor takes the step count as given; the limit of 2048 belongs to shared().
    EXPECT_EQ(EQCurveTrigLUT(5000, 48000).steps, 5000);
    struct Row {
        double rate, expected;
    };
    // A rate that isn't a number falls back to 48000, one that is too low rises to 8000, and
    // fractions are rounded to the nearest whole rate, with the half going up.
    const Row rows[] = {{std::numeric_limits<double>::quiet_NaN(), 48000},
                        {7000, 8000},
                        {0, 8000},
                        {44100.4, 44100},
                        {44100.5, 44101}};
    for (const Row& r : rows) EXPECT_EQ(EQCurveTrigLUT::shared(16, r.rate)->sampleRate, r.expected) << r.rate;
}

TEST(EQCurveTrigLUT, TheGridRunsFrom20HzTo20kHzAndOnlyPointsBelow049OfTheRateAreValid) {
    const auto t = EQCurveTrigLUT::shared(350, 44100);
    EXPECT_NEAR(t->freqs.front(), 20, 1e-9);
    EXPECT_NEAR(t->freqs.back(), 20000, 1e-6);
    EXPECT_EQ(t->validCount, t->count);
    const auto low = EQCurveTrigLUT::shared(350, 8000);
    // The limit is 0.49 * 8000 = 3920 Hz. Point i lies at 20 * 1000^(i/350), which passes 3920 at
    // i = 267.4, so points 0 to 267 are valid: 268 of them, or 67 groups of four.
    EXPECT_EQ(low->validCount, 268);
    EXPECT_EQ(low->validVecCount, 67);
    const auto low512 = EQCurveTrigLUT::shared(512, 8000);
    // With 512 steps the limit is passed at i = 391.2, which gives 392 points and 98 groups of
    // four.
    EXPECT_EQ(low512->validCount, 392);
    EXPECT_EQ(low512->validVecCount, 98);
    // Point 300 is past the valid range and holds neutral values, the ones a frequency of zero
    // would give, instead of leftovers.
    EXPECT_EQ(low->cosW[300], 1);
    EXPECT_EQ(low->phi[300], 0);
}

TEST(EQCurveTrigLUT, AnEmptyOrIdentityCascadeGivesTheOffsetEverywhere) {
    const auto t = EQCurveTrigLUT::shared(36, 48000);
    for (const auto& cascade : {std::vector<BiquadCoeffs>{}, std::vector<BiquadCoeffs>{BiquadCoeffs::identity()}})
        for (double v : t->responseDB(cascade, -3.5)) EXPECT_NEAR(v, -3.5, 1e-9);
}

TEST(EQCurveTrigLUT, TheCascadeMatchesTheSharedFilterMathsAndKeepsTheOffsetAboveTheValidRange) {
    const auto t = EQCurveTrigLUT::shared(350, 8000);
    // At a rate of 8000 the last band sits close below the 3920 Hz limit, so the curve is far from
    // flat where the valid range ends and a wrong cut-off would show.
    const std::vector<EQBand> bands = {peak(100, 6), peak(1000, -4, 2), peak(3000, 9, 0.7)};
    const auto coeffs = precomputeActiveBiquadCoeffs(bands, 8000);
    const auto db = t->responseDB(coeffs, 1.5);
    for (int i = 0; i < t->count; i += 7) {
        const double expected =
            i < t->validCount ? evalCascadeMagnitudeDB(coeffs, t->freqs[i], 8000) + 1.5 : 1.5;
        EXPECT_NEAR(db[i], expected, 1e-6) << t->freqs[i];
        EXPECT_NEAR(EQCurveTrigLUT::responseDBAtFrequency(coeffs, 1.5, t->freqs[i], 8000), expected, 1e-6);
    }
    // Handed over empty: bandResponseDB sizes the vector to the whole grid itself. It takes no
    // offset, so a point above the valid range is 0 here, not 1.5.
    std::vector<double> single;
    t->bandResponseDB(coeffs[0], single);
    ASSERT_EQ(single.size(), static_cast<size_t>(t->count));
    EXPECT_NEAR(single[0], evalBiquadMagnitudeDB(coeffs[0], t->freqs[0], 8000), 1e-6);
    EXPECT_EQ(single.back(), 0);
}

TEST(EQCurveTrigLUT, LongCascadesAreEvaluatedInChunksWithoutLosingPrecision) {
    const auto t = EQCurveTrigLUT::shared(64, 48000);
    // Counts on and off a round multiple, so a last chunk that is only partly filled is evaluated
    // too.
    for (size_t n : {9u, 16u, 25u}) {
        std::vector<EQBand> bands;
        for (size_t k = 0; k < n; ++k) bands.push_back(peak(30.0 * static_cast<double>(k + 1), k % 2 ? 5 : -3));
        const auto coeffs = precomputeActiveBiquadCoeffs(bands, 48000);
        const auto db = t->responseDB(coeffs, 0);
        for (int i = 0; i < t->count; i += 9)
            EXPECT_NEAR(db[i], evalCascadeMagnitudeDB(coeffs, t->freqs[i], 48000), 1e-6) << n;
    }
}

TEST(EQCurveTrigLUT, ASeventeenthKeyEmptiesTheCacheSoTheFirstKeyIsBuiltAgain) {
    const auto first = EQCurveTrigLUT::shared(100, 11025);
    EXPECT_EQ(EQCurveTrigLUT::shared(100, 11025), first);
    // The first key plus these sixteen make seventeen, one more than the cache holds, so it is
    // emptied somewhere in this loop however full it was before.
    for (int k = 1; k <= 16; ++k) EQCurveTrigLUT::shared(100 + k, 11025);
    // Holding first keeps the old table alive, so a new one can't land at the same address and the
    // pointers are sure to differ if it was rebuilt.
    EXPECT_NE(EQCurveTrigLUT::shared(100, 11025), first);
}

TEST(EQCurveTrigLUT, ThePointResponseIgnoresUnusableFrequencies) {
    const auto coeffs = precomputeActiveBiquadCoeffs(std::vector<EQBand>{peak(1000, 6)}, 48000);
    // The limit itself, 0.49 * 48000 = 23520 Hz, already counts as unusable. The result is
    // compared exactly, since the offset must come back untouched.
    for (double f : {0.0, -5.0, std::numeric_limits<double>::infinity(), 0.49 * 48000, 30000.0})
        EXPECT_EQ(EQCurveTrigLUT::responseDBAtFrequency(coeffs, 2, f, 48000), 2) << f;
}

TEST(EQCurveTrigLUT, EveryBuiltInPresetAndLongRandomCascadesMatchTheDirectEvaluation) {
    std::vector<std::vector<EQBand>> cascades;
    for (const NamedPreset& p : NamedPreset::builtInFactoryPresets()) cascades.push_back(p.preset.bands);
    // A fixed seed keeps the generator's sequence the same from run to run.
    std::mt19937 rng(50);
    // Drawing the logarithm spreads the bands evenly over the decades; drawing the frequency
    // itself would put about nine in ten above 2 kHz.
    std::uniform_real_distribution<double> logFreq(std::log10(20.0), std::log10(20000.0)), gain(-24, 24), q(0.2, 8);
    const FilterType gainTypes[] = {FilterType::lowshelf, FilterType::peaking, FilterType::highshelf};
    for (size_t n : {9u, 16u, 17u, 32u}) {
        std::vector<EQBand> bands;
        for (size_t k = 0; k < n; ++k) {
            EQBand b = peak(std::pow(10.0, logFreq(rng)), gain(rng), q(rng));
            b.type = gainTypes[k % 3];
            bands.push_back(b);
        }
        cascades.push_back(bands);
    }
    // At both rates 0.49 of the rate lies above 20 kHz (21609 Hz for 44100), so the whole grid is
    // valid and the comparison needs no case for points beyond it.
    for (double rate : {44100.0, 96000.0}) {
        const auto t = EQCurveTrigLUT::shared(512, rate);
        for (const auto& bands : cascades) {
            const auto coeffs = precomputeActiveBiquadCoeffs(bands, rate);
            const auto db = t->responseDB(coeffs, -1);
            for (int i = 0; i < t->count; ++i) {
                const double direct = evalCascadeMagnitudeDB(coeffs, t->freqs[i], rate);
                // Extremely deep levels are left out of the comparison, which otherwise demands
                // agreement within a millionth of a dB.
                if (direct <= -150) continue;
                ASSERT_NEAR(db[i], direct - 1, 1e-6) << bands.size() << " sections at " << t->freqs[i];
            }
        }
    }
}

TEST(EQCurveTrigLUT, SeventeenDistinctKeysLeaveOnlyTheSeventeenth) {
    // Earlier tests leave the cache partly filled: fresh keys go in until one of them empties it,
    // seen as the marker key being built again, which leaves two keys in the cache.
    const auto marker = EQCurveTrigLUT::shared(300, 22050);
    int next = 301;
    std::shared_ptr<const EQCurveTrigLUT> emptiedBy;
    // The condition asks for the marker after each fresh key. Once it has been rebuilt, the cache
    // holds the key that emptied it and the new marker. The marker already takes one place, so
    // sixteen fresh keys are enough; the bound just makes sure the loop ends.
    for (int round = 0; round < 17 && EQCurveTrigLUT::shared(300, 22050) == marker; ++round)
        emptiedBy = EQCurveTrigLUT::shared(next++, 22050);
    ASSERT_NE(EQCurveTrigLUT::shared(300, 22050), marker) << "sixteen fresh keys fill the cache";
    std::vector<std::shared_ptr<const EQCurveTrigLUT>> tables;
    // Two keys are in the cache, so fourteen more fill it to exactly sixteen without emptying it.
    for (int k = 0; k < 14; ++k) tables.push_back(EQCurveTrigLUT::shared(next + k, 22050));
    for (int k = 0; k < 14; ++k) EXPECT_EQ(EQCurveTrigLUT::shared(next + k, 22050), tables[size_t(k)]) << "sixteen fit";
    EXPECT_EQ(EQCurveTrigLUT::shared(next - 1, 22050), emptiedBy);

    const auto seventeenth = EQCurveTrigLUT::shared(next + 14, 22050);
    // The new key is asked for before the old one, because asking for a missing key adds it and so
    // changes the cache being examined.
    EXPECT_EQ(EQCurveTrigLUT::shared(next + 14, 22050), seventeenth);
    EXPECT_NE(EQCurveTrigLUT::shared(next + 13, 22050), tables[13]);
}

TEST(EQCurveTrigLUT, AnAbsurdlyHighRateIsKeptWithinTheKeysRange) {
    const auto t = EQCurveTrigLUT::shared(16, 1e300);
    // The rate is an int in the key, and converting 1e300 to int without a limit would be
    // undefined behaviour.
    EXPECT_EQ(t->sampleRate, std::numeric_limits<int>::max());
    EXPECT_EQ(t->validCount, t->count);
}
