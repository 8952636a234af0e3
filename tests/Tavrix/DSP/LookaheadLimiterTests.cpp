/*
 * Checks the limiter's output samples and its internal state, in several tests down to the exact
 * bits. Signals are interleaved stereo doubles, left first, built by small generators and passed
 * through the block, delay-only, blended and no-delay modes. A limiter's state carries over
 * between calls, so a test makes a fresh instance wherever it needs an empty history. The
 * frame-by-frame mode is the reference: later tests run one signal through it and through the
 * block modes, then compare output, lowest gain, clip flag and envelope state.
 */
#include "Tavrix/DSP/LookaheadLimiter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

using namespace tavrix;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Several expected values below write these levels out as numbers, 0.966 for the threshold and
// 0.998 for the ceiling, so a change to the levels must be carried into those tests too.
constexpr LookaheadLimiter::Levels other = LookaheadLimiter::otherLevels;

// The starting values matter: processBlock takes minGain and clip by reference and updates them,
// so 1 means no reduction seen yet and false means no clipping seen yet.
struct LimitedBlock {
    std::vector<double> out;
    double minGain = 1;
    bool clip = false;
};

// The signal is taken by value because processBlock overwrites it in place; the caller's copy
// stays available for comparison. The limiter keeps its delay line and envelopes afterwards, so a
// second call on the same instance continues the first signal instead of starting from silence.
LimitedBlock limitBlock(LookaheadLimiter& lim, std::vector<double> signal) {
    LimitedBlock r;
    lim.processBlock(signal.data(), static_cast<int>(signal.size() / 2), r.minGain, r.clip, other.threshold,
                     other.kneeStart, other.ceiling);
    r.out = std::move(signal);
    return r;
}

std::vector<double> constant(int frames, double level) { return std::vector<double>(2 * frames, level); }

// The phase step assumes 48 kHz. The right channel is 0.8 of the left, so swapped channels would
// show up, while the left one alone sets the stereo-linked gain.
std::vector<double> sine(int frames, double amplitude, double freq) {
    std::vector<double> v(2 * frames);
    for (int i = 0; i < frames; ++i) {
        v[2 * i] = amplitude * std::sin(2 * std::numbers::pi * freq * i / 48000);
        v[2 * i + 1] = 0.8 * v[2 * i];
    }
    return v;
}

// 3.2 s that make the limiter rest, reduce after a 1 ms burst, release back to rest (which
// takes over two seconds, across many exact re-sums of the smoother) and reduce again; with a
// NaN and an infinity frame, and a tone at a quarter of the rate whose samples stay at 0.71
// while its peaks between them reach 1.
constexpr double restAgainAt = 2.7;

// The generator has a fixed seed and draws noise for every sample, even where the tone replaces it
// later. The signal is therefore the same on each call for a given rate, and changing the tone
// section does not shift the noise after it.
std::vector<double> programme(double rate) {
    const int frames = static_cast<int>(3.2 * rate);
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> noise(-1, 1);
    std::vector<double> x(2 * frames);
    for (int f = 0; f < frames; ++f) {
        const double t = f / rate;
        double level = 0.3;
        // At 48 kHz this is 48 frames and at 8 kHz only 8, so the burst is shorter than the
        // lookahead at either rate (86 and 20 frames).
        if (t >= 0.1 && t < 0.101) level = 1.4;
        // Zero times a negative noise value is minus zero, so this stretch contains zeros of both
        // signs, which the bitwise comparison tells apart.
        if (t >= 0.5 && t < 0.6) level = 0;
        if (t >= 2.8 && t < 2.85) level = 1.2;
        for (int ch = 0; ch < 2; ++ch) x[2 * f + ch] = level * noise(rng);
        if (t >= 2.9 && t < 3.0) {
            x[2 * f] = std::sin(std::numbers::pi * (f / 2.0 + 0.25));
            x[2 * f + 1] = -x[2 * f];
        }
    }
    // Each bad value sits in one channel only, the NaN on the right and the infinity on the left,
    // so that the handling of a frame with one good channel is covered from both sides.
    x[2 * static_cast<int>(0.3 * rate) + 1] = kNaN;
    x[2 * static_cast<int>(2.6 * rate)] = std::numeric_limits<double>::infinity();
    return x;
}

/// The first frame where two signals differ in any bit, or -1.
int firstDifferentFrame(const std::vector<double>& a, const std::vector<double>& b) {
    // b must be at least as long as a, since only a's length bounds the loop. Comparing bit
    // patterns instead of values separates 0.0 from -0.0 and lets identical NaNs count as equal;
    // the sample index is halved to give a frame, so samples 6 and 7 both report frame 3.
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::bit_cast<std::uint64_t>(a[i]) != std::bit_cast<std::uint64_t>(b[i])) return static_cast<int>(i / 2);
    }
    return -1;
}

/// Splits a signal into blocks of the given sizes, cycling through them.
template <class Process>
void inBlocks(std::vector<double>& signal, const std::vector<int>& sizes, Process process) {
    const int frames = static_cast<int>(signal.size() / 2);
    // sizes must not be empty and its entries must be positive, or the loop divides by zero or may
    // never advance. The last block is cut to what is left: 153,600 frames in blocks of 4,096 end
    // with one of 2,048.
    for (int done = 0, k = 0; done < frames; k = (k + 1) % static_cast<int>(sizes.size())) {
        const int n = std::min(sizes[k], frames - done);
        process(signal.data() + 2 * done, n);
        done += n;
    }
}

} // namespace

