// The status items' costs: drawing a glyph on a cache miss, a redraw request that changes
// nothing, and building both menus with a long preset list.

#include "Tavrix/Shell/SimulatedStatusBar.hpp"
#include "Tavrix/Shell/StatusItemsController.hpp"
#include "Tavrix/Shell/Widgets/MenuBarIconRenderer.hpp"
#include "tests/Tavrix/Shell/FakeStatusItemsCore.hpp"

#include <benchmark/benchmark.h>

#include <array>

namespace {

using namespace tavrix;
using MenuBarIconRenderer::MixerVariant;

// The position here is the benchmark's argument: 0 is normal and 5 is micLocked. The
// registration's DenseRange(0, 5) includes both ends and so covers the six entries; change the two
// together, since the lookup does not check its index.
const std::array variants = {MixerVariant::normal(),      MixerVariant::eqActive(),    MixerVariant::pureMixer(),
                             MixerVariant::masterMuted(), MixerVariant::focusBubble(), MixerVariant::micLocked(true)};

void BM_DrawMixerGlyphAtScaleTwo(benchmark::State& state) {
    const MixerVariant variant = variants[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) benchmark::DoNotOptimize(MenuBarIconRenderer::renderMixerIcon(variant, 2));
}
BENCHMARK(BM_DrawMixerGlyphAtScaleTwo)->DenseRange(0, 5);

void BM_RenderStatusItemsUnchanged(benchmark::State& state) {
    test::FakeStatusItemsCore core;
    SimulatedStatusBar bar;
    StatusItemsController controller(bar, core);
    // This first render takes place before timing. Nothing touches the core afterwards, so the
    // timed calls find the same state again.
    controller.renderStatusItems();
    for (auto _ : state) controller.renderStatusItems();
}
BENCHMARK(BM_RenderStatusItemsUnchanged);

void BM_BuildBothMenusWith512Presets(benchmark::State& state) {
    test::FakeStatusItemsCore core;
    for (int i = 0; i < 512; ++i) {
        NamedPreset p;
        p.id = "preset-" + std::to_string(i);
        p.name = "Preset " + std::to_string(i);
        core.presetList.push_back(std::move(p));
    }
    // One of the ids made above, which run from preset-0 to preset-511, so the menus are built
    // with an active preset well inside the list.
    core.activeID = "preset-300";
    SimulatedStatusBar bar;
    StatusItemsController controller(bar, core);
    // One iteration builds both menus, so the reported time is their sum.
    for (auto _ : state) {
        benchmark::DoNotOptimize(controller.buildMixerMenu());
        benchmark::DoNotOptimize(controller.buildEQMenu());
    }
}
BENCHMARK(BM_BuildBothMenusWith512Presets);

} // namespace
