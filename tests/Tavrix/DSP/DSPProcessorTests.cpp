/*
 * Exercises the processor's control side and its handover to the render. Writers change a shadow,
 * which is published through a mailbox, and takePendingDSPSlot moves the newest values into the
 * render state; the tests therefore check the shadow first and the taken values after that call.
 * Further tests cover epochs that reject stale updates, resets and rate moves, and the telemetry
 * region. The last ones run the fade-out wait and the standby wake on a manually driven clock and
 * queue, so times can be compared exactly and no real time passes.
 */
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "TestSupport/DSPProcessorTestAccess.hpp"
#include "Tavrix/DSP/WarmDuckingFilter.hpp"
#include "Platform/Dispatch/DataOrSource.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/Dispatch/Queue.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace tavrix;

namespace {

// The buffer index makes each target distinct, so a comparison shows which one landed in a slot.
OutputRouteTarget targetOn(int buffer) {
    OutputRouteTarget t;
    t.primaryBufferIndex = buffer;
    t.sampleFormat = StreamSampleFormat::int24;
    return t;
}

} // namespace

TEST(DSPProcessor, ANewProcessorHasNothingPendingAndRunsOnItsInitialValues) {
    auto p = std::make_unique<DSPProcessor>();
    EXPECT_EQ(p->dspMailbox.stateWord(), 2u);
    EXPECT_EQ(p->mixerMailbox.stateWord(), 2u);
    p->takePendingDSPSlot();
    EXPECT_EQ(p->dspMailbox.readIndex(), 1) << "the first cycle takes nothing";
    // Still set because nothing was taken; the first cycle that takes a slot uses it up.
    EXPECT_TRUE(p->renderState().snapFiltersNext);
    // At the initial 48 kHz, 120, 240 and 384 frames are 2.5, 5 and 8 ms.
    EXPECT_EQ(p->renderState().fadeTotal, 120);
    EXPECT_EQ(p->renderState().rebuildFadeOutTotal, 240);
    EXPECT_EQ(p->renderState().coeffRampSamples, 384);
    EXPECT_EQ(p->renderState().limiter.lookaheadSamples, 86);
    EXPECT_EQ(p->mixerShadow().warmDuckingLPF, makeWarmDuckingLPF(48000));
    EXPECT_FALSE(p->mixerShadow().warmDuckingLPF.isIdentity());

    // Without a region passed in, the processor still offers telemetry words of its own. They
    // start at peak 0 and minimum gain 1, from which peaks can only be raised and the gain only
    // lowered.
    const SharedTelemetryRegion& words = p->telemetryRegion();
    EXPECT_FALSE(words.hasLiveSpectrumData());
    EXPECT_EQ(words.peekStereoMeterSnapshot().minGain, 1.0f);
    EXPECT_EQ(words.peekStereoMeterSnapshot().outPeak, 0.0f);
}

TEST(DSPProcessor, WithARegionTheMetersGoToTheRegionWhichOutlivesTheProcessor) {
    auto region = SharedTelemetryRegion::createOwner();
    ASSERT_NE(region, nullptr);
    // Left over from before the processor exists. The later peaks are higher, so the final reading
    // could not tell whether this was cleared; the check right after construction does.
    region->raiseOutputPeaks(0.5f, 0.25f);
    {
        // The processor only borrows the region. The region is declared outside this scope, so the
        // meters can still be read once the processor is gone.
        DSPProcessor p(region.get());
        EXPECT_EQ(&p.telemetryRegion(), region.get());
        EXPECT_EQ(region->peekStereoMeterSnapshot().outPeak, 0.0f) << "created with a reset region";
        p.telemetry().raiseOutputPeaks(0.75f, 0.5f);
        p.telemetry().lowerMinGain(0.5f);
    }
    const auto meter = region->readAndResetStereoMeter();
    EXPECT_EQ(meter.outPeak, 0.75f);
    EXPECT_EQ(meter.outPeakRight, 0.5f);
    EXPECT_EQ(meter.minGain, 0.5f);
}

