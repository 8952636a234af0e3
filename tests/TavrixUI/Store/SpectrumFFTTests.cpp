/*
 * Checks the power spectrum of a 4096-sample block in two ways. First, powers must match
 * libraryPowers bit for bit over a list of ordinary and extreme inputs, each with its window. Then
 * three inputs with a known transform fix the scale and the layout of the result, which agreement
 * between the two routines could not show. The cases are built afresh on each call from fixed
 * seeds, so both tests see the same data.
 */
#include "TavrixUI/Store/SpectrumFFT.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using namespace tavrix;

namespace {

using Block = std::vector<float>;

// Takes a plain function pointer, so the lambdas passed in cannot capture anything.
Block filled(float (*at)(int n)) {
    Block b(SpectrumFFT::size);
    for (int n = 0; n < SpectrumFFT::size; ++n) b[n] = at(n);
    return b;
}

// The generator starts anew from the seed on each call, so a case gives the same block whenever it
// is built.
Block noise(unsigned seed, float scale) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1, 1);
    Block b(SpectrumFFT::size);
    for (float& x : b) x = value(random) * scale;
    return b;
}

Block music(unsigned seed) {
    Block b = noise(seed, 0.05f);
    for (int n = 0; n < SpectrumFFT::size; ++n) {
        const double t = n / 48000.0;
        // Two tones over quiet noise. The seed also shifts the phase of the low tone, so the
        // blocks differ in more than their noise.
        b[n] = float(b[n] + 0.5 * std::sin(2 * std::numbers::pi * 997 * t) +
                     0.3 * std::sin(2 * std::numbers::pi * 61.5 * t + seed));
    }
    return b;
}

const Block flat(SpectrumFFT::size, 1.0f);

// The analyzer's periodic Hann window.
Block hann() {
    // Divides by the size, not the size less one: entry 0 is 0, entry 2048 is 1, and the last
    // entry is not a second zero.
    Block w(SpectrumFFT::size);
    for (int n = 0; n < SpectrumFFT::size; ++n)
        w[n] = float(0.5 * (1 - std::cos(2 * std::numbers::pi * n / SpectrumFFT::size)));
    return w;
}

// Without a window of its own a case uses the flat one, which leaves the samples as they are.
struct Case {
    std::string name;
    Block samples;
    Block window = flat;
};

std::vector<Case> cases() {
    // The order matters: entries 4, 5, 6 and 7 are picked by index further down, so new cases
    // belong at the end. The tiny values are subnormal floats, and the squares of the huge ones
    // exceed the float range, so the routines must also agree where precision or range runs out.
    std::vector<Case> all = {
        {"silence", Block(SpectrumFFT::size, 0.0f)},
        {"negative zeros", Block(SpectrumFFT::size, -0.0f)},
        {"one impulse", filled([](int n) { return n == 0 ? 1.0f : 0.0f; })},
        {"an impulse off the start", filled([](int n) { return n == 1357 ? -0.75f : 0.0f; })},
        {"a constant", filled([](int) { return 0.25f; })},
        {"the Nyquist tone", filled([](int n) { return n % 2 ? -1.0f : 1.0f; })},
        {"a sine on bin 100",
         filled([](int n) { return float(std::sin(2 * std::numbers::pi * 100 * n / SpectrumFFT::size)); })},
        {"a sine between bins",
         filled([](int n) { return float(0.3 * std::sin(2 * std::numbers::pi * 1024.5 * n / SpectrumFFT::size)); })},
        {"values below the normal range", filled([](int n) { return (n % 3 - 1) * 1e-41f; })},
        {"values near the top of the range", filled([](int n) { return (n % 5 - 2) * 1e34f; })},
        {"one sample not a number",
         filled([](int n) { return n == 2000 ? std::numeric_limits<float>::quiet_NaN() : 0.1f; })},
        {"one infinite sample",
         filled([](int n) { return n == 77 ? std::numeric_limits<float>::infinity() : 0.0f; })},
    };
    for (unsigned seed = 1; seed <= 6; ++seed) all.push_back({"noise " + std::to_string(seed), noise(seed, 1)});
    for (unsigned seed = 1; seed <= 6; ++seed) all.push_back({"music " + std::to_string(seed), music(seed), hann()});
    all.push_back({"a windowed sine between bins", all[7].samples, hann()});
    // Each sample meets its own window entry.
    all.push_back({"noise under a window of noise", noise(7, 1), noise(8, 1)});
    return all;
}

} // namespace

TEST(SpectrumFFT, EveryPowerHasTheBitsOfTheLibrarysTransform) {
    SpectrumFFT fft;
    // Stops here if the split stages are not in use, because the comparison below is meant to
    // exercise them.
    ASSERT_TRUE(fft.splitStagesInUse());
    Block split(SpectrumFFT::powerCount), library(SpectrumFFT::powerCount);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        fft.libraryPowers(c.samples, c.window, library);
        // Stale values from the last case must not survive.
        std::fill(split.begin(), split.end(), 123.0f);
        fft.powers(c.samples, c.window, split);
        int differing = 0, first = -1;
        // Compares bits, not values: NaN is unequal to itself, and 0.0 equals -0.0, so == would
        // report false differences and miss real ones. Counting gives one message per case with
        // the first differing entry.
        for (int k = 0; k < SpectrumFFT::powerCount; ++k)
            if (std::bit_cast<uint32_t>(split[k]) != std::bit_cast<uint32_t>(library[k])) {
                if (first < 0) first = k;
                ++differing;
            }
        EXPECT_EQ(differing, 0) << "first at " << first << ": " << split[std::max(first, 0)] << " against "
                                << library[std::max(first, 0)];
    }
}

TEST(SpectrumFFT, ASineOnABinPutsItsPowerThereAndTheDCAndNyquistTermsShareEntryZero) {
    SpectrumFFT fft;
    Block powers(SpectrumFFT::powerCount);
    // With the flat window a tone on a bin does not spread, so its neighbours must be almost zero.
    // A Hann window would put power into 99 and 101 as well.
    fft.powers(cases()[6].samples, flat, powers);
    // A unit sine over whole periods: |X(100)| = 4096 / 2, so |2·X|² = 4096².
    EXPECT_NEAR(powers[100], 4096.0 * 4096.0, 4096.0 * 4096.0 * 1e-5);
    EXPECT_LT(powers[99], 1e-3);
    EXPECT_LT(powers[101], 1e-3);
    // A constant of 0.25: X(0) = 1024 and X(2048) = 0, so entry 0 is 4 · 1024².
    fft.powers(cases()[4].samples, flat, powers);
    EXPECT_FLOAT_EQ(powers[0], 4 * 1024.0f * 1024.0f);
    // The alternating tone: X(0) = 0 and X(2048) = 4096.
    fft.powers(cases()[5].samples, flat, powers);
    EXPECT_FLOAT_EQ(powers[0], 4 * 4096.0f * 4096.0f);
    EXPECT_LT(powers[1024], 1e-3);
}
