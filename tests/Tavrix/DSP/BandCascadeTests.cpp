#include "Tavrix/DSP/BandCascadeKernels.hpp"
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/DSP/PrivateDSPTelemetry.hpp"
#include "Tavrix/DSP/SVFDesign.hpp"
#include "RenderBuffers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

using namespace tavrix;

namespace {

constexpr double fs = 48000;

EQBand dynamicPeak(double rangeDB, double thresholdDB) {
    EQBand b;
    b.type = FilterType::peaking;
    b.freq = 1000;
    b.q = 1;
    b.gain = 0;
    b.enabled = true;
    b.dynamicRangeDB = rangeDB;
    b.dynamicThresholdDB = thresholdDB;
    return b;
}

double dB(double ratio) { return 20 * std::log10(ratio); }

struct DynamicCase {
    double inputDBFS;
    double expectedChangeDB;
};

TEST(DynamicBand, aPeakingBandCutsBy2To1AboveItsThresholdWithinItsRange) {
    // Range -6 dB, threshold -24 dBFS: 24 dB over asks for 12 and is held at the range; 2 dB
    // over lies in the soft knee, (2 + 3)^2 / 12 / 2 = 1.0417 dB; 3 dB under asks for nothing.
    const DynamicCase cases[] = {{0, -6}, {-22, -25.0 / 24}, {-27, 0}};
    for (const DynamicCase& c : cases) {
        DynamicBandRTState rt;
        rt.spec = makeDynamicBandSpec(dynamicPeak(-6, -24), 0, fs);
        ASSERT_TRUE(rt.spec.active);
        SVFStereoState state;
        SVFCoeffs current = makeDynamicGainSVFCoeffs(rt.spec, 0);
        int ramp = 0;

        const double A = std::pow(10, c.inputDBFS / 20);
        std::vector<double> block(2 * 480);
        double inPeak = 0, outPeak = 0;
        for (int b = 0; b < 200; ++b) { // 2 s in blocks of 10 ms
            for (int i = 0; i < 480; ++i) {
                const double x = A * std::sin(2 * std::numbers::pi * 1000 * double(b * 480 + i) / fs);
                block[2 * i] = block[2 * i + 1] = x;
                if (b >= 150) inPeak = std::max(inPeak, std::fabs(x));
            }
            processDynamicBand(block.data(), 480, rt, state, current, ramp, fs);
            if (b >= 150) {
                for (int i = 0; i < 480; ++i) outPeak = std::max(outPeak, std::fabs(block[2 * i]));
            }
        }
        EXPECT_NEAR(rt.smoothedDeltaDB, c.expectedChangeDB, 0.05) << c.inputDBFS;
        EXPECT_NEAR(rt.lastPublishedDeltaDB, c.expectedChangeDB, 0.05) << c.inputDBFS;
        EXPECT_NEAR(dB(outPeak / inPeak), c.expectedChangeDB, 0.1) << c.inputDBFS << " dBFS through the band";
    }
}

TEST(DynamicBand, silenceDecaysTheDetectorToExactlyZero) {
    DynamicBandRTState rt;
    rt.spec = makeDynamicBandSpec(dynamicPeak(-6, -24), 0, fs);
    SVFStereoState state;
    SVFCoeffs current = makeDynamicGainSVFCoeffs(rt.spec, 0);
    int ramp = 0;
    std::vector<double> block(2 * 480);
    for (int i = 0; i < 480; ++i) block[2 * i] = block[2 * i + 1] = std::sin(0.13 * i);
    processDynamicBand(block.data(), 480, rt, state, current, ramp, fs);
    ASSERT_LT(rt.smoothedDeltaDB, -0.5);
    for (int b = 0; b < 2000; ++b) {
        std::fill(block.begin(), block.end(), 0.0);
        processDynamicBand(block.data(), 480, rt, state, current, ramp, fs);
    }
    EXPECT_EQ(rt.rmsSqEnv, 0.0);
    EXPECT_EQ(rt.peakEnv, 0.0);
    EXPECT_EQ(rt.smoothedDeltaDB, 0.0);
    EXPECT_EQ(rt.sidechainState, SVFStereoState{});
}

TEST(BandCascade, aRemovedBandFadesToNeutralLeavesTheSignalAloneAndIsFreedOnceRungDown) {
    DSPProcessor p;
    const auto publish = [&](int bands) {
        p.updateDSPShadow(std::nullopt, [&](DSPProcessor& w) {
            w.shadowBandCount = bands;
            w.shadowBandKeys[0] = 5;
            EQBand band;
            band.type = FilterType::peaking;
            band.freq = 200;
            band.q = 4;
            band.gain = 9;
            band.enabled = true;
            w.shadowCoeffs[0] = makeBandSVFCoeffs(band, fs);
        });
        p.takePendingDSPSlot();
    };
    publish(1);
    double* work = p.stereoWorkBuf.data();
    const auto run = [&](int frames, double amplitude) {
        for (int i = 0; i < frames; ++i) work[2 * i] = work[2 * i + 1] = amplitude * std::sin(0.05 * i);
        p.processBandCascade(frames);
    };
    run(1000, 0.5);
    publish(0);
    ASSERT_EQ(p.activeSlotMask, 1u);
    ASSERT_EQ(p.targetActiveMask, 0u);
    // A ramp of 384 frames over chunks of 100 ends inside the fourth chunk.
    for (int chunk = 0; chunk < 4; ++chunk) {
        EXPECT_EQ(p.svfRampRemaining[0], 384 - 100 * chunk);
        run(100, 0.5);
    }
    EXPECT_EQ(p.svfRampRemaining[0], 0);
    EXPECT_TRUE(p.svfCurrentCoeffs[0].isIdentity());

    for (int i = 0; i < 256; ++i) work[2 * i] = work[2 * i + 1] = 0.5 * std::sin(0.05 * i);
    const std::vector<double> before(work, work + 2 * 256);
    p.processBandCascade(256);
    EXPECT_EQ(std::vector<double>(work, work + 2 * 256), before) << "bit-identical while ringing down";
    for (int chunk = 0; chunk < 200 && p.activeSlotMask != 0; ++chunk) p.processBandCascade(256);
    EXPECT_EQ(p.activeSlotMask, 0u);
    EXPECT_EQ(p.svfSlotKeys[0], 0u);
    EXPECT_EQ(p.svfStates[0], SVFStereoState{});
}

TEST(BandCascade, theRenderPublishesADynamicBandsChangeUnderItsPresetIndex) {
    DSPProcessor p;
    p.updateDSPShadow(std::nullopt, [](DSPProcessor& w) {
        const EQBand band = dynamicPeak(-6, -24);
        w.shadowBandCount = 4;
        for (int i = 0; i < 4; ++i) w.shadowBandKeys[i] = 10 + std::uint64_t(i);
        w.shadowBandKeys[3] = 20;
        w.shadowCoeffs[3] = makeBandSVFCoeffs(band, fs);
        w.shadowDynamicSpecs[3] = makeDynamicBandSpec(band, 3, fs);
    });
    tavrix::test::BufferSet in({{2, 512, 4}});
    tavrix::test::BufferSet out({{2, 512, 4}});
    for (int cycle = 0; cycle < 100; ++cycle) {
        float* x = in.floats(0);
        for (int i = 0; i < 512; ++i) {
            x[2 * i] = x[2 * i + 1] = float(0.5 * std::sin(2 * std::numbers::pi * 1000 * (cycle * 512.0 + i) / fs));
        }
        tavrix::test::renderCycle(p, in.list(), out.list());
    }
    // 0.5 is -6 dBFS, 18 dB over: a change of -6 dB held at the range.
    EXPECT_NEAR(p.privateTelemetry()->dynamicBandDelta(3), -6.0f, 0.05f);
    for (int i = 0; i < 32; ++i) {
        if (i != 3) {
            EXPECT_EQ(p.privateTelemetry()->dynamicBandDelta(i), 0.0f) << i;
        }
    }

    p.updateDSPShadow(std::nullopt, [](DSPProcessor& w) { w.shadowBandCount = 0; });
    tavrix::test::renderCycle(p, in.list(), out.list());
    EXPECT_EQ(p.privateTelemetry()->dynamicBandDelta(3), 0.0f) << "withdrawn with the band";
}

} // namespace