// Targets past the sixteenth are dropped and the first sixteen keep their order, so the last slot
// holds target 15. A negative buffer offset becomes 0, while 2 is kept as given.
TEST(DSPProcessor, ConfigureFormatKeepsAtMostSixteenTargetsAndClampsTheOffset) {
    auto p = std::make_unique<DSPProcessor>();
    std::vector<OutputRouteTarget> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back(targetOn(i));
    p->configureFormat(StreamSampleFormat::int16, StreamSampleFormat::int32, -3, true, twenty);
    EXPECT_EQ(p->mixerShadow().outputTargetCount, 16);
    EXPECT_EQ(p->mixerShadow().inputBufferOffset, 0);
    EXPECT_EQ(p->mixerShadow().outputTargets[15], targetOn(15));

    p->takePendingDSPSlot();
    EXPECT_EQ(p->renderState().localOutputTargetCount, 16);
    EXPECT_EQ(p->takenMixer().inputSampleFormat, StreamSampleFormat::int16);
    EXPECT_EQ(p->takenMixer().outputSampleFormat, StreamSampleFormat::int32);
    EXPECT_TRUE(p->takenMixer().isStackedMultiOutput);
    EXPECT_EQ(p->takenMixer().outputTargets[15], targetOn(15));

    // Going from sixteen targets to three must put slots 3 to 15 back to the default, or targets
    // of the earlier format would linger behind the new count.
    const std::vector<OutputRouteTarget> three(twenty.begin(), twenty.begin() + 3);
    p->configureFormat(StreamSampleFormat::float32, StreamSampleFormat::float32, 2, false, three);
    EXPECT_EQ(p->mixerShadow().outputTargetCount, 3);
    EXPECT_EQ(p->mixerShadow().inputBufferOffset, 2);
    for (int i = 3; i < 16; ++i) EXPECT_EQ(p->mixerShadow().outputTargets[i], OutputRouteTarget::defaultTarget()) << i;

    // Leaving out the target list means no targets, not the previous ones.
    p->configureFormat(StreamSampleFormat::float32, StreamSampleFormat::float32, 0, false);
    EXPECT_EQ(p->mixerShadow().outputTargetCount, 0);
    EXPECT_EQ(p->mixerShadow().outputTargets[0], OutputRouteTarget::defaultTarget());
}

// Writes the count straight into the shadow, past configureFormat and its limit. The take step has
// to bound it again, because the render uses the count to index sixteen slots: 25 becomes 16, -3
// becomes 0, and 5 stays.
TEST(DSPProcessor, ARenderClampsTheTargetCountItIsGiven) {
    auto p = std::make_unique<DSPProcessor>();
    for (const auto& [published, taken] : {std::pair{25, 16}, std::pair{-3, 0}, std::pair{5, 5}}) {
        p->updateMixerShadow(std::nullopt, [&](MixerShadow& w) { w.outputTargetCount = published; });
        p->takePendingDSPSlot();
        EXPECT_EQ(p->renderState().localOutputTargetCount, taken) << published;
    }
}

