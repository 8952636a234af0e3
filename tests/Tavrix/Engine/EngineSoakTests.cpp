// A seeded storm of device and process events; afterwards the engine must hold exactly what a
// fresh evaluation would build and nothing else. TAVRIX_SOAK_SEED replays a reported seed.
#include "ListenerWorld.hpp"

#include "Platform/Dispatch/MainQueue.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/PushedEngineInputs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <chrono>
#include <numbers>
#include <random>
#include <thread>

namespace tavrix::test {
namespace {

// Without the variable each run draws a new seed. Text that does not begin with a number parses as
// 0, which is still a valid seed.
std::uint32_t soakSeed() {
    if (const char* text = std::getenv("TAVRIX_SOAK_SEED")) return std::uint32_t(std::strtoul(text, nullptr, 10));
    return std::random_device{}();
}

// Multi stacks Speakers and Headphones, so an event on either of those can also affect the engine
// while Multi is the default output.
MachineSpec soakMachine() {
    DeviceSpec multi = stackedAggregate("Multi", {"Speakers", "Headphones"}, "Speakers");
    multi.name = "Multi-Output Device";
    MachineSpec m = machineWith({outputAt("Speakers", "Desk Speakers"), outputAt("Headphones", "Headphones"),
                                 outputAt("Headset", "Headset", 2, 48000, transport::bluetooth), multi});
    m.defaultOutputUID = "Speakers";
    return m;
}

/// What the engine runs, as far as a fresh evaluation decides it.
struct Outcome {
    bool mainExists = false;
    std::vector<std::string> keys;
    std::string outputUID;
    std::optional<std::int32_t> hogOwner;
    /// What the controller would be told.
    std::size_t stateKind = 0;
    // Defaulted, so a field added to the struct joins the comparison by itself.
    bool operator==(const Outcome&) const = default;
};

// Lets a failed comparison print readable values; -1 stands for no hog owner.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    os << "{main=" << o.mainExists << " keys=" << o.keys.size() << " out=" << o.outputUID
       << " hog=" << o.hogOwner.value_or(-1) << " state=" << o.stateKind << "}";
    return os;
}

/// The storm's events and checks over a world with manual (ListenerWorld) or real queues.
template <class World> struct Storm : World {
    using World::World;
    using World::deliver;
    using World::engine;
    using World::hw;
    using World::players;
    using World::uidOf;

    // Holds the plugged devices as well as the four built-in ones. The built-in ones are never
    // removed, so picking from this list always finds an entry.
    std::vector<std::string> alive{"Speakers", "Headphones", "Headset", "Multi"};
    // The removable subset of alive. Both lists must change together, or an event could address a
    // device that is gone.
    std::vector<std::string> plugged;
    std::map<std::int32_t, bool> playing{{musicPID, true}, {voicePID, true}};
    // Only ever rises, so a UID is not reused: after Plug0 is removed, the next device is Plug1.
    int nextPlug = 0;

    /// The controller's push after the process list changed.
    void pushProcesses() {
        std::vector<AudioAppInfo> apps = players();
        // An app counts as playing by its first process id. A pid missing from the map is inserted
        // as not playing.
        for (AudioAppInfo& a : apps) a.isRunningOutput = playing[a.pids.front()];
        withApps(*engine, apps);
    }

    Outcome outcome() {
        // Publishing first brings the last recorded state up to date and guarantees there is one,
        // since back() on an empty list is undefined.
        EngineTestAccess::publishEngineState(*engine);
        const auto& e = *engine;
        // Keys are taken only while the main aggregate exists, so the comparison does not depend
        // on the key list of a parked pipeline.
        return {e.state().mainPipeline.aggID != noObject,
                e.state().mainPipeline.aggID != noObject ? e.state().mainPipeline.tapAppKeys
                                                         : std::vector<std::string>{},
                e.state().mainPipeline.targetUID, e.state().mainPipeline.hogModeOwnerPID,
                World::states.back().value.index()};
    }

    /// The machine holds the main pipeline's objects and the engine's registrations, no more.
    void expectOnlyWhatTheEngineHolds() const {
        const auto& e = *engine;
        // Only the main pipeline may own an aggregate and an I/O procedure, so both counts are 0
        // or 1; an object left behind by an earlier rebuild would raise them.
        const std::size_t pipelines = e.state().mainPipeline.aggID != noObject ? 1 : 0;
        EXPECT_EQ(hw->ourAggregates().size(), pipelines);
        EXPECT_EQ(hw->ioProcs().size(), pipelines);
        EXPECT_EQ(hw->taps().size(), pipelines ? e.state().mainPipeline.tapIDs.size() : 0);
        std::size_t tokens =
            e.state().mainPipeline.deviceListeners.size() + e.state().mainPipeline.healthListeners.size();
        for (const auto* t : {&e.state().hardwareDevicesListener, &e.state().defaultOutListener, &e.state().serviceRestartedListener,
                              &e.state().runningListener, &e.state().mainPipeline.autoStartWakeListener})
            tokens += t->has_value();
        // Every registration must belong to a token the engine still stores. A listener left on
        // the machine makes its count larger than this sum, and a token without a registration
        // makes it smaller.
        for (const auto& [uid, route] : e.state().routePipelines)
            tokens += route->deviceListeners.size() + route->healthListeners.size();
        EXPECT_EQ(hw->listenerRegistrations().size(), tokens);
    }

    // The list must not be empty, since size() - 1 would wrap around. The result refers into the
    // list, so one picked from a temporary is valid only within the same full expression.
    template <class T> static const T& pick(std::mt19937& rng, const std::vector<T>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
    }

    void randomEvent(std::mt19937& rng) {
        const auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
        // Draws 0 to 10 inclusive. Cases 1 and 2 share removal, and 9 and 10 fall to the default,
        // so removing a device and toggling a player each come up twice as often as any other
        // event.
        switch (std::uniform_int_distribution<int>(0, 10)(rng)) {
        case 0:
            if (plugged.size() < 3) {
                const std::string uid = "Plug" + std::to_string(nextPlug++);
                hw->plugDevice(outputAt(uid, uid));
                plugged.push_back(uid);
                alive.push_back(uid);
            }
            break;
        case 1:
        case 2:
            if (!plugged.empty()) {
                // A copy, not a reference: the erase calls below would otherwise compare against
                // an element they are moving.
                const std::string uid = pick(rng, plugged);
                if (chance(0.5)) hw->killDevice(uid);
                else hw->unplugDevice(uid);
                std::erase(plugged, uid);
                std::erase(alive, uid);
            }
            break;
        case 3: hw->setDefaultOutput(pick(rng, alive)); break;
        case 4: hw->setNominalSampleRate(pick(rng, alive), pick(rng, std::vector<double>{16000, 44100, 48000, 96000})); break;
        case 5: {
            const std::string uid = pick(rng, alive);
            // Multi is left out, so a pick of it makes this event do nothing.
            if (uid != "Multi")
                hw->setStreamLayout(uid, scope::output,
                                    pick(rng, std::vector<std::vector<StreamSpec>>{{StreamSpec{2}},
                                                                                   {StreamSpec{2}, StreamSpec{2}},
                                                                                   {StreamSpec{6}}}));
            break;
        }
        // The free value, -1, is listed twice, so half of these events release the device.
        case 6: hw->setHogMode(pick(rng, alive), pick(rng, std::vector<std::int32_t>{-1, -1, 4242, hw->ownPID()})); break;
        case 7:
            hw->setActiveSubDevices("Multi", pick(rng, std::vector<std::vector<std::string>>{
                                                           {"Speakers", "Headphones"}, {"Speakers"}, {"Headphones"}}));
            break;
        case 8:
            // Without a running pipeline the list is empty and the event has no effect.
            for (AudioObjectID a : hw->ourAggregates()) hw->injectOverload(uidOf(a));
            break;
        default: {
            const std::int32_t pid = chance(0.5) ? musicPID : voicePID;
            playing[pid] = !playing[pid];
            hw->setPlaying(pid, playing[pid]);
            // The machine's own notifications are handled before the controller's list arrives, so
            // the engine meets the two in a fixed order.
            deliver();
            pushProcesses();
        }
        }
    }

};

struct SoakWorld : Storm<ListenerWorld> {
    SoakWorld() : Storm<ListenerWorld>(soakMachine()) {}

