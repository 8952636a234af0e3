/*
 * Drives the engine against simulated hardware and checks how its listeners react, first for a
 * routed device, then for the main pipeline, then for a route's own pipeline. A test changes the
 * hardware, calls deliver() so the listeners see the change, and reads the result from the log and
 * the engine state. Rebuilds are delayed, so a test then moves the manual clock past the due time,
 * which must come after deliver(). Some tests alter the engine state between the hardware change
 * and deliver() to make a notification stale. Teardowns of a route are recognised by its opToken
 * going up.
 */
#include "ListenerWorld.hpp"
#include "PlanFixtures.hpp"

#include "Tavrix/Devices/AudioDeviceEnumeration.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/PushedEngineInputs.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

/// The plan sends the (silent) music player to the headphones, so that reconciliations keep the
/// route record without starting it.
void planIdleRoute(ProcessTapEngine& e) {
    AppMixerRule rule = AppMixerRule::defaultRule(musicKey, musicKey);
    rule.outputDeviceUID = "Headphones";
    withMixerInputs(e, [&](MixerPushInputs& in) {
        // The rule and the running flag are changed in the same edit of the inputs, so the plan is
        // not asked to route an app that still counts as playing.
        in.mixerRules[musicKey] = rule;
        for (AudioAppInfo& app : in.audioApps)
            if (app.appKey == musicKey) app.isRunningOutput = false;
    });
}

/// A switched-on engine with a route record on "Headphones" whose device listeners are armed,
/// the way a started route holds them.
struct RouteWorld : ListenerWorld {
    explicit RouteWorld(std::vector<DeviceSpec> devices = {outputAt("Speakers", "Desk Speakers"),
                                                           outputAt("Headphones", "Studio Phones")})
        : ListenerWorld(quietMachineWith(std::move(devices))) {
        // The order matters: the engine is on and the plan already names the route before the
        // record is added, and the record's device fields are filled before the listeners are
        // installed from it.
        switchOn();
        planIdleRoute(*engine);
        route = addRoute("Headphones", {musicKey});
        route->deviceInfo = *makeAudioDeviceInfo(hw->deviceID("Headphones"));
        route->targetDeviceID = hw->deviceID("Headphones");
        // This is the baseline for rate changes: the expected log lines read "48000 -> 96000" and
        // "48000 -> 32000", whatever the simulated device did before.
        route->sampleRate = 48000;
        EngineTestAccess::installRouteDeviceListeners(*engine, *route);
    }
    // A derived destructor body runs before the base is destroyed, so a record the engine still
    // holds names no aggregate by the time ListenerWorld is torn down.
    ~RouteWorld() { route->aggID = noObject; }

    std::shared_ptr<RoutePipeline> route;
};

