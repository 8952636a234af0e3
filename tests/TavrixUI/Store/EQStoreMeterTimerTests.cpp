/*
 * Checks how the editor's meters follow a telemetry region: how peaks fall, how limiter and clip
 * readings appear, and which timer drives them. A test writes peaks, gains or spectrum samples
 * into the region, then ticks the store directly or advances the fake clock so that its timers do.
 * The resulting frame, the timer mode and the messages sent to the core are compared with the
 * expected ones. A tick takes the peaks out of the region, so a test that wants a signal at a
 * later tick has to raise them again.
 */
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixShared/Protocol/CoreStateSnapshot.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace tavrix;
using tavrix::test::givenCoreChange;

namespace {

// A live editor on a real telemetry region, driven by the fake clock.
struct EditorMeterFixture : ::testing::Test {
    // Declared before the store, so the fake clock is in place when the store is built and is
    // destroyed after it.
    dispatch::ManualDispatch dispatch;
    std::shared_ptr<SharedTelemetryRegion> region{SharedTelemetryRegion::createOwner()};
    EQStore store{region};
    std::vector<UIToCoreMessage> sent;
    // The number of frames written so far. It gives the ring position and also keeps the phase of
    // the tone continuous from one block to the next.
    uint64_t spectrumCursor = 0;

    EditorMeterFixture() {
        store.setMessageSender([this](const UIToCoreMessage& m) { sent.push_back(m); });
        // Reports a running engine at 48,000 Hz, the same rate that writeTone uses for its sine.
        test::givenCoreChange(store, [](CoreStateSnapshot& core) {
            core.engineState = EngineState::Active{"Desk", 48000, 0};
        });
    }

    void openKeyEditor() {
        store.setEditorOpen(true);
        store.setEditorKeyWindow(true);
    }
    const LiveTelemetryFrame& frame() const { return store.telemetry().latestFrame(); }
    // One block of a full-scale 1 kHz tone into the spectrum ring, made visible.
    void writeTone() {
        std::vector<float> tone(SpectrumAnalyzer::fftSize);
        for (std::size_t n = 0; n < tone.size(); ++n)
            tone[n] = float(std::sin(2 * std::numbers::pi * 1000 * double(spectrumCursor + n) / 48000));
        spectrumCursor = region->storeSpectrumFrames(spectrumCursor, tone.data(), tone.data(), tone.size());
        // Storing alone does not make the samples visible; the published cursor does, so it moves
        // only after the block is complete.
        region->publishSpectrumCursor(spectrumCursor);
    }
    bool showsSpectrum() const {
        for (float b : frame().spectrumBins)
            if (b > 0) return true;
        return false;
    }
    // Picks the commands of one type out of everything sent, in sending order, and skips other
    // messages and commands.
    template <class C> std::vector<C> commandsSent() const {
        std::vector<C> out;
        for (const auto& m : sent)
            if (auto* c = std::get_if<UIToCoreMessage::Command>(&m.value))
                if (auto* typed = std::get_if<C>(&c->command.value)) out.push_back(*typed);
        return out;
    }
};

} // namespace

// A peak of 0.5 is 20 * log10(0.5) = -6.02 dB. A quarter second at 36 dB per second takes off 9
// dB, giving -15.02; another 1.25 s takes off 45, which would be -60.02 and is held at the floor
// of -60.
TEST_F(EditorMeterFixture, AHalfScalePeakFallsThirtySixDecibelsASecondToTheFloor) {
    region->raiseOutputPeaks(0.5f, 0.5f);
    openKeyEditor();
    dispatch.advance(1.0 / 60);
    ASSERT_NEAR(frame().peakDB, -6.02, 0.01);

    dispatch.advance(0.25);
    EXPECT_NEAR(frame().peakDB, -15.02, 0.05);
    EXPECT_NEAR(frame().peakLeftDB, -15.02, 0.05);

    dispatch.advance(1.25);
    EXPECT_EQ(frame().peakDB, -60);
    EXPECT_EQ(frame().peakRightDB, -60);
}