TEST(LookaheadLimiter, LengthsFollowTheRate) {
    struct Case {
        double rate;
        int lookahead, m1, m2, hold;
        double configured;
    };
    // In each row the two smoother lengths add up to the lookahead minus 3, for example 41 + 42 =
    // 83 against 86, so the gain is fully reduced before the peak leaves the delay. The hold is 10
    // ms of frames. Rates outside 8,000 to 384,000 take the lengths of the nearer limit, and NaN
    // those of 48,000.
    const Case cases[] = {
        {48000, 86, 41, 42, 480, 48000},     {44100, 79, 38, 38, 441, 44100},  {8000, 20, 8, 9, 80, 8000},
        {384000, 691, 344, 344, 3840, 384000}, {1e6, 691, 344, 344, 3840, 384000}, {kNaN, 86, 41, 42, 480, 48000},
        {2000, 20, 8, 9, 80, 8000},
    };
    auto lim = std::make_unique<LookaheadLimiter>();
    for (const Case& c : cases) {
        lim->configure(c.rate, true);
        EXPECT_EQ(lim->lookaheadSamples, c.lookahead) << c.rate;
        EXPECT_EQ(lim->m1Len, c.m1) << c.rate;
        EXPECT_EQ(lim->m2Len, c.m2) << c.rate;
        EXPECT_EQ(lim->smootherLen, c.m1 + c.m2) << c.rate;
        EXPECT_EQ(lim->slowHoldSamples, c.hold) << c.rate;
        EXPECT_EQ(lim->configuredSampleRate, c.configured) << c.rate;
    }
}

TEST(LookaheadLimiter, ARateChangeOfHalfAHertzKeepsTheRunningState) {
    auto lim = std::make_unique<LookaheadLimiter>();
    // A steady level of 1.5 calls for a gain of 0.966 / 1.5 = 0.644, which gives the fast envelope
    // a value that a reset would visibly lose.
    limitBlock(*lim, constant(200, 1.5));
    const double reduced = lim->gainState.envFast;
    ASSERT_LT(reduced, 1.0);
    lim->configure(48000.5, false);
    EXPECT_EQ(lim->gainState.envFast, reduced);
    lim->configure(48001, false);
    // A difference of a whole hertz does reconfigure: the envelope is back at unity and the new
    // rate is recorded. Without the reset the old reduction would carry over into buffers of
    // possibly different lengths.
    EXPECT_EQ(lim->gainState.envFast, 1.0);
    EXPECT_EQ(lim->configuredSampleRate, 48001);
}

TEST(LookaheadLimiter, AFullScaleImpulseInSilenceLeavesLFramesLaterAtTheThreshold) {
    auto lim = std::make_unique<LookaheadLimiter>();
    const int L = lim->lookaheadSamples;
    std::vector<double> in = constant(1000, 0);
    // The two channels get opposite signs so that the test also sees that one shared gain scales
    // both and leaves their polarity alone.
    in[2 * 100] = 1.0;
    in[2 * 100 + 1] = -1.0;
    const LimitedBlock r = limitBlock(*lim, in);
    for (int i = 0; i < 1000; ++i) {
        // With a lookahead of 86 the impulse from frame 100 appears at frame 186. Elsewhere the
        // input is zero, so the comparison is exact whatever the gain is at that moment.
        if (i == 100 + L) {
            EXPECT_NEAR(r.out[2 * i], 0.966, 1e-12);
            EXPECT_NEAR(r.out[2 * i + 1], -0.966, 1e-12);
        } else {
            EXPECT_EQ(r.out[2 * i], 0) << i;
            EXPECT_EQ(r.out[2 * i + 1], 0) << i;
        }
    }
    EXPECT_NEAR(r.minGain, 0.966, 1e-12);
    EXPECT_FALSE(r.clip); // below the knee
}

TEST(LookaheadLimiter, AnImpulseAtAnyPlaceInTheWindowsSegmentsLeavesAtTheThreshold) {
    // The window's maximum is built from segments of L + 1 frames; an impulse at every offset in
    // two of them must stay in the window until it leaves the delay, and no longer: the gains
    // around it (on the right channel, which carries no impulse) are the same wherever it falls.
    auto probe = std::make_unique<LookaheadLimiter>();
    const int L = probe->lookaheadSamples;
    // Returns the right channel from one frame before the impulse to 3 L frames after it. That
    // channel is a constant 0.01, so any change in it comes from the gain alone, and lining the
    // excerpt up with the impulse makes results from different offsets directly comparable.
    const auto gainsAround = [&](int at) {
        std::vector<double> in = constant(2048, 0.01);
        in[2 * at] = 1.25;
        // Each offset gets a new limiter, otherwise the release left by the previous impulse would
        // change the gains and the comparison with the first offset would fail.
        const LimitedBlock r = limitBlock(*std::make_unique<LookaheadLimiter>(), in);
        EXPECT_NEAR(r.out[2 * (at + L)], other.threshold, 1e-12) << at;
        std::vector<double> around;
        for (int f = at - 1; f < at + 3 * L; ++f) around.push_back(r.out[2 * f + 1]);
        return around;
    };
    const std::vector<double> first = gainsAround(700);
    ASSERT_EQ(first.front(), 0.01);
    // Index 0 stands for frame at - 1, so index L is the frame just before the impulse comes out;
    // by then the gain must already be reduced.
    ASSERT_LT(first[static_cast<std::size_t>(L)], 0.01);
    // With L = 86 a segment has 87 frames, and the loop ends before 700 + 174, so together with
    // the first run it covers each offset in two whole segments.
    for (int at = 701; at < 700 + 2 * (L + 1); ++at) ASSERT_EQ(firstDifferentFrame(gainsAround(at), first), -1) << at;
}

