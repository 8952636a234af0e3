/*
 * Drives the step that moves published parameters into the render state, without rendering any
 * audio. A test edits a shadow through updateDSPShadow or updateMixerShadow, which publishes it,
 * then calls takePendingDSPSlot and reads the targets, ramps and masks from renderState. As
 * nothing is rendered, ramps do not count down and current values do not move by themselves, so
 * tests write them through writableRenderState to stand for elapsed time. The first slot taken
 * snaps to its values, which is why most tests begin with runningProcessor.
 */
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "TestSupport/DSPProcessorTestAccess.hpp"
#include "Tavrix/DSP/SVFDesign.hpp"
#include "TestSupport/AllocationGuard.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrix;

namespace {

SVFCoeffs peak(double freq, double gain) {
    EQBand b;
    b.type = FilterType::peaking;
    b.freq = freq;
    b.q = 1;
    b.gain = gain;
    return makeBandSVFCoeffs(b, 48000);
}

/// A processor whose first (snapping) slot has been taken, so later slots glide.
std::unique_ptr<DSPProcessor> runningProcessor() {
    auto p = std::make_unique<DSPProcessor>();
    p->updateDSPShadow(std::nullopt, [](DSPParamSlot&) {});
    p->takePendingDSPSlot();
    return p;
}

// Publishes exactly the given bands and takes them at once, so the render state can be checked
// straight after the call.
void publishBands(DSPProcessor& p, std::initializer_list<std::pair<std::uint64_t, SVFCoeffs>> bands) {
    p.updateDSPShadow(std::nullopt, [&](DSPParamSlot& w) {
        // The shadow keeps its contents from one update to the next. Without this reset,
        // publishing key 3 after key 2 would append a second band instead of replacing the first.
        w.bandCount = 0;
        for (const auto& [key, c] : bands) {
            w.bandKeys[w.bandCount] = key;
            w.coeffs[w.bandCount] = c;
            ++w.bandCount;
        }
    });
    p.takePendingDSPSlot();
}

// Tests just the output mix: with m0 = 1 and m1 = m2 = 0 the filter passes its input through,
// whatever its tuning. g and k are left out because a neutral form keeps those of its band.
bool neutral(const SVFCoeffs& c) { return c.m0 == 1 && c.m1 == 0 && c.m2 == 0; }

} // namespace

TEST(DSPTakeSide, TheFirstSlotSnapsAndLaterOnesGlide) {
    auto p = std::make_unique<DSPProcessor>();
    publishBands(*p, {{2, peak(1000, 6)}});
    EXPECT_EQ(p->renderState().svfSlotKeys[0], 2u);
    EXPECT_EQ(p->renderState().svfCurrentCoeffs[0], peak(1000, 6)) << "snapped";
    EXPECT_EQ(p->renderState().svfRampRemaining[0], 0);

    publishBands(*p, {{2, peak(1000, -3)}});
    EXPECT_EQ(p->renderState().svfCurrentCoeffs[0], peak(1000, 6)) << "the same key glides on its slot";
    EXPECT_EQ(p->renderState().svfTargetCoeffs[0], peak(1000, -3));
    EXPECT_EQ(p->renderState().svfRampRemaining[0], 384);

    // A value partway through the ramp makes a restart visible: if the equal coefficients below
    // counted as a change, it would jump from 100 back to 384.
    tavrix::test::writableRenderState(*p).svfRampRemaining[0] = 100;
    publishBands(*p, {{2, peak(1000, -3)}});
    EXPECT_EQ(p->renderState().svfRampRemaining[0], 100) << "an unchanged band restarts nothing";
}

TEST(DSPTakeSide, AReplacedBandFadesOutOnItsOwnSlotWhileTheNewOneFadesInOnAFreeSlot) {
    auto p = runningProcessor();
    publishBands(*p, {{2, peak(500, 6)}});
    tavrix::test::writableRenderState(*p).svfRampRemaining[0] = 0;
    publishBands(*p, {{3, peak(2000, 4)}});

    // Bit 0 is the old band and bit 1 the new one. A fading slot stays in activeSlotMask, so it is
    // still processed, but leaves targetActiveMask; here that gives 0b11 against 0b10.
    EXPECT_EQ(p->renderState().activeSlotMask, 0b11u);
    EXPECT_EQ(p->renderState().targetActiveMask, 0b10u);
    EXPECT_EQ(p->renderState().svfSlotKeys[0], 2u);
    EXPECT_TRUE(neutral(p->renderState().svfTargetCoeffs[0])) << "A glides to its neutral form";
    // The neutral target keeps the g of the current filter, so the old band's frequency does not
    // move while its gain fades away.
    EXPECT_EQ(p->renderState().svfTargetCoeffs[0].g, p->renderState().svfCurrentCoeffs[0].g);
    EXPECT_EQ(p->renderState().svfRampRemaining[0], 384);
    EXPECT_EQ(p->renderState().svfSlotKeys[1], 3u);
    EXPECT_TRUE(neutral(p->renderState().svfCurrentCoeffs[1])) << "B starts from its neutral form";
    EXPECT_EQ(p->renderState().svfTargetCoeffs[1], peak(2000, 4));
}

