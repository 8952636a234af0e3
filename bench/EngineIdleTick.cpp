// One idle tick on the simulated machine: 50 applications with four processes each playing
// into the main pipeline, two route pipelines beside it. The tick runs every 1.5 s (5 s in
// soft standby) for the life of the program.
#include "Tavrix/Engine/MainStatePush.hpp"
#include "tests/Tavrix/Engine/EngineWorld.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tavrix;
using namespace tavrix::test;

constexpr int applications = 50;
constexpr int processesPerApplication = 4;

std::string appKey(int i) { return "com.vendor" + std::to_string(i) + ".app"; }

// The second output is a copy of the first device with its own uid and name. It is copied out
// before the push_back, which may move the vector's elements. The preset processes are cleared, so
// the list holds only pids 600 to 799, four in a row per application: i = 7 gives pid 607 under
// "com.vendor1.app".
MachineSpec machine() {
    MachineSpec m = engineMachine();
    DeviceSpec studio = m.devices.front();
    studio.uid = studio.name = "Studio";
    m.devices.push_back(studio);
    m.processes.clear();
    for (int i = 0; i < applications * processesPerApplication; ++i) {
        ProcessSpec p;
        p.pid = 600 + i;
        p.bundleID = appKey(i / processesPerApplication);
        p.executablePath = "/Applications/" + p.bundleID + "/Contents/MacOS/app" + std::to_string(i);
        p.playing = true;
        p.signal = engineTone(440.0 + i);
        m.processes.push_back(p);
    }
    return m;
}

void BM_EngineIdleTick(benchmark::State& state) {
    EngineWorld w(machine());
    ProcessTapEngine& e = *w.engine;
    MixerPushInputs inputs;
    for (int i = 0; i < applications; ++i) {
        AudioAppInfo app;
        app.appKey = appKey(i);
        app.displayName = app.appKey;
        app.isRunningOutput = true;
        for (int j = 0; j < processesPerApplication; ++j) {
            // Must mirror the numbering in machine(), or the lookup asks for another application's
            // process. Application 3, process 2 gives 600 + 12 + 2 = 614, and there index 14 / 4
            // is 3 again.
            const std::int32_t pid = 600 + i * processesPerApplication + j;
            app.pids.push_back(pid);
            app.processObjectIDs.push_back(w.hw->processObjectID(pid));
        }
        inputs.audioApps.push_back(app);
        AppMixerRule rule = AppMixerRule::defaultRule(app.appKey, app.appKey);
        // Applications 3, 13, 23, 33 and 43 get a volume of their own; 0 and 1 are routed away,
        // and the rest keep the default rule.
        if (i % 10 == 3) rule.volume = 0.5;
        if (i == 0) rule.outputDeviceUID = "Headphones";
        if (i == 1) rule.outputDeviceUID = "Studio";
        inputs.mixerRules[app.appKey] = rule;
    }
    pushMixerInputs(e, inputs);
    MainEqualizerSettings equalizer;
    equalizer.preset = EQPreset::flat();
    e.setEnabled(true, equalizer);
    // The start is queued work, so aggID means something only once the queues are drained.
    w.manual->runUntilIdle();
    if (e.state().mainPipeline.aggID == noObject) {
        state.SkipWithError("the main pipeline did not start");
        e.shutdown();
        return;
    }
    // Route records as the route reconciliation keeps them, where it has made none.
    for (auto [uid, i] : {std::pair{"Headphones", 0}, std::pair{"Studio", 1}})
        if (!e.state().routePipelines.count(uid)) w.addRoute(uid, {appKey(i)})->deviceInfo.name = uid;
    w.run(1.0);
    const AudioObjectID main = e.state().mainPipeline.aggID;

    for (auto _ : state) {
        // Called directly, so an iteration costs the evaluation alone and waits for no timer.
        EngineTestAccess::evaluateIdleState(e);
        benchmark::DoNotOptimize(e.isInSoftSilentStandby());
    }
    // Work the ticks queued has to run before the comparison, or a rebuild still waiting would go
    // unnoticed.
    w.manual->runUntilIdle();
    if (e.state().mainPipeline.aggID != main || e.state().routePipelines.size() != 2)
        state.SkipWithError("the idle tick changed the pipelines");
    e.shutdown();
}

BENCHMARK(BM_EngineIdleTick)->Unit(benchmark::kMicrosecond);

} // namespace
