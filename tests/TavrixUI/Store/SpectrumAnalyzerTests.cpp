/*
 * Drives the spectrum analyzer with computed tones and silence and checks the path from samples to
 * displayed levels. analyze turns one block into raw decibels for 96 bands and moves the smoothed
 * levels towards their targets, and smooth goes on moving them without new samples. The bin maps,
 * raw decibels and smoothed levels stay in the analyzer between calls, so the order and the time
 * steps of the calls decide the results. The last test covers the controller that creates an
 * analyzer on demand, resets it and releases it.
 */
#include "TavrixUI/Store/SpectrumAnalyzer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using namespace tavrix;

namespace {

// Fills exactly one block, since analyze ignores input of another length. The phase starts at
// zero, so repeated calls give identical blocks.
std::vector<float> sine(double freq, double rate, double amplitude = 1.0) {
    std::vector<float> s(SpectrumAnalyzer::fftSize);
    for (std::size_t n = 0; n < s.size(); ++n)
        s[n] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * freq * double(n) / rate));
    return s;
}

const std::vector<float> silence(SpectrumAnalyzer::fftSize, 0.0f);

// Counts the bands whose range has collapsed to one bin. Valid after an analyze call, as the maps
// are empty before it.
int singleBinBands(const SpectrumAnalyzer& a) {
    int n = 0;
    for (const auto& m : a.binMaps()) n += m.loBin == m.hiBin;
    return n;
}

} // namespace

TEST(SpectrumAnalyzer, AFullScaleKilohertzSineAt48kHzPeaksInBand54AtZeroDecibels) {
    SpectrumAnalyzer a(SpectrumTilt::pink);
    const auto samples = sine(1000, 48000);
    a.analyze(samples, std::nullopt, 48000, 0.1);

    // A bin is 48000 / 4096 ≈ 11.72 Hz wide. The band runs from 973.9 to 1046.6 Hz, bins 83.1 to
    // 89.3, and its range is widened outwards to 83 and 90. The centre is the geometric mean of
    // the edges, about 1009.6 Hz.
    const auto& band = a.binMaps()[54];
    EXPECT_EQ(band.loBin, 83);
    EXPECT_EQ(band.hiBin, 90);
    EXPECT_NEAR(band.centerFreqHz, std::sqrt(973.9 * 1046.6), 0.2);

    const auto raw = a.latestRawDB();
    int loudest = 0;
    for (int i = 1; i < SpectrumAnalyzer::bandCount; ++i)
        if (raw[i] > raw[loudest]) loudest = i;
    EXPECT_EQ(loudest, 54);
    EXPECT_NEAR(raw[54], -0.03, 0.01);
    EXPECT_NEAR(raw[53], -11.5, 0.3);

    // With the pink tilt the band's target is full scale: a steady tone settles at 1.
    for (int i = 0; i < 40; ++i) a.analyze(samples, std::nullopt, 48000, 0.1);
    EXPECT_NEAR(a.smoothed()[54], 1.0, 1e-4);
}

TEST(SpectrumAnalyzer, SilenceReadsTheFloorAndTargetsNothing) {
    SpectrumAnalyzer a(SpectrumTilt::pink);
    const SpectrumLevels out = a.analyze(silence, std::nullopt, 48000, 0.1);
    // Analysed silence reads -140 dB, unlike the -120 dB an analyzer holds before its first block
    // or after a reset.
    for (float db : a.latestRawDB()) EXPECT_FLOAT_EQ(db, -140.0f);
    for (float v : out.levels) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(out.peak, 0.0f);
}

TEST(SpectrumAnalyzer, BandsNarrowerThanABinReadOneBinAndBandsAboveNyquistSitOnTheLastTwo) {
    struct Case {
        double rate;
        int singleBin;
    };
    for (const Case c : {Case{48000, 0}, Case{44100, 0}, Case{96000, 2}, Case{192000, 11}}) {
        SpectrumAnalyzer a(SpectrumTilt::flat);
        a.analyze(silence, std::nullopt, c.rate, 0.1);
        EXPECT_EQ(singleBinBands(a), c.singleBin) << c.rate;
        // Together with the count above, this proves that the single-bin bands are exactly the
        // lowest ones, where bands are narrowest in hertz.
        for (int i = 0; i < c.singleBin; ++i) EXPECT_EQ(a.binMaps()[i].loBin, a.binMaps()[i].hiBin) << c.rate;
    }

    SpectrumAnalyzer low(SpectrumTilt::flat);
    low.analyze(silence, std::nullopt, 8000, 0.1);
    // At 8 kHz the spectrum ends at 4 kHz. The 22 single-bin bands are 74 to 95, at the top, and
    // band 73 is the last that still spans several bins.
    EXPECT_EQ(singleBinBands(low), 22);
    EXPECT_NE(low.binMaps()[73].loBin, low.binMaps()[73].hiBin);
    EXPECT_EQ(low.binMaps()[73].hiBin, 2047);
    for (int i = 74; i < SpectrumAnalyzer::bandCount; ++i) {
        EXPECT_EQ(low.binMaps()[i].interpB0, 2046) << i;
        EXPECT_FLOAT_EQ(low.binMaps()[i].interpFrac, 1.0f) << i;
    }
}