// An update may carry the epoch of the snapshot it was made from. One older than the last applied
// epoch is refused as a whole: the call returns false, the writer function is not run, and neither
// the shadow nor the mailbox changes.
TEST(DSPProcessor, AStaleSnapshotEpochIsDroppedAndPublishesNothing) {
    auto p = std::make_unique<DSPProcessor>();
    EXPECT_TRUE(p->updateMixerShadow(7, [](MixerShadow& w) { w.slotGains[0] = 0.5f; }));
    p->takePendingDSPSlot();
    EXPECT_EQ(p->takenMixer().slotGains[0], 0.5f);
    // Recorded after the take, so that any publish by the refused update would show as a
    // difference.
    const std::uint32_t word = p->mixerMailbox.stateWord();
    const int writeIdx = p->mixerMailbox.writeIndex();

    bool assigned = false;
    EXPECT_FALSE(p->updateMixerShadow(5, [&](MixerShadow& w) {
        assigned = true;
        w.slotGains[0] = 0.1f;
    }));
    EXPECT_FALSE(assigned);
    EXPECT_EQ(p->mixerMailbox.stateWord(), word);
    EXPECT_EQ(p->mixerMailbox.writeIndex(), writeIdx);
    EXPECT_EQ(p->mixerShadow().slotGains[0], 0.5f);
    EXPECT_EQ(p->writerLastAppliedMixerEpoch, 7u);

    EXPECT_TRUE(p->updateMixerShadow(7, [](MixerShadow& w) { w.slotGains[0] = 0.25f; }))
        << "an equal epoch applies again";
    // The DSP shadow counts its own epochs: 3 is accepted here although the mixer already stands
    // at 7.
    EXPECT_TRUE(p->updateDSPShadow(3, [](DSPParamSlot&) {}));
    EXPECT_FALSE(p->updateDSPShadow(2, [](DSPParamSlot&) {}));
    EXPECT_EQ(p->writerLastAppliedDSPEpoch, 3u);
}

// Whatever a writer function leaves behind is brought into range before it is published. A slot
// count of 30 becomes 24, and a buffer count of 0 becomes 1, checked on the last slot.
TEST(DSPProcessor, MixerWritersCannotLeaveSlotsOutOfRange) {
    auto p = std::make_unique<DSPProcessor>();
    p->updateMixerShadow(std::nullopt, [](MixerShadow& w) {
        w.slotCount = 30;
        w.slotBufferCounts.fill(0);
    });
    EXPECT_EQ(p->mixerShadow().slotCount, 24);
    EXPECT_EQ(p->mixerShadow().slotBufferCounts[23], 1);

    // The fills touch every slot, but only the two within the count may keep their values.
    // Otherwise a slot added later would start with a leftover gain or tone.
    p->updateMixerShadow(std::nullopt, [](MixerShadow& w) {
        w.slotCount = 2;
        w.slotGains.fill(0.3f);
        w.slotToneTrims.fill(AppToneTrim{3, 0, 0});
    });
    EXPECT_EQ(p->mixerShadow().slotGains[1], 0.3f);
    EXPECT_EQ(p->mixerShadow().slotGains[2], 1.0f) << "slots past the count are neutral";
    EXPECT_EQ(p->mixerShadow().slotToneTrims[2], AppToneTrim::flat());
    p->takePendingDSPSlot();
    EXPECT_EQ(p->renderState().localSlotCount, 2);
    EXPECT_EQ(p->takenMixer().slotGains[2], 1.0f);
}

