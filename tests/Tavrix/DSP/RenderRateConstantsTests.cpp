/*
 * Checks how a sample rate and a start-up fade in milliseconds become the frame counts, ramp steps
 * and smoothing coefficients of the render. makeRenderRateConstants is tested directly, with rates
 * inside and outside its range. The last test goes through applySampleRate and reads the render
 * state, where the limiter and the bass processor must follow the same rate.
 */
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/DSP/RenderRateConstants.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrix;

TEST(RenderRateConstants, EachRateGivesItsLengthsWithTheirMinimums) {
    struct Row {
        double rate;
        double clamped;
        int fadeTotal, rebuildFadeOutTotal, coeffRamp, bgDuckRamp, limiterCrossfade, cfDelay, cfRamp;
    };
    // Rates are held to 8000 to 384000 Hz, and NaN becomes 48000. The minimums show at 8000 Hz:
    // the 2.5 ms fade would be 20 frames and is raised to 48, and the 3 ms limiter crossfade would
    // be 24 and is raised to 32.
    const Row rows[] = {
        {8000, 8000, 48, 48, 64, 320, 32, 1, 144},
        {48000, 48000, 120, 240, 384, 1920, 144, 4, 864},
        {96000, 96000, 240, 480, 768, 3840, 288, 8, 1728},
        {500000, 384000, 960, 1920, 3072, 15360, 1152, 31, 6912},
        {std::numeric_limits<double>::quiet_NaN(), 48000, 120, 240, 384, 1920, 144, 4, 864},
        {1000, 8000, 48, 48, 64, 320, 32, 1, 144},
    };
    for (const Row& r : rows) {
        const RenderRateConstants c = makeRenderRateConstants(r.rate, 2.5);
        EXPECT_EQ(c.sampleRate, r.clamped) << r.rate;
        EXPECT_EQ(c.fadeTotal, r.fadeTotal) << r.rate;
        EXPECT_EQ(c.rebuildFadeOutTotal, r.rebuildFadeOutTotal) << r.rate;
        EXPECT_EQ(c.coeffRampSamples, r.coeffRamp) << r.rate;
        EXPECT_EQ(c.bgDuckRampSamples, r.bgDuckRamp) << r.rate;
        // A step is the reciprocal of its length in frames, so a ramp from 0 to 1 takes exactly
        // that many frames.
        EXPECT_EQ(c.bypassRampStep, 1.0 / r.coeffRamp) << r.rate;
        EXPECT_EQ(c.limiterCrossfadeStep, 1.0 / r.limiterCrossfade) << r.rate;
        EXPECT_EQ(c.cfDelaySamples, r.cfDelay) << r.rate;
        EXPECT_EQ(c.cfRampSamples, r.cfRamp) << r.rate;
    }
}

TEST(RenderRateConstants, SmoothingCoefficientsAndTheCrossfeedLowPassFollowTheirTimeConstants) {
    const RenderRateConstants c = makeRenderRateConstants(48000, 2.5);
    // One-pole coefficients of the form 1 - exp(-1 / n): n = 192 frames, or 4 ms, gives 0.0051948,
    // and n = 240 frames, or 5 ms, gives 0.0041580 for the slot gains.
    EXPECT_NEAR(c.masterGainRampCoeff, 0.0051948, 1e-7);
    EXPECT_NEAR(c.slotGainRampCoeff, 0.0041580f, 1e-7f);
    EXPECT_NEAR(c.cfLPCoeff, 0.91244, 1e-5);
    EXPECT_EQ(c.cfLPCoeff, std::exp(-2 * 3.14159265358979323846 * 700 / 48000));
}

TEST(RenderRateConstants, TheStartupFadeIsHeldBetweenTwoAndAHalfAndTwentyFiveMilliseconds) {
    // At 48 kHz the limits are 120 and 1200 frames, so 100 ms is cut to 1200 and 1 ms raised to
    // 120. Infinity does not land on the upper limit but gives the short fade.
    const std::pair<double, int> rows[] = {
        {100, 1200}, {1, 120}, {10, 480}, {std::numeric_limits<double>::infinity(), 120}};
    for (const auto& [ms, frames] : rows) EXPECT_EQ(makeRenderRateConstants(48000, ms).fadeTotal, frames) << ms;
}

TEST(RenderRateConstants, AProcessorAppliesThemWithTheLimiterAndBassProcessorAtTheSameRate) {
    auto p = std::make_unique<DSPProcessor>();
    p->applySampleRate(true, 8000);
    EXPECT_EQ(p->renderState().sampleRateCache, 8000);
    EXPECT_EQ(p->renderState().fadeTotal, 48);
    EXPECT_EQ(p->renderState().coeffRampSamples, 64);
    EXPECT_EQ(p->renderState().bgDuckRampSamples, 320);
    EXPECT_EQ(p->renderState().cfDelaySamples, 1);
    EXPECT_EQ(p->renderState().cfRampSamples, 144);
    EXPECT_EQ(p->renderState().limiter.lookaheadSamples, 20);
    EXPECT_EQ(p->renderState().limiter.m1Len, 8);
    EXPECT_EQ(p->renderState().limiter.m2Len, 9);
    EXPECT_EQ(p->renderState().bassMagic.sampleRate, 8000);

    // A second rate on the same processor must replace the lengths set by the first one; a part
    // that kept its 8000 Hz values would fail here.
    p->applySampleRate(false, 96000);
    EXPECT_EQ(p->renderState().coeffRampSamples, 768);
    EXPECT_EQ(p->renderState().cfDelaySamples, 8);
    EXPECT_EQ(p->renderState().limiter.lookaheadSamples, 173);
    EXPECT_EQ(p->renderState().limiter.slowHoldSamples, 960);
}