// A first tick has no earlier one to measure from, so it uses the given frame interval or else the
// timer's own: 36 / 60 = 0.6 dB for the key editor, 36 / 12 = 3 dB for the background one. An
// interval of 0.3 s is cut to 0.25 s, hence 9 dB and not 10.8.
TEST_F(EditorMeterFixture, TheTimeStepIsLimitedAndTheFirstTickUsesTheFrameIntervalOrTheCadence) {
    struct Case {
        bool key;
        std::optional<double> frameInterval;
        double expectedFallDB;
    };
    const Case cases[] = {
        {true, std::nullopt, 36.0 / 60}, {false, std::nullopt, 36.0 / 12}, {true, 0.1, 3.6}, {false, 0.3, 9.0}};
    for (const Case& c : cases) {
        openKeyEditor();
        store.setEditorKeyWindow(c.key);
        region->raiseOutputPeaks(0.5f, 0.5f);
        store.uiTick();
        const double start = frame().peakDB;
        ASSERT_GT(start, -6.1);
        // Stopping the timer makes the next tick count as a first one again. No new peak is
        // raised, so that tick shows only the fall.
        store.stopUITimer(false, false);
        store.uiTick(c.frameInterval);
        EXPECT_NEAR(frame().peakDB, start - c.expectedFallDB, 0.01) << c.key;
        store.setEditorOpen(false);
    }

    // Two ticks two seconds apart (the main thread was busy) fall by a quarter second's worth.
    openKeyEditor();
    region->raiseOutputPeaks(0.5f, 0.5f);
    store.uiTick();
    const double start = frame().peakDB;
    // Moves the clock without letting the timers fire, so exactly one tick sees the gap of two
    // seconds. Unlimited, the fall would be 72 dB and end at the floor.
    dispatch.clock().advanceBy(2.0);
    store.uiTick();
    EXPECT_NEAR(frame().peakDB, start - 9.0, 0.01);
}

// A gain of 0.5 is -6.02 dB. A gain of 0.01 would be -40 dB but is raised to 0.05, which is
// -26.02. A gain of 0.9995 is about -0.004 dB, within the tolerance around 0.
TEST_F(EditorMeterFixture, TheLimiterReadsItsMinimumGainInDecibelsFlooredAtAGainOfOneTwentieth) {
    struct Case {
        float minGain;
        double expectedDB;
    };
    for (const Case c : {Case{0.5f, -6.02}, Case{0.01f, -26.02}, Case{0.9995f, 0}}) {
        openKeyEditor();
        region->raiseOutputPeaks(0.5f, 0.5f);
        region->lowerMinGain(c.minGain);
        store.uiTick();
        EXPECT_NEAR(frame().limiterGR, c.expectedDB, 0.005) << c.minGain;
        store.setEditorOpen(false);
    }
}

TEST_F(EditorMeterFixture, WithTheLimiterSwitchedOffTheMeterReadsNoReduction) {
    openKeyEditor();
    store.setLimiterEnabled(false);
    region->raiseOutputPeaks(0.9f, 0.9f);
    region->lowerMinGain(0.8f);
    store.uiTick();
    EXPECT_EQ(frame().limiterGR, 0) << "a boosted app's guard is not the switched-off limiter";
    EXPECT_NEAR(frame().peakDB, -0.92, 0.01) << "the peaks still show";

    store.setLimiterEnabled(true);
    // The earlier tick used up the peaks and the minimum gain, so both are set again. With the
    // limiter on, a gain of 0.8 reads as -1.94 dB.
    region->raiseOutputPeaks(0.9f, 0.9f);
    region->lowerMinGain(0.8f);
    store.uiTick();
    EXPECT_NEAR(frame().limiterGR, -1.94, 0.005);
}

// The light is on at the first tick, still on 1.45 s later and off 1.55 s later, which brackets
// the hold of 1.5 s without depending on the exact tick.
TEST_F(EditorMeterFixture, OneClipKeepsTheLightOnForOneAndAHalfSeconds) {
    region->raiseOutputPeaks(0.5f, 0.5f);
    openKeyEditor();
    region->markClipped();
    dispatch.advance(1.0 / 60);
    ASSERT_TRUE(frame().clippedHold);
    dispatch.advance(1.45);
    EXPECT_TRUE(frame().clippedHold);
    dispatch.advance(0.1);
    EXPECT_FALSE(frame().clippedHold);
}

