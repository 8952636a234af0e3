/*
 * Exercises engine operations on a simulated machine: switching on and off, master gain, route
 * peaks, silent-tap handling, teardown and shutdown, plus the workgroup query for a device. A
 * typical test seeds private state through EngineTestAccess or heldState, calls one operation, and
 * then reads e.state(), the processor's shadow and shared words, or the machine's leak counts.
 * With manual queues, queued work runs when the test calls w.manual->runUntilIdle() or w.run(), so
 * a check made before that sees only what the call did at once. Pipeline handles belong to the
 * lifecycle queue and are written inside a sync on it, while the matching object ids are copied
 * into the engine's own records.
 */
#include "EngineWorld.hpp"
#include "Tavrix/Engine/IOThreadWorkgroup.hpp"
#include "TestSupport/DSPProcessorTestAccess.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/MainPipelineBuilders.hpp"
#include "TestSupport/PowerAndSilentTapStates.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace tavrix::test {
namespace {

// Builds fresh settings on each call, so a field set by an earlier direct setEnabled, such as
// eqBypass, is passed at its default again.
void enable(ProcessTapEngine& e, bool on, const EQPreset& preset = EQPreset::defaultPreset(),
            bool autoHeadphoneCrossfeed = true) {
    MainEqualizerSettings equalizer;
    equalizer.preset = preset;
    equalizer.autoHeadphoneCrossfeed = autoHeadphoneCrossfeed;
    e.setEnabled(on, equalizer);
}

TEST(ProcessTapEngine, ConstructionHandsTheWakeSourceToTheMainProcessor) {
    EngineWorld w;
    auto& e = *w.engine;
    // Must hold first: with two null pointers the equality check below would pass without proving
    // anything.
    ASSERT_TRUE(e.state().softStandbyWakeSource);
    EXPECT_EQ(e.state().dsp->softStandbyWakeSource(), e.state().softStandbyWakeSource);
    // The processor also publishes the source's raw address as an integer. That word owns nothing,
    // so the source has to outlive it; the shutdown test checks that the word returns to 0.
    EXPECT_EQ(e.state().dsp->sharedWords().atomicSoftStandbyWakeSourceBits.load(),
              reinterpret_cast<std::uintptr_t>(e.state().softStandbyWakeSource.get()));
    EXPECT_EQ(EngineTestAccess::lifecycleQueue(e).label(), "com.tavrix.audio.lifecycle");
    EXPECT_EQ(EngineTestAccess::sidecarQueue(e).label(), "com.tavrix.app.sidecar-meters");
    EXPECT_EQ(EngineTestAccess::permissionProbeQueue(e).label(), "com.tavrix.app.permission-probe");
    EXPECT_EQ(EngineTestAccess::lifecycleQueue(e).qos(), dispatch::QoS::userInitiated);
    EXPECT_EQ(EngineTestAccess::sidecarQueue(e).qos(), dispatch::QoS::utility);
    EXPECT_EQ(e.state().mainPipeline.inputFormatSummary, "\u2014");
    // Negative infinity makes the time since the last overload infinite before one has happened.
    // isinf accepts both signs, hence the separate sign check.
    EXPECT_TRUE(std::isinf(e.state().mainPipeline.lastOverloadUptime) &&
                e.state().mainPipeline.lastOverloadUptime < 0);
}

// Seeds the standby state by hand instead of starting a pipeline, then fires the wake source once
// in each power state. Only the power state differs between the two halves.
TEST(ProcessTapEngine, TheWakeSourceEndsSoftStandbyOnlyWhileTheEngineIsLive) {
    EngineWorld w;
    auto& e = *w.engine;
    EngineTestAccess::setDesiredOn(e, true);
    EngineTestAccess::setSoftSilentStandby(e, true);
    EngineTestAccess::setPowerState(e, PowerState::Sleeping{1});
    e.state().softStandbyWakeSource->merge(1);
    w.manual->runUntilIdle();
    EXPECT_TRUE(e.isInSoftSilentStandby()) << "asleep: not live";

    EngineTestAccess::setPowerState(e, PowerState::WakeProbing{1});
    // A new merge is needed, because the first one was delivered and ignored when the queue ran
    // idle.
    e.state().softStandbyWakeSource->merge(1);
    w.manual->runUntilIdle();
    EXPECT_FALSE(e.isInSoftSilentStandby());
    EngineTestAccess::setDesiredOn(e, false);
}

TEST(ProcessTapEngine, TheSoftwareMasterGainIsCleanedAndRaisesTheDSPEpoch) {
    EngineWorld w;
    auto& e = *w.engine;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Non-finite values become full gain, 1.0, and finite ones are limited to 0 to 1. NaN needs
    // its own row because it compares false with both bounds, so a plain range check would let it
    // through.
    const std::pair<double, double> cases[] = {{nan, 1.0}, {inf, 1.0}, {1.5, 1.0}, {-0.2, 0.0}, {0.25, 0.25}};
    std::uint64_t epoch = e.state().mainStateBox.snapshot().dspEpoch;
    for (auto [given, expected] : cases) {
        e.setSoftwareMasterGain({.muted = true, .attenuating = false, .gain = given});
        EXPECT_EQ(e.state().inputs.softwareMaster.gain, expected) << given;
        EXPECT_EQ(e.state().dsp->dspShadow().softwareMasterGain, expected) << given;
        EXPECT_TRUE(e.state().dsp->dspShadow().softwareMasterMuted);
        const auto state = e.state().mainStateBox.snapshot();
        EXPECT_EQ(state.softwareMasterGain, expected);
        // The epoch rises by exactly one per call, even when nothing changes after cleaning: the
        // first three rows all end as muted with gain 1.0, yet they raise it three times.
        EXPECT_EQ(state.dspEpoch, ++epoch);
        // No queue has run since the call, so the processor must have applied the new epoch
        // synchronously.
        EXPECT_EQ(e.state().dsp->lastAppliedDSPEpoch(), epoch);
    }
}

// Two routes share the player key with peaks 0.2 and 0.7, so the merged map reports 0.7; the voice
// key exists on one route and keeps its 0.4.
TEST(ProcessTapEngine, RoutePeaksTakeTheLargerPeakPerKeyAndStartAnew) {
    EngineWorld w;
    auto& e = *w.engine;
    EXPECT_TRUE(e.routePeaks().empty()) << "no route";

    auto headphones = w.addRoute("Headphones", {"com.example.player", "com.example.voice"});
    auto usb = w.addRoute("USB", {"com.example.player"});
    // With noObject as its aggregate this route is not running, so neither its key nor its 0.9
    // peak shows up in the result.
    auto idle = w.addRoute("Idle", {"com.example.idle"}, noObject);
    headphones->dsp->telemetry().raiseSlotPeak(0, 0.2f);
    headphones->dsp->telemetry().raiseSlotPeak(1, 0.4f);
    usb->dsp->telemetry().raiseSlotPeak(0, 0.7f);
    idle->dsp->telemetry().raiseSlotPeak(0, 0.9f);

    EXPECT_EQ(e.routePeaks(),
              (std::map<std::string, float>{{"com.example.player", 0.7f}, {"com.example.voice", 0.4f}}));
    // Reading takes the peaks: the second call finds 0.0 for both, while the keys stay because the
    // routes still exist.
    EXPECT_EQ(e.routePeaks(),
              (std::map<std::string, float>{{"com.example.player", 0.0f}, {"com.example.voice", 0.0f}}));
    // Routes are taken down before the world ends, since an engine destroyed with a live pipeline
    // stops the process, as the death test shows.
    EngineTestAccess::teardownAllPipelines(e);
}

TEST(ProcessTapEngine, SwitchingOnStoresTheInputsAndHandsTheProcessorTheEffectiveCrossfeed) {
    MachineSpec machine = engineMachine();
    // The speakers data source makes the default output count as something other than headphones,
    // which is what turns the preset's crossfeed off below.
    machine.devices.front().dataSource = dataSource::speakers;
    EngineWorld w(machine);
    auto& e = *w.engine;
    EQPreset studio = EQPreset::defaultPreset();
    studio.crossfeed = CrossfeedMode::studio;
    MainEqualizerSettings settings;
    settings.preset = studio;
    settings.eqBypass = true;
    settings.captureSpectrum = true;
    settings.quickEQOffset = {30.0, 0.04, -3.14};
    settings.loudnessAmount = 0.5;
    settings.defaultBassMagicCutoffHz = 80;
    e.setEnabled(true, settings);
    // Offsets are limited and rounded to tenths before they are stored: 30.0 stops at 12.0, 0.04
    // becomes 0.0 and -3.14 becomes -3.1.
    EXPECT_EQ(e.state().inputs.equalizer.quickEQOffset, (QuickEQOffset{12.0, 0.0, -3.1}));
    EXPECT_EQ(e.state().dsp->dspShadow().crossfeed, CrossfeedMode::off) << "auto crossfeed, not headphones";
    EXPECT_TRUE(e.desiredOn());
    EXPECT_EQ(e.state().generation, 1u);
    const auto state = e.state().mainStateBox.snapshot();
    EXPECT_EQ(state.dspEpoch, 2u) << "the inputs, then the output's headphone flag";
    EXPECT_TRUE(state.eqBypass);
    EXPECT_EQ(state.defaultBassMagicCutoffHz, 80);

    // With the jack reporting headphones, switching on again re-evaluates the output and the same
    // preset now yields studio crossfeed.
    givenOutputJack(w, "Speakers", true);
    enable(e, true, studio);
    EXPECT_EQ(e.state().dsp->dspShadow().crossfeed, CrossfeedMode::studio);
    enable(e, true, studio, false);
    // The jack goes back to speakers with the automatic choice off, so the studio result can only
    // come from the preset.
    givenOutputJack(w, "Speakers", false);
    enable(e, true, studio, false);
    EXPECT_EQ(e.state().dsp->dspShadow().crossfeed, CrossfeedMode::studio)
        << "auto crossfeed off: the preset decides";
    enable(e, false);
}

TEST(ProcessTapEngine, SwitchingOffWithASuspicionRemembersItAndResetsTheDetector) {
    MainPipelineWorld w;
    auto& e = *w.engine;
    givenSilentTapSuspected(w);
    // Drops the report that raised the suspicion, so the list holds just what switching off and on
    // sends.
    w.silentTapReports.clear();
    // A route baseline, which only the full reset clears.
    EngineTestAccess::silentTapDetector(e).lastObservedRouteNonZeroCallbacks = 9;

    enable(e, false);
    EXPECT_TRUE(e.state().hadTCCErrorOrSuspectedBeforeDisable);
    // Compares the whole detector with a default one, which also proves that the route baseline of
    // 9 is gone.
    EXPECT_EQ(e.state().silentTapDetector, SilentTapDetector{}) << "full reset";
    EXPECT_EQ(w.silentTapReports, std::vector<bool>{false});
    EXPECT_EQ(w.states.back(), EngineState(EngineState::Off{}));

    // Seeded once more to show that switching on after a remembered suspicion performs the full
    // reset too.
    EngineTestAccess::silentTapDetector(e).lastObservedRouteNonZeroCallbacks = 3;
    enable(e, true);
    EXPECT_FALSE(e.state().hadTCCErrorOrSuspectedBeforeDisable);
    EXPECT_EQ(e.state().silentTapDetector, SilentTapDetector{});
    // The list was not cleared in between, so a second withdrawal on switching on would show as
    // two entries.
    EXPECT_EQ(w.silentTapReports, std::vector<bool>{false}) << "nothing left to withdraw";
    w.switchOff();
}

// The counterpart of the suspicion case: once audio is verified, switching off clears only the
// running timers and the main callback count. The verdict, its session flags and the route
// baseline stay.
TEST(ProcessTapEngine, SwitchingOffAfterVerifiedAudioKeepsTheVerdict) {
    EngineWorld w;
    auto& e = *w.engine;
    enable(e, true);
    // A reference into the engine's own detector, so the checks after switching off read the live
    // values and not a copy.
    auto& d = EngineTestAccess::silentTapDetector(e);
    d.state = SilentTapDetector::State::verifiedAudio;
    d.hasVerifiedLiveAudioSinceLaunch = d.sessionVerifiedNonZeroSignal = true;
    d.continuousActiveStartUptime = 5;
    d.lastObservedNonZeroCallbacks = 40;
    d.lastObservedRouteNonZeroCallbacks = 7;

    enable(e, false);
    EXPECT_FALSE(e.state().hadTCCErrorOrSuspectedBeforeDisable);
    EXPECT_EQ(d.state, SilentTapDetector::State::verifiedAudio);
    EXPECT_TRUE(d.hasVerifiedLiveAudioSinceLaunch && d.sessionVerifiedNonZeroSignal);
    EXPECT_FALSE(d.continuousActiveStartUptime);
    EXPECT_EQ(d.lastObservedNonZeroCallbacks, 0u);
    EXPECT_EQ(d.lastObservedRouteNonZeroCallbacks, 7u) << "route baselines survive the timer reset";
}

TEST(ProcessTapEngine, DismissingTheWarningWithNothingReportedOnlyPublishes) {
    EngineWorld w;
    auto& e = *w.engine;
    int reports = 0, states = 0;
    e.setOnSilentTapStatusChanged([&](bool) { ++reports; });
    e.setOnStateChange([&](const EngineState&) { ++states; });
    // Live audio was verified earlier, so dismissal settles on verifiedAudio and also clears the
    // four silent intervals counted so far.
    EngineTestAccess::silentTapDetector(e).hasVerifiedLiveAudioSinceLaunch = true;
    EngineTestAccess::silentTapDetector(e).consecutiveZeroCheckIntervals = 4;
    e.dismissSilentTapWarning();
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(states, 1);
    EXPECT_TRUE(e.state().silentTapDetector.isHeuristicDismissedForSession);
    EXPECT_EQ(e.state().silentTapDetector.state, SilentTapDetector::State::verifiedAudio);
    EXPECT_TRUE(e.state().silentTapDetector.sessionVerifiedNonZeroSignal);
    EXPECT_EQ(e.state().silentTapDetector.consecutiveZeroCheckIntervals, 0u);

    // With the reported flag set, the same call now has a warning to withdraw and notifies once;
    // the first dismissal left the count at 0.
    EngineTestAccess::setSilentTapReported(e, true);
    e.dismissSilentTapWarning();
    EXPECT_EQ(reports, 1);
}

TEST(ProcessTapEngine, TeardownWithoutWaitingReturnsBeforeTheDrainRuns) {
    EngineWorld w;
    auto& e = *w.engine;
    // The topology generation serves as a marker here: the drain sets it to 0, so a non-zero value
    // means that the drain has not run.
    w.telemetry->setSlotTopologyGeneration(3);
    const std::uint64_t before = EngineTestAccess::lifecycle(e).validMainToken();
    EXPECT_TRUE(EngineTestAccess::teardownAllPipelines(e));
    EXPECT_EQ(e.state().mainPipeline.opToken, before + 1);
    // Set again after teardown has returned, so the final 0 can only come from work done by
    // runUntilIdle and not from the teardown call itself.
    w.telemetry->setSlotTopologyGeneration(3);
    w.manual->runUntilIdle();
    EXPECT_EQ(w.telemetry->slotTopologyGeneration(), 0u) << "the drain ran afterwards, with no handles at all";
}

TEST(ProcessTapEngine, AfterShutdownTheMachineHoldsNothingOfOurs) {
    EngineWorld w;
    auto& e = *w.engine;
    enable(e, true);
    w.parkMainPipeline();
    // The parked engine has registrations of its own. Later counts are taken relative to this
    // number, so the test doesn't depend on how many there are.
    const std::size_t engineListeners = w.leaks().listeners;
    auto route = w.addRoute("Headphones", {"com.example.player"});
    auto handles = w.buildPipeline("com.tavrix.agg.main", {501, 502}, e.state().dsp);
    auto routeHandles = w.buildPipeline("com.tavrix.route.h", {501}, route->dsp);
    // The lifecycle's handles are touched on its queue only; sync makes the writes finish before
    // this thread goes on.
    EngineTestAccess::lifecycleQueue(e).sync([&] {
        EngineTestAccess::lifecycle(e).mainHandles = handles;
        EngineTestAccess::lifecycle(e).routeHandles["Headphones"] = routeHandles;
    });
    heldState(e).mainPipeline.aggID = handles.aggID;
    heldState(e).mainPipeline.tapIDs = handles.tapIDs;
    route->aggID = routeHandles.aggID;
    route->tapIDs = routeHandles.tapIDs;
    route->dsp->installSoftStandbyWakeSource(e.state().softStandbyWakeSource);
    route->deviceListeners.push_back(
        *AudioListenerToken::add(w.hw->deviceID("Headphones"), {selector::deviceIsAlive},
                                 EngineTestAccess::halEvents(e), makeListenerBlock([](auto, auto) {})));
    heldState(e).mainPipeline.deviceListeners.push_back(
        *AudioListenerToken::add(w.hw->deviceID("Speakers"), {selector::nominalSampleRate},
                                 EngineTestAccess::halEvents(e), makeListenerBlock([](auto, auto) {})));
    w.run(0.1);
    // Establishes that the timer exists, otherwise its absence after shutdown would prove nothing.
    ASSERT_TRUE(e.state().idleTimer) << "the start armed it";
    ASSERT_EQ(w.leaks().aggregates, 2u);
    ASSERT_EQ(w.leaks().listeners, engineListeners + 2);
    // The local copies go, so whatever the machine still holds from here on is held by the engine.
    handles = {};
    routeHandles = {};

    std::vector<EngineState> states;
    // Installed after the start, so the list records only what shutdown publishes: a single Off.
    e.setOnStateChange([&](const EngineState& s) { states.push_back(s); });
    const double ms = e.shutdown();

    EXPECT_TRUE(w.leaks().none());
    EXPECT_EQ(w.logCount("Engine shutdown completed cleanly in "), 1);
    EXPECT_EQ(e.state().lastShutdownDurationMs, ms);
    EXPECT_EQ(w.logCount("timed out"), 0);
    EXPECT_FALSE(e.state().dsp->softStandbyWakeSource()) << "drained: the wake source is detached";
    EXPECT_EQ(e.state().dsp->sharedWords().atomicSoftStandbyWakeSourceBits.load(), 0u);
    EXPECT_FALSE(route->dsp->softStandbyWakeSource());
    EXPECT_TRUE(e.state().softStandbyWakeSource->isCancelled());
    EXPECT_FALSE(e.state().idleTimer);
    EXPECT_TRUE(e.state().routePipelines.empty());
    EXPECT_EQ(e.state().mainPipeline.aggID, noObject);
    EXPECT_TRUE(EngineTestAccess::lifecycle(e).isShuttingDown());
    EXPECT_EQ(states, std::vector<EngineState>{EngineState::Off{}});
    EXPECT_FALSE(e.state().activityAssertion.token);

    enable(e, true);
    EXPECT_FALSE(EngineTestAccess::lifecycle(e).isShuttingDown())
        << "switching on accepts pipeline work again";
    EXPECT_TRUE(
        EngineTestAccess::lifecycle(e).isMainTokenValid(EngineTestAccess::lifecycle(e).nextMainToken()));
    enable(e, false);
}

// Blocks the lifecycle queue inside a device stop, so shutdown's drain cannot finish. Shutdown
// must give up after its wait, leave the processor's wake source attached, and let the queued work
// release everything later, even without the engine.
TEST(ProcessTapEngine, ShutdownBehindAHungLifecycleJobWaitsOneSecondAndTheDrainRunsLater) {
    EngineWorld w(engineMachine(), false);
    auto& e = *w.engine;
    auto handles = w.buildPipeline("com.tavrix.agg.main", {501}, e.state().dsp);
    EngineTestAccess::lifecycleQueue(e).sync([&] { EngineTestAccess::lifecycle(e).mainHandles = handles; });
    heldState(e).mainPipeline.aggID = handles.aggID;
    heldState(e).mainPipeline.tapIDs = handles.tapIDs;
    handles = {};

    w.hw->holdCalls(HardwareCall::stopDevice);
    // Queues the release and returns. The loop that follows waits until the job is really inside
    // the held call; without it, shutdown might drain before the queue is blocked.
    EngineTestAccess::teardownMainPipeline(e);
    while (w.hw->heldCallers() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    e.shutdown();
    EXPECT_EQ(w.logCount("Warn: CoreAudio lifecycle drain timed out during shutdown (1.0s)"), 1);
    EXPECT_EQ(w.logCount("Engine shutdown completed cleanly in "), 1);
    EXPECT_EQ(e.state().dsp->softStandbyWakeSource(), e.state().softStandbyWakeSource)
        << "not drained: an I/O procedure may still hold the source's address";
    EXPECT_TRUE(e.state().softStandbyWakeSource->isCancelled());

    // The queue handle and a weak processor reference are taken now because the engine is about to
    // be destroyed. A strong reference would keep the processor alive and defeat the last check.
    const dispatch::Queue lifecycleQueue = EngineTestAccess::lifecycleQueue(e);
    std::weak_ptr<DSPProcessor> processor = e.state().dsp;
    w.engine.reset();
    w.hw->releaseHeldCalls();
    // An empty job waits behind the release and the drain, so both have finished when it returns.
    lifecycleQueue.sync([] {});
    EXPECT_TRUE(w.leaks().none()) << "the release and the drain ran after the engine was gone";
    EXPECT_TRUE(processor.expired());
}

TEST(IOThreadWorkgroup, OnlyADeviceThatReadsAWorkgroupHasOne) {
    EngineWorld w;
    w.hw->setWorkgroup("Headphones", false);
    EXPECT_TRUE(deviceHasIOThreadWorkgroup(w.hw->deviceID("Speakers")));
    EXPECT_FALSE(deviceHasIOThreadWorkgroup(w.hw->deviceID("Headphones")));
    EXPECT_FALSE(deviceHasIOThreadWorkgroup(noObject));
    // A failing property read counts as having no workgroup, even for the speakers, which answered
    // yes a moment ago.
    InjectedFailure failure;
    failure.selector = selector::ioThreadWorkgroup;
    w.hw->injectFailure(failure);
    EXPECT_FALSE(deviceHasIOThreadWorkgroup(w.hw->deviceID("Speakers")));
}

TEST(ProcessTapEngine, TearingARouteDownTakesANewTokenAndReleasesItsHandlesOnTheQueue) {
    EngineWorld w;
    auto& e = *w.engine;
    enable(e, true);
    w.parkMainPipeline();
    const std::size_t engineListeners = w.leaks().listeners;
    auto route = w.addRoute("Headphones", {"com.example.player"});
    auto handles = w.buildPipeline("com.tavrix.route.h", {501}, route->dsp);
    route->aggID = handles.aggID;
    route->isSleeping = true;
    // Armed beforehand, so that the 0 read after teardown shows the word being cleared.
    route->dsp->setSoftStandbyWakeArmed(true);
    route->healthListeners.push_back(*AudioListenerToken::add(handles.aggID, {selector::processorOverload},
                                                              EngineTestAccess::halEvents(e),
                                                              makeListenerBlock([](auto, auto) {})));
    route->deviceListeners.push_back(
        *AudioListenerToken::add(w.hw->deviceID("Headphones"), {selector::deviceIsAlive},
                                 EngineTestAccess::halEvents(e), makeListenerBlock([](auto, auto) {})));
    EngineTestAccess::lifecycleQueue(e).sync(
        [&] { EngineTestAccess::lifecycle(e).routeHandles["Headphones"] = handles; });
    handles = {};

    // The last argument keeps the device listeners; health listeners go regardless, since they
    // watch the aggregate that is being destroyed.
    EngineTestAccess::teardownRoutePipeline(e, *route, true);
    EXPECT_EQ(route->opToken, 1u);
    EXPECT_EQ(route->aggID, noObject);
    EXPECT_TRUE(route->isSleeping) << "an idle record keeps its sleep state";
    EXPECT_EQ(route->dsp->sharedWords().atomicSoftStandbyWakeArmed.load(), 0u);
    EXPECT_TRUE(route->healthListeners.empty());
    EXPECT_EQ(route->deviceListeners.size(), 1u) << "device listeners kept when asked";
    w.manual->runUntilIdle();
    EXPECT_EQ(w.leaks().aggregates, 0u);
    EXPECT_EQ(w.leaks().taps, 0u);
    // One registration above the parked baseline: the device listener that was kept.
    EXPECT_EQ(w.leaks().listeners, engineListeners + 1);
    route->removeRouteListeners(false);
    EngineTestAccess::teardownAllPipelines(e);
    enable(e, false);
}

// Fills the main record with non-default values first, so that each reset is visible. The record
// is reset by the call itself, while machine objects and the topology generation go only once the
// queue runs.
TEST(ProcessTapEngine, TearingTheMainPipelineDownResetsItsStateAndReleasesItsHandles) {
    EngineWorld w;
    auto& e = *w.engine;
    auto handles = w.buildPipeline("com.tavrix.agg.main", {501, 502}, e.state().dsp);
    EngineTestAccess::lifecycleQueue(e).sync([&] { EngineTestAccess::lifecycle(e).mainHandles = handles; });
    heldState(e).mainPipeline.aggID = handles.aggID;
    heldState(e).mainPipeline.tapIDs = handles.tapIDs;
    heldState(e).mainPipeline.tapAppKeys = {"com.example.player", "__system__"};
    EngineTestAccess::setMainPhase(e, MainPhase::autoStartStandby);
    heldState(e).mainPipeline.slotTopologyGeneration = 4;
    EngineTestAccess::setSoftSilentStandby(e, true);
    w.telemetry->setSlotTopologyGeneration(4);
    handles = {};

    EngineTestAccess::teardownMainPipeline(e);
    // Teardown takes a new token and stores it in the record, so the record and the lifecycle must
    // agree on the valid one.
    EXPECT_EQ(e.state().mainPipeline.opToken, EngineTestAccess::lifecycle(e).validMainToken());
    EXPECT_EQ(e.state().mainPipeline.aggID, noObject);
    EXPECT_TRUE(e.state().mainPipeline.tapAppKeys.empty());
    EXPECT_FALSE(e.mainIsAutoStartStandby() || e.isInSoftSilentStandby());
    EXPECT_EQ(e.state().mainPipeline.tapMode, "none");
    // Exact equality works because the manual clock has not moved since the call.
    EXPECT_EQ(e.state().mainPipeline.destroyedAtUptime, w.manual->now());
    w.manual->runUntilIdle();
    EXPECT_TRUE(w.leaks().none());
    EXPECT_EQ(w.telemetry->slotTopologyGeneration(), 0u);
    EXPECT_FALSE(EngineTestAccess::lifecycle(e).mainHandles.dspRef)
        << "the processor reference is dropped with the handles";
}

TEST(ProcessTapEngineDeath, DestroyingAnEngineWithALivePipelineStopsTheProcess) {
    // This style runs the child as a fresh execution of the test binary instead of continuing from
    // a bare fork, which matters once threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            EngineWorld w;
            enable(*w.engine, true);
            w.manual->runUntilIdle();
            w.engine.reset();
        },
        "destroyed with a live pipeline");
}

} // namespace
} // namespace tavrix::test
