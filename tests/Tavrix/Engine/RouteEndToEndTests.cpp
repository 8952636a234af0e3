/*
 * Plays two applications through the whole engine and measures what reaches each simulated device,
 * before, during and after one of them is routed. Each application has its own tone, so the level
 * of a frequency in a capture tells which application was heard there and with what gain. Captures
 * are cleared after each change of route, so a measurement holds only sound from the new state.
 */
#include "RouteWorld.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

MachineSpec twoToneMachine() {
    MachineSpec m = engineMachine();
    m.processes[0].signal = engineTone(1000);
    m.processes[1].signal = engineTone(100);
    return m;
}

TEST(RouteEndToEnd, ARoutedApplicationPlaysOnItsDeviceWithItsPresetAndComesBackWhenUnrouted) {
    RouteWorld w(twoToneMachine());
    // The resolver is set before the route exists, so the route can start with its preset. The 6
    // dB peak sits on the music tone, where it can be measured.
    w.engine->setRoutePresetResolver([](const AudioDeviceInfo& d) {
        return d.uid == "Headphones" ? peakAt(1000, 6.0) : EQPreset::flat();
    });
    w.switchOn(EQPreset::flat());
    ASSERT_NE(w.engine->state().mainPipeline.aggID, noObject);

    w.route(musicKey, "Headphones");
    const RoutePipeline* route = w.routeOn("Headphones");
    ASSERT_NE(route, nullptr);
    ASSERT_NE(route->aggID, noObject);
    EXPECT_EQ(route->tapAppKeys, (std::vector<std::string>{musicKey}));
    EXPECT_EQ(w.logCount("Route Tap started -> 'Headphones' apps=" + musicKey), 1);
    // One aggregate belongs to the main pipeline, the other to the route.
    EXPECT_EQ(w.hw->ourAggregates().size(), 2u);

    w.hw->clearCaptures();
    w.run(0.55);
    const DeviceCapture phones = w.hw->capture("Headphones");
    const DeviceCapture speakers = w.hw->capture("Speakers");
    EXPECT_NEAR(playedDB(toneAmplitude(phones, 1000, 0.2, 0.3)), 6.0, 0.3) << "the route's preset";
    EXPECT_LT(playedDB(toneAmplitude(phones, 100, 0.2, 0.3)), -80.0);
    EXPECT_NEAR(playedDB(toneAmplitude(speakers, 100, 0.2, 0.3)), 0.0, 0.3);
    EXPECT_LT(playedDB(toneAmplitude(speakers, 1000, 0.2, 0.3)), -80.0) << "the routed application left the output";

    w.route(musicKey, std::nullopt);
    EXPECT_EQ(w.routeOn("Headphones"), nullptr);
    EXPECT_EQ(w.hw->ourAggregates().size(), 1u) << "only the main aggregate is left";
    w.hw->clearCaptures();
    w.run(0.55);
    const DeviceCapture after = w.hw->capture("Speakers");
    // Two equal copies in phase would measure about 6 dB, far outside the 0.3 dB tolerance.
    EXPECT_NEAR(playedDB(toneAmplitude(after, 1000, 0.2, 0.3)), 0.0, 0.3) << "once, not twice";
    EXPECT_NEAR(playedDB(toneAmplitude(after, 100, 0.2, 0.3)), 0.0, 0.3);
    EXPECT_EQ(w.hw->capture("Headphones").frames(), 0u) << "nothing plays on the headphones any more";

    w.switchOff();
    EXPECT_TRUE(w.leaks().none());
}

} // namespace
} // namespace tavrix::test