// A rise of 0.2 dB is committed for the key editor but is too small for the background one, whose
// frame and commit count stay as they were.
TEST_F(EditorMeterFixture, ASmallPeakChangeReachesTheMetersOfTheKeyEditorOnly) {
    for (bool key : {true, false}) {
        openKeyEditor();
        store.setEditorKeyWindow(key);
        region->raiseOutputPeaks(0.25f, 0.25f);
        store.uiTick();
        const double committed = frame().peakDB;
        const uint64_t commits = store.telemetry().commitCount();
        // In 4 ms the old peak falls by only 0.144 dB, so the raised level is clearly the higher
        // one at the next tick.
        dispatch.clock().advanceBy(0.004);
        // Turns decibels back into a level: from 0.25 (-12.04 dB), 0.2 dB more is about 0.2558.
        const float raised = float(std::pow(10.0, (committed + 0.2) / 20));
        region->raiseOutputPeaks(raised, raised);
        store.uiTick();
        if (key) {
            EXPECT_EQ(store.telemetry().commitCount(), commits + 1);
            EXPECT_NEAR(frame().peakDB, committed + 0.2, 0.001);
        } else {
            EXPECT_EQ(store.telemetry().commitCount(), commits);
            EXPECT_EQ(frame().peakDB, committed);
        }
        store.setEditorOpen(false);
    }
}

TEST_F(EditorMeterFixture, TheKeyEditorTicksEverySixtiethAndTheBackgroundOneEveryTwelfthWithoutSpectrum) {
    region->raiseOutputPeaks(0.5f, 0.5f);
    openKeyEditor();
    EXPECT_EQ(store.uiTimerMode(), MeterTimerMode::foregroundFast);
    ASSERT_TRUE(store.uiTimer());
    EXPECT_DOUBLE_EQ(store.uiTimer()->interval(), 1.0 / 60);
    EXPECT_DOUBLE_EQ(store.uiTimer()->leeway(), 0.004);

    writeTone();
    dispatch.advance(1.0 / 60);
    ASSERT_TRUE(showsSpectrum());
    ASSERT_TRUE(store.lazyAnalyzer().hasAnalyzer());
    // Remembered because clearing the spectrum has to raise it by exactly one.
    const uint64_t generation = frame().spectrumGeneration;

    store.setEditorKeyWindow(false);
    EXPECT_FALSE(showsSpectrum());
    EXPECT_EQ(frame().spectrumGeneration, generation + 1);
    EXPECT_TRUE(frame().isBackgroundLowPower);
    EXPECT_FALSE(store.lazyAnalyzer().hasAnalyzer());
    // The samples written so far count as consumed, so they are not waiting to be analysed when
    // the editor becomes key again.
    EXPECT_EQ(store.lastConsumedSpectrumCursor(), spectrumCursor);
    EXPECT_EQ(store.uiTimerMode(), MeterTimerMode::backgroundLowPower);
    EXPECT_DOUBLE_EQ(store.uiTimer()->interval(), 1.0 / 12);
    EXPECT_DOUBLE_EQ(store.uiTimer()->leeway(), 0.025);

    // The background tick neither analyses nor shows a spectrum.
    writeTone();
    region->raiseOutputPeaks(0.5f, 0.5f);
    dispatch.advance(1.0 / 12);
    EXPECT_FALSE(showsSpectrum());
    EXPECT_FALSE(store.lazyAnalyzer().hasAnalyzer());
}