TEST(DSPTakeSide, WithEverySlotBusyANewBandTakesTheFadingSlotWithTheLeastRampLeft) {
    auto p = runningProcessor();
    // Each row holds the ramps of the three fading slots and the slot that must be taken. 12 is
    // the least in the first row; in the other two the lowest index wins a tie, slot 1 at 0 and
    // slot 0 at 5.
    const std::pair<std::vector<int>, int> cases[] = {
        {{300, 12, 200}, 1},
        {{300, 0, 0}, 1},
        {{5, 5, 300}, 0},
    };
    for (const auto& [ramps, chosen] : cases) {
        // The processor is shared by the rows, so masks, keys and ramps are rewritten for each
        // one; otherwise the slot taken by key 999 in one row would spoil the next.
        tavrix::test::writableRenderState(*p).activeSlotMask = ~std::uint64_t(0);
        // Clears bits 0 to 2 only, so slots 0, 1 and 2 are active but no longer wanted, which is
        // what marks a slot as fading.
        tavrix::test::writableRenderState(*p).targetActiveMask = ~std::uint64_t(0b111);
        for (int s = 0; s < 64; ++s) {
            tavrix::test::writableRenderState(*p).svfSlotKeys[s] = 100 + s;
            // Slots 3 to 63 have a ramp of 0, less than the 12 that wins the first row. They must
            // still not be chosen, since they are not fading.
            tavrix::test::writableRenderState(*p).svfRampRemaining[s] = s < 3 ? ramps[s] : 0;
        }
        p->updateDSPShadow(std::nullopt, [](DSPParamSlot& w) {
            // 31 bands keep slots 3...33; the other busy slots are still current in this pass.
            w.bandCount = 32;
            for (int i = 0; i < 31; ++i) w.bandKeys[i] = 103 + i;
            // No slot holds key 999 and none is free, so this band has to displace a fading one.
            w.bandKeys[31] = 999;
        });
        p->takePendingDSPSlot();
        EXPECT_EQ(p->renderState().svfSlotKeys[chosen], 999u) << chosen;
    }
}

TEST(DSPTakeSide, ASlotWithMoreThanThirtyTwoBandsCarriesOnlyThirtyTwo) {
    auto p = std::make_unique<DSPProcessor>();
    p->updateDSPShadow(std::nullopt, [](DSPParamSlot& w) {
        // The count claims 40 while keys are filled for 32 entries, 2 to 33. The take must stop at
        // 32, which sets the low 32 of the 64 mask bits.
        w.bandCount = 40;
        for (int i = 0; i < 32; ++i) w.bandKeys[i] = 2 + i;
    });
    EXPECT_EQ(p->dspMailbox.writerSlot().bandCount, 0) << "the writer moved on to another slot";
    p->takePendingDSPSlot();
    EXPECT_EQ(p->renderState().activeSlotMask, 0xffffffffu);
}

TEST(DSPTakeSide, QuickEQSwitchedOnGlidesFromNeutralAndAnIdenticalSlotRestartsNothing) {
    auto p = runningProcessor();
    const auto publishQuick = [&](bool active) {
        p->updateDSPShadow(std::nullopt, [&](DSPParamSlot& w) {
            w.quickEQActive = active;
            // The bass filter is published even with the stage off, so the neutral target checked
            // at the end has to come from the flag and not from the coefficients.
            w.quickEQBass = peak(100, 4);
        });
        p->takePendingDSPSlot();
    };
    publishQuick(true);
    EXPECT_TRUE(p->renderState().localQuickEQRunning);
    EXPECT_TRUE(neutral(p->renderState().quickLowCur));
    EXPECT_EQ(p->renderState().quickLowTgt, peak(100, 4));
    EXPECT_EQ(p->renderState().quickRampRemaining, 384);

    tavrix::test::writableRenderState(*p).quickRampRemaining = 17;
    // The same flag and filters again: the ramp must stay at 17 and not go back to 384.
    publishQuick(true);
    EXPECT_EQ(p->renderState().quickRampRemaining, 17);

    // Places the filter halfway, at 2 of 4 dB, so that switching off starts from a gain that can
    // be heard and needs a glide.
    tavrix::test::writableRenderState(*p).quickLowCur = peak(100, 2);
    publishQuick(false);
    EXPECT_TRUE(p->renderState().localQuickEQRunning) << "stays in the path until the glide to neutral ends";
    EXPECT_FALSE(p->renderState().localQuickEQTargetActive);
    EXPECT_TRUE(neutral(p->renderState().quickLowTgt));
    EXPECT_EQ(p->renderState().quickLowTgt.g, peak(100, 2).g);
    EXPECT_EQ(p->renderState().quickRampRemaining, 384);
}