TEST(LookaheadLimiter, TheReductionRampsInBeforeThePeakAndReleasesFastThenSlow) {
    // A quiet tone shows the gain; the right channel carries no peak, so what it loses is the
    // stereo-linked gain alone.
    auto lim = std::make_unique<LookaheadLimiter>();
    const int L = lim->lookaheadSamples, S = lim->smootherLen, hold = lim->slowHoldSamples;
    const int peakAt = 500;
    const int frames = 3 * 48000; // the 220 ms slow release needs about 2 s to reach unity
    std::vector<double> in = constant(frames, 0.5);
    in[2 * peakAt] = 1.0;

    std::vector<double> gain(frames);
    std::vector<double> envSlow(frames), envFast(frames);
    double minGain = 1;
    bool clip = false;
    // Blocks of one frame let the test read both envelopes after every single step, which a longer
    // block would hide.
    for (int i = 0; i < frames; ++i) {
        lim->processBlock(&in[2 * i], 1, minGain, clip, other.threshold, other.kneeStart, other.ceiling);
        // The right input is a constant 0.5, so dividing by it recovers the gain. In the first L
        // frames the delay still gives out silence and the quotient is 0; the checks start at
        // frame 499, well past that.
        gain[i] = in[2 * i + 1] / 0.5;
        envSlow[i] = lim->gainState.envSlow;
        envFast[i] = lim->gainState.envFast;
    }

    EXPECT_EQ(gain[peakAt - 1], 1.0);
    // The gain may only fall during these S frames. With S = 83 it reaches the full reduction at
    // frame 582, four frames before the peak leaves the delay at frame 586.
    for (int i = peakAt; i < peakAt + S; ++i) EXPECT_LE(gain[i], gain[i - 1]) << i;
    EXPECT_LT(gain[peakAt], 1.0);
    EXPECT_NEAR(gain[peakAt + S - 1], 0.966, 1e-12);
    EXPECT_NEAR(in[2 * (peakAt + L)], 0.966, 1e-12);

    // The peak leaves the window after step peakAt + L: the fast envelope releases with 45 ms...
    const int release = peakAt + L;
    const double n = 2160; // 45 ms
    // The fast envelope starts from 0.966, which is 0.034 below unity. After one time constant the
    // distance has shrunk by a factor of e to about 0.0125, so the expected value is near 0.9875.
    EXPECT_NEAR(envFast[release + 2160], 1 - 0.034 * std::exp(-2160 / n), 1e-9);
    // ...while the slow one holds 10 ms, then releases.
    EXPECT_LT(envSlow[release], 1.0);
    // The hold lasts exactly 480 steps: the value is still the same at release + 480 and first
    // moves at release + 481.
    EXPECT_EQ(envSlow[release + hold], envSlow[release]);
    EXPECT_GT(envSlow[release + hold + 1], envSlow[release]);
    for (int i = release + 1; i < frames; ++i) EXPECT_GE(gain[i], gain[i - 1]) << i;

    // A steady signal below the threshold ends at exactly unity gain.
    EXPECT_EQ(in[2 * (frames - 1) + 1], 0.5);
    // Once the run of unity frames spans the whole smoother, no reduced gain is left in either
    // averaging stage, and the output can equal the input exactly instead of being off by
    // rounding.
    EXPECT_GE(lim->gainState.unityRunCount, S);
}

TEST(LookaheadLimiter, ASignalBelowTheThresholdPassesBitExactThroughTheDelay) {
    auto lim = std::make_unique<LookaheadLimiter>();
    const int L = lim->lookaheadSamples;
    const std::vector<double> in = sine(4800, 0.9, 440);
    const LimitedBlock r = limitBlock(*lim, in);
    for (int i = 0; i < 4800; ++i) {
        // The first L outputs are the silence the delay starts with. After that the samples must
        // be equal, not merely close, so a gain that is only nearly 1 would fail.
        const double expectedL = i >= L ? in[2 * (i - L)] : 0.0;
        const double expectedR = i >= L ? in[2 * (i - L) + 1] : 0.0;
        ASSERT_EQ(r.out[2 * i], expectedL) << i;
        ASSERT_EQ(r.out[2 * i + 1], expectedR) << i;
    }
    EXPECT_EQ(r.minGain, 1.0);
}

TEST(LookaheadLimiter, AFrameWithOneNaNChannelComesOutAsSilenceInBoth) {
    auto lim = std::make_unique<LookaheadLimiter>();
    const int L = lim->lookaheadSamples;
    std::vector<double> in = constant(300, 0.3);
    in[2 * 50] = kNaN;
    const LimitedBlock r = limitBlock(*lim, in);
    EXPECT_EQ(r.out[2 * (50 + L)], 0);
    EXPECT_EQ(r.out[2 * (50 + L) + 1], 0);
    EXPECT_EQ(r.out[2 * (49 + L)], 0.3);
    EXPECT_EQ(r.out[2 * (51 + L) + 1], 0.3);
    // A NaN that reached the envelopes or the running sums would spread to every later frame, so
    // the whole output is checked and not just the frame that carried it.
    for (double x : r.out) EXPECT_TRUE(std::isfinite(x));
}

