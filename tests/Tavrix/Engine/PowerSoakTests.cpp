// A seeded storm of sleeps, wakes, dark wakes, display changes, audio-service restarts, players
// and output changes; once the machine is awake and quiet, the engine must be awake and hold
// exactly its main pipeline and registrations. TAVRIX_SOAK_SEED replays a reported seed.
#include "PowerWorld.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/PushedEngineInputs.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace tavrix::test {
namespace {

// A set variable wins over a random seed; text that is not a number parses as 0, which is used as
// a seed like any other.
std::uint32_t soakSeed() {
    if (const char* text = std::getenv("TAVRIX_SOAK_SEED")) return std::uint32_t(std::strtoul(text, nullptr, 10));
    return std::random_device{}();
}

// Keeps its own record of who plays in `playing`, and writes it both to the machine and to the
// pushed application list so that the two agree once an event is over.
struct PowerStorm : PowerWorld {
    std::map<std::int32_t, bool> playing{{musicPID, true}, {voicePID, true}};

    /// The controller's push after the process list changed.
    void pushProcesses() {
        std::vector<AudioAppInfo> apps = players();
        // Relies on each player having at least one process, as front() of an empty list is
        // undefined.
        for (AudioAppInfo& a : apps) a.isRunningOutput = playing[a.pids.front()];
        withApps(e, apps);
    }

    // upTo(n) includes n, so the switch draws 0 to 8: each numbered case has a chance of 1 in 9
    // and the player toggle, which takes 6, 7 and 8, has 3 in 9. Events that don't fit the
    // machine's present state, such as a wake while awake, pass without effect.
    void randomEvent(std::mt19937& rng) {
        const auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
        const auto upTo = [&](int n) { return std::uniform_int_distribution<int>(0, n)(rng); };
        switch (upTo(8)) {
        case 0:
            if (!hw->isAsleep()) hw->sleep(chance(0.5));
            break;
        case 1:
            if (hw->isAsleep()) hw->wake(chance(0.3), WakeFault(upTo(5)), upTo(7));
            break;
        case 2:
            if (!hw->isAsleep()) {
                if (hw->isDisplayAsleep()) hw->displayWake();
                else hw->displaySleep();
            }
            break;
        case 3: {
            RestartOptions options;
            options.withholdOwnProcessReads = upTo(4);
            hw->restartAudioService(options);
            break;
        }
        case 4: hw->setDefaultOutput(chance(0.5) ? "Speakers" : "Headphones"); break;
        case 5: hw->setNominalSampleRate(chance(0.5) ? "Speakers" : "Headphones", chance(0.5) ? 44100 : 48000); break;
        default: {
            const std::int32_t pid = chance(0.5) ? musicPID : voicePID;
            playing[pid] = !playing[pid];
            hw->setPlaying(pid, playing[pid]);
            // The engine handles the machine's own notifications first and sees the new
            // application list after them.
            manual->runUntilIdle();
            pushProcesses();
        }
        }
    }
};

TEST(PowerSoak, AfterTwoHundredPowerAndServiceEventsTheAwakeEngineHoldsOnlyItsPipeline) {
    const std::uint32_t seed = soakSeed();
    SCOPED_TRACE("soak seed " + std::to_string(seed) + " (replay with TAVRIX_SOAK_SEED)");
    std::mt19937 rng(seed);
    PowerStorm w;
    for (int i = 0; i < 200; ++i) {
        w.randomEvent(rng);
        w.manual->runUntilIdle();
        // Up to 0.8 s pass between events, so some timers fire while others are still pending when
        // the next event arrives.
        w.manual->advance(std::uniform_real_distribution<double>(0.0, 0.8)(rng));
    }
    // Guards against a storm that proved nothing: at least four sleeps and four service restarts
    // must have been logged.
    ASSERT_GT(w.logCount("Mac going to sleep"), 3);
    ASSERT_GT(w.logCount("CoreAudio service restarted"), 3);

    // A last plain sleep and wake: the machine's wake faults end with it.
    if (!w.hw->isAsleep()) w.hw->sleep();
    w.manual->runUntilIdle();
    w.hw->wake();
    w.hw->setDefaultOutput("Speakers");
    // The storm may have left either player stopped, and the checks below need audio to flow
    // through the pipeline.
    for (std::int32_t pid : {musicPID, voicePID}) {
        w.playing[pid] = true;
        w.hw->setPlaying(pid, true);
    }
    w.manual->runUntilIdle();
    w.pushProcesses();
    w.manual->advance(8);

    EXPECT_TRUE(w.e.state().wakeStateMachine.state.is<PowerState::Awake>())
        << w.e.state().wakeStateMachine.state.description();
    ASSERT_NE(w.e.state().mainPipeline.aggID, noObject);
    EXPECT_EQ(w.e.state().mainPipeline.targetUID, "Speakers");
    // Whole sets and exact counts are compared, so an aggregate, tap or listener left over from an
    // interrupted rebuild shows up as a surplus.
    EXPECT_EQ(w.hw->ourAggregates(), std::vector<AudioObjectID>{w.e.state().mainPipeline.aggID});
    EXPECT_EQ(w.hw->ioProcs().size(), 1u);
    EXPECT_EQ(w.hw->taps().size(), w.e.state().mainPipeline.tapIDs.size());
    EXPECT_EQ(w.hw->listenerRegistrations().size(), w.heldRegistrations());
    EXPECT_TRUE(w.processesAudio());
    w.switchOff();
    EXPECT_TRUE(w.leaks().none());
}

} // namespace
} // namespace tavrix::test
