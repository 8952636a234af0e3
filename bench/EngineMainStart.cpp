// A full rebuild of the main pipeline on the simulated machine: the output evaluation, the
// build on the lifecycle queue and the outcome applied, with 0, 8 and 23 split applications.
// The counter is the window in which nothing processes the sound: from the old aggregate's stop
// to the new one's start.
#include "EngineBenchMachine.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Tavrix/Engine/MainStatePush.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

namespace {

using namespace tavrix;
using namespace tavrix::coreaudio;
using namespace tavrix::bench;
using Clock = std::chrono::steady_clock;

/// The machine, with the times of the last device stop and start on the wall clock.
class TimedHardware final : public AudioHardware {
public:
    explicit TimedHardware(std::shared_ptr<SimulatedHardware> hw) : hw_(std::move(hw)) {}

    bool hasProperty(AudioObjectID o, const PropertyAddress& a) override { return hw_->hasProperty(o, a); }
    OSStatus isPropertySettable(AudioObjectID o, const PropertyAddress& a, bool& s) override {
        return hw_->isPropertySettable(o, a, s);
    }
    OSStatus getPropertyDataSize(AudioObjectID o, const PropertyAddress& a, std::uint32_t& s,
                                 const PropertyValue* q) override {
        return hw_->getPropertyDataSize(o, a, s, q);
    }
    OSStatus getPropertyData(AudioObjectID o, const PropertyAddress& a, PropertyValue& v,
                             const PropertyValue* q) override {
        return hw_->getPropertyData(o, a, v, q);
    }
    OSStatus setPropertyData(AudioObjectID o, const PropertyAddress& a, const PropertyValue& v) override {
        return hw_->setPropertyData(o, a, v);
    }
    OSStatus addPropertyListener(AudioObjectID o, const PropertyAddress& a, const dispatch::Queue& q,
                                 const ListenerBlock& b) override {
        return hw_->addPropertyListener(o, a, q, b);
    }
    OSStatus removePropertyListener(AudioObjectID o, const PropertyAddress& a, const dispatch::Queue& q,
                                    const ListenerBlock& b) override {
        return hw_->removePropertyListener(o, a, q, b);
    }
    OSStatus createProcessTap(const TapDescription& d, AudioObjectID& t) override { return hw_->createProcessTap(d, t); }
    OSStatus destroyProcessTap(AudioObjectID t) override { return hw_->destroyProcessTap(t); }
    OSStatus createAggregateDevice(const Dictionary& d, AudioObjectID& o) override {
        return hw_->createAggregateDevice(d, o);
    }
    OSStatus destroyAggregateDevice(AudioObjectID d) override { return hw_->destroyAggregateDevice(d); }
    OSStatus createIOProcID(AudioObjectID d, IOProc p, void* c, IOProcID& id) override {
        return hw_->createIOProcID(d, p, c, id);
    }
    OSStatus destroyIOProcID(AudioObjectID d, IOProcID id) override { return hw_->destroyIOProcID(d, id); }
    // Stamped after the call returns, so the time the start itself takes counts as part of the
    // window. A later start overwrites the stamp, and the status does not affect it.
    OSStatus startDevice(AudioObjectID d, IOProcID id) override {
        const OSStatus s = hw_->startDevice(d, id);
        lastStart = Clock::now();
        return s;
    }
    // Stamped before the call, the mirror of startDevice: the duration of the stop also falls
    // inside the window.
    OSStatus stopDevice(AudioObjectID d, IOProcID id) override {
        lastStop = Clock::now();
        return hw_->stopDevice(d, id);
    }
    std::int32_t ownPID() const override { return hw_->ownPID(); }