TEST(LookaheadLimiter, TheLimiterMixScalesTheReduction) {
    // Four separate instances see the same input: one in block mode and one each at mix 1, 0.5 and
    // 0. They cannot share a limiter because each call advances its delay and envelopes.
    auto full = std::make_unique<LookaheadLimiter>();
    auto blendedFull = std::make_unique<LookaheadLimiter>();
    auto half = std::make_unique<LookaheadLimiter>();
    auto none = std::make_unique<LookaheadLimiter>();
    const int L = full->lookaheadSamples;
    const std::vector<double> in = sine(4800, 1.6, 100);
    const LimitedBlock block = limitBlock(*full, in);

    double minFull = 1, minHalf = 1, minNone = 1;
    bool clip = false;
    for (int i = 0; i < 4800; ++i) {
        const StereoFrame x{in[2 * i], in[2 * i + 1]};
        const StereoFrame a =
            blendedFull->processSampleBlended(x, 1.0, minFull, clip, other.threshold, other.kneeStart, other.ceiling);
        half->processSampleBlended(x, 0.5, minHalf, clip, other.threshold, other.kneeStart, other.ceiling);
        const StereoFrame c =
            none->processSampleBlended(x, 0.0, minNone, clip, other.threshold, other.kneeStart, other.ceiling);
        // At mix 1 the blended call must give the very samples of the block mode. At mix 0 the
        // gain has no effect, and what remains is the delayed input passed through softClip.
        ASSERT_EQ(a.left, block.out[2 * i]) << i;
        ASSERT_EQ(a.right, block.out[2 * i + 1]) << i;
        bool unused = false;
        const double delayedL = i >= L ? in[2 * (i - L)] : 0.0;
        ASSERT_EQ(c.left, LookaheadLimiter::softClip(delayedL, unused)) << i;
    }
    EXPECT_EQ(minFull, block.minGain);
    EXPECT_LT(minFull, 0.7);
    // The mix acts on the distance from unity, not on the gain itself. With peaks of 1.6 the full
    // gain drops to about 0.966 / 1.6 = 0.604, so half the mix gives about 0.802.
    EXPECT_NEAR(minHalf - 1, 0.5 * (minFull - 1), 1e-12);
    EXPECT_EQ(minNone, 1.0);
}

// With no lookahead there is no ramp either: the first frame already gets its full gain of 0.966 /
// 2.0 = 0.483, set by the louder left channel and applied to the right one as well.
TEST(LookaheadLimiter, WithoutTheDelayALoudFrameIsReducedAtOnce) {
    auto lim = std::make_unique<LookaheadLimiter>();
    double minGain = 1;
    bool clip = false;
    const StereoFrame y =
        lim->processSampleNoDelay({2.0, -1.0}, 1.0, minGain, clip, other.threshold, other.kneeStart, other.ceiling);
    EXPECT_NEAR(y.left, 0.966, 1e-12);
    EXPECT_NEAR(y.right, -0.483, 1e-12);
    EXPECT_NEAR(minGain, 0.483, 1e-12);
    // This mode does not advance the sample counter, so the position in the delayed stream is the
    // same before and after it.
    EXPECT_EQ(lim->sampleCounter, 0u);
}

TEST(LookaheadLimiter, DelayOnlyKeepsTheDetectorCurrentWithoutReducing) {
    auto lim = std::make_unique<LookaheadLimiter>();
    const int L = lim->lookaheadSamples;
    // The level of 0.98 is chosen to lie between two limits: above the threshold of 0.966, so the
    // detector reacts, yet below the 0.99 where softClip starts to bend, so the delayed samples
    // come out unchanged.
    std::vector<double> buf = constant(200, 0.98);
    bool clip = false;
    lim->processDelayOnly(buf.data(), 200, clip, other.threshold);
    EXPECT_LT(lim->gainState.envFast, 1.0);
    EXPECT_EQ(buf[2 * (L - 1)], 0);
    EXPECT_EQ(buf[2 * (L + 10)], 0.98); // passes softClip unchanged
    EXPECT_FALSE(clip);
}

TEST(LookaheadLimiter, SoftClipAndKneeBendTowardsTheirCeiling) {
    struct Case {
        double x, kneeStart, ceiling, expected;
        bool clips;
    };
    const LookaheadLimiter::Levels bt = LookaheadLimiter::bluetoothLevels;
    // The bend is symmetric in sign and leaves values up to its start unchanged. At 1.2 the input
    // lies so far past it that the result is the ceiling itself within the tolerance, 0.998 or
    // 0.975 depending on the levels.
    const Case knees[] = {
        {1.2, other.kneeStart, other.ceiling, 0.998, true},  {1.2, bt.kneeStart, bt.ceiling, 0.975, true},
        {-1.2, other.kneeStart, other.ceiling, -0.998, true}, {0.98, other.kneeStart, other.ceiling, 0.98, false},
        {0.985, other.kneeStart, other.ceiling, 0.985, false},
    };
    for (const Case& c : knees) {
        bool clip = false;
        const double y = LookaheadLimiter::softKnee(c.x, c.kneeStart, c.ceiling, clip);
        EXPECT_NEAR(y, c.expected, 1e-6) << c.x;
        EXPECT_LE(std::fabs(y), c.ceiling) << c.x;
        EXPECT_EQ(clip, c.clips) << c.x;
    }
    // These rows leave the knee and ceiling at 0 because softClip takes neither. An input of
    // exactly 1.0 is bent but does not set the flag; 1.0001 does, so the flag tells of input
    // beyond full scale and not of bending.
    const Case clips[] = {
        {1.0, 0, 0, 0.9976159, false}, {0.99, 0, 0, 0.99, false}, {-0.5, 0, 0, -0.5, false},
        {1.0001, 0, 0, 0.9976, true},  {-4.0, 0, 0, -1.0, true},
    };
    for (const Case& c : clips) {
        bool clip = false;
        const double y = LookaheadLimiter::softClip(c.x, clip);
        EXPECT_NEAR(y, c.expected, 1e-4) << c.x;
        EXPECT_LE(std::fabs(y), 1.0) << c.x;
        EXPECT_EQ(clip, c.clips) << c.x;
    }
    bool clip = false;
    // The long factor is what 1.0 - 0.99 gives in double arithmetic. A plain 0.01 would stand for
    // a slightly different width.
    EXPECT_NEAR(LookaheadLimiter::softClip(1.0, clip), 0.99 + 0.010000000000000009 * std::tanh(1.0), 1e-15);
}