TEST(RouteListeners, ARouteDevicesRateChangeRebuildsTheRouteSoonerForALowRate) {
    struct Case {
        double to;
        const char* changed;
        const char* scheduled;
        double delay;
    };
    const Case cases[] = {
        {96000, "Routed device 'Studio Phones [USB]' SR changed 48000 -> 96000 -> rebuilding route",
         "Route 'Studio Phones' scheduled rebuild in 0.35s (sample rate changed)", 0.35},
        {32000, "Routed device 'Studio Phones [USB]' SR changed 48000 -> 32000 -> rebuilding route",
         "Route 'Studio Phones' scheduled rebuild in 0.15s (sample rate changed)", 0.15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        DeviceSpec phones = outputAt("Headphones", "Studio Phones");
        phones.availableRates = {32000, 48000, 48001, 96000};
        RouteWorld w({outputAt("Speakers", "Desk Speakers"), phones});
        // The token is read before the change, because the checks below compare against it:
        // unchanged means no teardown yet, one higher means exactly one.
        const std::uint64_t token = w.route->opToken;
        w.hw->setNominalSampleRate("Headphones", c.to);
        w.deliver();
        EXPECT_EQ(w.logCount(c.changed), 1);
        EXPECT_EQ(w.logCount(c.scheduled), 1);
        // The two steps bracket the due time by 5 ms on each side. For 0.35 s the clock stops at
        // 0.345 s, where the rebuild is still pending, and then at 0.355 s, where it has run.
        w.manual->advance(c.delay - 0.005);
        EXPECT_EQ(w.route->opToken, token) << "not torn down yet";
        w.manual->advance(0.01);
        EXPECT_EQ(w.route->opToken, token + 1) << "torn down once";
        EXPECT_EQ(w.route->aggID, noObject);
        EXPECT_TRUE(w.route->deviceListeners.empty());
        EXPECT_EQ(w.engine->state().routePipelines.count("Headphones"), 1u)
            << "the record stays for reconciliation";
    }
}

// The tolerance includes its edge: 48000 to 48001 differs by exactly 1 Hz and must not log or
// schedule anything.
TEST(RouteListeners, ARateWithinOneHertzDoesNothingAndABurstRebuildsOnce) {
    DeviceSpec phones = outputAt("Headphones", "Studio Phones");
    phones.availableRates = {44100, 48000, 48001, 96000};
    RouteWorld w({outputAt("Speakers", "Desk Speakers"), phones});
    const std::uint64_t token = w.route->opToken;
    w.hw->setNominalSampleRate("Headphones", 48001);
    w.deliver();
    EXPECT_EQ(w.logCount("SR changed"), 0);

    w.hw->setNominalSampleRate("Headphones", 96000);
    w.deliver();
    // 0.1 s is shorter than the 0.35 s wait for 96000 Hz, so the second change arrives while the
    // first rebuild is still pending.
    w.manual->advance(0.1);
    w.hw->setNominalSampleRate("Headphones", 44100);
    w.deliver();
    EXPECT_EQ(w.logCount("scheduled rebuild in"), 2);
    w.manual->advance(2.0);
    // Two rebuilds were scheduled but the token rises by one, so the later one replaced the
    // earlier. 2 s is long enough for both to have run if they had been kept.
    EXPECT_EQ(w.route->opToken, token + 1);
}

TEST(RouteListeners, ANotificationAfterTheRouteWasRebuiltIsIgnored) {
    RouteWorld w;
    w.hw->setNominalSampleRate("Headphones", 96000);
    // The identity changes after the device did but before delivery, so the handler meets a record
    // other than the one its listener was installed for.
    w.route->instanceID = UUID::random();
    w.deliver();
    EXPECT_EQ(w.logCount("Routed device"), 0);
    // An empty work item shows that no rebuild was scheduled, which a missing log line alone would
    // not prove.
    EXPECT_FALSE(w.route->retryWorkItem);
}

// A scheduled rebuild checks again when it falls due. Each case breaks one of its conditions
// during the wait: the identity of the route, the generation of the engine, or the engine being
// awake.
TEST(RouteListeners, APendingRouteRebuildIsDroppedWhenTheRouteOrTheGenerationChanges) {
    struct Case {
        const char* name;
        std::function<void(ProcessTapEngine&, RoutePipeline&)> change;
    };
    const Case cases[] = {
        {"rebuilt", [](ProcessTapEngine&, RoutePipeline& r) { r.instanceID = UUID::random(); }},
        {"generation", [](ProcessTapEngine& e, RoutePipeline&) { ++heldState(e).generation; }},
        {"asleep", [](ProcessTapEngine& e,
                      RoutePipeline&) { EngineTestAccess::setPowerState(e, PowerState::Sleeping{1}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouteWorld w;
        const std::uint64_t token = w.route->opToken;
        // Scheduling directly keeps device notifications out of the test, so the change made on
        // the next line is the one thing that can stop the rebuild.
        EngineTestAccess::scheduleRouteRebuild(*w.engine, *w.route, "test", 0.2);
        c.change(*w.engine, *w.route);
        w.manual->advance(1.0);
        EXPECT_EQ(w.route->opToken, token);
        // A teardown for a rebuild empties this list, so the three registrations still being there
        // confirms that none took place.
        EXPECT_EQ(w.route->deviceListeners.size(), 3u);
        // The sleeping case must not leave the engine asleep when the world is destroyed; for the
        // other cases this changes nothing.
        EngineTestAccess::setPowerState(*w.engine, PowerState::Awake{});
    }
}

// Losing the device to another process tears the route down at once, without a delay, while the
// return is a scheduled rebuild. The record stays in between and remembers the owner's PID, which
// is how the release is recognised.
TEST(RouteListeners, ARouteDeviceTakenExclusivelyIsTornDownKeepingItsListenersAndResumesOnRelease) {
    RouteWorld w;
    auto& r = *w.route;
    w.hw->setHogMode("Headphones", 4242);
    w.deliver();
    EXPECT_EQ(w.logCount("Routed device 'Studio Phones [USB]' acquired in Exclusive/Hog mode (PID 4242) -> "
                         "auto-yielding route"),
              1);
    EXPECT_EQ(r.aggID, noObject);
    EXPECT_EQ(r.hogModeOwnerPID, 4242);
    EXPECT_EQ(r.deviceListeners.size(), 3u) << "the release must still be heard";
    EXPECT_EQ(w.engine->state().routePipelines.count("Headphones"), 1u);

    // This process taking it over counts as a release.
    const std::uint64_t token = r.opToken;
    // The owner goes from 4242 to this process and not to nobody, so the handler has to compare
    // with its own PID and not just test for a free device.
    w.hw->setHogMode("Headphones", w.hw->ownPID());
    w.deliver();
    EXPECT_EQ(w.logCount("Routed device 'Studio Phones [USB]' released Exclusive/Hog mode -> resuming route"), 1);
    EXPECT_EQ(w.logCount("Route 'Studio Phones' scheduled rebuild in 0.25s (exclusive mode released)"), 1);
    EXPECT_EQ(r.hogModeOwnerPID, std::nullopt);
    // The token was read after the first teardown, so it counts the resume alone: unchanged at
    // 0.245 s, one higher at 0.255 s, around the 0.25 s delay.
    w.manual->advance(0.245);
    EXPECT_EQ(r.opToken, token);
    w.manual->advance(0.01);
    EXPECT_EQ(r.opToken, token + 1);
}

TEST(RouteListeners, TheSameExclusiveOwnerAgainDoesNothing) {
    RouteWorld w;
    // With the owner already on record, the notification brings no news. Without this line the
    // same event would tear the route down, as in the test before.
    w.route->hogModeOwnerPID = 4242;
    const std::uint64_t token = w.route->opToken;
    w.hw->setHogMode("Headphones", 4242);
    w.deliver();
    EXPECT_EQ(w.logCount("Exclusive/Hog"), 0);
    EXPECT_EQ(w.route->opToken, token);
    EXPECT_NE(w.route->aggID, noObject);
}

// Unlike an exclusive owner, a vanished device leaves nothing to wait for: the listeners go, and
// the record goes with them.
TEST(RouteListeners, ARouteDeviceGoingOfflineReleasesTheRoute) {
    RouteWorld w;
    const std::uint64_t token = w.route->opToken;
    w.hw->killDevice("Headphones");
    w.deliver();
    EXPECT_EQ(w.logCount("Routed device 'Studio Phones [USB]' went offline -> releasing route"), 1);
    // The check asks for a rise and not for exactly one step, since releasing the route and
    // dropping its record may each move the token.
    EXPECT_GT(w.route->opToken, token);
    EXPECT_TRUE(w.route->deviceListeners.empty());
    EXPECT_EQ(w.engine->state().routePipelines.count("Headphones"), 0u)
        << "a device that is gone is planned no more";
}

// The fourth registration follows the active subdevices, which only matter for a target that is
// itself an aggregate. The lists are compared in order, so changing the order of installation
// fails here too.
TEST(RouteListeners, APlainTargetGetsThreeRegistrationsAndAnAggregateFour) {
    struct Case {
        const char* name;
        std::vector<DeviceSpec> devices;
        std::vector<Selector> selectors;
    };
    // The aggregate takes the UID and name of the plain device, so the same RouteWorld setup and
    // the same log texts serve both cases.
    DeviceSpec multi = aggregateDevice("Headphones", {"Speakers", "Other"}, "Speakers");
    multi.name = "Studio Phones";
    const Case cases[] = {
        {"plain",
         {outputAt("Speakers", "Desk Speakers"), outputAt("Headphones", "Studio Phones")},
         {selector::deviceIsAlive, selector::nominalSampleRate, selector::hogMode}},
        {"aggregate",
         {outputAt("Speakers", "Desk Speakers"), multi, outputAt("Other", "Other")},
         {selector::deviceIsAlive, selector::nominalSampleRate, selector::hogMode, selector::activeSubDevices}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouteWorld w(c.devices);
        std::vector<Selector> selectors;
        for (const AudioListenerToken& t : w.route->deviceListeners) {
            EXPECT_EQ(t.objectID, w.hw->deviceID("Headphones"));
            selectors.push_back(t.selector);
        }
        EXPECT_EQ(selectors, c.selectors);
        // Counting the registrations held by the hardware, and not the tokens in the record, also
        // catches old listeners that were dropped from the list without being unregistered.
        const std::size_t before = w.leaks().listeners;
        EngineTestAccess::installRouteDeviceListeners(*w.engine, *w.route);
        EXPECT_EQ(w.leaks().listeners, before) << "a reinstall replaces the registrations";
        if (c.selectors.size() == 4) {
            const std::uint64_t token = w.route->opToken;
            // "Speakers" drops out of the active set and "Other" stays, so the device is still
            // alive at the same rate and only the subdevice listener has something to report.
            w.hw->setActiveSubDevices("Headphones", {"Other"});
            w.deliver();
            EXPECT_EQ(w.logCount("Route 'Studio Phones' scheduled rebuild in 0.35s (multi-output subdevices changed)"), 1);
            w.manual->advance(0.36);
            EXPECT_EQ(w.route->opToken, token + 1);
        }
    }
}

// Health of the main pipeline.

struct OverloadCase {
    const char* name;
    // The buffer size the pipeline is running with, which is also the starting rung that the log
    // reports.
    std::uint32_t actual;
    // The adaptive size already requested before the overloads, if there is one; it may be larger
    // than the actual size.
    std::optional<std::uint32_t> override;
    // Seconds from the start of the case, in rising order, because the loop advances the clock by
    // the differences.
    std::vector<double> times;
    // The size expected after one step, or empty when the override must stay as it was.
    std::optional<std::uint32_t> raisedTo;
    int warnings;
};

// Three overloads within 3 s raise the buffer by one rung. {0, 1, 2.5} spans 2.5 s and takes 256
// to 512, while {0, 2, 4} never has three inside 3 s and does nothing. The larger of actual size
// and override decides whether the top is reached: 512 with an override of 1024 warns and does not
// step.
TEST(HealthListeners, SustainedOverloadsOnTheMainAggregateClimbTheBufferLadderOnce) {
    const OverloadCase cases[] = {
        {"three within 3 s", 256, std::nullopt, {0, 1, 2.5}, 512, 0},
        {"spread over 4 s", 256, std::nullopt, {0, 2, 4}, std::nullopt, 0},
        {"at 512", 512, std::nullopt, {0, 0.5, 1}, 1024, 0},
        {"at the maximum", 1024, std::nullopt, {0, 0.1, 0.2}, std::nullopt, 1},
        {"override above actual", 512, 1024, {0, 0.1, 0.2}, std::nullopt, 1},
        {"above the maximum", 2048, std::nullopt, {0, 0.1, 0.2}, std::nullopt, 1},
    };
    for (const OverloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ListenerWorld w;
        w.switchOn();
        auto& e = *w.engine;
        ASSERT_NE(e.state().mainPipeline.aggID, noObject);
        // The state is set by hand after the start, so each rung can be tested without climbing to
        // it.
        heldState(e).mainPipeline.actualBufferFrames = c.actual;
        heldState(e).mainPipeline.adaptiveBufferOverride = c.override;
        const std::string uid = w.uidOf(e.state().mainPipeline.aggID);
        const int starts = w.mainStarts();
        double at = 0;
        for (double t : c.times) {
            // Times are absolute and advance() takes a step, so for {0, 1, 2.5} the clock moves by
            // 0, 1 and 1.5 s.
            w.manual->advance(t - at);
            at = t;
            w.hw->injectOverload(uid);
            w.deliver();
        }
        // Every overload is counted, including those that neither log, warn nor raise the buffer.
        EXPECT_EQ(e.state().totalOverloadCount, int(c.times.size()));
        EXPECT_EQ(w.logCount("Warn: Main aggregate already at max 1024-frame buffer under sustained system load"),
                  c.warnings);
        EXPECT_EQ(e.state().mainPipeline.overloadMaxBufferWarning, c.warnings > 0);
        if (c.raisedTo) {
            EXPECT_EQ(e.state().mainPipeline.adaptiveBufferOverride, c.raisedTo);
            EXPECT_EQ(w.logCount("Sustained audio overloads -> adaptive buffer step " + std::to_string(c.actual) +
                                 " -> " + std::to_string(*c.raisedTo) +
                                 " frames & self-healing rebuild in 0.15s"),
                      1);
            // The history is emptied by the step, so the same three overloads cannot lead to a
            // second one; the next rung needs a new burst.
            EXPECT_TRUE(e.state().mainPipeline.recentOverloadTimestamps.empty());
            w.expectEvaluationAfter(0.15);
        } else {
            EXPECT_EQ(e.state().mainPipeline.adaptiveBufferOverride, c.override);
            EXPECT_EQ(w.logCount("Sustained audio overloads"), 0);
            w.manual->advance(1.0);
            EXPECT_EQ(w.mainStarts(), starts) << "no rebuild";
        }
        // Only lines with recent=1 are counted, so a later line that reports more recent overloads
        // does not disturb the result.
        EXPECT_EQ(w.logCount("CoreAudio processor overload on main aggregate (recent=1 buf=" +
                             std::to_string(c.actual) + ")"),
                  1)
            << "the first is logged, the next within 2 s are not";
    }
}

// The gaps put the bursts at 0, 10, 20 and 31 s. The limit runs from the last warning given and
// not from the last burst: if the silent bursts restarted it, 31 s would be only 11 s after the
// one at 20 s and would stay silent too.
TEST(HealthListeners, AtTheMaximumBurstsWarnAtMostEveryThirtySeconds) {
    ListenerWorld w;
    w.switchOn();
    auto& e = *w.engine;
    heldState(e).mainPipeline.actualBufferFrames = 1024;
    const std::string uid = w.uidOf(e.state().mainPipeline.aggID);
    for (double gap : {0.0, 10.0, 10.0, 11.0}) {
        w.manual->advance(gap);
        // Three overloads at the same instant make each burst sustained by itself, whatever the
        // gap before it.
        for (int i = 0; i < 3; ++i) {
            w.hw->injectOverload(uid);
            w.deliver();
        }
    }
    EXPECT_EQ(w.logCount("already at max 1024-frame buffer"), 2) << "at 0 s and 31 s";
    // Four bursts of three give 12: the limit holds back the warning, not the count.
    EXPECT_EQ(e.state().totalOverloadCount, 12);
}

TEST(HealthListeners, OverloadsOfAnAggregateThatIsNoLongerTheMainOneAreNotCounted) {
    ListenerWorld w;
    w.switchOn();
    auto& e = *w.engine;
    const AudioObjectID aggregate = e.state().mainPipeline.aggID;
    w.hw->injectOverload(w.uidOf(aggregate));
    // The ID is changed between the overload and its delivery, so the handler compares the
    // notifying aggregate with a different current one and drops the event.
    heldState(e).mainPipeline.aggID = aggregate + 100;
    w.deliver();
    // The real ID goes back before the world is destroyed, so that the engine can still find its
    // aggregate to release it.
    heldState(e).mainPipeline.aggID = aggregate;
    EXPECT_EQ(e.state().totalOverloadCount, 0);
    // The time of the last overload must stay unset as well; otherwise a stale event could affect
    // how later ones are logged.
    EXPECT_EQ(e.state().mainPipeline.lastOverloadUptime, ProcessTapEngine::never);
}

// Either half of the format is enough: 44100 Hz with the same channels rebuilds, and so does 48000
// Hz going from two channels to one. A drift of 0.5 Hz is within the tolerance.
TEST(HealthListeners, AMainTapFormatChangeOfMoreThanOneHertzOrOfChannelsRebuilds) {
    struct Case {
        // A channel count of 0 leaves the tap's channels as they are, which is why the 44100 Hz
        // case still logs 2ch.
        double rate;
        std::uint32_t channels;
        const char* line;
    };
    const Case cases[] = {
        {48000.5, 0, nullptr},
        {44100, 0, "ProcessTap format changed -> 44100Hz/2ch -> debounced rebuild"},
        {48000, 1, "ProcessTap format changed -> 48000Hz/1ch -> debounced rebuild"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "within a hertz");
        ListenerWorld w;
        w.switchOn();
        ASSERT_EQ(w.engine->state().mainPipeline.tapIDs.size(), 1u);
        const AudioObjectID tap = w.engine->state().mainPipeline.tapIDs.front();
        // The format remembered at the start is what the change is compared with; if it were
        // missing, the cases below would not test a difference.
        EXPECT_EQ(w.engine->state().mainPipeline.lastKnownTapFormats.at(tap), (TapFormatMemory{48000, 2}));
        w.hw->setTapFormat(tap, c.rate, c.channels);
        w.deliver();
        if (!c.line) {
            EXPECT_EQ(w.logCount("ProcessTap format changed"), 0);
            // A missing log line does not exclude a silent rebuild, so the clock is also run well
            // past the 0.15 s debounce.
            w.expectNoEvaluationWithin(1.0);
            continue;
        }
        EXPECT_EQ(w.logCount(c.line), 1);
        w.expectEvaluationAfter(0.15);
    }
}

// The edge is the same as for routes: 48001 is exactly 1 Hz away and is ignored, 44100 is not.
TEST(HealthListeners, TheMainAggregatesRateChangeOfMoreThanOneHertzRebuilds) {
    struct Case {
        double rate;
        const char* line;
    };
    const Case cases[] = {
        {48001, nullptr},
        {44100, "Aggregate sample rate changed 48000.0 -> 44100.0 -> debounced rebuild"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        DeviceSpec speakers = outputAt("Speakers", "Desk Speakers");
        speakers.availableRates = {44100, 48000, 48001};
        ListenerWorld w(machineWith({speakers}));
        w.switchOn();
        // Only the aggregate's own listeners answer.
        EngineTestAccess::removeOutputDeviceListeners(*w.engine);
        // The rate is set on the aggregate itself and not on the speakers, since the listener
        // under test is registered on the aggregate.
        w.hw->setNominalSampleRate(w.uidOf(w.engine->state().mainPipeline.aggID), c.rate);
        w.deliver();
        if (!c.line) {
            EXPECT_EQ(w.logCount("Aggregate sample rate changed"), 0);
            w.expectNoEvaluationWithin(1.0);
            continue;
        }
        EXPECT_EQ(w.logCount(c.line), 1);
        w.expectEvaluationAfter(0.15);
    }
}

TEST(HealthListeners, TheMainHealthRegistrationsCoverTheAggregateAndEveryTap) {
    ListenerWorld w;
    // The volume rule gives the music player a tap of its own, so there are two taps and the test
    // can tell one listener per tap from one listener in all.
    w.pushMixerState({{musicKey, volumeRule(musicKey, 0.5)}});
    w.switchOn();
    const auto& e = *w.engine;
    ASSERT_EQ(e.state().mainPipeline.tapIDs.size(), 2u);
    std::vector<std::pair<AudioObjectID, Selector>> got;
    for (const AudioListenerToken& t : e.state().mainPipeline.healthListeners)
        got.emplace_back(t.objectID, t.selector);
    // The order is part of the check: the aggregate's two registrations come first, then the taps
    // in the order of tapIDs.
    const std::vector<std::pair<AudioObjectID, Selector>> expected{
        {e.state().mainPipeline.aggID, selector::nominalSampleRate},
        {e.state().mainPipeline.aggID, selector::processorOverload},
        {e.state().mainPipeline.tapIDs[0], selector::tapFormat},
        {e.state().mainPipeline.tapIDs[1], selector::tapFormat}};
    EXPECT_EQ(got, expected);
}

// Health of a route.

struct RouteHealthWorld : ListenerWorld {
    RouteHealthWorld() : ListenerWorld(quietMachineWith({outputAt("Speakers", "Desk Speakers"),
                                                         outputAt("Headphones", "Studio Phones")})) {
        switchOn();
        planIdleRoute(*engine);
        // The record starts without an aggregate; the IDs of the pipeline built below are filled
        // in afterwards. Overloads and tap formats need real simulated objects to come from.
        route = addRoute("Headphones", {musicKey}, noObject);
        route->deviceInfo = *makeAudioDeviceInfo(hw->deviceID("Headphones"));
        LivePipelineHandles handles = buildPipeline("com.tavrix.route.h", {musicPID}, route->dsp);
        // The handles are stored on the lifecycle queue, and sync() waits for that, so they are in
        // place before the record refers to the same objects.
        EngineTestAccess::lifecycleQueue(*engine).sync(
            [&] { EngineTestAccess::lifecycle(*engine).routeHandles["Headphones"] = handles; });
        route->aggID = handles.aggID;
        route->tapIDs = handles.tapIDs;
        route->tapProcessSets[musicKey] = {hw->processObjectID(musicPID)};
        // This comes last, because the listeners are registered on the aggregate and taps named by
        // the handles and their events are checked against the record's aggID.
        EngineTestAccess::installRouteHealthListeners(*engine, *route, handles);
    }
    std::shared_ptr<RoutePipeline> route;
};

// A route climbs the same ladder as the main pipeline but keeps its own override. Three overloads
// at 512 schedule a rebuild with 1024; at 1024 they warn and leave the route running.
TEST(HealthListeners, ARoutesSustainedOverloadsRaiseItsOwnBufferOrWarnAtTheMaximum) {
    struct Case {
        std::uint32_t actual;
        const char* line;
        std::optional<std::uint32_t> raisedTo;
    };
    const Case cases[] = {
        {512, "Route 'Studio Phones' scheduled rebuild in 0.15s (overloads -> buffer 512 -> 1024)", 1024},
        {1024, "Warn: Route 'Studio Phones' already at max 1024-frame buffer under sustained system load", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actual);
        RouteHealthWorld w;
        auto& r = *w.route;
        r.actualBufferFrames = c.actual;
        for (int i = 0; i < 3; ++i) {
            w.hw->injectOverload("com.tavrix.route.h");
            w.deliver();
        }
        EXPECT_EQ(w.logCount("CoreAudio processor overload on route 'Studio Phones' (recent=1 buf=" +
                             std::to_string(c.actual) + ")"),
                  1);
        EXPECT_EQ(w.logCount(c.line), 1);
        EXPECT_EQ(r.adaptiveBufferOverride, c.raisedTo);
        EXPECT_EQ(r.overloadMaxBufferWarning, !c.raisedTo);
        // The warning is also raised on the main pipeline, unlike the override, so the flag there
        // can stem from a route.
        EXPECT_EQ(w.engine->state().mainPipeline.overloadMaxBufferWarning, !c.raisedTo);
        EXPECT_EQ(w.engine->state().mainPipeline.adaptiveBufferOverride, std::nullopt)
            << "the main pipeline's own stays";
        EXPECT_EQ(w.engine->state().totalOverloadCount, 3);
        // 0.2 s is past the 0.15 s delay. The raised route has then lost its aggregate to the
        // teardown, while the one at the maximum still has it.
        w.manual->advance(0.2);
        EXPECT_EQ(r.aggID == noObject, c.raisedTo.has_value()) << "only the raise rebuilds";
    }
}

TEST(HealthListeners, ARouteTapFormatChangeRebuildsTheRouteAndAnOldAggregatesNotificationsAreIgnored) {
    RouteHealthWorld w;
    auto& r = *w.route;
    w.hw->setTapFormat(r.tapIDs.front(), 44100, 0);
    w.deliver();
    EXPECT_EQ(w.logCount("Route 'Studio Phones' scheduled rebuild in 0.15s (tap format changed 44100Hz/2ch)"), 1);

    // The clock has not moved since the rebuild was scheduled, so the route is not torn down yet
    // and aggID still names the aggregate that sends the overload.
    const AudioObjectID aggregate = r.aggID;
    r.aggID = 99;
    w.hw->injectOverload("com.tavrix.route.h");
    w.deliver();
    EXPECT_EQ(w.engine->state().totalOverloadCount, 0);
    // The record gets its real aggregate back before teardown, so that it can be released under
    // the right ID.
    r.aggID = aggregate;
}

} // namespace
} // namespace tavrix::test
