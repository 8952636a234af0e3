/*
 * Drives the popover meters of an EQStore and checks the levels shown, the timer's pace and what
 * gets notified. A test raises raw peaks in the shared telemetry region, lets the store tick, then
 * reads the frame, the timer mode or the messages sent. Ticks come in two ways:
 * setPopoverOpen(true) with dispatch.advance runs the store's own timer, while
 * givenPopoverShownWithoutMeterTimer leaves the test to call popoverMeterTick itself and move only
 * the clock. Slot peaks belong to a topology generation, which the snapshot and the region have to
 * agree on.
 */
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixShared/Protocol/CoreStateSnapshot.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"
#include "TestSupport/EQStoreTestAccess.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tavrix;
using tavrix::test::givenCoreChange;

namespace {

// An open popover over a running engine whose main tap meters three applications.
struct PopoverMeterFixture : ::testing::Test {
    // Declared ahead of the store, so it exists before the store is constructed and is destroyed
    // after it.
    dispatch::ManualDispatch dispatch;
    std::shared_ptr<SharedTelemetryRegion> region{SharedTelemetryRegion::createOwner()};
    EQStore store{region};
    std::vector<UIToCoreMessage> sent;
    int layoutChanges = 0;

    PopoverMeterFixture() {
        store.setMessageSender([this](const UIToCoreMessage& m) { sent.push_back(m); });
        store.setOnMixerLayoutChanged([this] { ++layoutChanges; });
        test::givenCoreChange(store, [](CoreStateSnapshot& core) {
            core.engineState = EngineState::Active{"Desk", 48000, 0};
            // The position is the slot number: raiseSlotPeak(0, ...) feeds com.a, slot 1 feeds
            // com.b and slot 2 feeds com.c. Later givenCoreChange calls edit this state, so a test
            // sets just the fields it cares about.
            core.mainTapAppKeys = {"com.a", "com.b", "com.c"};
            core.slotTopologyGeneration = 5;
        });
        // Same number as in the snapshot above. The sidecar test shows what a mismatch does: the
        // peaks of such a layout stay unread.
        region->setSlotTopologyGeneration(5);
    }

    const MixerMeterFrame& frame() const { return store.mixerMeters().frame(); }
    // A missing key reads as 0 here, so tests that need to know a key was removed look at
    // appPeaks.count instead.
    float level(const std::string& key) const {
        const auto found = frame().appPeaks.find(key);
        return found == frame().appPeaks.end() ? 0.0f : found->second;
    }
    // Visibility messages and others land in the same list, so requests are counted by type rather
    // than by the size of sent.
    int routePeakRequests() const {
        int n = 0;
        for (const auto& m : sent) n += std::holds_alternative<UIToCoreMessage::RequestRoutePeaks>(m.value);
        return n;
    }
};

} // namespace

// A level is (dB + 54) / 54. A peak of 0.5 is -6.02 dB and gives 47.98 / 54 = 0.889; 0.001 is -60
// dB, below the floor, so its key is left out of the frame instead of being stored as 0.
TEST_F(PopoverMeterFixture, RawPeaksBecomeLevelsOnA54DecibelScale) {
    region->raiseSlotPeak(0, 1.0f);
    region->raiseSlotPeak(1, 0.5f);
    region->raiseSlotPeak(2, 0.001f);
    test::givenPopoverShownWithoutMeterTimer(store);
    store.popoverMeterTick();
    EXPECT_FLOAT_EQ(level("com.a"), 1.0f);
    EXPECT_NEAR(level("com.b"), (-6.0206 + 54) / 54, 1e-4);
    EXPECT_EQ(frame().appPeaks.count("com.c"), 0u);
    EXPECT_FALSE(store.mixerMeters().wasAllZero);
}

