// Reconciliation in a steady state on the simulated machine: the main pipeline runs with the
// keys the plan wants and two route targets are planned, so nothing changes. It runs at every
// mixer push and process change, with 10, 50 and 200 applications playing.
#include "EngineBenchMachine.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Tavrix/Engine/MainStatePush.hpp"
#include "tests/TestSupport/EngineTestAccess.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tavrix;
using namespace tavrix::coreaudio;
using namespace tavrix::bench;

MachineSpec machineWithPlayers(int players) {
    MachineSpec m;
    for (const char* uid : {"Speakers", "Headphones", "Studio"}) m.devices.push_back(stereoOutput(uid, uid));
    m.defaultOutputUID = "Speakers";
    for (int i = 0; i < players; ++i) m.processes.push_back(player(i));
    return m;
}

void BM_ReconcileSteadyState(benchmark::State& state) {
    const int apps = int(state.range(0));
    dispatch::ManualDispatch manual;
    auto hw = std::make_shared<SimulatedHardware>(machineWithPlayers(apps));
    ScopedAudioHardware installed(hw);
    BenchEngine world(hw);
    const auto& engine = world.engine;

    MixerPushInputs inputs;
    for (int i = 0; i < apps; ++i) {
        const AudioAppInfo app = playerApp(*hw, i);
        inputs.audioApps.push_back(app);
        // A few own slots, one application on each route target.
        AppMixerRule rule = AppMixerRule::defaultRule(app.appKey, app.appKey);
        if (i % 10 == 3) rule.volume = 0.5;
        if (i == 0) rule.outputDeviceUID = "Headphones";
        if (i == 1) rule.outputDeviceUID = "Studio";
        inputs.mixerRules[app.appKey] = rule;
    }
    pushMixerInputs(*engine, inputs);
    MainEqualizerSettings equalizer;
    equalizer.preset = EQPreset::flat();
    engine->setEnabled(true, equalizer);
    manual.runUntilIdle();
    if (engine->state().mainPipeline.aggID == noObject) {
        state.SkipWithError("the main pipeline did not start");
        engine->shutdown();
        return;
    }
    const AudioObjectID main = engine->state().mainPipeline.aggID;

    for (auto _ : state) {
        test::EngineTestAccess::reconcilePipelines(*engine, false);
        benchmark::DoNotOptimize(engine->state().mainPipeline.aggID);
    }
    manual.runUntilIdle();
    if (engine->state().mainPipeline.aggID != main || engine->mainPhase() == MainPhase::starting)
        state.SkipWithError("reconciliation changed the pipeline");
    state.counters["splitApps"] = double(engine->state().mainPipeline.tapAppKeys.size() - 1);
    state.SetItemsProcessed(int64_t(state.iterations()) * apps);
    engine->shutdown();
}

BENCHMARK(BM_ReconcileSteadyState)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