    /// One player left on the speakers, settled.
    void playOneOnSpeakers() {
        // The storm leaves the players in an unknown state, so the map and the machine are both
        // set to the same known one.
        playing = {{musicPID, true}, {voicePID, false}};
        hw->setPlaying(musicPID, true);
        hw->setPlaying(voicePID, false);
        deliver();
        pushProcesses();
        manual->advance(5.0);
        deliver();
    }

    // Correlates the first channel with a cosine and a sine, which gives the amplitude at one
    // frequency whatever its phase. The first 0.2 s are skipped and the next 0.2 s measured. At
    // 48000 Hz that is 9600 + 9600 frames out of about 21600 run. At 440 Hz the window spans 88
    // whole cycles, so the tone does not smear.
    double amplitudeOnSpeakers(double frequency) {
        hw->clearCaptures();
        run(0.45);
        const DeviceCapture c = hw->capture("Speakers");
        const auto first = std::uint64_t(0.2 * c.sampleRate);
        const auto n = std::uint64_t(0.2 * c.sampleRate);
        // Too short a capture reads as silence, which then fails the caller's comparison.
        if (c.frames() < first + n) return 0;
        double re = 0, im = 0;
        for (std::uint64_t i = 0; i < n; ++i) {
            const double phase = 2 * std::numbers::pi * frequency * double(i) / c.sampleRate;
            re += c.at(first + i, 0) * std::cos(phase);
            im += c.at(first + i, 0) * std::sin(phase);
        }
        // A sine of amplitude A sums to A * n / 2, so the factor 2 / n restores A.
        return 2 * std::hypot(re, im) / double(n);
    }
};

TEST(EngineSoak, AfterAThousandRandomEventsTheEngineHoldsWhatAFreshEvaluationBuildsAndNothingElse) {
    const std::uint32_t seed = soakSeed();
    SCOPED_TRACE("soak seed " + std::to_string(seed) + " (replay with TAVRIX_SOAK_SEED)");
    double amplitude = 0;
    {
        std::mt19937 rng(seed);
        SoakWorld w;
        w.switchOn();
        for (int i = 0; i < 1000; ++i) {
            w.randomEvent(rng);
            w.deliver();
            // Steps of at most 0.3 s, so new events often arrive while work scheduled by earlier
            // ones is still pending.
            w.manual->advance(std::uniform_real_distribution<double>(0.0, 0.3)(rng));
        }
        w.manual->advance(5.0);
        w.deliver();
        // Guards against a storm that changed nothing, for which the checks below would pass
        // trivially.
        ASSERT_GT(w.mainStarts(), 5) << "the storm made the engine rebuild";

        const Outcome settled = w.outcome();
        w.expectOnlyWhatTheEngineHolds();
        // Forces the fresh evaluation; an engine that has settled properly must come out of it
        // with the same outcome.
        w.engine->evaluateOutputDevice();
        w.deliver();
        const Outcome fresh = w.outcome();
        const bool anyPlaying = w.playing[musicPID] || w.playing[voicePID];
        if (settled.mainExists && !fresh.mainExists && !anyPlaying) {
            // Nothing plays: the fresh evaluation parks at once, the running one waits for the
            // idle evaluation's silence check.
            EXPECT_EQ(fresh.outputUID, settled.outputUID);
        } else {
            EXPECT_EQ(fresh, settled);
        }
        w.expectOnlyWhatTheEngineHolds();

        // Back to a plain output with one player: it is heard once, not twice and not muted.
        for (const std::string& uid : w.alive) w.hw->setHogMode(uid, -1);
        // The storm may have left six channels, two streams or another sample rate, any of which
        // would make the level differ from the fresh engine's.
        w.hw->setStreamLayout("Speakers", scope::output, {StreamSpec{2}});
        w.hw->setNominalSampleRate("Speakers", 48000);
        w.hw->setDefaultOutput("Speakers");
        w.playOneOnSpeakers();
        EXPECT_EQ(w.engine->state().mainPipeline.targetUID, "Speakers");
        EXPECT_NE(w.engine->state().mainPipeline.aggID, noObject);
        amplitude = w.amplitudeOnSpeakers(440);
        w.expectOnlyWhatTheEngineHolds();
        w.switchOff();
        EXPECT_TRUE(w.leaks().none());
    }

    // Built after the stormed world is gone, this engine supplies the reference level.
    SoakWorld fresh;
    fresh.switchOn();
    fresh.playOneOnSpeakers();
    const double expected = fresh.amplitudeOnSpeakers(440);
    ASSERT_GT(expected, 0.1);
    // The tolerance of 0.5 dB allows ratios from about 0.94 to 1.06. A player heard twice in phase
    // would read about +6 dB, and a muted one about -240 dB, because the small addend keeps the
    // logarithm finite.
    EXPECT_NEAR(20 * std::log10(amplitude / expected + 1e-12), 0.0, 0.5)
        << "amplitude " << amplitude << " where a fresh engine plays " << expected;
}

/// The same engine on real queues: the lifecycle and HAL-event queues on their threads, the
/// machine's devices on the real-time clock, and this thread as the main thread.
struct RealQueueWorld : ListenerWorld {
    explicit RealQueueWorld(MachineSpec spec) : ListenerWorld(std::move(spec), false) {
        dispatch::MainQueue::bindToCurrentThread();
        hw->startRealtimeClock();
    }
    // The base's members are still alive in this body, so the engine shuts down while the devices
    // are still being clocked.
    ~RealQueueWorld() {
        engine->shutdown();
        hw->stopRealtimeClock();
    }
    /// Runs the main queue for `seconds` of real time.
    void pump(double seconds) {
        // The body runs before the deadline is tested, so due work is handled at least once even
        // for zero seconds.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        do {
            dispatch::MainQueue::runDue();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < end);
    }
    // Hides the base's version. The storm's using-declaration picks this one, so toggling a player
    // pumps the main queue briefly before the process list is pushed.
    void deliver() { pump(0.005); }
    /// Until no main start is in flight, for at most `seconds`.
    void settle(double seconds) {
        // The phase is tested after each 50 ms pump. On reaching the deadline this returns with
        // the start still in flight, so the caller has to check the phase itself.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        do pump(0.05);
        while (engine->mainPhase() == MainPhase::starting && std::chrono::steady_clock::now() < end);
        // Releases queued by the last teardown have run.
        EngineTestAccess::lifecycleQueue(*engine).sync([] {});
    }
};