// Levels fall by 0.07 per 1/30 s, or 2.1 per second. After 0.44 s about 0.92 is gone and a little
// remains; after 0.50 s the fall would be 1.05, more than the whole scale, so the key disappears.
TEST_F(PopoverMeterFixture, AFullLevelFallsToNothingInAboutHalfASecondStartingWithAStepOfSeven100ths) {
    region->raiseSlotPeak(0, 1.0f);
    store.setPopoverOpen(true);
    ASSERT_TRUE(store.popoverMeterTimer());
    EXPECT_DOUBLE_EQ(store.popoverMeterTimer()->interval(), 1.0 / 30);
    EXPECT_DOUBLE_EQ(store.popoverMeterTimer()->leeway(), 0.008);
    dispatch.advance(1.0 / 30);
    ASSERT_FLOAT_EQ(level("com.a"), 1.0f);

    dispatch.advance(0.44);
    EXPECT_GT(level("com.a"), 0.0f);
    dispatch.advance(0.06);
    EXPECT_EQ(frame().appPeaks.count("com.a"), 0u);

    // The first tick after a (re)start falls by one 1/30 s interval's step.
    region->raiseSlotPeak(0, 1.0f);
    store.popoverMeterTick();
    ASSERT_FLOAT_EQ(level("com.a"), 1.0f);
    // Passing false stops the timer but keeps the levels. With no clock time elapsed, the next
    // tick still takes off one nominal step: 1.0 - 0.07 = 0.93.
    store.stopPopoverMeters(false);
    store.popoverMeterTick();
    EXPECT_NEAR(level("com.a"), 0.93f, 1e-5);
}

// A single silent tick is enough to go from 1/30 s to 0.25 s. The price is latency: a new signal
// is noticed at the next idle tick, up to a quarter of a second later, and that tick both shows
// the level and restores the fast interval.
TEST_F(PopoverMeterFixture, EverythingAtZeroSlowsTheTimerToTheIdleCadenceAndSignalBringsItBack) {
    store.setPopoverOpen(true);
    dispatch.advance(1.0 / 30);
    EXPECT_EQ(store.popoverMeterTimerMode(), MeterTimerMode::idle);
    EXPECT_DOUBLE_EQ(store.popoverMeterTimer()->interval(), 0.25);
    EXPECT_DOUBLE_EQ(store.popoverMeterTimer()->leeway(), 0.060);
    EXPECT_TRUE(store.mixerMeters().wasAllZero);

    region->raiseSlotPeak(1, 0.5f);
    dispatch.advance(0.25);
    EXPECT_EQ(store.popoverMeterTimerMode(), MeterTimerMode::popoverActive);
    EXPECT_DOUBLE_EQ(store.popoverMeterTimer()->interval(), 1.0 / 30);
    EXPECT_GT(level("com.b"), 0.8f);
}

// Reading the stereo meter consumes it, so two readers would steal peaks from each other. While
// the editor ticks in foregroundFast, the popover must leave the 0.5 in the region and copy the
// editor's result afterwards.
TEST_F(PopoverMeterFixture, TheMasterMeterLeavesTheStereoMeterToARunningEditorTick) {
    region->raiseOutputPeaks(0.5f, 0.25f);
    store.setEditorOpen(true);
    store.setEditorKeyWindow(true);
    ASSERT_EQ(store.uiTimerMode(), MeterTimerMode::foregroundFast);
    test::givenPopoverShownWithoutMeterTimer(store);

    store.popoverMeterTick();
    EXPECT_FLOAT_EQ(region->peekStereoMeterSnapshot().outPeak, 0.5f);
    EXPECT_EQ(frame().masterPeakLeft, 0.0f) << "the editor has not ticked yet";

    // Once the editor tick took the meter, the popover follows its frame.
    dispatch.advance(1.0 / 60);
    store.popoverMeterTick();
    EXPECT_NEAR(frame().masterPeakLeft, (-6.02 + 54) / 54, 1e-3);
    EXPECT_NEAR(frame().masterPeakRight, (-12.04 + 54) / 54, 1e-3);
}

// An open editor that is not the key window has only its idle probe running, so nobody else would
// take the stereo meter. The popover takes it, leaving 0 in the region, and the signal it finds
// moves the editor from the probe to backgroundLowPower.
TEST_F(PopoverMeterFixture, WithoutAnEditorTickThePopoverTakesTheStereoMeterAndWakesTheIdleEditor) {
    store.setEditorOpen(true);
    ASSERT_TRUE(store.uiIdleProbeTimer());
    test::givenPopoverShownWithoutMeterTimer(store);
    region->raiseOutputPeaks(0.5f, 0.5f);

    store.popoverMeterTick();
    EXPECT_FLOAT_EQ(region->peekStereoMeterSnapshot().outPeak, 0.0f);
    EXPECT_NEAR(frame().masterPeakLeft, (-6.02 + 54) / 54, 1e-3);
    EXPECT_EQ(store.uiTimerMode(), MeterTimerMode::backgroundLowPower);
    EXPECT_FALSE(store.uiIdleProbeTimer());

    // A muted master reads nothing, falls and leaves the meter alone.
    store.setEditorOpen(false);
    store.toggleMasterMute();
    const float before = frame().masterPeakLeft;
    // A tenth of a second at 2.1 per second is the 0.21 expected below. The 0.5 raised next has to
    // survive the tick, which shows that mute skips the read instead of discarding its result.
    dispatch.clock().advanceBy(0.1);
    region->raiseOutputPeaks(0.5f, 0.5f);
    store.popoverMeterTick();
    EXPECT_FLOAT_EQ(region->peekStereoMeterSnapshot().outPeak, 0.5f);
    EXPECT_NEAR(frame().masterPeakLeft, before - 0.21f, 1e-4);
}

