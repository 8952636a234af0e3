/*
 * Checks the filter coefficient record, the cleaning of filter state and processRampedSVF, which
 * filters interleaved stereo blocks in place while gliding from current to target coefficients.
 * The glide moves current forward and the state carries the filter's memory, so consecutive blocks
 * must be given the same two objects. The caller counts down the remaining ramp frames itself.
 * Many checks ask for exact equality, so a change in the order of floating-point operations can
 * fail them.
 */
#include "Tavrix/DSP/SVFCoeffs.hpp"
#include "Tavrix/DSP/SVFDesign.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

using namespace tavrix;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

EQBand band(FilterType type, double freq, double q, double gain) {
    EQBand b;
    b.type = type;
    b.freq = freq;
    b.q = q;
    b.gain = gain;
    return b;
}

// Returns interleaved stereo, two values per frame. The fixed seed makes each run see the same
// samples.
std::vector<double> noise(int frames, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    std::vector<double> v(2 * frames);
    for (double& x : v) x = u(rng);
    return v;
}

} // namespace

TEST(SVFCoeffs, IdentityRecordHoldsTheListedValuesAndPassesTheSignalThrough) {
    const SVFCoeffs& c = SVFCoeffs::identity;
    EXPECT_EQ(c.g, 0.1);
    EXPECT_EQ(c.k, std::numbers::sqrt2);
    // With g = 0.1 and k = sqrt(2), a1 = 1 / (1 + 0.1 * 1.51421) = 0.86849; a2 is g * a1 and a3 is
    // g * a2.
    EXPECT_EQ(c.a1, 0.8684917945832322);
    EXPECT_EQ(c.a2, 0.08684917945832323);
    EXPECT_EQ(c.a3, 0.008684917945832323);
    EXPECT_EQ(c.m0, 1);
    EXPECT_EQ(c.m1, 0);
    EXPECT_EQ(c.m2, 0);
    // a1..a3 are exactly what the invariant derives from g and k.
    EXPECT_EQ(makeClampedSVFCoeffs(c.g, c.k, 1, 0, 0), c);

    ScalarSVFState s;
    // The state is shared by all four steps, so the output must equal the input even when the
    // filter memory is no longer zero.
    for (double x : {0.25, -1.0, 0.5, 3.0}) EXPECT_EQ(svfStep(c, x, s), x);

    // Keeps the lowpass values of g, k and a1 to a3 and replaces only the mix, which shows that
    // isIdentity looks at the mix alone. Deviations of 5e-13 are tolerated and 2e-12 is not.
    SVFCoeffs nearlyIdentity = makeBandSVFCoeffs(band(FilterType::lowpass, 500, 1, 0), 48000);
    nearlyIdentity.m0 = 1 + 5e-13;
    nearlyIdentity.m1 = -5e-13;
    nearlyIdentity.m2 = 0;
    EXPECT_TRUE(nearlyIdentity.isIdentity());
    nearlyIdentity.m1 = 2e-12;
    EXPECT_FALSE(nearlyIdentity.isIdentity());
}

TEST(SVFCoeffs, StateHygieneClearsAPoisonedStateAndFlushesTinyValues) {
    struct Case {
        SVFStereoState given, expected;
    };
    // One non-finite value clears all four, including those of the healthy channel. Tiny values
    // are flushed one by one and by magnitude: -9e-23 becomes zero while 1e-21 stays.
    const Case cases[] = {
        {{{kNaN, 0.5}, {0.25, 0.125}}, {}},
        {{{0.5, 0.5}, {kInf, 0.125}}, {}},
        {{{0.5, -kInf}, {0.25, 0.125}}, {}},
        {{{1e-23, -0.5}, {-9e-23, 1e-21}}, {{0, -0.5}, {0, 1e-21}}},
        {{{0.5, 1e-300}, {-0.25, 0}}, {{0.5, 0}, {-0.25, 0}}},
    };
    for (const Case& c : cases) {
        SVFStereoState s = c.given;
        applyStateHygiene(s);
        EXPECT_EQ(s, c.expected);
    }
    ScalarSVFState mono{1e-30, kNaN};
    applyStateHygiene(mono);
    EXPECT_EQ(mono, ScalarSVFState{});
}

TEST(SVFCoeffs, ANaNSampleCannotLatchAFilterBeyondItsBlock) {
    SVFCoeffs current = makeBandSVFCoeffs(band(FilterType::peaking, 1000, 1, 6), 48000);
    SVFStereoState state;
    std::vector<double> buffer = noise(64, 1);
    // Index 20 is the left sample of frame 10, so the NaN enters the filter memory with most of
    // the block still to run.
    buffer[20] = kNaN;
    processRampedSVF(buffer.data(), 64, 0, current, current, state);
    // The state is cleaned at the end of the block, so the next block starts from silence instead
    // of inheriting the NaN.
    EXPECT_EQ(state, SVFStereoState{});

    std::vector<double> next = noise(64, 2);
    processRampedSVF(next.data(), 64, 0, current, current, state);
    for (double x : next) EXPECT_TRUE(std::isfinite(x));
}