// Clipping signals skip the tanh where it has reached 1; that must not move a bit.
TEST(LookaheadLimiter, FarPastTheirKneeTheBendsGiveWhatTheFullTanhGives) {
    const LookaheadLimiter::Levels bt = LookaheadLimiter::bluetoothLevels;
    const struct {
        double kneeStart, ceiling;
    } bends[] = {{0.99, 1.0}, {other.kneeStart, other.ceiling}, {bt.kneeStart, bt.ceiling}};
    for (const auto& b : bends) {
        // The lower bound on the width keeps the division below from being by zero if a pair with
        // equal knee and ceiling is added.
        const double w = std::fmax(b.ceiling - b.kneeStart, 1e-6);
        std::vector<double> arguments;
        // In double precision tanh rounds to 1 from an argument of about 19, so this range crosses
        // that point. A step of 1/256 is exact in binary and gives 4,096 arguments without
        // accumulated error; beyond 28 coarse steps are enough, with infinity as the last one.
        for (double v = 12; v < 28; v += 1.0 / 256) arguments.push_back(v);
        for (double v = 28; v < 1e12; v *= 1.5) arguments.push_back(v);
        arguments.push_back(std::numeric_limits<double>::infinity());
        for (double v : arguments) {
            for (double sign : {1.0, -1.0}) {
                const double x = sign * (b.kneeStart + v * w);
                bool clip = false;
                // softClip has no level parameters, so the pair 0.99 and 1.0 selects it and the
                // other two pairs go through softKnee. Both are held to the same formula.
                const double bent = b.kneeStart == 0.99 && b.ceiling == 1.0
                                        ? LookaheadLimiter::softClip(x, clip)
                                        : LookaheadLimiter::softKnee(x, b.kneeStart, b.ceiling, clip);
                const double full = std::copysign(b.kneeStart + w * std::tanh((std::fabs(x) - b.kneeStart) / w), x);
                ASSERT_EQ(bent, full) << "knee " << b.kneeStart << ", x " << x;
            }
        }
    }
}

TEST(LookaheadLimiter, HowASignalIsSplitIntoBlocksChangesNoBit) {
    // The frame-by-frame mode is the reference; the block modes detect in passes of their own
    // length, which the splits put at every offset. The knee sits below the threshold so that
    // it acts on limited peaks too.
    constexpr LookaheadLimiter::Levels lv{other.threshold, 0.8, other.ceiling};
    // The sizes include single frames, values on both sides of a power of two and an uneven cycle
    // of 1,113 frames, so block edges fall at many different places in the signal.
    const std::vector<std::vector<int>> splits = {{1}, {7}, {64}, {511}, {512}, {4096}, {300, 1, 2, 777, 33}};
    for (const double rate : {8000.0, 48000.0}) {
        const std::vector<double> in = programme(rate);
        auto reference = std::make_unique<LookaheadLimiter>();
        reference->configure(rate, true);
        std::vector<double> expected = in;
        double expectedMin = 1;
        bool expectedClip = false;
        for (std::size_t f = 0; f < in.size() / 2; ++f) {
            const StereoFrame y = reference->processSampleBlended({in[2 * f], in[2 * f + 1]}, 1.0, expectedMin,
                                                                  expectedClip, lv.threshold, lv.kneeStart,
                                                                  lv.ceiling);
            expected[2 * f] = y.left;
            expected[2 * f + 1] = y.right;
        }
        // These three checks guard the test itself: the reference must have reduced strongly,
        // clipped and returned to unity by 2.7 s. Otherwise the comparisons below could pass
        // without ever running those paths.
        ASSERT_LT(expectedMin, 0.8);
        ASSERT_TRUE(expectedClip);
        const int rest = static_cast<int>(restAgainAt * rate);
        ASSERT_EQ(expected[2 * rest], in[2 * (rest - reference->lookaheadSamples)]) << "back at unity";

        for (const std::vector<int>& sizes : splits) {
            auto lim = std::make_unique<LookaheadLimiter>();
            lim->configure(rate, true);
            std::vector<double> out = in;
            // minGain and clip are declared outside the block loop and carry over from call to
            // call, so at the end they describe the whole signal and can be compared with the
            // frame-by-frame totals.
            double minGain = 1;
            bool clip = false;
            inBlocks(out, sizes, [&](double* b, int n) {
                lim->processBlock(b, n, minGain, clip, lv.threshold, lv.kneeStart, lv.ceiling);
            });
            EXPECT_EQ(firstDifferentFrame(out, expected), -1) << rate << " Hz, blocks from " << sizes[0];
            EXPECT_EQ(minGain, expectedMin);
            EXPECT_EQ(clip, expectedClip);
            EXPECT_EQ(lim->gainState.envSlow, reference->gainState.envSlow);
            EXPECT_EQ(lim->gainState.slowHoldRemaining, reference->gainState.slowHoldRemaining);
        }
    }
}

