/*
 * Drives single stages of the processor's chain directly, without a whole render cycle: crossfeed,
 * the quick EQ and loudness. Parameters go in through the setter or apply calls, the tests write
 * interleaved stereo into stereoWorkBuf, and the stage then works on that buffer in place. Each
 * case builds its own processor, so filter and ramp state carries over only between calls within
 * one case. The checks cover settled levels, the end of a switch-off ramp, exact pass-through
 * afterwards and recovery from a NaN state.
 */
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "TestSupport/DSPProcessorTestAccess.hpp"
#include "Tavrix/DSP/FixedBandDesign.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using namespace tavrix;

namespace {

constexpr double fs = 48000;

/// Amplitudes of the left and right outputs over the last `measured` frames of `total`, for
/// sines of `freq` at amplitude 1 in the left and `right` in the right input.
struct Amplitudes {
    double left = 0;
    double right = 0;
};

// Feeds blocks of 480 frames and keeps the peak of the last `measured` ones, so ramps and filter
// transients have died down before anything is read. By default that is the final 100 ms of half a
// second, three full periods even at 30 Hz. Both counts should be multiples of 480. With
// `measured` 0 no block qualifies and the result stays zero, which is of use only to fill the
// stage's state.
template <class Stage>
Amplitudes measure(DSPProcessor& p, Stage&& stage, double freq, double right, int total = 24000, int measured = 4800) {
    Amplitudes a;
    double* work = tavrix::test::writableRenderState(p).stereoWorkBuf.data();
    for (int done = 0; done < total; done += 480) {
        for (int i = 0; i < 480; ++i) {
            // The phase comes from the absolute frame number, so the sine runs on unbroken from
            // block to block.
            const double x = std::sin(2 * std::numbers::pi * freq * double(done + i) / fs);
            work[2 * i] = x;
            work[2 * i + 1] = right * x;
        }
        stage(480);
        if (done >= total - measured) {
            for (int i = 0; i < 480; ++i) {
                a.left = std::max(a.left, std::fabs(work[2 * i]));
                a.right = std::max(a.right, std::fabs(work[2 * i + 1]));
            }
        }
    }
    return a;
}

// One input and the peaks expected from it. The left input has amplitude 1, so the expected values
// read directly as gains.
struct CrossfeedCase {
    double freq;
    double rightInput;
    double left;
    double right;
};

TEST(Crossfeed, gentleFeedsTheLowBandAcrossAndKeepsAMonoLowSignalsLevel) {
    const CrossfeedCase cases[] = {
        {100, 0, 0.83, 0.17},   // the own low band at LF, the other side's at the bleed
        {10000, 0, 0.995, 0.0}, // highs stay on their side
        {100, 1, 1.0, 1.0},     // direct low plus bleed is 1
    };
    for (const CrossfeedCase& c : cases) {
        DSPProcessor p;
        p.setCrossfeedAtOnce(CrossfeedMode::gentle);
        const Amplitudes a = measure(p, [&](int n) { p.processCrossfeed(n); }, c.freq, c.rightInput);
        EXPECT_NEAR(a.left, c.left, 0.015) << c.freq << " Hz";
        EXPECT_NEAR(a.right, c.right, 0.015) << c.freq << " Hz";
    }
}

// The ramp is 864 frames, 18 ms at 48 kHz. After 800 frames 64 are left and the stage must still
// run; the next 100 go past the end, and only then may it stop, with its ring cleared and its
// write index back at 0 so that no old audio returns when it is switched on again.
TEST(Crossfeed, switchingOffRampsOverItsLengthThenStopsAndPassesTheSignal) {
    DSPProcessor p;
    p.setCrossfeedAtOnce(CrossfeedMode::studio);
    (void)measure(p, [&](int n) { p.processCrossfeed(n); }, 100, 0, 4800, 0);
    p.retargetCrossfeed(CrossfeedMode::off);
    ASSERT_EQ(p.renderState().cfRampRemaining, 864);
    double* work = tavrix::test::writableRenderState(p).stereoWorkBuf.data();
    p.processCrossfeed(800);
    EXPECT_TRUE(p.renderState().cfRunning);
    p.processCrossfeed(100);
    EXPECT_FALSE(p.renderState().cfRunning);
    EXPECT_EQ(p.renderState().cfWriteIdx, 0);
    for (const StereoFrame& f : p.renderState().cfRing) ASSERT_EQ(f, StereoFrame{});

    for (int i = 0; i < 64; ++i) work[2 * i] = work[2 * i + 1] = 0.3 * i;
    const std::vector<double> before(work, work + 128);
    p.processCrossfeed(64);
    // Exact equality, not a tolerance: a stopped stage must leave the samples untouched.
    EXPECT_EQ(std::vector<double>(work, work + 128), before);
}

TEST(QuickEQ, switchedOffItGlidesToNeutralThenParksWithClearStates) {
    DSPProcessor p;
    DSPParamSlot slot;
    slot.quickEQBass = makeFixedBandSVFCoeffs("QBass", FilterType::lowshelf, 100, 0.7071067811865476, 6, true, fs);
    p.applyQuickEQParameters(slot, true, true);
    const Amplitudes boosted = measure(p, [&](int n) { p.processQuickEQ(n); }, 30, 1);
    EXPECT_NEAR(20 * std::log10(boosted.left), 6, 0.3) << "a +6 dB shelf well below 100 Hz";

    // The slot still holds the +6 dB shelf; the false flags alone send the stage to neutral.
    p.applyQuickEQParameters(slot, false, false);
    ASSERT_EQ(p.renderState().quickRampRemaining, 384);
    double* work = tavrix::test::writableRenderState(p).stereoWorkBuf.data();
    for (int i = 0; i < 512; ++i) work[2 * i] = work[2 * i + 1] = std::sin(0.01 * i);
    // 512 frames outlast the 384 frame ramp, so the glide ends and the stage parks within this one
    // call.
    p.processQuickEQ(512);
    EXPECT_FALSE(p.renderState().localQuickEQRunning);
    EXPECT_EQ(p.renderState().quickLowState, SVFStereoState{});
    EXPECT_TRUE(p.renderState().quickLowCur.isIdentity());

    for (int i = 0; i < 512; ++i) work[2 * i] = work[2 * i + 1] = std::sin(0.01 * i);
    const std::vector<double> before(work, work + 1024);
    p.processQuickEQ(512);
    EXPECT_EQ(std::vector<double>(work, work + 1024), before);
}

TEST(Loudness, aNonFiniteStateIsClearedAndProcessingContinuesFromSilence) {
    DSPProcessor p;
    DSPParamSlot slot;
    slot.loudnessLow = makeFixedBandSVFCoeffs("LoudLow", FilterType::lowshelf, 78, 0.68, 2.75, true, fs);
    slot.loudnessHigh = makeFixedBandSVFCoeffs("LoudHigh", FilterType::highshelf, 10500, 0.7, 1.2, true, fs);
    p.applyLoudnessParameters(slot, true, true);
    // Only one integrator of the left channel is spoiled, yet the whole stereo state is expected
    // to be cleared.
    tavrix::test::writableRenderState(p).loudnessLowState.ic1[0] = std::numeric_limits<double>::quiet_NaN();
    double* work = tavrix::test::writableRenderState(p).stereoWorkBuf.data();
    // Silent input keeps a cleared state at exactly zero, so it can be compared with a fresh one.
    std::fill_n(work, 256, 0.0);
    p.processLoudness(128);
    EXPECT_EQ(p.renderState().loudnessLowState, SVFStereoState{});
    for (int i = 0; i < 128; ++i) work[2 * i] = work[2 * i + 1] = 0.25;
    p.processLoudness(128);
    for (int i = 0; i < 256; ++i) ASSERT_TRUE(std::isfinite(work[i]));
    EXPECT_TRUE(p.renderState().localLoudnessRunning);
}

} // namespace