TEST(SVFCoeffs, ARampOf100FramesOver64FrameBlocksLandsExactlyOnTheTarget) {
    const SVFCoeffs start = makeBandSVFCoeffs(band(FilterType::peaking, 200, 0.7, -6), 48000);
    const SVFCoeffs target = makeBandSVFCoeffs(band(FilterType::highshelf, 4000, 2, 9), 48000);
    SVFCoeffs current = start;
    SVFStereoState state;
    int ramp = 100;

    std::vector<double> block = noise(64, 3);
    processRampedSVF(block.data(), 64, ramp, current, target, state);
    // The ramp is passed by value, so the caller subtracts the frames done: 100 - 64 leaves 36.
    // The min keeps it from going below zero on the last block.
    ramp -= std::min(ramp, 64);

    // g moves geometrically and k and the mix linearly, so after 64 of 100 frames they stand at
    // 64 % of the way (in log g).
    const double t = 0.64;
    EXPECT_NEAR(current.g, start.g * std::pow(target.g / start.g, t), 1e-12 * target.g);
    EXPECT_NEAR(current.k, start.k + t * (target.k - start.k), 1e-12);
    EXPECT_NEAR(current.m0, start.m0 + t * (target.m0 - start.m0), 1e-12);
    EXPECT_NEAR(current.m1, start.m1 + t * (target.m1 - start.m1), 1e-12);
    EXPECT_NEAR(current.m2, start.m2 + t * (target.m2 - start.m2), 1e-12);
    // Exact equality holds only if a1 is recomputed from the current g and k during the glide;
    // interpolating a1 itself would break the relation between them.
    EXPECT_EQ(current.a1, 1 / ((current.g + current.k) * current.g + 1));
    EXPECT_NE(current, target);

    block = noise(64, 4);
    std::vector<double> afterRamp = block;
    SVFStereoState stateAtRampEnd;
    {
        // The reference: the 36 remaining glide frames, then the target filter on its own.
        SVFCoeffs glide = current;
        // Works on copies, so the single call below starts from the same coefficients and state as
        // this split run.
        SVFStereoState s = state;
        processRampedSVF(afterRamp.data(), 36, ramp, glide, target, s);
        EXPECT_EQ(glide, target);
        stateAtRampEnd = s;
        SVFCoeffs fixed = target;
        // The offset of 72 values is 36 stereo frames, and the remaining 28 frames complete the
        // block of 64.
        processRampedSVF(afterRamp.data() + 72, 28, 0, fixed, target, stateAtRampEnd);
    }
    // The ramp ends inside this block. One call must give the same samples and state as the two
    // separate calls above.
    processRampedSVF(block.data(), 64, ramp, current, target, state);
    EXPECT_EQ(current, target);
    EXPECT_EQ(block, afterRamp);
    EXPECT_EQ(state, stateAtRampEnd);
}

TEST(SVFCoeffs, IdentityToIdentityLeavesBufferAndStateUntouched) {
    std::vector<double> buffer(128, kNaN);
    SVFCoeffs current = SVFCoeffs::identity;
    current.g = 0.3; // still identity: only the mix decides
    // Both the NaN and the 1e-30 would be changed by state cleaning, so they reveal whether the
    // state was touched at all.
    SVFStereoState state{{0.5, kNaN}, {1e-30, 0}};
    const SVFStereoState before = state;
    processRampedSVF(buffer.data(), 64, 100, current, SVFCoeffs::identity, state);
    for (double x : buffer) EXPECT_TRUE(std::isnan(x));
    // Compares bytes because a NaN never equals itself.
    EXPECT_EQ(std::memcmp(&state, &before, sizeof state), 0);
    // The ramp is longer than the block, yet current takes over the target at once, including its
    // g of 0.1 in place of 0.3.
    EXPECT_EQ(current, SVFCoeffs::identity);
}

TEST(SVFCoeffs, AFilterGlidingOutToTheIdentityPassesTheRestOfItsBlockUnchanged) {
    SVFCoeffs current = makeBandSVFCoeffs(band(FilterType::lowpass, 300, 0.7, 0), 48000);
    SVFStereoState state;
    std::vector<double> buffer = noise(64, 5);
    const std::vector<double> input = buffer;
    processRampedSVF(buffer.data(), 64, 40, current, SVFCoeffs::identity, state);
    EXPECT_EQ(current, SVFCoeffs::identity);
    EXPECT_NE(buffer[2 * 10], input[2 * 10]);
    // The glide covers frames 0 to 39. From frame 40 on the filter is the identity and both
    // channels must match the input exactly, although the state is not zero.
    for (int i = 2 * 40; i < 128; ++i) EXPECT_EQ(buffer[i], input[i]) << i;
}

TEST(SVFCoeffs, AStaticFilterKeepsItsStereoChannelsApart) {
    // A sine on the left only: the right stays silent and the left comes out at the band's
    // magnitude, which the graph computes from the same design.
    constexpr double fs = 48000, f = 1000;
    SVFCoeffs c = makeBandSVFCoeffs(band(FilterType::peaking, 1000, 1, 6), fs);
    SVFStereoState state;
    std::vector<double> buffer(2 * 4800);
    for (int i = 0; i < 4800; ++i) buffer[2 * i] = 0.1 * std::sin(2 * std::numbers::pi * f * i / fs);
    // A ramp of zero with the same record as current and target runs the filter with fixed
    // coefficients.
    processRampedSVF(buffer.data(), 4800, 0, c, c, state);
    double energy = 0;
    // Skips the first 2400 frames so the filter's onset has died away. A period is 48 frames, and
    // measuring whole periods keeps a partial one from skewing the mean.
    for (int i = 2400; i < 4800; ++i) { // 50 whole periods
        energy += buffer[2 * i] * buffer[2 * i];
        EXPECT_EQ(buffer[2 * i + 1], 0);
    }
    const double rms = std::sqrt(energy / 2400);
    // The input's RMS is 0.1 / sqrt(2), about 0.0707; a 6 dB boost brings the output to about
    // 0.141.
    EXPECT_NEAR(20 * std::log10(rms / (0.1 / std::numbers::sqrt2)), 6.0, 0.001);
}