TEST(EngineSoakRealQueues, AShortStormOnRealQueuesLeavesOnlyWhatTheEngineHolds) {
    const std::uint32_t seed = soakSeed();
    SCOPED_TRACE("soak seed " + std::to_string(seed) + " (replay with TAVRIX_SOAK_SEED)");
    std::mt19937 rng(seed);
    Storm<RealQueueWorld> w(soakMachine());
    withApps(*w.engine, w.players());
    w.engine->setEnabled(true, {});
    w.settle(2.0);
    // Pauses average 10 ms, about 1.5 s in all, so events overlap with starts and teardowns still
    // running on the other threads.
    for (int i = 0; i < 150; ++i) {
        w.randomEvent(rng);
        w.pump(std::uniform_real_distribution<double>(0.0, 0.02)(rng));
    }
    // Debounces, retries and starts run out; a start that is still in flight is waited for.
    w.pump(1.0);
    w.engine->evaluateOutputDevice();
    w.settle(3.0);
    // A start in flight may already have created objects that the engine's record does not list
    // yet, so the count below would be meaningless.
    ASSERT_NE(w.engine->mainPhase(), MainPhase::starting);
    w.expectOnlyWhatTheEngineHolds();
    w.engine->setEnabled(false, {});
    // Waits for the releases queued by switching off; the pump then runs whatever reached the main
    // queue before leaks are counted.
    EngineTestAccess::lifecycleQueue(*w.engine).sync([] {});
    w.pump(0.05);
    EXPECT_TRUE(w.leaks().none());
}

} // namespace
} // namespace tavrix::test
