// The two plans made on the main thread at every process change: the main hot-update planner
// over 23 slots of 20 processes each (one process replaced, so shrink, rest and grow steps are
// built, the partition check included), and the route reconciliation with 8 running routes on
// the simulated machine.
#include "EngineBenchMachine.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Tavrix/Engine/HotUpdatePlan.hpp"
#include "Tavrix/Engine/MainStatePush.hpp"
#include "tests/TestSupport/EngineTestAccess.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tavrix;
using namespace tavrix::coreaudio;
using namespace tavrix::bench;

// Times two pieces of engine planning on inputs built before the loop, so that only the planning
// calls are measured. The first hands made-up tap and process tables straight to the planner; the
// second starts an engine on simulated hardware and repeats the route step against a plan it
// already meets. Both check the outcome after the loop and mark the run as failed if it is wrong,
// so a fast but wrong result does not pass as a timing.
void BM_MainHotUpdatePlan(benchmark::State& state) {
    constexpr std::uint32_t slots = 23, perSlot = 20, self = 1;
    std::vector<AudioObjectID> tapIDs;
    std::vector<std::string> keys;
    std::map<AudioObjectID, UUID> uuids;
    TapProcessSets sets;
    std::vector<AudioAppInfo> apps;
    std::vector<std::uint32_t> rest{self};
    for (std::uint32_t s = 0; s < slots; ++s) {
        AudioAppInfo app;
        app.appKey = "com.vendor" + std::to_string(s) + ".app";
        // Steps of 100 keep the slots' IDs apart as long as perSlot stays at or below 100: slot 11
        // holds 2100 to 2119.
        for (std::uint32_t p = 0; p < perSlot; ++p) app.processObjectIDs.push_back(1000 + s * 100 + p);
        tapIDs.push_back(100 + s);
        keys.push_back(app.appKey);
        uuids[100 + s] = UUID::random();
        sets[app.appKey] = app.processObjectIDs;
        // The system group's set lists this process and every slot's processes, 1 + 23 * 20 = 461
        // IDs.
        rest.insert(rest.end(), app.processObjectIDs.begin(), app.processObjectIDs.end());
        apps.push_back(std::move(app));
    }
    // tapIDs and keys pair up by index, so both grow together here, to 24 entries.
    tapIDs.push_back(99);
    keys.emplace_back(AudioAppInfo::systemGroupKey);
    uuids[99] = UUID::random();
    std::sort(rest.begin(), rest.end());
    sets[std::string(AudioAppInfo::systemGroupKey)] = rest;
    const MainTapDescriptionInputs descriptions{"Speakers", {}, false};
    // Slot 11 has one process ended and one started.
    apps[11].processObjectIDs.back() = 9999;
    const std::vector<std::uint32_t> routed{50, 51, 52};

    std::size_t steps = 0;
    for (auto _ : state) {
        const MainHotUpdatePlan plan =
            planMainHotUpdate({tapIDs, keys, uuids, sets, descriptions}, apps, routed, {}, self);
        steps = plan.steps.size();
        benchmark::DoNotOptimize(plan.steps.data());
    }
    // Slot 11 drops 2119, the system group's set changes, and slot 11 gains 9999; the other 22
    // slots need no step.
    if (steps != 3) state.SkipWithError("expected a shrink, the rest tap and a grow");
}

BENCHMARK(BM_MainHotUpdatePlan)->Unit(benchmark::kMicrosecond);

void BM_RouteReconcileWithEightRoutes(benchmark::State& state) {
    constexpr int routes = 8, perRoute = 2;
    dispatch::ManualDispatch manual;
    MachineSpec m;
    // Nine devices: the default output plus one for each route.
    for (int d = 0; d <= routes; ++d) {
        const std::string uid = d == 0 ? "Speakers" : "Out" + std::to_string(d);
        m.devices.push_back(stereoOutput(uid, uid));
    }
    m.defaultOutputUID = "Speakers";
    const int players = routes * perRoute + 4;
    for (int i = 0; i < players; ++i) m.processes.push_back(player(i));
    auto hw = std::make_shared<SimulatedHardware>(m);
    // The machine must be installed before the engine is built, and the reverse order of
    // destruction removes the engine first.
    ScopedAudioHardware installed(hw);
    BenchEngine world(hw);
    const auto& engine = world.engine;
    MixerPushInputs inputs;
    for (int i = 0; i < players; ++i) {
        const AudioAppInfo app = playerApp(*hw, i);
        inputs.audioApps.push_back(app);
        AppMixerRule rule = AppMixerRule::defaultRule(app.appKey, app.appKey);
        // Two players share a route: 0 and 1 go to Out1, 14 and 15 to Out8. The last four keep the
        // default rule.
        if (i < routes * perRoute) rule.outputDeviceUID = "Out" + std::to_string(i / perRoute + 1);
        inputs.mixerRules[app.appKey] = rule;
    }
    pushMixerInputs(*engine, inputs);
    MainEqualizerSettings equalizer;
    equalizer.preset = EQPreset::flat();
    engine->setEnabled(true, equalizer);
    // Runs the queued work, so the routes have started before they are counted.
    manual.runUntilIdle();
    int running = 0;
    for (const auto& [uid, route] : engine->state().routePipelines)
        running += route->aggID != noObject ? 1 : 0;
    if (running != routes) {
        state.SkipWithError("the routes did not start");
        engine->shutdown();
        return;
    }
    // Computed once from the settled engine, so the loop times dropping and reconciling but not
    // the making of the plan.
    const auto plan = computePipelinePlan(test::EngineTestAccess::planInputs(*engine),
                                          engine->state().mainPipeline.targetUID,
                                          test::EngineTestAccess::outputDeviceCache(*engine).devices(), {});

    for (auto _ : state) {
        test::EngineTestAccess::dropUnplannedRoutePipelines(*engine, plan.routes);
        test::EngineTestAccess::reconcileRoutePipelines(*engine, plan.routes);
        benchmark::DoNotOptimize(engine->state().routePipelines.size());
    }
    // Lets anything the loop queued take effect first, so the check below would see it.
    manual.runUntilIdle();
    for (const auto& [uid, route] : engine->state().routePipelines)
        if (route->aggID == noObject || route->isStarting) state.SkipWithError("reconciliation changed a route");
    // Counts routes, so items per second is per route, while the time shown covers all eight.
    state.SetItemsProcessed(int64_t(state.iterations()) * routes);
    engine->shutdown();
}

BENCHMARK(BM_RouteReconcileWithEightRoutes)->Unit(benchmark::kMicrosecond);

} // namespace
