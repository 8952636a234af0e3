#include "RouteWorld.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/PushedEngineInputs.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

/// The equalizer off and no rule but the music player's route to the headphones: no main
/// pipeline is planned, one route plays.
struct RouteOnlyWorld : RouteWorld {
    RouteOnlyWorld() {
        switchOn();
        withEQBypass(*engine, true);
        route(musicKey, "Headphones");
    }
};

TEST(RouteOnlyStandby, APlayingRouteKeepsTheIdleTimerAndStaysOutOfSoftStandby) {
    RouteOnlyWorld w;
    ProcessTapEngine& e = *w.engine;
    ASSERT_FALSE(e.state().lastPlanNeedsMain);
    ASSERT_EQ(e.state().mainPipeline.aggID, noObject);
    ASSERT_NE(w.routeOn("Headphones"), nullptr);
    ASSERT_NE(w.routeOn("Headphones")->aggID, noObject);

    withMixerInputsUnchanged(e);
    EXPECT_TRUE(e.state().idleTimer) << "a reconcile keeps the timer while a route runs";
    w.run(12.0);
    ASSERT_TRUE(e.state().idleTimer);
    // A tick on its own, without a render that would wake a standby at once.
    w.manual->advanceTo(*e.state().idleTimer->nextDeadline());
    EXPECT_TRUE(e.state().idleTimer);
    EXPECT_FALSE(e.isInSoftSilentStandby()) << "the route plays";
    EXPECT_NE(w.routeOn("Headphones")->aggID, noObject);
}


TEST(RouteStandby, AMainReleasedForSilenceWhileARouteRunsWakesWhenItsApplicationPlaysAgain) {
    // The routed voice plays on the headphones themselves, so the speakers fall idle.
    MachineSpec machine = engineMachine();
    machine.processes[1].outputDeviceUID = "Headphones";
    RouteWorld w(machine);
    ProcessTapEngine& e = *w.engine;
    w.switchOn();
    w.route(voiceKey, "Headphones");
    heldState(e).mainPipeline.supportsAutoStartStandby = false;
    ASSERT_NE(e.state().mainPipeline.aggID, noObject);
    ASSERT_NE(w.routeOn("Headphones")->aggID, noObject);

    w.hw->setPlaying(musicPID, false);
    w.run(40.0);
    ASSERT_EQ(e.state().mainPipeline.aggID, noObject) << "released for silence " << [&] {
        std::string a;
        for (auto& l : w.log)
            a += l + "\n";
        return a;
    }();
    ASSERT_EQ(w.logCount("s silence -> sleeping main tap on 'Desk Speakers'"), 1);
    EXPECT_NE(w.routeOn("Headphones")->aggID, noObject) << "the route still plays";
    EXPECT_TRUE(e.state().runningListener);
    EXPECT_EQ(e.state().runningListenerDevID, e.state().mainPipeline.targetDeviceID);

    w.hw->setPlaying(musicPID, true);
    w.run(1.0);
    EXPECT_NE(e.state().mainPipeline.aggID, noObject) << "the player woke the main pipeline";
}

} // namespace
} // namespace tavrix::test