TEST_F(PopoverMeterFixture, OnlyTheCompactLayoutIsRefittedWhenAnApplicationStartsOrStopsPlaying) {
    for (PopoverLayoutMode mode : {PopoverLayoutMode::compact, PopoverLayoutMode::expanded}) {
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.popoverMode = mode; });
        // Reset after the mode change, so that a refit caused by the snapshot itself is not
        // counted.
        layoutChanges = 0;
        region->raiseSlotPeak(0, 0.5f);
        store.setPopoverOpen(true);
        dispatch.advance(1.0 / 30);
        EXPECT_EQ(store.livePeakingAppKeys(), std::set<std::string>{"com.a"});
        EXPECT_EQ(layoutChanges, mode == PopoverLayoutMode::compact ? 1 : 0);

        // Far longer than the half second a full level needs to drain, so com.a has left the
        // playing set and the compact layout is refitted a second time.
        dispatch.advance(3.0);
        EXPECT_TRUE(store.livePeakingAppKeys().empty());
        EXPECT_EQ(layoutChanges, mode == PopoverLayoutMode::compact ? 2 : 0);
        store.setPopoverOpen(false);
    }
}

// An engine that stops (its next meter tick) or a popover that closes clears the playing rows'
// peaks: the compact layout, whose rows are the playing applications, is refitted once; the
// expanded one lists the same rows as before and is not laid out again.
TEST_F(PopoverMeterFixture, ClearingTheLivePeaksRefitsOnlyTheCompactLayout) {
    enum class Way { engineStops, popoverCloses };
    for (PopoverLayoutMode mode : {PopoverLayoutMode::compact, PopoverLayoutMode::expanded}) {
        for (Way way : {Way::engineStops, Way::popoverCloses}) {
            SCOPED_TRACE(std::string(mode == PopoverLayoutMode::compact ? "compact" : "expanded") +
                         (way == Way::engineStops ? ", the engine stops" : ", the popover closes"));
            // The engineStops pass leaves the engine off, so each combination has to switch it on
            // again before it can meter com.a.
            givenCoreChange(store, [&](CoreStateSnapshot& s) {
                s.popoverMode = mode;
                s.engineState = EngineState::Active{"Desk", 48000, 0};
            });
            region->raiseSlotPeak(0, 0.5f);
            store.setPopoverOpen(true);
            dispatch.advance(1.0 / 30);
            ASSERT_EQ(store.livePeakingAppKeys(), std::set<std::string>{"com.a"});

            if (way == Way::engineStops) {
                givenCoreChange(store, [](CoreStateSnapshot& s) { s.engineState = EngineState::Off{}; });
                ASSERT_FALSE(store.livePeakingAppKeys().empty())
                    << "cleared by the next tick, not the snapshot";
                // Zeroed after the snapshot, so the count covers only the tick that clears the
                // peaks.
                layoutChanges = 0;
                dispatch.advance(1.0 / 30);
            } else {
                layoutChanges = 0;
                store.setPopoverOpen(false);
            }
            EXPECT_TRUE(store.livePeakingAppKeys().empty());
            EXPECT_EQ(layoutChanges, mode == PopoverLayoutMode::compact ? 1 : 0);
            dispatch.advance(3.0);
            EXPECT_EQ(layoutChanges, mode == PopoverLayoutMode::compact ? 1 : 0) << "cleared once";
            store.setPopoverOpen(false);
        }
    }
}