// Planted values in fadePos and the limiter's sampleCounter show what each take touched: a reset
// clears both, a rate move clears only the limiter's, and a negligible move clears neither.
TEST(DSPProcessor, ANewResetEpochResetsTheChainWhileARateMoveOnlyReappliesTheRate) {
    auto p = std::make_unique<DSPProcessor>();
    p->updateDSPShadow(std::nullopt, [](DSPParamSlot& w) {
        w.resetEpoch = 1;
        w.sampleRate = 44100;
        // The 100 ms asked for do not survive: the fade comes out at 25 ms, which is 1102.5 frames
        // at 44.1 kHz, rounded up to 1103.
        w.startupFadeMs = 100;
    });
    tavrix::test::writableRenderState(*p).fadePos = 77;
    tavrix::test::writableRenderState(*p).limiter.sampleCounter = 1234;
    p->takePendingDSPSlot();
    EXPECT_EQ(p->renderState().localResetEpoch, 1u);
    EXPECT_EQ(p->renderState().sampleRateCache, 44100);
    EXPECT_EQ(p->renderState().fadePos, 0);
    EXPECT_EQ(p->renderState().fadeTotal, 1103) << "25 ms at 44.1 kHz";
    EXPECT_EQ(p->renderState().limiter.sampleCounter, 0u) << "the reset forces the limiter";
    EXPECT_FALSE(p->renderState().snapFiltersNext) << "the reset's snap was taken";

    // Changes only the rate. The reset epoch in the shadow stays at 1, which the render has
    // already seen, so no reset can follow.
    const auto publishRate = [&](double rate) {
        p->updateDSPShadow(std::nullopt, [&](DSPParamSlot& w) { w.sampleRate = rate; });
        tavrix::test::writableRenderState(*p).fadePos = 50;
        tavrix::test::writableRenderState(*p).limiter.sampleCounter = 99;
        p->takePendingDSPSlot();
    };
    // The move is too small to be applied, so the limiter is not reached either, although 0.8 Hz
    // is above its own 0.5 Hz threshold.
    publishRate(44100.8);
    EXPECT_EQ(p->renderState().sampleRateCache, 44100) << "0.8 Hz changes nothing";
    EXPECT_EQ(p->renderState().limiter.sampleCounter, 99u);
    // The distance is measured from the rate in use, not from the last one published: 44101.5 is
    // 1.5 Hz from the cached 44100 but only 0.7 Hz from the ignored 44100.8. Slow drift in small
    // steps is therefore still followed in the end.
    publishRate(44101.5);
    EXPECT_EQ(p->renderState().sampleRateCache, 44101.5) << "1.5 Hz reapplies the rate";
    EXPECT_EQ(p->renderState().fadePos, 50) << "without a reset";
    EXPECT_EQ(p->renderState().limiter.sampleCounter, 0u) << "the limiter follows a move of more than 0.5 Hz";

    tavrix::test::writableRenderState(*p).limiter.sampleCounter = 42;
    // Called directly with the rate already in use, so the force flag alone decides whether the
    // limiter starts afresh.
    p->applySampleRate(false, 44101.5);
    EXPECT_EQ(p->renderState().limiter.sampleCounter, 42u) << "the same rate without force keeps the limiter's state";
    p->applySampleRate(true, 44101.5);
    EXPECT_EQ(p->renderState().limiter.sampleCounter, 0u);
}