TEST(SpectrumAnalyzer, TheBinMapsFollowTheRateOnlyWhenItMovesMoreThanOneHertz) {
    SpectrumAnalyzer a(SpectrumTilt::pink);
    a.analyze(silence, std::nullopt, 48000, 0.1);
    a.analyze(silence, std::nullopt, 48001, 0.1);
    EXPECT_DOUBLE_EQ(a.cachedSampleRate(), 48000);
    // The rate is compared with the cached 48000, not with the 48001 passed last. From there 1.5
    // Hz is enough to rebuild, while a comparison with the last call would see just 0.5 Hz, and
    // slow drift would go unnoticed.
    a.analyze(silence, std::nullopt, 48001.5, 0.1);
    EXPECT_DOUBLE_EQ(a.cachedSampleRate(), 48001.5);
    // Rates below 1 Hz count as 1.
    a.analyze(silence, std::nullopt, 0.25, 0.1);
    EXPECT_DOUBLE_EQ(a.cachedSampleRate(), 1);
}

TEST(SpectrumAnalyzer, ARateThatIsNotFiniteAnalysesAs48kHz) {
    SpectrumAnalyzer reference(SpectrumTilt::pink);
    const auto samples = sine(1000, 48000);
    reference.analyze(samples, std::nullopt, 48000, 0.1);
    for (double rate : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()}) {
        SpectrumAnalyzer a(SpectrumTilt::pink);
        a.analyze(samples, std::nullopt, rate, 0.1);
        EXPECT_DOUBLE_EQ(a.cachedSampleRate(), 48000) << rate;
        EXPECT_EQ(a.binMaps()[54].loBin, reference.binMaps()[54].loBin) << rate;
        EXPECT_FLOAT_EQ(a.smoothed()[54], reference.smoothed()[54]) << rate;
    }
}

TEST(SpectrumAnalyzer, SmoothingBeforeAnyAnalysisAndSamplesOfTheWrongLengthChangeNothing) {
    SpectrumAnalyzer a(SpectrumTilt::pink);
    SpectrumLevels out = a.smooth(std::nullopt, 0.1);
    ASSERT_EQ(out.levels.size(), 96u);
    for (float v : out.levels) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(out.peak, 0.0f);

    // One sample short of a block. The call returns before the bin maps are built, and the raw
    // values keep their initial -120 dB.
    const std::vector<float> tooShort(4095, 1.0f);
    out = a.analyze(tooShort, std::nullopt, 48000, 0.1);
    EXPECT_EQ(out.peak, 0.0f);
    EXPECT_TRUE(a.binMaps().empty());
    for (float db : a.latestRawDB()) EXPECT_FLOAT_EQ(db, -120.0f);
}

TEST(SpectrumAnalyzer, ARiseTakes68msAndAFall340msToCover63PercentThenTinyLevelsSnapToZero) {
    SpectrumAnalyzer a(SpectrumTilt::pink);
    const auto samples = sine(1000, 48000);
    a.analyze(samples, std::nullopt, 48000, 0.004);
    // analyze already counts as the first step, so the loop starts at 1: 17 steps of 4 ms make 68
    // ms, one time constant, and the level reaches 1 - 1/e ≈ 0.632.
    for (int i = 1; i < 17; ++i) a.smooth(std::nullopt, 0.004);
    EXPECT_NEAR(a.smoothed()[54], 1 - std::exp(-1.0), 0.002);

    for (int i = 0; i < 60; ++i) a.smooth(std::nullopt, 0.1);
    ASSERT_NEAR(a.smoothed()[54], 1.0, 1e-4);
    a.analyze(silence, std::nullopt, 48000, 0.034);
    // Ten steps of 34 ms with the analysis included, 340 ms in all, leave 1/e ≈ 0.368 of the
    // level.
    for (int i = 1; i < 10; ++i) a.smooth(std::nullopt, 0.034);
    EXPECT_NEAR(a.smoothed()[54], std::exp(-1.0), 0.002);

    // After 20 s more, exponential decay alone would leave about 1e-26, which a float can still
    // hold. The exact zero shows the snap.
    for (int i = 0; i < 200; ++i) a.smooth(std::nullopt, 0.1);
    EXPECT_EQ(a.smoothed()[54], 0.0f);
}

TEST(SpectrumAnalyzer, TimeStepsAreLimitedTo4To100Milliseconds) {
    struct Case {
        double given, counted;
    };
    const auto samples = sine(1000, 48000);
    // Zero and negative steps count as 4 ms, and both 1 s and NaN as 100 ms. The check above zero
    // further down keeps two silent analyzers from passing as equal.
    for (const Case c : {Case{0, 0.004}, Case{-1, 0.004}, Case{1, 0.1}, Case{std::numeric_limits<double>::quiet_NaN(), 0.1}}) {
        SpectrumAnalyzer given(SpectrumTilt::pink), counted(SpectrumTilt::pink);
        given.analyze(samples, std::nullopt, 48000, c.given);
        counted.analyze(samples, std::nullopt, 48000, c.counted);
        EXPECT_FLOAT_EQ(given.smoothed()[54], counted.smoothed()[54]) << c.given;
        EXPECT_GT(given.smoothed()[54], 0.0f) << c.given;
    }
}