// From -6.02 dB to the floor takes about 1.5 s, so after 2 s the meters are silent. The fast timer
// then gives way to a probe every quarter second, which looks for a signal without committing a
// frame.
TEST_F(EditorMeterFixture, SilenceWhileTheEngineRunsHandsOverToTheIdleProbeUntilSignalReturns) {
    region->raiseOutputPeaks(0.5f, 0.5f);
    openKeyEditor();
    dispatch.advance(2.0);
    EXPECT_TRUE(store.telemetry().isSilentState);
    EXPECT_EQ(store.uiTimerMode(), MeterTimerMode::stopped);
    EXPECT_FALSE(store.uiTimer());
    ASSERT_TRUE(store.uiIdleProbeTimer());
    EXPECT_DOUBLE_EQ(store.uiIdleProbeTimer()->interval(), 0.25);
    EXPECT_DOUBLE_EQ(store.uiIdleProbeTimer()->leeway(), 0.060);

    const uint64_t commits = store.telemetry().commitCount();
    dispatch.advance(1.0);
    EXPECT_EQ(store.telemetry().commitCount(), commits) << "the probe only peeks";

    region->raiseOutputPeaks(0.01f, 0.01f);
    // Advancing to the probe's own deadline stops the clock just as the fast timer starts, before
    // its first tick. That tick then shows the new peak of 0.01, which is -40 dB, without any
    // fall.
    const double probe = *store.uiIdleProbeTimer()->nextDeadline();
    ASSERT_LE(probe - dispatch.now(), 0.25);
    dispatch.advanceTo(probe);
    EXPECT_EQ(store.uiTimerMode(), MeterTimerMode::foregroundFast);
    EXPECT_FALSE(store.uiIdleProbeTimer());
    dispatch.advance(1.0 / 60);
    EXPECT_NEAR(frame().peakDB, -40, 0.01);
    EXPECT_FALSE(store.telemetry().isSilentState);
}

// With nothing to show, an opened editor starts on the idle probe. The tone goes only into the
// spectrum ring and no peak is raised, so the samples are the only thing that could wake the
// timer.
TEST_F(EditorMeterFixture, FreshSpectrumSamplesWakeTheKeyEditorButNotABackgroundOne) {
    for (bool key : {false, true}) {
        store.setEditorOpen(true);
        store.setEditorKeyWindow(key);
        ASSERT_TRUE(store.uiIdleProbeTimer()) << key;
        writeTone();
        dispatch.advance(0.25);
        EXPECT_EQ(store.uiTimerMode(), key ? MeterTimerMode::foregroundFast : MeterTimerMode::stopped) << key;
        store.setEditorOpen(false);
    }
}

// A covered editor counts as hidden: its timers stop, and its meters go to the floor at once
// instead of falling there.
TEST_F(EditorMeterFixture, HidingTheEditorStopsEveryTimerAndSilencesTheMeters) {
    region->raiseOutputPeaks(0.5f, 0.5f);
    openKeyEditor();
    dispatch.advance(1.0 / 60);
    ASSERT_FALSE(store.telemetry().isSilentState);

    store.setEditorOccluded(true);
    EXPECT_EQ(store.uiTimerMode(), MeterTimerMode::stopped);
    EXPECT_FALSE(store.uiTimer());
    EXPECT_FALSE(store.uiIdleProbeTimer());
    EXPECT_TRUE(store.telemetry().isSilentState);
    EXPECT_EQ(frame().peakDB, -60);
    EXPECT_EQ(store.editorRefreshDriver(), EditorRefreshDriver::none);
    const auto& visibility = std::get<UIToCoreMessage::VisibilityChanged>(sent.back().value);
    EXPECT_TRUE(visibility.editorOccluded);

    // A new signal must not wake a hidden editor; not even the idle probe is left to notice it.
    region->raiseOutputPeaks(0.5f, 0.5f);
    dispatch.advance(1.0);
    EXPECT_EQ(frame().peakDB, -60);

    store.setEditorOccluded(false);
    EXPECT_EQ(store.uiTimerMode(), MeterTimerMode::foregroundFast);
}