TEST(LookaheadLimiter, EveryDelayModeLeavesTheDetectorAsTheFullLimiterDoes) {
    // Blocks alternate between the delay-only mode, the full limiter and the frame-by-frame
    // mode: where the full limiter runs, the output is that of a limiter that ran it throughout.
    const std::vector<double> in = programme(48000);
    auto full = std::make_unique<LookaheadLimiter>();
    std::vector<double> expected = in;
    double minGain = 1;
    bool clip = false;
    full->processBlock(expected.data(), static_cast<int>(in.size() / 2), minGain, clip, other.threshold,
                       other.kneeStart, other.ceiling);

    auto mixed = std::make_unique<LookaheadLimiter>();
    std::vector<double> out = in;
    int block = 0;
    // Four block sizes against three modes repeat only after twelve blocks, so each size meets
    // each mode.
    inBlocks(out, {700, 333, 1024, 90}, [&](double* b, int n) {
        const int offset = static_cast<int>(b - out.data()) / 2;
        bool unusedClip = false;
        switch (block++ % 3) {
        case 0:
            mixed->processDelayOnly(b, n, unusedClip, other.threshold);
            for (int j = 0; j < 2 * n; ++j) {
                // Both channels of a frame share one source frame: j / 2 is the frame within the
                // block and j % 2 the channel. Frames before the start of the signal, and frames
                // where either channel is not finite, are expected as silence.
                const int f = offset + j / 2 - mixed->lookaheadSamples;
                const bool finite = f >= 0 && std::isfinite(in[2 * f]) && std::isfinite(in[2 * f + 1]);
                const double delayed = finite ? in[2 * f + j % 2] : 0.0;
                ASSERT_EQ(b[j], LookaheadLimiter::softClip(delayed, unusedClip)) << offset + j / 2;
                // The delay-only output has been checked just above and differs from the limited
                // one by design. Writing the expected samples over it lets the single comparison
                // at the end judge only the blocks that were limited.
                b[j] = expected[2 * offset + j];
            }
            break;
        case 1: {
            double unusedMin = 1;
            mixed->processBlock(b, n, unusedMin, unusedClip, other.threshold, other.kneeStart, other.ceiling);
            break;
        }
        default:
            for (int j = 0; j < n; ++j) {
                double unusedMin = 1;
                const StereoFrame y = mixed->processSampleBlended({b[2 * j], b[2 * j + 1]}, 1.0, unusedMin,
                                                                  unusedClip, other.threshold, other.kneeStart,
                                                                  other.ceiling);
                b[2 * j] = y.left;
                b[2 * j + 1] = y.right;
            }
        }
    });
    EXPECT_EQ(firstDifferentFrame(out, expected), -1);
}

namespace {

TEST(LookaheadLimiter, ATargetBelowTheHoldLevelKeepsRestartingTheSlowHold) {
    // A loud frame charges the slow envelope; afterwards the level sits just above the
    // threshold, so the target lies above the slow envelope: below 0.9999 that restarts the
    // hold on every frame and the envelope stays where it is; at or above, the hold runs out
    // and the envelope releases.
    struct Case {
        double target;
        bool holds;
    };
    for (const Case c : {Case{0.9995, true}, Case{0.99995, false}}) {
        auto lim = std::make_unique<LookaheadLimiter>();
        // The limiter asks for threshold / level, so this level produces the wanted target: 0.966
        // / 0.9995 is about 0.96648 and 0.966 / 0.99995 about 0.96605.
        const double level = other.threshold / c.target;
        // The loud frame at 100 leaves the window after frame 186, so by frame 300 only the steady
        // level decides the target.
        constexpr int frames = 6000, settled = 300;
        std::vector<double> envSlow(frames);
        double minGain = 1;
        bool clip = false;
        for (int i = 0; i < frames; ++i) {
            const double x = i < 100 ? 0.5 : (i == 100 ? 1.2 : level);
            lim->processSampleBlended({x, x}, 1.0, minGain, clip, other.threshold, other.kneeStart, other.ceiling);
            envSlow[std::size_t(i)] = lim->gainState.envSlow;
        }
        ASSERT_LT(envSlow[settled], 0.99) << c.target;
        if (c.holds) {
            for (int i = settled; i < frames; ++i) {
                ASSERT_EQ(envSlow[std::size_t(i)], envSlow[settled]) << c.target << " frame " << i;
            }
        } else {
            // The hold of 480 frames counts from about frame 186 and ends near 666, so frame 400
            // still lies inside it, while frame 5,999 is far into the release.
            EXPECT_EQ(envSlow[settled + 100], envSlow[settled]) << "holding";
            EXPECT_GT(envSlow[frames - 1], envSlow[settled] + 0.005) << "released after the hold";
        }
    }
}

TEST(LookaheadLimiter, TheSmootherSumsAreExactEvery4096FramesOverALongReduction) {
    // Noise far above the threshold keeps the smoothers running for 17 s. Each block ends on a
    // frame whose index is a multiple of 4,096, where both running sums must equal the exact
    // sums of their rings; in between they may drift by rounding only.
    auto lim = std::make_unique<LookaheadLimiter>();
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> noise(-1.6, 1.6);
    std::vector<double> block(2 * 4096);
    double minGain = 1;
    bool clip = false;
    // Adds the entries from index 0 upwards. Floating-point sums depend on their order, so the
    // exact comparison below holds only if the limiter sums its ring in the same order.
    const auto exactSum = [](const std::vector<double>& ring, int len) {
        double sum = 0;
        for (int i = 0; i < len; ++i) sum += ring[std::size_t(i)];
        return sum;
    };
    for (int b = 0; b < 200; ++b) {
        // The first block has one frame and processes index 0; every later one then ends on index
        // 4,096, 8,192 and so on. That is why the counter, which is one past the last index,
        // leaves a remainder of 1.
        const int n = b == 0 ? 1 : 4096;
        for (int i = 0; i < 2 * n; ++i) block[std::size_t(i)] = noise(rng);
        lim->processBlock(block.data(), n, minGain, clip, other.threshold, other.kneeStart, other.ceiling);
        // A unity run as long as the smoother means the limiter is at rest. Ruling that out makes
        // sure the sums checked below come from smoothers that are in use.
        ASSERT_LT(lim->gainState.unityRunCount, lim->smootherLen) << "the smoothers are running";
        ASSERT_EQ(lim->sampleCounter % 4096, 1u);
        ASSERT_EQ(lim->gainState.s1Sum, exactSum(lim->s1Ring, lim->m1Len)) << "block " << b;
        ASSERT_EQ(lim->gainState.s2Sum, exactSum(lim->s2Ring, lim->m2Len)) << "block " << b;
    }
}

} // namespace