TEST(SpectrumAnalyzer, TheTiltRaisesHighBandsAndLowersLowOnesAboutOneKilohertz) {
    // A 100 Hz and a 10 kHz tone of equal level: the flat display shows them alike, the
    // pink one 3 dB per octave apart on either side of the pivot, and an override wins.
    std::vector<float> samples = sine(100, 48000, 0.1);
    const auto high = sine(10000, 48000, 0.1);
    for (std::size_t n = 0; n < samples.size(); ++n) samples[n] += high[n];
    auto settle = [&](SpectrumAnalyzer& a, std::optional<SpectrumTilt> over) {
        // Four seconds are many rise times, so the comparisons see settled levels and not the
        // smoothing.
        for (int i = 0; i < 40; ++i) a.analyze(samples, over, 48000, 0.1);
    };
    auto loudest = [](const SpectrumAnalyzer& a, int from, int to) {
        float best = 0;
        for (int i = from; i < to; ++i) best = std::max(best, a.smoothed()[i]);
        return best;
    };
    SpectrumAnalyzer flat(SpectrumTilt::flat), pink(SpectrumTilt::pink), overridden(SpectrumTilt::pink);
    settle(flat, std::nullopt);
    settle(pink, std::nullopt);
    settle(overridden, SpectrumTilt::flat);
    // Band 48 divides the two tones: band 54 is at about 1 kHz, so 100 Hz lies below the split and
    // 10 kHz above it.
    EXPECT_NEAR(loudest(flat, 0, 48), loudest(flat, 48, 96), 0.01);
    // log2(10000 / 100) ≈ 6.64 octaves at 3 dB each, on a 72 dB display.
    EXPECT_NEAR(loudest(pink, 48, 96) - loudest(pink, 0, 48), 6.64 * 3 / 72, 0.02);
    EXPECT_FLOAT_EQ(loudest(overridden, 48, 96), loudest(flat, 48, 96));
}

TEST(SpectrumTilt, OnlyTheThreeSlopesAreTilts) {
    EXPECT_EQ(spectrumTiltFromRaw(0.0), SpectrumTilt::flat);
    EXPECT_EQ(spectrumTiltFromRaw(3.0), SpectrumTilt::pink);
    EXPECT_EQ(spectrumTiltFromRaw(4.5), SpectrumTilt::music);
    EXPECT_EQ(spectrumTiltFromRaw(3.5), std::nullopt);
    for (SpectrumTilt t : allSpectrumTilts) EXPECT_EQ(spectrumTiltFromRaw(toRaw(t)), t);
}

TEST(LazySpectrumAnalyzerController, KeepsTheFirstAnalyzerUntilReleasedAndStartsTheNextFromSilence) {
    LazySpectrumAnalyzerController lazy;
    EXPECT_TRUE(lazy.sampleScratch.empty());
    lazy.reset();
    EXPECT_FALSE(lazy.hasAnalyzer());

    SpectrumAnalyzer& first = lazy.analyzer(SpectrumTilt::pink);
    EXPECT_EQ(lazy.sampleScratch.size(), 4096u);
    // The tilt argument matters at creation alone. A later call with another tilt returns the same
    // analyzer, still pink.
    EXPECT_EQ(&lazy.analyzer(SpectrumTilt::music), &first);
    EXPECT_EQ(first.tilt(), SpectrumTilt::pink);

    // Each call to analyzer brings the scratch buffer back to one block, whatever size it was left
    // with.
    lazy.sampleScratch.resize(10);
    lazy.analyzer(SpectrumTilt::pink);
    EXPECT_EQ(lazy.sampleScratch.size(), 4096u);

    first.analyze(sine(1000, 48000), std::nullopt, 48000, 0.1);
    ASSERT_GT(first.smoothed()[54], 0.0f);
    // reset keeps the analyzer, so the reference stays usable. It clears the levels and raw values
    // but not the 96 bin maps, which depend on the rate and not on the signal.
    lazy.reset();
    EXPECT_EQ(first.smoothed()[54], 0.0f);
    EXPECT_FLOAT_EQ(first.latestRawDB()[54], -120.0f);
    EXPECT_EQ(first.binMaps().size(), 96u);

    first.analyze(sine(1000, 48000), std::nullopt, 48000, 0.1);
    lazy.release();
    EXPECT_FALSE(lazy.hasAnalyzer());
    EXPECT_TRUE(lazy.sampleScratch.empty());
    SpectrumAnalyzer& fresh = lazy.analyzer(SpectrumTilt::music);
    EXPECT_EQ(fresh.tilt(), SpectrumTilt::music);
    for (float v : fresh.smoothed()) EXPECT_EQ(v, 0.0f);
}