TEST(DSPTakeSide, CrossfeedRetargetsWhileRunningAndSoloTurnsItOff) {
    auto p = runningProcessor();
    // Solo defaults to off and is written on each call, since the shadow would otherwise carry an
    // earlier value into the next publication.
    const auto publishCrossfeed = [&](CrossfeedMode m, bool solo = false) {
        p->updateDSPShadow(std::nullopt, [&](DSPParamSlot& w) {
            w.crossfeed = m;
            w.soloActive = solo;
        });
        p->takePendingDSPSlot();
    };
    publishCrossfeed(CrossfeedMode::gentle);
    EXPECT_TRUE(p->renderState().cfRunning);
    EXPECT_EQ(p->renderState().cfCurBleed, 0) << "starts from no bleed";
    EXPECT_EQ(p->renderState().cfRampRemaining, 864);

    // Ends the first glide by hand, so the 864 seen after the change to studio can only come from
    // a restarted ramp.
    tavrix::test::writableRenderState(*p).cfRampRemaining = 0;
    publishCrossfeed(CrossfeedMode::studio);
    EXPECT_EQ(p->renderState().cfTgtDirectHF, 0.995);
    // The low-frequency direct part and the bleed add up to 1: 0.735 + 0.265. The off target below
    // keeps that sum with 1 + 0.
    EXPECT_EQ(p->renderState().cfTgtDirectLF, 0.735);
    EXPECT_EQ(p->renderState().cfTgtBleed, 0.265);
    EXPECT_EQ(p->renderState().cfRampRemaining, 864);

    // The mode is still studio, so it is solo alone that sends the stage to its off target.
    publishCrossfeed(CrossfeedMode::studio, true);
    EXPECT_TRUE(p->renderState().cfTargetOff);
    EXPECT_EQ(p->renderState().cfTgtBleed, 0);
    EXPECT_EQ(p->renderState().cfTgtDirectLF, 1);
}

TEST(DSPTakeSide, BassTargetsAreClampedAndASmallAmountCountsAsOff) {
    auto p = runningProcessor();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // Columns are amount, cutoff, whether the stage is wanted, and the resulting cutoff. The
    // cutoff is limited to 55...130 Hz, so 200 becomes 130 and 20 becomes 55, and NaN falls back
    // to 96. A NaN amount counts as off, like 0.004.
    const std::tuple<double, double, bool, double> rows[] = {
        {0.004, 96, false, 96}, {nan, nan, false, 96}, {0.5, 200, true, 130}, {2, 20, true, 55}};
    for (const auto& [amount, cutoff, active, targetCutoff] : rows) {
        // Each row needs a stopped stage to start from, because the row with 0.5 leaves the shared
        // processor's stage running.
        tavrix::test::writableRenderState(*p).bassMagic.isRunning = false;
        p->applyBassParameters(false, amount, cutoff);
        EXPECT_EQ(p->renderState().bassMagic.targetActive, active) << amount;
        EXPECT_EQ(p->renderState().bassMagic.isRunning, active) << amount;
        EXPECT_EQ(p->renderState().bassMagic.targetCutoffHz, targetCutoff) << cutoff;
        EXPECT_EQ(p->renderState().bassMagic.currentAmount, 0) << "switched on, the amount ramps up from 0";
    }
}

TEST(DSPTakeSide, BypassWithASnapParksTheChainAtOnceAndLeavingItFadesBackIn) {
    auto p = std::make_unique<DSPProcessor>();
    // This is the processor's first slot, so the bypass snaps. Phase 0 means that nothing of the
    // chain is in the output, and the band is not given an active slot although it was published.
    p->updateDSPShadow(std::nullopt, [](DSPParamSlot& w) {
        w.bypass = true;
        w.bandCount = 1;
        w.bandKeys[0] = 2;
        w.coeffs[0] = peak(1000, 6);
    });
    p->takePendingDSPSlot();
    EXPECT_TRUE(p->renderState().bypassEQParked);
    EXPECT_EQ(p->renderState().bypassPhase, 0);
    EXPECT_EQ(p->renderState().activeSlotMask, 0u);
    EXPECT_EQ(p->renderState().limiterMixCurrent, 0);

    // Only the bypass flag and one gain are written. The band checked below is still in the shadow
    // from the first update, so leaving bypass can bring it back.
    p->updateDSPShadow(std::nullopt, [](DSPParamSlot& w) {
        w.bypass = false;
        w.gainL = 0.5;
    });
    p->takePendingDSPSlot();
    EXPECT_FALSE(p->renderState().bypassEQParked);
    EXPECT_EQ(p->renderState().bypassPhase, 0) << "the render fades the chain back in";
    EXPECT_EQ(p->renderState().svfCurrentCoeffs[0], peak(1000, 6)) << "the stages restart at once";
    // The gain jumps straight to 0.5 instead of smoothing towards it. At phase 0 the jump is not
    // in the output, and the fade of the whole chain covers it.
    EXPECT_EQ(p->renderState().currentSmoothedGainL, 0.5);
    EXPECT_FALSE(p->renderState().snapMasterGainNext);
}