// Puts a non-default value into each stage, resets, and checks them one by one. State added to the
// render needs a line in both halves, since a field that was never dirtied would pass even if the
// reset missed it.
TEST(DSPProcessor, AFullResetClearsEveryStageAndPublishedDelta) {
    auto p = std::make_unique<DSPProcessor>();
    tavrix::test::writableRenderState(*p).svfSlotKeys[5] = 9;
    tavrix::test::writableRenderState(*p).svfStates[5].ic1 = {0.5, 0.5};
    tavrix::test::writableRenderState(*p).activeSlotMask = tavrix::test::writableRenderState(*p).targetActiveMask = tavrix::test::writableRenderState(*p).dynamicActiveMask = 1u << 5;
    // The published delta belongs to slot 3, while only slot 5 is in the active masks. Its
    // clearing thus has to follow the published mask, or the reader would go on seeing -4 for a
    // band that no longer runs.
    tavrix::test::writableRenderState(*p).lastPublishedDynamicBandMask = 1u << 3;
    p->telemetry().storeDynamicBandDelta(-4, 3);
    tavrix::test::writableRenderState(*p).bassMagic.isRunning = true;
    tavrix::test::writableRenderState(*p).bassMagic.currentAmount = 0.7;
    tavrix::test::writableRenderState(*p).localLoudnessRunning = true;
    tavrix::test::writableRenderState(*p).loudnessLowState.ic2 = {1, 1};
    tavrix::test::writableRenderState(*p).cfRunning = true;
    tavrix::test::writableRenderState(*p).cfCurBleed = 0.2;
    tavrix::test::writableRenderState(*p).cfRing[3] = {0.1, 0.2};
    tavrix::test::writableRenderState(*p).bgDuckRunning = true;
    tavrix::test::writableRenderState(*p).bgDuckActiveSlotMask = 3;
    tavrix::test::writableRenderState(*p).localSlotToneStates[4].ic1 = {1, 1};
    tavrix::test::writableRenderState(*p).localSlotToneRunning[1] = true;
    tavrix::test::writableRenderState(*p).bypassEQParked = true;
    tavrix::test::writableRenderState(*p).ditherRNGState = 5;
    tavrix::test::writableRenderState(*p).localFFTWriteCursor = 100;

    // The second argument is the fade length in milliseconds.
    p->resetRenderState(48000, 2.5);

    // The OR is zero only if all three masks are.
    EXPECT_EQ(p->renderState().activeSlotMask | p->renderState().targetActiveMask | p->renderState().dynamicActiveMask, 0u);
    EXPECT_EQ(p->renderState().svfSlotKeys[5], 0u);
    EXPECT_EQ(p->renderState().svfStates[5], SVFStereoState{});
    EXPECT_EQ(p->renderState().lastPublishedDynamicBandMask, 0u);
    EXPECT_EQ(p->telemetryRegion().readDynamicBandDeltas(32)[3], 0.0f);
    EXPECT_FALSE(p->renderState().bassMagic.isRunning);
    EXPECT_EQ(p->renderState().bassMagic.currentAmount, 0);
    EXPECT_FALSE(p->renderState().localLoudnessRunning);
    EXPECT_EQ(p->renderState().loudnessLowState, SVFStereoState{});
    EXPECT_FALSE(p->renderState().cfRunning);
    EXPECT_EQ(p->renderState().cfCurBleed, 0);
    EXPECT_EQ(p->renderState().cfRing[3], StereoFrame{});
    EXPECT_FALSE(p->renderState().bgDuckRunning);
    EXPECT_EQ(p->renderState().bgDuckActiveSlotMask, 0u);
    EXPECT_EQ(p->renderState().localSlotToneStates[4], SVFStereoState{});
    // The one flag that outlives the reset, though the tone filter states themselves are cleared.
    EXPECT_TRUE(p->renderState().localSlotToneRunning[1]) << "left for the snap that follows";
    EXPECT_FALSE(p->renderState().bypassEQParked);
    EXPECT_TRUE(p->renderState().didResetForSilence);
    // With the states cleared there is nothing to glide from, so the next cycle is told to take
    // its filters, gains and delay path at once.
    EXPECT_TRUE(p->renderState().snapFiltersNext && p->renderState().snapMasterGainNext && p->renderState().snapSWMasterGainNext && p->renderState().snapDelayPathNext);
    EXPECT_EQ(p->renderState().ditherRNGState, DSPProcessor::ditherSeed);
    EXPECT_EQ(p->renderState().localFFTWriteCursor, 0u);
}

// 512 frames at 48 kHz last 10.67 ms, and one and a half times that is 16 ms, so the lower limit
// of 24 applies. 2048 frames give 42.67 ms and thus 64. Zero frames at rate zero must give the
// lower limit too, not the NaN of 0 / 0.
TEST(DSPProcessor, TheFadeOutWaitIsOneAndAHalfBufferPeriodsAndNeverBelowTwentyFourMilliseconds) {
    const std::tuple<std::uint32_t, double, double> rows[] = {
        {512, 48000, 24}, {1024, 48000, 32}, {2048, 48000, 64}, {4096, 44100, 1.5 * 4096 / 44.1}, {0, 0, 24}};
    for (const auto& [frames, rate, ms] : rows)
        EXPECT_DOUBLE_EQ(DSPProcessor::rebuildFadeOutTimeoutMs(frames, rate), ms) << frames << " @ " << rate;
}

