/*
 * Checks the per-slot tone filters, the mixer restart and the warm-ducking path of DSPProcessor.
 * Changes go to the shadow side through updateMixerShadow or updateMixerParameters and show up in
 * renderState once takePendingDSPSlot has run, so a test takes the slot before it looks at render
 * values. The ducking tests then put samples straight into the render state's scratch buffers and
 * call processWarmDucking, which filters the ducked sub-mix and adds it to mixScratch. Because it
 * adds, mixScratch has to be cleared wherever older output would blur a result.
 */
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "TestSupport/DSPProcessorTestAccess.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"
#include "Tavrix/DSP/WarmDuckingFilter.hpp"
#include "SVFMagnitude.hpp"
#include "TestSupport/AllocationGuard.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

using namespace tavrix;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double fs = 48000;

// The rate is fixed at fs, so this holds only for coefficients designed at 48 kHz.
double responseDB(const SVFCoeffs& c, double f) { return test::svfMagnitudeDB(c, f, fs); }

} // namespace

TEST(SlotToneSpec, TrimsAreSanitizedAndOnlyAudibleOnesDesignAFilter) {
    struct Row {
        double bass, mid, treble;
        bool active, hasBoost;
        // Gains expected after cleaning: trims are rounded to 0.1 dB and limited, so 15 gives 12,
        // and a NaN trim counts as 0 without disturbing the other two.
        double lowDB, midDB, highDB;
    };
    const Row rows[] = {
        {0.04, -0.049, 0, false, false, 0, 0, 0},
        {0, -0.05, 0, true, false, 0, -0.1, 0}, // the dead zone ends below 0.05; halves round away
        {0, -3, 0, true, false, 0, -3, 0},
        {0.1, 0, 0, true, true, 0.1, 0, 0},
        {15, 0, 0, true, true, 12, 0, 0},
        {kNaN, 0, -2, true, false, 0, 0, -2},
        {-2, 0, 1, true, true, -2, 0, 1},
    };
    for (const Row& r : rows) {
        const SlotToneSpec spec = makeSlotToneSpec(r.bass, r.mid, r.treble, fs);
        EXPECT_EQ(spec.active, r.active) << r.bass << " " << r.mid << " " << r.treble;
        EXPECT_EQ(spec.hasBoost, r.hasBoost) << r.bass << " " << r.mid << " " << r.treble;
        // With no audible trim the whole spec must equal neutral, not merely report itself
        // inactive.
        if (!r.active) {
            EXPECT_EQ(spec, SlotToneSpec::neutral);
            continue;
        }
        // A trim within the dead zone leaves its filter the identity.
        EXPECT_EQ(spec.low.isIdentity(), r.lowDB == 0);
        EXPECT_EQ(spec.mid.isIdentity(), r.midDB == 0);
        EXPECT_EQ(spec.high.isIdentity(), r.highDB == 0);
        // 2 Hz lies far enough below the corner for the shelf to have reached nearly its full
        // gain. At the corner itself it gives half the decibels, so the 12 dB row expects 6 dB at
        // 120 Hz.
        EXPECT_NEAR(responseDB(spec.low, 2), r.lowDB, 0.01);
        EXPECT_NEAR(responseDB(spec.low, 120), r.lowDB / 2, 1e-6) << "the low shelf turns at 120 Hz";
        EXPECT_NEAR(responseDB(spec.mid, 1200), r.midDB, 1e-6) << "the mid peak sits at 1.2 kHz";
        // 23990 Hz sits just under the 24 kHz Nyquist limit, where the high shelf is closest to
        // its full gain.
        EXPECT_NEAR(responseDB(spec.high, 23990), r.highDB, 0.02);
        EXPECT_NEAR(responseDB(spec.high, 8000), r.highDB / 2, 1e-6) << "the high shelf turns at 8 kHz";
    }
}