TEST(DSPTakeSide, WarmDuckingWithNoDuckedSlotIsNotWantedAndAFadeKeepsTheDuckedSlots) {
    auto p = runningProcessor();
    const auto publishDucking = [&](std::uint32_t mask) {
        // One call to takePendingDSPSlot picks up mixer publications as well as DSP ones, so no
        // separate mixer take is needed.
        p->updateMixerShadow(std::nullopt, [&](MixerShadow& w) { w.slotDuckedMask = mask; });
        p->takePendingDSPSlot();
    };
    publishDucking(0);
    EXPECT_FALSE(p->renderState().bgDuckRunning);
    publishDucking(0b101);
    EXPECT_TRUE(p->renderState().bgDuckRunning);
    EXPECT_EQ(p->renderState().bgDuckActiveSlotMask, 0b101u);
    EXPECT_EQ(p->renderState().bgDuckRampRemaining, 1920);
    EXPECT_EQ(p->renderState().bgDuckLPTgt, p->mixerShadow().warmDuckingLPF);

    // Puts the filter at its target as if the fade-in were over, so that the release has a real
    // distance to cover.
    tavrix::test::writableRenderState(*p).bgDuckLPCur = tavrix::test::writableRenderState(*p).bgDuckLPTgt;
    publishDucking(0);
    EXPECT_FALSE(p->renderState().bgDuckTargetActive);
    // The published mask is already 0, so the mask in use must be remembered from before; clearing
    // it here would cut slots 0 and 2 out of the filter in one step.
    EXPECT_EQ(p->renderState().bgDuckActiveSlotMask, 0b101u) << "the same slots fade out through the filter";
    EXPECT_TRUE(neutral(p->renderState().bgDuckLPTgt));
}

TEST(DSPTakeSide, TakingAndApplyingSlotsAllocatesNothing) {
    auto p = runningProcessor();
    // A reset at a new rate, a band change, Quick EQ, crossfeed and bass, then a mixer slot
    // with tones and ducking: every path of the take step on the audio thread.
    p->updateDSPShadow(std::nullopt, [](DSPParamSlot& w) {
        w.resetEpoch = 1;
        w.sampleRate = 96000;
        w.bandCount = 2;
        w.bandKeys = {2, 3};
        w.coeffs[0] = peak(100, 3);
        w.coeffs[1] = peak(5000, -2);
        w.quickEQActive = true;
        w.crossfeed = CrossfeedMode::studio;
        w.bassMagicAmount = 0.6;
    });
    SlotToneSpec tone;
    tone.active = true;
    tone.low = peak(120, 3);
    p->updateMixerShadow(std::nullopt, [&](MixerShadow& w) {
        w.slotCount = 3;
        w.slotTones[1] = tone;
        w.slotDuckedMask = 0b100;
        ++w.snapGainsEpoch;
    });
    {
        // The guard lives in its own block so that it counts the take alone. Publishing happens on
        // the writer's side and stays outside.
        test::AllocationGuard guard;
        p->takePendingDSPSlot();
        EXPECT_EQ(guard.allocations(), 0u);
    }
    // The two checks after the block show that the one take really applied both the DSP slot, with
    // its new rate, and the mixer slot, with its tone; otherwise a count of 0 would prove little.
    EXPECT_EQ(p->renderState().sampleRateCache, 96000);
    EXPECT_TRUE(p->renderState().localSlotToneRunning[1]);

    p->updateDSPShadow(std::nullopt, [](DSPParamSlot& w) {
        // Replaces key 3 by 4, so one band has to fade out while another comes in, together with a
        // switch to bypass and the end of ducking.
        w.bandKeys[1] = 4;
        w.bypass = true;
    });
    p->updateMixerShadow(std::nullopt, [](MixerShadow& w) { w.slotDuckedMask = 0; });
    test::AllocationGuard guard;
    p->takePendingDSPSlot();
    // Nothing was published since the previous call, which covers the take with no slot pending.
    p->takePendingDSPSlot();
    EXPECT_EQ(guard.allocations(), 0u);
}