namespace {

// The block modes against the frame-by-frame mode, which computes every peak: scripts of steps,
// each a run of frames of one sound through one mode at one set of levels, repeated for a few
// seconds. The sounds sit where the block modes take their shortcuts: far below the threshold,
// at the bound of the inter-sample estimate, just above it, and loud frames right after quiet ones.
enum class Mode { block, delayOnly, noDelay };
// Adding a sound takes a case in appendSound as well: without one the switch falls through to
// silent frames and the script would run on zeros.
enum class Sound { silence, quiet, signs, loose, spike, loud, nonFinite, quarterTone };

struct Step {
    Mode mode;
    int frames;
    Sound sound;
    LookaheadLimiter::Levels levels;
};

constexpr LookaheadLimiter::Levels bt = LookaheadLimiter::bluetoothLevels;
constexpr LookaheadLimiter::Levels lowKnee{other.threshold, 0.8, other.ceiling};

// Appends frames of one sound and advances the shared generator, so the result depends on the seed
// and on every step before it. frames must be positive, since the spike position is taken modulo
// it.
void appendSound(std::vector<double>& x, Sound sound, int frames, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> noise(-1, 1);
    const int spikeAt = static_cast<int>(rng() % static_cast<std::uint64_t>(frames));
    for (int f = 0; f < frames; ++f) {
        double l = 0, r = 0;
        switch (sound) {
        case Sound::silence:
            break;
        case Sound::quiet:
            l = 0.3 * noise(rng), r = 0.3 * noise(rng);
            break;
        // Random signs at 0.64: within the bound at the usual threshold, while every 64th
        // midpoint or so reaches 0.9576, above the Bluetooth one.
        case Sound::signs:
            l = rng() % 2 ? 0.64 : -0.64, r = rng() % 2 ? 0.64 : -0.64;
            break;
        case Sound::loose:
            // By the same ratio as for the signs, 0.9576 / 0.64 or about 1.496, samples of up to
            // 0.66 could reach a midpoint of about 0.987. That is over the threshold of 0.966,
            // although noise rarely gets near it.
            l = 0.66 * noise(rng), r = 0.66 * noise(rng);
            break;
        case Sound::spike:
            l = f == spikeAt ? 1.3 : 0.3 * noise(rng), r = 0.2 * noise(rng);
            break;
        case Sound::loud:
            // The channels have opposite signs and different sizes, so the linked gain follows the
            // left one. A quarter period is about 31 frames, so even the 64-frame step reaches the
            // peak of 1.4.
            l = 1.4 * std::sin(0.05 * f), r = -1.1 * std::sin(0.05 * f);
            break;
        case Sound::nonFinite:
            l = f == spikeAt ? kNaN : 0.3 * noise(rng);
            // The infinity is placed at the mirror image of the NaN: with 500 frames and the NaN
            // at 100 it falls on 399. For an even number of frames the two never share a frame.
            r = f == frames - 1 - spikeAt ? std::numeric_limits<double>::infinity() : 0.3 * noise(rng);
            break;
        // Samples of 0.71 whose peaks between them reach 1.
        case Sound::quarterTone:
            l = std::sin(std::numbers::pi * (f / 2.0 + 0.25)), r = -l;
            break;
        }
        x.push_back(l);
        x.push_back(r);
    }
}

// The clip flag collects over the whole run and state is the limiter's state after the last step,
// while the lowest gain is kept per step so that a difference can be traced to the step that
// caused it.
struct ScriptRun {
    std::vector<double> out;
    std::vector<double> minGains; // per step
    bool clip = false;
    LookaheadLimiter::GainState state;
};

// Runs the script with the block modes, or with perFrame the frame-by-frame one.
ScriptRun runScript(const std::vector<Step>& script, const std::vector<double>& in, bool perFrame) {
    auto lim = std::make_unique<LookaheadLimiter>();
    ScriptRun run;
    run.out = in;
    int done = 0;
    // The input has to end on a step boundary, because every step runs its full length without a
    // check against the end. The test meets this by building the signal from whole steps of the
    // same script.
    for (std::size_t k = 0; done < static_cast<int>(in.size() / 2); ++k) {
        const Step& step = script[k % script.size()];
        const LookaheadLimiter::Levels lv = step.levels;
        double* b = run.out.data() + 2 * done;
        // Starting again from 1 in each step stops one deep reduction from hiding wrong minima in
        // the steps that follow.
        double minGain = 1;
        if (step.mode == Mode::block && !perFrame) {
            lim->processBlock(b, step.frames, minGain, run.clip, lv.threshold, lv.kneeStart, lv.ceiling);
        } else if (step.mode == Mode::delayOnly && !perFrame) {
            lim->processDelayOnly(b, step.frames, run.clip, lv.threshold);
        } else {
            // Serves the reference run, and in both runs the steps without the delay, for which no
            // block call is used here. A block step becomes mix 1 and a delay-only step mix 0,
            // which still feeds the detector but leaves the lowest gain at 1.
            for (int f = 0; f < step.frames; ++f) {
                const StereoFrame x{b[2 * f], b[2 * f + 1]};
                const StereoFrame y =
                    step.mode == Mode::noDelay
                        ? lim->processSampleNoDelay(x, 1.0, minGain, run.clip, lv.threshold, lv.kneeStart,
                                                    lv.ceiling)
                        : lim->processSampleBlended(x, step.mode == Mode::block ? 1.0 : 0.0, minGain,
                                                    run.clip, lv.threshold, lv.kneeStart, lv.ceiling);
                b[2 * f] = y.left;
                b[2 * f + 1] = y.right;
            }
        }
        run.minGains.push_back(minGain);
        done += step.frames;
    }
    run.state = lim->gainState;
    return run;
}

} // namespace