TEST(MixerRestart, ClampsRateAndFadeRaisesBothEpochsAndTheRenderResetsOnItsNextCycle) {
    DSPProcessor p;
    EQBand band;
    band.id = UUID::random();
    band.gain = 5;
    EQPreset preset;
    preset.bands = {band};
    // Puts one band through the 48 kHz design, so there is a real coefficient to compare with
    // after the restart.
    p.updateEQParameters(preset, false, std::nullopt, false, false, std::nullopt, fs, 0, QuickEQOffset::zero(), 96,
                         std::nullopt, std::nullopt, std::nullopt);
    p.updateMixerShadow(std::nullopt, [](MixerShadow& w) {
        w.slotCount = 2;
        w.slotToneTrims[1] = {3, 0, 0};
        w.slotToneTrims[5] = {3, 0, 0}; // beyond the slot count: made flat
    });
    p.takePendingDSPSlot();
    // Copied by value, because the next take may rewrite the render state.
    const SVFCoeffs compiledAt48k = p.renderState().svfCurrentCoeffs[0];
    // A non-zero position makes the later return to 0 visible.
    tavrix::test::writableRenderState(p).fadePos = 1000;

    // Both arguments lie outside their ranges: 500000 Hz comes down to 384000 and a 1 ms fade goes
    // up to 2.5.
    p.updateMixerParameters(500000, 1);
    EXPECT_EQ(p.dspShadow().sampleRate, 384000);
    EXPECT_EQ(p.dspShadow().startupFadeMs, 2.5);
    // The tone and ducking filters depend on the rate, so the shadow must hold designs for the
    // clamped rate, not the requested one.
    EXPECT_EQ(p.mixerShadow().toneSampleRate, 384000);
    EXPECT_EQ(p.mixerShadow().warmDuckingLPF, makeWarmDuckingLPF(384000));
    EXPECT_EQ(p.mixerShadow().slotTones[1], makeSlotToneSpec(3, 0, 0, 384000));
    EXPECT_EQ(p.mixerShadow().slotTones[5], SlotToneSpec::neutral);

    // Until this take the render still runs on the old values; the raised epochs are what make it
    // reset and snap its gains.
    p.takePendingDSPSlot();
    EXPECT_EQ(p.renderState().localResetEpoch, 1u);
    EXPECT_EQ(p.renderState().localSnapGainsEpoch, 1u);
    EXPECT_EQ(p.renderState().sampleRateCache, 384000);
    EXPECT_EQ(p.renderState().localStartupFadeMs, 2.5);
    EXPECT_EQ(p.renderState().fadePos, 0) << "the startup fade runs again";
    EXPECT_EQ(p.renderState().svfCurrentCoeffs[0], compiledAt48k) << "the equalizer is not redesigned here";
    EXPECT_TRUE(p.renderState().localSlotToneRunning[1]) << "tones snap in";
    // Index 3 is slot 1's low filter: three filters to a slot, low first, so 1 * 3 + 0.
    EXPECT_EQ(p.renderState().localSlotToneCur[3], makeSlotToneSpec(3, 0, 0, 384000).low);

    DSPProcessor q;
    // NaN compares false with any limit, so a plain clamp would not catch it; the rate must still
    // end at 48000 and the fade at 2.5.
    q.updateMixerParameters(kNaN, kNaN);
    EXPECT_EQ(q.dspShadow().sampleRate, 48000);
    EXPECT_EQ(q.dspShadow().startupFadeMs, 2.5);
    q.updateMixerParameters(44100, 100);
    EXPECT_EQ(q.dspShadow().startupFadeMs, 25);
}

