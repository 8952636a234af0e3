/*
 * Checks the sound settings a route takes from the engine's inputs and resolvers, and how its
 * buffer size steps down after overloads. Most tests put a route with a processor but no taps into
 * the engine, push inputs, and read the snapshot in its stateBox. Equalizer and mixer settings are
 * refreshed separately, each with its own epoch, and the processor reports the last epoch it
 * applied, which shows that the snapshot and the processor agree.
 */
#include "EngineWorld.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/PushedEngineInputs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavrix::test {
namespace {

// The route is inserted straight into the engine's state, so it never goes through a start and has
// no aggregate. Tests can then look at its state refresh alone.
struct RouteStateFixture {
    RouteStateFixture() {
        device.uid = "Headphones";
        device.name = "Headphones";
        route = std::make_shared<RoutePipeline>(device);
        route->dsp = makePipelineProcessor(nullptr);
        heldState(*w.engine).routePipelines[device.uid] = route;
    }
    // Runs before any member is destroyed, so the pipelines are torn down while the engine and the
    // hardware behind it still exist.
    ~RouteStateFixture() { EngineTestAccess::teardownAllPipelines(*w.engine); }

    /// The route's state after the controller's equalizer push, which refreshes every route.
    AuthoritativeRouteDSPState refreshed() {
        // The edit is empty, but the push still refreshes the routes and raises dspEpoch by one.
        // Tests that check epochs have to count each call.
        withDSPInputs(*w.engine, [](DSPPushInputs&) {});
        return route->stateBox.snapshot();
    }