// The system sounds have a slot in both taps. The main tap's 1.0 would give a level of 1, but the
// sidecar's 0.1 wins: -20 dB, or 34 / 54 = 0.63.
TEST_F(PopoverMeterFixture, SidecarSlotsCarryTheSystemSoundsAndALayoutChangeDropsTheirPeaks) {
    test::givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.mainTapAppKeys = {"__system__", "com.a"};
        core.sidecarMeterAppKeys = {"__system__", "com.route"};
        core.sidecarSlotTopologyGeneration = 9;
    });
    region->setSidecarSlotTopologyGeneration(9);
    ASSERT_TRUE(store.hasSidecarMeterApps());
    test::givenPopoverShownWithoutMeterTimer(store);

    region->raiseSlotPeak(0, 1.0f);
    region->raiseSidecarSlotPeak(0, 0.1f);
    region->raiseSidecarSlotPeak(1, 0.5f);
    store.popoverMeterTick();
    EXPECT_NEAR(level("__system__"), (-20 + 54) / 54.0f, 1e-4) << "the main tap's system slot is skipped";
    EXPECT_NEAR(level("com.route"), (-6.0206 + 54) / 54, 1e-4);
    EXPECT_TRUE(store.hasLiveSystemGroupAudio());

    // The engine stopped: the master follows the loudest sidecar slot.
    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.engineState = EngineState::Off{}; });
    // Passing true also discards the levels, so the master checked below can come only from the
    // peak raised next.
    store.stopPopoverMeters(true);
    region->raiseSidecarSlotPeak(1, 0.5f);
    store.popoverMeterTick();
    EXPECT_NEAR(frame().masterPeakLeft, (-6.0206 + 54) / 54, 1e-4);

    store.stopPopoverMeters(true);
    // The region now says 10 while the snapshot still says 9, so slot 1 may belong to another
    // application. The tick must neither show the peak nor consume it.
    region->setSidecarSlotTopologyGeneration(10);
    region->raiseSidecarSlotPeak(1, 0.5f);
    store.popoverMeterTick();
    EXPECT_TRUE(frame().appPeaks.empty());
    EXPECT_FLOAT_EQ(region->peekSidecarSlotPeaks(2)[1], 0.5f) << "a stale layout is not read";
}

// Two ticks without clock movement produce one request. Advancing 0.034 s, just over 1/30 s
// (0.0333), allows the second. Peaks delivered through receiveRoutePeaks use the same decibel
// scale as slot peaks.
TEST_F(PopoverMeterFixture, RoutePeaksAreAskedForAtMostEvery30thOfASecondAndMergedIn) {
    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.hasActiveRoutes = true; });
    test::givenPopoverShownWithoutMeterTimer(store);
    store.receiveRoutePeaks({{"com.routed", 0.5f}});
    store.popoverMeterTick();
    EXPECT_NEAR(level("com.routed"), (-6.0206 + 54) / 54, 1e-4);
    store.popoverMeterTick();
    EXPECT_EQ(routePeakRequests(), 1);

    dispatch.clock().advanceBy(0.034);
    store.popoverMeterTick();
    EXPECT_EQ(routePeakRequests(), 2);
}

TEST_F(PopoverMeterFixture, ClosingThePopoverClearsHoverToneTrayAndIconsAndResetsTheMeters) {
    int iconClears = 0;
    store.setClearAppIconCacheHook([&] { ++iconClears; });
    region->raiseSlotPeak(0, 0.5f);
    store.setPopoverOpen(true);
    dispatch.advance(1.0 / 30);
    ASSERT_FALSE(frame().appPeaks.empty());
    store.mixerHover().hover("com.a");
    store.toggleAppToneTray("com.a");

    store.setPopoverOpen(false);
    EXPECT_FALSE(store.popoverMeterTimer());
    EXPECT_EQ(store.popoverMeterTimerMode(), MeterTimerMode::stopped);
    EXPECT_EQ(frame(), MixerMeterFrame::empty());
    EXPECT_TRUE(store.mixerMeters().wasAllZero);
    EXPECT_TRUE(store.livePeakingAppKeys().empty());
    EXPECT_FALSE(store.mixerHover().hoveredAppKey());
    EXPECT_FALSE(store.expandedToneAppKey());
    EXPECT_EQ(iconClears, 1);
    // Reads the last message, so closing must send the visibility change after anything else it
    // sends; std::get throws if another type is there.
    const auto& visibility = std::get<UIToCoreMessage::VisibilityChanged>(sent.back().value);
    EXPECT_FALSE(visibility.popoverOpen);
}

