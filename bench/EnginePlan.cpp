#include "Tavrix/Engine/PipelinePlan.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace tavrix;

// A running mixer of the given size: applications of 4 process objects each, every third with a
// non-unity volume, every seventh muted, every eleventh routed to one of two other devices, a
// few excluded and a few sticky.
struct MixerWorld {
    PipelinePlanInputs state;
    std::vector<AudioDeviceInfo> devices;
    std::unordered_set<std::string> sticky;

    explicit MixerWorld(int apps) {
        for (int i = 0; i < 3; ++i) {
            AudioDeviceInfo d;
            d.id = std::uint32_t(10 + i);
            d.uid = "device." + std::to_string(i);
            d.name = d.uid;
            devices.push_back(d);
        }
        AudioAppInfo system;
        system.appKey = std::string(AudioAppInfo::systemGroupKey);
        system.isSystemGroup = true;
        system.processObjectIDs = {1};
        state.currentApps.push_back(system);
        for (int n = 0; n < apps; ++n) {
            // Reported in an order unlike the keys'.
            const int k = (n * 37) % apps;
            AudioAppInfo a;
            a.appKey = "com.vendor" + std::to_string(k) + ".app";
            a.displayName = a.appKey;
            a.isRunningOutput = true;
            for (std::uint32_t p = 0; p < 4; ++p)
                a.processObjectIDs.push_back(std::uint32_t(1000 + 4 * k) + p);
            AppMixerRule r = AppMixerRule::defaultRule(a.appKey, a.displayName);
            if (k % 3 == 0) r.volume = 0.6;
            if (k % 7 == 0) r.isMuted = true;
            if (k % 11 == 0) r.outputDeviceUID = devices[std::size_t(1 + k % 2)].uid;
            if (k % 13 == 0) state.currentExcludedAppKeys.insert(a.appKey);
            if (k % 5 == 0) sticky.insert(a.appKey);
            state.currentRules[a.appKey] = r;
            state.currentApps.push_back(std::move(a));
        }
    }
};

void BM_ComputePipelinePlan(benchmark::State& state) {
    const MixerWorld world(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            computePipelinePlan(world.state, world.devices.front().uid, world.devices, world.sticky));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ComputePipelinePlan)->Arg(10)->Arg(100)->Arg(500);

} // namespace