TEST(MixerRestart, ClearsTheTelemetryAndHandshakeWordsButKeepsTheWakeSource) {
    DSPProcessor p;
    DSPTelemetry& words = p.telemetry();
    // Moves the words away from their resting values first, so the checks below can only pass if
    // the restart cleared them.
    words.raiseOutputPeaks(0.5f, 0.7f);
    words.lowerMinGain(0.25f);
    words.markClipped();
    words.raiseBassMagicActivity(0.3f);
    words.raiseSlotPeak(4, 0.6f);
    words.storeDynamicBandDelta(-3, 7);
    words.publishSpectrumCursor(99);
    p.atomicRebuildFadeOutRequested = 1;
    p.atomicRebuildFadeOutCompleted = 1;
    p.atomicSilentFrames = 10;
    p.atomicTotalCallbacks = 11;
    p.atomicNonZeroInputCallbacks = 12;
    p.atomicExactZeroInputCallbacks = 13;
    p.atomicMaxPeakBits = 14;
    p.atomicLookaheadLatencyBits = 15;
    p.atomicLookaheadSamples = 16;
    p.atomicSoftStandbyWakeArmed = 1;
    p.atomicCoreRecentPeakSlotMask = 0b1010;
    p.atomicSoftStandbyWakeSourceBits = 0x1234;

    p.updateMixerParameters(fs, 2.5);

    const SharedTelemetryRegion& region = p.telemetryRegion();
    const SharedTelemetryRegion::StereoMeterReading meter = region.peekStereoMeterSnapshot();
    // The minimum gain rests at 1, meaning no reduction, while the peaks rest at 0.
    EXPECT_EQ(meter.minGain, 1.0f);
    EXPECT_FALSE(region.hasLiveSpectrumData());
    EXPECT_EQ(region.spectrumWriteCursor(), 0u);
    EXPECT_EQ(meter.outPeak, 0.0f);
    EXPECT_EQ(meter.outPeakRight, 0.0f);
    EXPECT_FALSE(meter.clipped);
    EXPECT_EQ(meter.bassMagicActivity, 0.0f);
    EXPECT_EQ(region.peekSlotPeaks(24)[4], 0.0f);
    EXPECT_EQ(region.readDynamicBandDeltas(32)[7], 0.0f);
    // A braced list in a range-for needs one element type, so a word added here must go in the
    // list that matches its atomic type.
    for (const auto* w : {&p.atomicRebuildFadeOutRequested, &p.atomicRebuildFadeOutCompleted, &p.atomicMaxPeakBits,
                          &p.atomicLookaheadSamples, &p.atomicSoftStandbyWakeArmed, &p.atomicCoreRecentPeakSlotMask})
        EXPECT_EQ(w->load(), 0u);
    for (const auto* w : {&p.atomicSilentFrames, &p.atomicTotalCallbacks, &p.atomicNonZeroInputCallbacks,
                          &p.atomicExactZeroInputCallbacks, &p.atomicLookaheadLatencyBits})
        EXPECT_EQ(w->load(), 0u);
    EXPECT_EQ(p.atomicSoftStandbyWakeSourceBits.load(), 0x1234u);
}

namespace {

/// A processor whose warm-ducking path has faded in fully on slot 0.
std::unique_ptr<DSPProcessor> duckingProcessor() {
    auto p = std::make_unique<DSPProcessor>();
    p->updateMixerShadow(std::nullopt, [](MixerShadow& w) { w.slotDuckedMask = 1; });
    p->takePendingDSPSlot();
    // 1920 frames are 40 ms at 48 kHz, so the loop takes four calls of 512; three cover only 1536.
    // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
    EXPECT_EQ(p->renderState().bgDuckRampRemaining, 1920);
    while (p->renderState().bgDuckRampRemaining > 0) p->processWarmDucking(512);
    // Drops what the fade-in mixed, so callers start from an empty mix.
    tavrix::test::writableRenderState(*p).mixScratch.clear();
    return p;
}

/// Plays a sine into the ducked sub-mix and returns the peak that reached the mix once settled.
float duckedSinePeak(DSPProcessor& p, double freq) {
    float peak = 0;
    // Runs on across the chunks to keep the sine's phase unbroken; restarting it would add a click
    // at each boundary.
    long t = 0;
    for (int chunk = 0; chunk < 8; ++chunk) {
        tavrix::test::writableRenderState(p).mixScratch.clear();
        for (int i = 0; i < 512; ++i, ++t) {
            const float x = float(std::sin(2 * std::numbers::pi * freq * double(t) / fs));
            tavrix::test::writableRenderState(p).bgDuckScratch.data()[2 * i] = tavrix::test::writableRenderState(p).bgDuckScratch.data()[2 * i + 1] = x;
        }
        p.processWarmDucking(512);
        // The first four chunks, 2048 frames, let the filter settle and shed the previous tone, so
        // one processor can serve several frequencies in turn.
        if (chunk < 4) continue;
        for (int i = 0; i < 1024; ++i) peak = std::max(peak, std::fabs(p.renderState().mixScratch.data()[i]));
    }
    return peak;
}

} // namespace

