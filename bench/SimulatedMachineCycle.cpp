// One I/O period of the default simulated machine (every device's cycle, the main pipeline's
// render among them) beside that render alone, both on the thread's CPU clock. The machine
// stands in for the operating system on the render's own thread, so what it costs on top of the
// render is what a user of scripts/run pays for the simulation: "machine ns" against "render ns".
#include "EngineBenchMachine.hpp"
#include "Platform/CoreAudio/MachineDescription.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Tavrix/Engine/MainStatePush.hpp"

#include <benchmark/benchmark.h>

#include <time.h>

namespace {

using namespace tavrix;
using namespace tavrix::coreaudio;
using namespace tavrix::bench;

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

/// The default machine with the engine switched on and its main pipeline live.
struct DefaultMachineWithPipeline {
    DefaultMachineWithPipeline() {
        MixerPushInputs inputs;
        for (const ProcessInfo& p : hw->processes()) {
            if (p.pid == hw->ownPID()) continue;
            AudioAppInfo app;
            app.appKey = p.bundleID.empty() ? "pid." + std::to_string(p.pid) : p.bundleID;
            app.displayName = app.appKey;
            app.isRunningOutput = p.playing;
            app.pids = {p.pid};
            app.processObjectIDs = {p.objectID};
            inputs.audioApps.push_back(app);
        }
        pushMixerInputs(*engine.engine, inputs);
        engine.engine->setEnabled(true, {});
        manual.runUntilIdle();
    }
    ~DefaultMachineWithPipeline() {
        engine.engine->shutdown();
        manual.runUntilIdle();
    }

    dispatch::ManualDispatch manual;
    std::shared_ptr<SimulatedHardware> hw = std::make_shared<SimulatedHardware>(defaultMachine());
    ScopedAudioHardware installed{hw};
    BenchEngine engine{hw};
};

void BM_DefaultMachineCycleBesideItsRender(benchmark::State& state) {
    DefaultMachineWithPipeline m;
    if (m.engine.engine->state().mainPipeline.aggID == noObject) {
        state.SkipWithError("the main pipeline did not start");
        return;
    }
    double renderSeconds = 0, enteredAt = 0;
    m.hw->setIOProcCallHook([&](bool entering) {
        const double now = threadSeconds();
        if (entering) enteredAt = now;
        else renderSeconds += now - enteredAt;
    });
    for (int i = 0; i < 200; ++i) m.hw->step(1); // settles every buffer and ring
    renderSeconds = 0;
    const double start = threadSeconds();
    for (auto _ : state) m.hw->step(1);
    const double cycleSeconds = threadSeconds() - start;
    m.hw->setIOProcCallHook({});
    const double cycles = double(state.iterations());
    state.counters["cycle ns"] = cycleSeconds * 1e9 / cycles;
    state.counters["render ns"] = renderSeconds * 1e9 / cycles;
    state.counters["machine ns"] = (cycleSeconds - renderSeconds) * 1e9 / cycles;
    state.counters["machine/render"] = renderSeconds > 0 ? (cycleSeconds - renderSeconds) / renderSeconds : 0;
}
BENCHMARK(BM_DefaultMachineCycleBesideItsRender)->Unit(benchmark::kMicrosecond);

} // namespace