TEST(BandCascade, theSteadyStateWavefrontPathMatchesTheSlotBySlotCascadeBitForBit) {
    DSPProcessor p;
    constexpr int bands = 32;
    p.updateDSPShadow(std::nullopt, [&](DSPProcessor& w) {
        w.shadowBandCount = bands;
        for (int i = 0; i < bands; ++i) {
            EQBand band;
            band.type = i % 3 == 0 ? FilterType::lowshelf : (i % 3 == 1 ? FilterType::peaking : FilterType::highshelf);
            band.freq = 30.0 * std::pow(1.2, i);
            band.q = 0.7 + 0.1 * (i % 5);
            band.gain = (i % 2 ? 1 : -1) * (1.0 + 0.25 * i);
            band.enabled = true;
            w.shadowBandKeys[i] = 100 + i;
            w.shadowCoeffs[i] = makeBandSVFCoeffs(band, fs);
        }
    });
    p.takePendingDSPSlot();
    double* work = p.stereoWorkBuf.data();
    std::uint32_t seed = 7;
    const auto fill = [&](int frames) {
        for (int i = 0; i < 2 * frames; ++i) {
            seed = seed * 1664525u + 1013904223u;
            work[i] = (static_cast<double>(seed >> 8) / 8388608.0 - 1.0) * 0.5;
        }
    };
    for (int warm = 0; warm < 8; ++warm) { fill(512); p.processBandCascade(512); }
    for (int s = 0; s < bands; ++s) ASSERT_EQ(p.svfRampRemaining[s], 0) << "steady state reached";

    for (int frames : {1, 3, 64, 257, 512, 4096}) {
        fill(frames);
        std::vector<double> expected(work, work + 2 * frames);
        auto states = p.svfStates;
        auto coeffs = p.svfCurrentCoeffs;
        for (int s = 0; s < bands; ++s) {
            int ramp = 0;
            processStaticBandSlot(expected.data(), frames, true, states[s], coeffs[s], coeffs[s], ramp);
        }
        p.processBandCascade(frames);
        ASSERT_EQ(std::memcmp(expected.data(), work, sizeof(double) * 2 * frames), 0) << frames;
        ASSERT_EQ(std::memcmp(states.data(), p.svfStates.data(), sizeof states), 0) << frames;
    }
}