TEST(DSPProcessor, TheFadeOutWaitReturnsAtOnceOnAcknowledgementOrWhenNoRenderRan) {
    dispatch::ManualDispatch manual;
    auto p = std::make_unique<DSPProcessor>();
    const double start = manual.now();
    // With the callback count at 0 nobody could acknowledge, so waiting would only lose time. The
    // request is raised all the same.
    p->fadeOutForRebuild(2048, 48000);
    EXPECT_EQ(manual.now(), start) << "no render ran since the counters were cleared";
    EXPECT_EQ(p->atomicRebuildFadeOutRequested.load(), 1u);
    EXPECT_EQ(p->atomicRebuildFadeOutCompleted.load(), 0u);

    // A non-zero count tells the wait that a render is running and may answer.
    p->atomicTotalCallbacks.store(10);
    // The render acknowledges 5 ms into the wait; the wait notices at its next 2 ms step.
    dispatch::Queue render("render");
    render.asyncAfter(0.005, [&] { p->atomicRebuildFadeOutCompleted.store(1); });
    // The wait looks at 2, 4 and 6 ms, so an answer at 5 ms is seen at 6, far below the 64 ms
    // timeout for this buffer size.
    p->fadeOutForRebuild(2048, 48000);
    EXPECT_NEAR(manual.now() - start, 0.006, 1e-9);

    const double acknowledgedAt = manual.now();
    p->waitForRenderAcknowledgement(64);
    EXPECT_EQ(manual.now(), acknowledgedAt) << "already acknowledged";
}

// The callback count is set so that the wait is really entered, and nothing ever answers. A
// timeout of 1 ms is raised to 4 ms. Since the wait moves in 2 ms steps, it may end up to one step
// late but never early.
TEST(DSPProcessor, AnUnacknowledgedFadeOutWaitsTheWholeTimeout) {
    dispatch::ManualDispatch manual;
    auto p = std::make_unique<DSPProcessor>();
    p->atomicTotalCallbacks.store(1);
    for (const auto& [timeoutMs, waitedMs] : {std::pair{64.0, 64.0}, std::pair{1.0, 4.0}}) {
        const double start = manual.now();
        p->waitForRenderAcknowledgement(timeoutMs);
        const double waited = (manual.now() - start) * 1000;
        EXPECT_GE(waited, waitedMs - 1e-9) << timeoutMs;
        EXPECT_LT(waited, waitedMs + 2.0) << "within one 2 ms step of the deadline";
    }
}

TEST(DSPProcessor, TheSoftStandbyWakeFiresOncePerArmingAndNotAfterRemoval) {
    dispatch::ManualDispatch manual;
    auto p = std::make_unique<DSPProcessor>();
    auto source = dispatch::DataOrSource::create(dispatch::Queue::main());
    ASSERT_NE(source, nullptr);
    int wakes = 0;
    source->setEventHandler([&] { ++wakes; });
    source->resume();

    // Signalling with neither a source nor arming must do nothing, and so must signalling with a
    // source that is not armed.
    p->signalSoftStandbyWakeIfArmed();
    p->installSoftStandbyWakeSource(source);
    p->signalSoftStandbyWakeIfArmed();
    manual.runUntilIdle();
    EXPECT_EQ(wakes, 0) << "not armed";

    p->atomicSoftStandbyWakeArmed.store(1);
    // The first signal uses up the arming, so the second finds the flag at 0 and does nothing. A
    // further wake needs a new arming.
    p->signalSoftStandbyWakeIfArmed();
    p->signalSoftStandbyWakeIfArmed();
    manual.runUntilIdle();
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(p->atomicSoftStandbyWakeArmed.load(), 0u);

    p->atomicSoftStandbyWakeArmed.store(1);
    // Removal also disarms. If the flag stayed set, a later signal would still try to wake through
    // a source that has been given up.
    p->removeSoftStandbyWakeSource();
    EXPECT_EQ(p->atomicSoftStandbyWakeArmed.load(), 0u);
    EXPECT_EQ(p->atomicSoftStandbyWakeSourceBits.load(), 0u);
    EXPECT_EQ(p->retainedSoftStandbyWakeSource, nullptr);
    p->signalSoftStandbyWakeIfArmed();
    manual.runUntilIdle();
    EXPECT_EQ(wakes, 1);
    // The test holds its own handle to the source, so it can still cancel it after the processor
    // has dropped its reference.
    source->cancel();
}