// A compare button still held when the editor closes would leave the bypass on, so closing has to
// send the release itself. That makes two commands: the press, then the release with false.
TEST_F(EditorMeterFixture, ClosingTheEditorReleasesTheCompareButtonAndClearsTheEditorsState) {
    openKeyEditor();
    int testBenchStops = 0, catalogClears = 0, sheetCloses = 0;
    store.setStopTestBenchHook([&] { ++testBenchStops; });
    store.setClearReferenceProfileCatalogHook([&] { ++catalogClears; });
    store.setCloseEditorSheetsHook([&] { ++sheetCloses; });
    store.setMomentaryBypass(true);
    store.openProfileLibrary();
    store.beginNumericEdit(BandEditTarget{UUID::random(), NumericFieldKind::gain});

    store.setEditorOpen(false);
    const auto bypasses = commandsSent<UICommand::SetMomentaryBypass>();
    ASSERT_EQ(bypasses.size(), 2u);
    EXPECT_FALSE(bypasses.back().value);
    EXPECT_FALSE(store.isMomentaryBypassed());
    EXPECT_EQ(testBenchStops, 1);
    EXPECT_EQ(catalogClears, 1);
    EXPECT_EQ(sheetCloses, 1);
    EXPECT_FALSE(store.showProfileLibrary());
    EXPECT_FALSE(store.activeNumericEdit());
    EXPECT_FALSE(store.isEditorKeyWindow());
    EXPECT_EQ(store.uiTimerMode(), MeterTimerMode::stopped);
    const auto& visibility = std::get<UIToCoreMessage::VisibilityChanged>(sent.back().value);
    EXPECT_FALSE(visibility.editorVisible);
}

// Two frames are compared: latestFrame has the value of each tick, while frame() is the published
// one and lags behind. The change to -4 after 20 ms reaches only the first; the zero at 30 ms is
// published although 42 ms have not passed.
TEST_F(EditorMeterFixture, DynamicBandDeltasReachTheListenersAndThePublishedFrameAtMostEvery42ms) {
    EQPreset preset = store.preset();
    EQBand band;
    band.id = UUID::random();
    band.type = FilterType::peaking;
    band.freq = 1000;
    // A range other than zero is what makes this a dynamic band, as the assertion below confirms.
    // It is the only band, so its delta is at index 0.
    band.dynamicRangeDB = -6;
    band.dynamicThresholdDB = -20;
    preset.bands = {band};
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = preset; });
    ASSERT_TRUE(store.cachedHasAnyDynamicBand());

    openKeyEditor();
    region->storeDynamicBandDelta(-3.0f, 0);
    store.uiTick();
    EXPECT_FLOAT_EQ(frame().dynamicBandDeltasDB[0], -3.0f);
    EXPECT_FLOAT_EQ(store.telemetry().frame().dynamicBandDeltasDB[0], -3.0f);

    dispatch.clock().advanceBy(0.02);
    region->storeDynamicBandDelta(-4.0f, 0);
    store.uiTick();
    EXPECT_FLOAT_EQ(frame().dynamicBandDeltasDB[0], -4.0f);
    EXPECT_FLOAT_EQ(store.telemetry().frame().dynamicBandDeltasDB[0], -3.0f) << "throttled";

    // A drop to zero is published at once.
    dispatch.clock().advanceBy(0.01);
    region->storeDynamicBandDelta(0.0f, 0);
    region->raiseOutputPeaks(0.5f, 0.5f);
    store.uiTick();
    EXPECT_FLOAT_EQ(store.telemetry().frame().dynamicBandDeltasDB[0], 0.0f);
}

// The spectrum can go off in two ways, by a snapshot from the core and by the local toggle. The
// first must release the analyzer; the second must also empty the bins and raise the generation by
// one.
TEST_F(EditorMeterFixture, ASnapshotThatTurnsTheSpectrumOffReleasesTheAnalyzer) {
    region->raiseOutputPeaks(0.5f, 0.5f);
    openKeyEditor();
    writeTone();
    dispatch.advance(1.0 / 60);
    ASSERT_TRUE(store.lazyAnalyzer().hasAnalyzer());

    CoreStateSnapshot s;
    s.engineState = EngineState::Active{"Desk", 48000, 0};
    s.isOn = true;
    s.spectrumEnabled = false;
    store.apply(s);
    EXPECT_FALSE(store.lazyAnalyzer().hasAnalyzer());

    store.toggleSpectrum();
    writeTone();
    region->raiseOutputPeaks(0.5f, 0.5f);
    dispatch.advance(1.0 / 60);
    ASSERT_TRUE(showsSpectrum());
    const uint64_t generation = frame().spectrumGeneration;
    store.toggleSpectrum();
    EXPECT_FALSE(showsSpectrum());
    EXPECT_EQ(frame().spectrumGeneration, generation + 1);
}

