#include "Tavrix/DSP/SVFCascadeKernel.hpp"
#include "Tavrix/DSP/SVFDesign.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace tavrix;

namespace {

using SlotCoeffs = std::array<SVFCoeffs, 64>;
using SlotStates = std::array<SVFStereoState, 64>;

// Every filter type, from 20 Hz to 20 kHz, gentle to resonant, boosts and cuts; a few land on
// the identity (0 dB peaking) so the trivial mix is covered too.
SlotCoeffs designedSlots() {
    constexpr FilterType types[] = {FilterType::peaking, FilterType::lowshelf, FilterType::highshelf,
                                    FilterType::highpass, FilterType::lowpass,   FilterType::notch,
                                    FilterType::bandpass, FilterType::allpass};
    SlotCoeffs c;
    for (int s = 0; s < 64; ++s) {
        EQBand band;
        band.type = types[s % 8];
        band.freq = 20 * std::pow(1000.0, (s * 37 % 64) / 63.0);
        band.q = 0.2 + (s * 7 % 13) * 1.4;
        band.gain = (s * 5 % 17) - 8;
        c[s] = makeBandSVFCoeffs(band, 48000);
    }
    return c;
}

// Repeats every 1024 frames: noise, silence, values around the 1e-22 flush threshold, a NaN,
// more noise, an infinity, silence and quiet noise.
std::vector<double> programme(int frames) {
    std::mt19937_64 rng(20);
    std::uniform_real_distribution<double> noise(-1, 1);
    std::vector<double> x(2 * frames);
    for (int f = 0; f < frames; ++f) {
        for (int ch = 0; ch < 2; ++ch) {
            const int p = f % 1024;
            const double n = noise(rng);
            double v = n;
            if (p >= 300 && p < 500) v = 0;
            if (p >= 500 && p < 700) v = 3e-22 * n;
            if (p == 700 && ch == 0) v = std::numeric_limits<double>::quiet_NaN();
            if (p == 800 && ch == 1) v = std::numeric_limits<double>::infinity();
            if (p > 800 && p < 900) v = 0;
            if (p >= 900) v = 1e-3 * n;
            x[2 * f + ch] = v;
        }
    }
    return x;
}

const std::vector<double>& signal() {
    static const std::vector<double> x = programme(3 * 4096);
    return x;
}

std::uint64_t spreadMask(int bands) {
    // Every other slot first, so the kernels must follow the mask rather than count.
    std::uint64_t mask = 0;
    for (int i = 0; i < bands; ++i) mask |= std::uint64_t(1) << (i < 32 ? 2 * i : 2 * (i - 32) + 1);
    return mask;
}

struct Nudge {
    int inputIndex = -1; // sample of the optimized run's input raised by one ulp
    int coeffSlot = -1;  // slot whose a2 the optimized run sees one ulp higher
};

double upOneUlp(double v) {
    return std::nextafter(v, std::numeric_limits<double>::infinity());
}

/// Runs the signal through both kernels in consecutive blocks of blockSize frames; returns
/// the start frame of the first block after which the outputs or any state differ in any
/// bit, or -1 when every block matched.
int firstMismatch(CascadeKernelPath path, int bands, int blockSize, Nudge nudge = {}) {
    static const SlotCoeffs coeffs = designedSlots();
    SlotCoeffs optCoeffs = coeffs;
    if (nudge.coeffSlot >= 0) optCoeffs[nudge.coeffSlot].a2 = upOneUlp(optCoeffs[nudge.coeffSlot].a2);
    const int total = std::min<int>(std::max(3 * blockSize, 2048), static_cast<int>(signal().size() / 2));
    std::vector<double> ref(signal().begin(), signal().begin() + 2 * total);
    std::vector<double> opt = ref;
    if (nudge.inputIndex >= 0) opt[nudge.inputIndex] = upOneUlp(opt[nudge.inputIndex]);
    SlotStates refStates{};
    SlotStates optStates{};
    const std::uint64_t mask = spreadMask(bands);
    for (int start = 0; start < total; start += blockSize) {
        const int n = std::min(blockSize, total - start);
        processStaticCascadeReference(ref.data() + 2 * start, n, mask, coeffs.data(), refStates.data());
        processStaticCascadeOn(path, opt.data() + 2 * start, n, mask, optCoeffs.data(), optStates.data());
        if (std::memcmp(ref.data() + 2 * start, opt.data() + 2 * start, 2 * n * sizeof(double)) != 0 ||
            std::memcmp(refStates.data(), optStates.data(), sizeof(SlotStates)) != 0) {
            return start;
        }
    }
    return -1;
}

std::vector<int> blockSizes() {
    std::vector<int> sizes;
    for (int n = 1; n <= 64; ++n) sizes.push_back(n);
    for (int n : {65, 96, 127, 128, 129, 255, 256, 333, 511, 512, 513, 1000, 1023, 1024, 2047, 2048, 3001, 4095, 4096})
        sizes.push_back(n);
    return sizes;
}

std::vector<CascadeKernelPath> availablePaths() {
    std::vector<CascadeKernelPath> paths;
    for (CascadeKernelPath p : {CascadeKernelPath::portable, CascadeKernelPath::avx128, CascadeKernelPath::avx256}) {
        if (isCascadeKernelPathAvailable(p)) paths.push_back(p);
    }
    return paths;
}

const char* name(CascadeKernelPath p) {
    switch (p) {
    case CascadeKernelPath::portable: return "portable";
    case CascadeKernelPath::avx128: return "avx128";
    case CascadeKernelPath::avx256: return "avx256";
    }
    return "?";
}

TEST(SVFCascadeKernel, EveryPathMatchesTheReferenceBitForBitForEveryBlockSize) {
    // Counts that leave every group size at the end, and a mask reaching past 32 slots.
    for (CascadeKernelPath path : availablePaths()) {
        for (int bands : {1, 2, 3, 5, 7, 16, 32, 48}) {
            for (int size : blockSizes()) {
                ASSERT_EQ(firstMismatch(path, bands, size), -1)
                    << name(path) << ", " << bands << " bands, blocks of " << size;
            }
        }
    }
}

TEST(SVFCascadeKernel, AOneUlpChangeInTheOptimizedPathIsDetected) {
    struct Case {
        const char* what;
        Nudge nudge;
        int bands;
        int blockSize;
    };
    // Many one-ulp input changes are rounded away inside the first band (its output and state
    // come out the same), so the mid-block sample is one whose change survives.
    const Case cases[] = {
        {"first input sample", {0, -1}, 1, 64},
        {"left input in the middle of a block", {2 * 52, -1}, 32, 512},
        {"a2 of the first band", {-1, 0}, 7, 37},
        {"a2 of the last of 32 bands", {-1, 62}, 32, 4096},
    };
    for (CascadeKernelPath path : availablePaths()) {
        for (const Case& c : cases) {
            EXPECT_GE(firstMismatch(path, c.bands, c.blockSize, c.nudge), 0) << name(path) << ": " << c.what;
        }
    }
}

TEST(SVFCascadeKernel, EmptyBlockOnlyAppliesStateHygiene) {
    const SlotCoeffs coeffs = designedSlots();
    for (CascadeKernelPath path : availablePaths()) {
        SlotStates states{};
        states[0].ic1 = {1e-23, 0.5};
        states[2].ic2 = {std::numeric_limits<double>::quiet_NaN(), 0.25};
        states[2].ic1 = {0.125, 0.125};
        SlotStates expected{};
        expected[0].ic1 = {0, 0.5};
        double untouched = 42;
        processStaticCascadeOn(path, &untouched, 0, spreadMask(2), coeffs.data(), states.data());
        EXPECT_EQ(untouched, 42) << name(path);
        EXPECT_EQ(std::memcmp(states.data(), expected.data(), sizeof(SlotStates)), 0) << name(path);
    }
}

TEST(SVFCascadeKernel, AFilterGroupGlidesEveryFilterThenRunsTheOnesNotAtTheIdentity) {
    // Three filters, the middle one at the identity after its glide, over a ramp of 100 frames
    // in blocks of 64: the group must match each filter run on its own, bit for bit.
    const SlotCoeffs designed = designedSlots();
    const SVFCoeffs targets[3] = {designed[3], SVFCoeffs::identity, designed[9]};
    std::array<SVFCoeffs, 3> groupCur = {designed[5], designed[6], SVFCoeffs::identity};
    std::array<SVFCoeffs, 3> soloCur = groupCur;
    std::array<SVFStereoState, 3> groupStates{}, soloStates{};
    std::vector<double> group(signal().begin(), signal().begin() + 2 * 640);
    std::vector<double> solo = group;
    int groupRamp = 100, soloRamp = 100;
    for (int start = 0; start < 640; start += 64) {
        SVFCoeffs* cur[3] = {&groupCur[0], &groupCur[1], &groupCur[2]};
        const SVFCoeffs* tgt[3] = {&targets[0], &targets[1], &targets[2]};
        SVFStereoState* st[3] = {&groupStates[0], &groupStates[1], &groupStates[2]};
        groupRamp = processFilterGroup(group.data() + 2 * start, 64, groupRamp, cur, tgt, st, 3);

        double* block = solo.data() + 2 * start;
        for (int f = 0; f < 3; ++f) {
            SVFStereoState& s = soloStates[f];
            if (soloRamp >= 1) {
                processRampedSVF(block, 64, soloRamp, soloCur[f], targets[f], s);
                continue;
            }
            if (soloCur[f].isIdentity()) continue;
            for (int i = 0; i < 64; ++i) {
                block[2 * i] = svfStep(soloCur[f], block[2 * i], s.ic1[0], s.ic2[0]);
                block[2 * i + 1] = svfStep(soloCur[f], block[2 * i + 1], s.ic1[1], s.ic2[1]);
            }
            applyStateHygiene(s);
        }
        soloRamp = std::max(soloRamp - 64, 0);

        ASSERT_EQ(groupRamp, soloRamp) << start;
        ASSERT_EQ(std::memcmp(group.data(), solo.data(), group.size() * sizeof(double)), 0) << start;
        ASSERT_EQ(std::memcmp(groupStates.data(), soloStates.data(), sizeof(groupStates)), 0) << start;
    }
    EXPECT_TRUE(groupCur[1].isIdentity());
}

} // namespace