TEST(LookaheadLimiter, TheBlockModesMatchTheFrameByFrameModeBitForBit) {
    using enum Mode;
    using enum Sound;
    struct Case {
        const char* name;
        std::vector<Step> script;
    };
    // Each script repeats, so its last step is also followed by its first. The second one is just
    // 306 frames long and goes round over 470 times in three seconds, putting its spikes at many
    // different positions in the limiter's buffers.
    const Case cases[] = {
        {"every sound in blocks that wrap the ring",
         {{block, 1, quiet, other},
          {block, 255, silence, other},
          {block, 256, signs, other},
          {block, 257, loose, other},
          {block, 7, spike, other},
          {block, 1000, quiet, other},
          {block, 300, spike, other},
          {block, 64, loud, other},
          {block, 999, quiet, lowKnee},
          {block, 500, nonFinite, other},
          {block, 777, quarterTone, other},
          {block, 4096, quiet, other}}},
        {"a loud frame in the block after a quiet one",
         {{block, 90, quiet, other},
          {block, 3, spike, other},
          {block, 173, quiet, other},
          {block, 40, spike, other}}},
        {"delay only, then switched on",
         {{delayOnly, 700, quiet, other},
          {delayOnly, 300, spike, other},
          {delayOnly, 128, loud, other},
          {block, 512, quiet, other},
          {delayOnly, 1024, signs, other},
          {block, 200, spike, lowKnee},
          {delayOnly, 50, quarterTone, other},
          {block, 1024, loose, other}}},
        {"the threshold lowered after a quiet block",
         {{block, 300, signs, other},
          {block, 300, quiet, bt},
          {delayOnly, 250, signs, other},
          {delayOnly, 350, quiet, bt},
          {block, 97, signs, other},
          {delayOnly, 1, quiet, bt},
          {block, 40, quiet, bt},
          {block, 1024, signs, other},
          {block, 20, silence, bt}}},
        {"frames without the delay in between",
         {{block, 300, signs, other},
          {noDelay, 3, silence, bt},
          {block, 300, quiet, bt},
          {noDelay, 4, signs, other},
          {block, 256, signs, other},
          {block, 100, quiet, bt},
          {delayOnly, 80, quiet, other},
          {noDelay, 1, loud, other},
          {block, 2, quiet, bt}}},
        // The ring has silence where the first quiet frames had loud history, and the other way round.
        {"a quiet block right after frames without the delay",
         {{block, 300, silence, other},
          {noDelay, 5, signs, other},
          {block, 5, signs, other},
          {block, 40, silence, bt}}},
        {"frames without the delay after a quiet block",
         {{block, 20, signs, other},
          {noDelay, 5, silence, other},
          {block, 3, silence, other},
          {block, 40, silence, bt}}},
    };
    for (const Case& c : cases) {
        // Seeding anew for each case keeps its signal independent of the other cases, so adding or
        // reordering scripts does not change what the rest test.
        std::mt19937_64 rng(3);
        std::vector<double> in;
        // The bound counts samples: 288,000 values are 144,000 frames or 3 s at 48 kHz. Only whole
        // steps are appended, so the signal may end somewhat past that, as runScript needs.
        for (std::size_t k = 0; in.size() < 2 * 3 * 48000; ++k) {
            const Step& step = c.script[k % c.script.size()];
            appendSound(in, step.sound, step.frames, rng);
        }
        const ScriptRun expected = runScript(c.script, in, true);
        const ScriptRun blocks = runScript(c.script, in, false);
        EXPECT_EQ(firstDifferentFrame(blocks.out, expected.out), -1) << c.name;
        // Compares one value per step for exact equality, which also shows that both runs went
        // through the same number of steps.
        EXPECT_EQ(blocks.minGains, expected.minGains) << c.name;
        EXPECT_EQ(blocks.clip, expected.clip) << c.name;
        // The state is compared as well as the output, because a small error in an envelope or sum
        // at the very end would only be heard in frames that are no longer part of the signal.
        EXPECT_EQ(blocks.state.envFast, expected.state.envFast) << c.name;
        EXPECT_EQ(blocks.state.envSlow, expected.state.envSlow) << c.name;
        EXPECT_EQ(blocks.state.slowHoldRemaining, expected.state.slowHoldRemaining) << c.name;
        EXPECT_EQ(blocks.state.unityRunCount, expected.state.unityRunCount) << c.name;
        EXPECT_EQ(blocks.state.s1Sum, expected.state.s1Sum) << c.name;
        EXPECT_EQ(blocks.state.s2Sum, expected.state.s2Sum) << c.name;
        // The script reaches what it is about: reductions, at rest and loud.
        EXPECT_LT(*std::min_element(expected.minGains.begin(), expected.minGains.end()), 0.99) << c.name;
    }
}