// The popover's meter timer is started as well, so teardown has three timers to account for and
// not just those of the editor.
TEST_F(EditorMeterFixture, TeardownStopsEveryTimerAndDropsTheAnalyzer) {
    region->raiseOutputPeaks(0.5f, 0.5f);
    openKeyEditor();
    writeTone();
    dispatch.advance(1.0 / 60);
    store.setPopoverOpen(true);
    store.startPopoverMeterTimer();
    int iconClears = 0;
    store.setClearAppIconCacheHook([&] { ++iconClears; });

    store.teardown();
    EXPECT_FALSE(store.uiTimer());
    EXPECT_FALSE(store.uiIdleProbeTimer());
    EXPECT_FALSE(store.popoverMeterTimer());
    EXPECT_FALSE(store.lazyAnalyzer().hasAnalyzer());
    EXPECT_EQ(iconClears, 1);
    region->raiseOutputPeaks(0.5f, 0.5f);
    dispatch.advance(1.0);
    // A tick would have taken the peak out of the region. Peeking leaves it there, so the full 0.5
    // shows that no timer ran.
    EXPECT_FLOAT_EQ(region->peekStereoMeterSnapshot().outPeak, 0.5f) << "nothing reads the meter any more";
}

// Uses a store of its own instead of the fixture's, because it has to be destroyed halfway
// through. The clock then passes the times at which its timers were due, and the untouched peak
// shows that no handler read the region.
TEST(EQStoreMeterTimers, TimerHandlersOfAStoreThatIsGoneDoNothing) {
    dispatch::ManualDispatch dispatch;
    std::shared_ptr<SharedTelemetryRegion> region{SharedTelemetryRegion::createOwner()};
    auto store = std::make_unique<EQStore>(region);
    test::givenCoreChange(*store, [](CoreStateSnapshot& core) {
        core.engineState = EngineState::Active{"Desk", 48000, 0};
    });
    region->raiseOutputPeaks(0.5f, 0.5f);
    store->setEditorOpen(true);
    store->setEditorKeyWindow(true);
    ASSERT_TRUE(store->uiTimer());
    store.reset();
    region->raiseOutputPeaks(0.5f, 0.5f);
    dispatch.advance(1.0);
    EXPECT_FLOAT_EQ(region->peekStereoMeterSnapshot().outPeak, 0.5f);
}

// The uptime of the last tick tells whether the tick was planned anew: 0 means that no tick has
// happened since. Without a host view a rebuild leaves it alone, and while the editor is hidden
// neither call may start a timer.
TEST_F(EditorMeterFixture, AHostViewOrAScreenChangeReplansTheTickOnlyWhileTheEditorIsVisible) {
    region->raiseOutputPeaks(0.5f, 0.5f);
    openKeyEditor();
    dispatch.advance(1.0 / 60);
    ASSERT_GT(store.lastUITimerTickUptime(), 0);

    store.rebuildDisplayLink();
    EXPECT_GT(store.lastUITimerTickUptime(), 0) << "no host view: nothing to rebuild";

    auto view = std::make_shared<int>(1);
    store.setEditorDisplayLinkHost(view);
    EXPECT_EQ(store.lastUITimerTickUptime(), 0) << "a replanned tick starts afresh";
    EXPECT_EQ(store.uiTimerMode(), MeterTimerMode::foregroundFast);

    // A tick has to happen first, so that the 0 expected after the rebuild is not just the one
    // left from setting the host.
    dispatch.advance(1.0 / 60);
    store.rebuildDisplayLink();
    EXPECT_EQ(store.lastUITimerTickUptime(), 0);

    store.setEditorOccluded(true);
    store.rebuildDisplayLink();
    store.setEditorDisplayLinkHost(std::make_shared<int>(2));
    EXPECT_EQ(store.uiTimerMode(), MeterTimerMode::stopped);
}