// A stopped engine does not cut the meters off. After 0.2 s a full level has lost about 0.42 and
// the timer must keep going; by 0.7 s the drain is over and the timer goes away.
TEST_F(PopoverMeterFixture, TheMetersStopOnceTheEngineStopsAndTheLevelsHaveDrained) {
    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.engineState = EngineState::Off{}; });
    store.setPopoverOpen(true);
    EXPECT_FALSE(store.popoverMeterTimer()) << "nothing to show";

    test::givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.engineState = EngineState::Active{"Desk", 48000, 0};
    });
    region->raiseSlotPeak(0, 1.0f);
    store.setPopoverOpen(true);
    dispatch.advance(1.0 / 30);
    test::givenCoreChange(store, [](CoreStateSnapshot& core) { core.engineState = EngineState::Off{}; });
    dispatch.advance(0.2);
    EXPECT_TRUE(store.popoverMeterTimer()) << "still draining";
    dispatch.advance(0.5);
    EXPECT_FALSE(store.popoverMeterTimer());
    EXPECT_TRUE(store.mixerMeters().wasAllZero);

    // A snapshot with the engine running again restarts them.
    CoreStateSnapshot s;
    s.isOn = true;
    s.engineState = EngineState::Active{"Desk", 48000, 0};
    store.apply(s);
    ASSERT_TRUE(store.popoverMeterTimer());
    EXPECT_EQ(store.popoverMeterTimerMode(), MeterTimerMode::popoverActive);
}

// Generation 0 means no sidecar layout, so the keys alone give the meters nothing to read. With
// the engine off, a nonzero generation is what starts the timer.
TEST_F(PopoverMeterFixture, SidecarKeysWithoutALayoutGenerationDoNotKeepTheMetersRunning) {
    CoreStateSnapshot s;
    s.isOn = true;
    s.engineState = EngineState::Off{};
    s.sidecarMeterAppKeys = {"com.route"};
    s.sidecarSlotTopologyGeneration = 0;
    store.setPopoverOpen(true);
    store.apply(s);
    EXPECT_FALSE(store.popoverMeterTimer());

    s.sidecarSlotTopologyGeneration = 3;
    store.apply(s);
    ASSERT_TRUE(store.popoverMeterTimer());
    EXPECT_EQ(store.popoverMeterTimerMode(), MeterTimerMode::popoverActive);
}

// Small master changes are held back so that observers are not woken for invisible movement.
// framesTold is a running total, and a step that repeats the previous total expects no
// notification.
TEST_F(PopoverMeterFixture, AMasterLevelThatMovesLessThanItsRepublishDistanceKeepsTheShownFrameAndTellsNoOne) {
    test::givenPopoverShownWithoutMeterTimer(store);
    int frames = 0;
    const auto token = store.mixerMeters().notifier.subscribe([&](const PublishedField&) { ++frames; });
    struct Step {
        const char* name;
        double peakDB;
        double masterLevel;
        int framesTold;
    };
    // From 0.79, -11.07 dB gives 42.93 / 54 = 0.795, too close to republish, while -10.8 dB gives
    // 43.2 / 54 = 0.80 and is shown. The -120 dB step lies below the floor, so only the fall
    // counts: 1.0 - 0.21 = 0.79.
    const std::vector<Step> steps = {
        {"a full peak", 0, 1.0, 1},
        {"silence a tenth of a second later falls by 0.21", -120, 0.79, 2},
        {"a rise of 0.005 keeps the level shown", -11.07, 0.79, 2},
        {"a rise of 0.01 shows the new level", -10.8, 0.80, 3},
    };
    for (const Step& s : steps) {
        dispatch.clock().advanceBy(0.1);
        const float peak = float(std::pow(10.0, s.peakDB / 20));
        region->raiseOutputPeaks(peak, peak);
        store.popoverMeterTick();
        EXPECT_NEAR(frame().masterPeakLeft, s.masterLevel, 1e-4) << s.name;
        EXPECT_NEAR(frame().masterPeakRight, s.masterLevel, 1e-4) << s.name;
        EXPECT_EQ(frames, s.framesTold) << s.name;
    }
    // The callback refers to the local frames, so it has to be removed before this test returns;
    // the store lives on until the fixture is destroyed.
    store.mixerMeters().notifier.unsubscribe(token);
}
