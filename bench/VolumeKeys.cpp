// The volume-key tap decides every media-key event on its own thread, and a slow answer gets
// the tap disabled by the system; registering the five global shortcuts runs at every change
// of the bindings.

#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/HotKeys/SimulatedHotKeyRegistrar.hpp"
#include "Tavrix/Shell/HotKeyManager.hpp"
#include "Tavrix/Shell/VolumeKeyTapDecision.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace tavrix;
namespace Key = eventtap::MediaKey;
namespace Flag = eventtap::EventFlag;

// Runs a fixed series of presses and releases through the decision: volume up, volume down with
// two modifiers held, mute with a second press before its release, and play, which isn't a volume
// key. The result is thus an average over different kinds of event.
void BM_TapDecisionPerEvent(benchmark::State& state) {
    const eventtap::Event events[] = {
        eventtap::Event::mediaKey(Key::soundUp, true),
        eventtap::Event::mediaKey(Key::soundUp, false),
        eventtap::Event::mediaKey(Key::soundDown, true, false, Flag::option | Flag::shift),
        eventtap::Event::mediaKey(Key::soundDown, false),
        eventtap::Event::mediaKey(Key::mute, true),
        eventtap::Event::mediaKey(Key::mute, true, true),
        eventtap::Event::mediaKey(Key::mute, false),
        eventtap::Event::mediaKey(Key::play, true),
    };
    // Declared outside both loops, so one variable serves all events and passes instead of
    // starting at zero for each.
    uint32_t mask = 0;
    const uint32_t mode = toRaw(VolumeKeyDecision::interceptSoftwareMaster);
    for (auto _ : state) {
        for (const auto& event : events) {
            auto outcome = decideVolumeKeyEvent(event, mode, mask);
            benchmark::DoNotOptimize(outcome);
        }
    }
    // One iteration decides eight events, so the item rate counts single events.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(events)));
}
BENCHMARK(BM_TapDecisionPerEvent);

// The manager and its simulated registrar are created once, so every pass after the first
// registers again on a manager that has already done so. The map handed in is empty, so the
// shortcuts can't come from it.
void BM_RegisterFiveBindings(benchmark::State& state) {
    dispatch::ManualDispatch manual;
    auto registrar = std::make_shared<hotkeys::SimulatedHotKeyRegistrar>();
    auto manager = HotKeyManager::create(registrar, [](std::string_view) {});
    const std::map<HotKeyAction, HotKeyBinding> bindings;
    for (auto _ : state) {
        auto result = manager->registerHotKeys(true, bindings);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_RegisterFiveBindings);

} // namespace