    // Empty until the first call of each kind. The benchmark clears lastStop before every rebuild
    // and reads both after the queues are drained.
    std::optional<Clock::time_point> lastStop, lastStart;

private:
    // Shared with the benchmark, which steps the same simulated machine directly, past this
    // wrapper.
    std::shared_ptr<SimulatedHardware> hw_;
};

// One output, which is also the default, so no player has another device to go to. Each player
// gets its own tone, 50 Hz apart: the 24 players of the largest run span 200 to 1350 Hz.
MachineSpec machineWithPlayers(int players) {
    MachineSpec m;
    m.devices = {stereoOutput("Speakers", "Desk Speakers")};
    m.defaultOutputUID = "Speakers";
    for (int i = 0; i < players; ++i) {
        ProcessSpec p = player(i);
        p.signal.kind = Signal::Kind::tone;
        p.signal.frequency = 200.0 + 50 * i;
        p.signal.amplitude = 0.05;
        m.processes.push_back(p);
    }
    return m;
}

void BM_MainPipelineRebuild(benchmark::State& state) {
    const int split = int(state.range(0));
    dispatch::ManualDispatch manual;
    // One player more than the split count, so the run with 0 split applications still has one
    // playing.
    auto hw = std::make_shared<SimulatedHardware>(machineWithPlayers(split + 1));
    auto timed = std::make_shared<TimedHardware>(hw);
    // Installed before the engine is made. Locals are destroyed in reverse order, so the engine
    // also goes first, while the wrapper and the manual queues still exist.
    ScopedAudioHardware installed(timed);
    BenchEngine world(hw);
    const auto& engine = world.engine;

    MixerPushInputs inputs;
    // Runs to split inclusive to cover all split + 1 players. With split = 8, players 0 to 7 get a
    // rule at half volume and player 8 is pushed with no rule at all.
    for (int i = 0; i <= split; ++i) {
        const AudioAppInfo app = playerApp(*hw, i);
        inputs.audioApps.push_back(app);
        // The last player stays in the rest tap.
        if (i < split) {
            AppMixerRule rule = AppMixerRule::defaultRule(app.appKey, app.appKey);
            rule.volume = 0.5;
            inputs.mixerRules[app.appKey] = rule;
        }
    }
    pushMixerInputs(*engine, inputs);
    MainEqualizerSettings equalizer;
    equalizer.preset = EQPreset::flat();
    engine->setEnabled(true, equalizer);
    // The first start happens here, outside the timed loop, so each iteration measures the
    // replacement of a pipeline rather than its first build.
    manual.runUntilIdle();

    double windowMs = 0;
    int windows = 0;
    for (auto _ : state) {
        // Without the reset, an iteration that stopped no device would count the stop of an
        // earlier one again.
        timed->lastStop.reset();
        engine->evaluateOutputDevice();
        // The evaluation only sets the rebuild going; draining the queues here brings the build
        // and its outcome inside the measured time.
        manual.runUntilIdle();
        benchmark::DoNotOptimize(engine->state().mainPipeline.aggID);
        if (timed->lastStop && timed->lastStart) {
            // A stop stamped at 10.0 ms and a start that returned at 12.5 ms add 2.5 ms. With
            // several stops or starts in one rebuild, the last of each counts.
            windowMs += std::chrono::duration<double, std::milli>(*timed->lastStart - *timed->lastStop).count();
            ++windows;
        }
        // The simulated machine advances between rebuilds with the timer paused, so its own work
        // is not charged to the engine.
        state.PauseTiming();
        hw->step(4);
        state.ResumeTiming();
    }
    if (engine->state().mainPipeline.aggID == noObject)
        state.SkipWithError("the main pipeline did not start");
    // The mean over the rebuilds that had a window, and 0 where there was none, which avoids a
    // division by zero.
    state.counters["unprocessedWindowMs"] = windows ? windowMs / windows : 0;
    // Read before shutdown, while the pipeline's state still describes the last rebuild.
    state.counters["taps"] = double(engine->state().mainPipeline.tapIDs.size());
    engine->shutdown();
}

BENCHMARK(BM_MainPipelineRebuild)->Arg(0)->Arg(8)->Arg(23)->Unit(benchmark::kMillisecond);

} // namespace