    EngineWorld w;
    AudioDeviceInfo device;
    // Shared with the engine's map, so tests read the same object that the engine refreshes.
    std::shared_ptr<RoutePipeline> route;
};

TEST(RouteState, TheSoloBandFollowsOnlyThePresetOfTheMainPipeline) {
    RouteStateFixture f;
    ProcessTapEngine& e = *f.w.engine;
    withDSPInputs(e, [](DSPPushInputs& in) {
        in.preset = EQPreset::studioWarmth();
        in.soloBandID = in.preset.bands.at(0).id;
    });
    ASSERT_FALSE(e.state().inputs.equalizer.preset.bands.empty());
    const EQPreset main = e.state().inputs.equalizer.preset;
    // The resolver captures main by reference and returns an equal preset, which counts as the
    // main pipeline's own, so the solo band is kept. With the flat preset the band's ID has
    // nothing to refer to, and it is dropped.
    e.setRoutePresetResolver([&](const AudioDeviceInfo&) { return main; });
    EXPECT_EQ(f.refreshed().soloBandID, e.state().inputs.equalizer.soloBandID);
    e.setRoutePresetResolver([](const AudioDeviceInfo&) { return EQPreset::flat(); });
    const AuthoritativeRouteDSPState other = f.refreshed();
    EXPECT_FALSE(other.soloBandID);
    EXPECT_EQ(other.preset, EQPreset::flat());
}

TEST(RouteState, AutomaticCrossfeedIsOffOnATargetThatIsNotHeadphones) {
    struct Case {
        bool automatic;
        bool headphones;
        CrossfeedMode expected;
    };
    // The preset asks for studio each time. Only automatic mode on a target that is not headphones
    // overrides it with off; with automatic mode off, the preset applies there too.
    for (const Case c : {Case{true, false, CrossfeedMode::off}, Case{false, false, CrossfeedMode::studio},
                         Case{true, true, CrossfeedMode::studio}}) {
        SCOPED_TRACE(std::to_string(c.automatic) + std::to_string(c.headphones));
        RouteStateFixture f;
        f.route->deviceInfo.isHeadphones = c.headphones;
        EQPreset studio = EQPreset::flat();
        studio.crossfeed = CrossfeedMode::studio;
        withDSPInputs(*f.w.engine, [&](DSPPushInputs& in) { in.autoHeadphoneCrossfeed = c.automatic; });
        f.w.engine->setRoutePresetResolver([&](const AudioDeviceInfo&) { return studio; });
        EXPECT_EQ(f.refreshed().effectiveCrossfeed, c.expected);
    }
}

TEST(RouteState, TheSoftwareMasterIsSanitizedAndMissingResolversAreNeutral) {
    struct Case {
        double resolved;
        double expected;
    };
    // Gains are clamped to 0 to 1, so 1.7 becomes 1.0 and -0.2 becomes 0.0. NaN becomes 1.0, so a
    // broken reading leaves the level alone instead of silencing the route. The mute flag passes
    // through in each case.
    for (const Case c : {Case{std::numeric_limits<double>::quiet_NaN(), 1.0}, Case{1.7, 1.0}, Case{-0.2, 0.0},
                         Case{0.4, 0.4}}) {
        SCOPED_TRACE(c.resolved);
        RouteStateFixture f;
        f.w.engine->setRouteSoftwareMasterResolver([&](const AudioDeviceInfo&) { return std::pair{c.resolved, true}; });
        const AuthoritativeRouteDSPState s = f.refreshed();
        EXPECT_DOUBLE_EQ(s.softwareMasterGain, c.expected);
        EXPECT_TRUE(s.softwareMasterMuted);
    }

    RouteStateFixture f;
    ProcessTapEngine& e = *f.w.engine;
    withDSPInputs(e, [](DSPPushInputs& in) {
        in.preset = EQPreset::studioWarmth();
        in.loudnessAmount = 0.7;
    });
    // Without resolvers the route takes over the main preset, but neither this gain of 0.3 nor the
    // loudness of 0.7. Both belong to the main output, so the route stays at 1.0 and 0.0.
    e.setSoftwareMasterGain({.muted = false, .attenuating = false, .gain = 0.3});
    const AuthoritativeRouteDSPState s = f.refreshed();
    EXPECT_EQ(s.preset, e.state().inputs.equalizer.preset);
    EXPECT_DOUBLE_EQ(s.softwareMasterGain, 1.0);
    EXPECT_FALSE(s.softwareMasterMuted);
    EXPECT_DOUBLE_EQ(s.loudnessAmount, 0.0);
    EXPECT_EQ(s.dspEpoch, 3u) << "one for each of the two pushes and the refresh";
    EXPECT_EQ(f.route->dsp->lastAppliedDSPEpoch(), 3u) << "the processor took the same state";

    e.setRouteLoudnessAmountResolver([](const AudioDeviceInfo&) { return 0.5; });
    EXPECT_DOUBLE_EQ(f.refreshed().loudnessAmount, 0.5);
}

TEST(RouteState, TheMixerRefreshWritesOnlyForTapsAndUsesCountsOnlyWhenAligned) {
    RouteStateFixture f;
    ProcessTapEngine& e = *f.w.engine;
    EngineTestAccess::refreshRouteMixerState(e, *f.route);
    EXPECT_EQ(f.route->stateBox.snapshot().mixerEpoch, 0u) << "no taps: not even the box";
    EXPECT_EQ(f.route->dsp->lastAppliedMixerEpoch(), 0u);

    AppMixerRule quiet = AppMixerRule::defaultRule("com.example.voice", "Voice");
    quiet.volume = 0.5;
    withRules(e, {{"com.example.voice", quiet}});
    struct Case {
        std::vector<int> counts;
        std::array<int, 2> expected;
    };
    // Counts pair with the keys by index. One count for two keys cannot be matched, so both slots
    // fall back to 1; with {2, 1} each slot takes its own.
    for (const Case& c : {Case{{2}, {1, 1}}, Case{{2, 1}, {2, 1}}}) {
        f.route->tapAppKeys = {"com.example.voice", "com.example.player"};
        f.route->tapBufferCounts = c.counts;
        const std::uint64_t before = f.route->stateBox.snapshot().mixerEpoch;
        EngineTestAccess::refreshRouteMixerState(e, *f.route);
        const AuthoritativeRouteDSPState s = f.route->stateBox.snapshot();
        EXPECT_EQ(s.mixerEpoch, before + 1);
        EXPECT_EQ(s.gainByAppKey.size(), 2u);
        // The player has no rule and stays at unity. For the voice only a gain below unity is
        // required, so the test does not depend on how a volume of 0.5 is turned into a gain.
        EXPECT_FLOAT_EQ(s.gainByAppKey.at("com.example.player"), 1.0f);
        EXPECT_LT(s.gainByAppKey.at("com.example.voice"), 1.0f);
        const DSPProcessor& p = *f.route->dsp;
        EXPECT_EQ(p.mixerShadow().slotCount, 2);
        EXPECT_EQ(p.mixerShadow().slotBufferCounts[0], c.expected[0]);
        EXPECT_EQ(p.mixerShadow().slotBufferCounts[1], c.expected[1]);
        EXPECT_FLOAT_EQ(p.mixerShadow().slotGains[0], s.gainByAppKey.at("com.example.voice"));
    }
}

TEST(RouteState, TheRouteBufferStepsDownInTwoQuietStepsOnly) {
    EngineWorld w;
    RoutePipeline route;
    route.deviceInfo.name = "Headphones";
    route.adaptiveBufferOverride = 1024;
    route.lastOverloadUptime = 300;
    route.adaptiveBufferElevatedAtUptime = 200;
    // A step needs 180 s since both the last overload and the last change of the buffer. At 500
    // the overload is 200 s old, so 1024 drops to 512 and the change time becomes 500. At 680
    // exactly 180 s have passed since then, and the override is removed altogether.
    EngineTestAccess::stepDownRouteAdaptiveBufferIfStable(*w.engine, route, 479.9);
    EXPECT_EQ(route.adaptiveBufferOverride, 1024u) << "179.9 s after the last overload";
    EngineTestAccess::stepDownRouteAdaptiveBufferIfStable(*w.engine, route, 500);
    EXPECT_EQ(route.adaptiveBufferOverride, 512u);
    EXPECT_EQ(route.adaptiveBufferElevatedAtUptime, 500);
    EngineTestAccess::stepDownRouteAdaptiveBufferIfStable(*w.engine, route, 500);
    EXPECT_EQ(route.adaptiveBufferOverride, 512u) << "an immediate second call waits";
    EngineTestAccess::stepDownRouteAdaptiveBufferIfStable(*w.engine, route, 680);
    EXPECT_FALSE(route.adaptiveBufferOverride);
    EXPECT_EQ(route.adaptiveBufferElevatedAtUptime, 500) << "the restore keeps the time";
}

} // namespace
} // namespace tavrix::test