TEST(WarmDucking, TheDuckedSubMixIsLowPassedAt800HzAndAddedToTheMix) {
    auto p = duckingProcessor();
    EXPECT_NEAR(duckedSinePeak(*p, 100), 1.0, 0.01);
    EXPECT_NEAR(duckedSinePeak(*p, 800), std::sqrt(0.5), 0.01) << "Q 1/sqrt 2: -3 dB at the corner";
    // A second-order low-pass loses about 40 dB a decade, so ten times the corner leaves roughly
    // 0.01.
    EXPECT_LT(duckedSinePeak(*p, 8000), 0.012f);

    tavrix::test::writableRenderState(*p).bgDuckScratch.clear();
    for (int i = 0; i < 1024; ++i) tavrix::test::writableRenderState(*p).mixScratch.data()[i] = 0.25f;
    p->processWarmDucking(512);
    // Sample 1000 is frame 500, late enough for the tail of the last sine to have died away.
    EXPECT_NEAR(p->renderState().mixScratch.data()[1000], 0.25f, 1e-3) << "added to the mix, not written over it";
}

TEST(WarmDucking, ANonFiniteDuckedSampleAddsSilenceAndLeavesTheFilterUsable) {
    auto p = duckingProcessor();
    float* ducked = tavrix::test::writableRenderState(*p).bgDuckScratch.data();
    for (int i = 0; i < 1024; ++i) ducked[i] = 0.5f;
    // Samples 20 and 21 are the left and right of frame 10. The filter is recursive, so a NaN that
    // entered its state would spoil every later sample.
    ducked[20] = std::numeric_limits<float>::quiet_NaN();
    ducked[21] = std::numeric_limits<float>::infinity();
    {
        // The inner scope limits the guard to the render call, leaving the setup and the later
        // checks uncounted.
        test::AllocationGuard guard;
        p->processWarmDucking(512);
        EXPECT_EQ(guard.allocations(), 0u);
    }
    for (int i = 0; i < 1024; ++i) ASSERT_TRUE(std::isfinite(p->renderState().mixScratch.data()[i])) << i;
    for (double v :
         {p->renderState().bgDuckLPState.ic1[0], p->renderState().bgDuckLPState.ic1[1], p->renderState().bgDuckLPState.ic2[0], p->renderState().bgDuckLPState.ic2[1]})
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(p->renderState().mixScratch.data()[1022], 0.5f, 0.01f) << "the level carries on through the filter";
}

TEST(WarmDucking, AFadeOutKeepsTheDuckedSlotsFilteredUntilTheRampEndsThenLeavesThePath) {
    auto p = duckingProcessor();
    // Clearing the mask starts a second full ramp, this time towards the inactive state.
    p->updateMixerShadow(std::nullopt, [](MixerShadow& w) { w.slotDuckedMask = 0; });
    p->takePendingDSPSlot();
    ASSERT_EQ(p->renderState().bgDuckRampRemaining, 1920);
    ASSERT_FALSE(p->renderState().bgDuckTargetActive);

    // 2048 samples are 1024 stereo frames, enough for the longer of the two chunks below.
    for (int i = 0; i < 2048; ++i) tavrix::test::writableRenderState(*p).bgDuckScratch.data()[i] = 0.5f;
    p->processWarmDucking(1000);
    EXPECT_TRUE(p->renderState().bgDuckRunning) << "ramp left: still fading";
    // The slot stays in the active mask although the target mask is already 0; dropping it now
    // would switch its sound to unfiltered in one step.
    EXPECT_EQ(p->renderState().bgDuckActiveSlotMask, 1u);
    EXPECT_NE(p->renderState().mixScratch.data()[2 * 999], 0.0f);

    tavrix::test::writableRenderState(*p).mixScratch.clear();
    // 1000 + 920 is exactly 1920, so the ramp ends on the last frame of this call.
    p->processWarmDucking(920);
    EXPECT_NE(p->renderState().mixScratch.data()[2 * 919], 0.0f) << "the last chunk of the fade still mixes";
    EXPECT_FALSE(p->renderState().bgDuckRunning);
    EXPECT_EQ(p->renderState().bgDuckActiveSlotMask, 0u);
    // Filter and memory both return to rest, so nothing of this fade is left for a later one to
    // start from.
    EXPECT_EQ(p->renderState().bgDuckLPCur, SVFCoeffs::identity);
    EXPECT_EQ(p->renderState().bgDuckLPTgt, SVFCoeffs::identity);
    EXPECT_EQ(p->renderState().bgDuckLPState, SVFStereoState{});
}
