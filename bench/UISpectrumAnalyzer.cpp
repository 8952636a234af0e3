#include "TavrixUI/Store/SpectrumAnalyzer.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "tests/TestSupport/EQStoreTestAccess.hpp"
#include "tests/TestSupport/EQStoreSnapshot.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace tavrix;

namespace {

std::vector<float> tone(std::size_t count) {
    std::vector<float> s(count);
    for (std::size_t n = 0; n < count; ++n)
        s[n] = float(0.5 * std::sin(2 * std::numbers::pi * 1000 * double(n) / 48000) +
                     0.25 * std::sin(2 * std::numbers::pi * 80 * double(n) / 48000));
    return s;
}

// What the key editor spends on the spectrum each display frame.
void BM_AnalyzeOneBlock(benchmark::State& state) {
    SpectrumAnalyzer analyzer(SpectrumTilt::pink);
    const std::vector<float> samples = tone(SpectrumAnalyzer::fftSize);
    for (auto _ : state) benchmark::DoNotOptimize(analyzer.analyze(samples, std::nullopt, 48000, 1.0 / 60).peak);
}
BENCHMARK(BM_AnalyzeOneBlock);

// One editor tick of the key window with the spectrum on: meters, dynamic deltas, a fresh
// block copied out of the region and analysed, and the frame committed.
void BM_EditorTickWithSpectrum(benchmark::State& state) {
    std::shared_ptr<SharedTelemetryRegion> region{SharedTelemetryRegion::createOwner()};
    if (!region) return state.SkipWithError("no telemetry region");
    EQStore store(region);
    test::givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.engineState = EngineState::Active{"Desk", 48000, 0};
    });
    store.setEditorOpen(true);
    store.setEditorKeyWindow(true);
    const std::vector<float> samples = tone(SpectrumAnalyzer::fftSize);
    region->publishSpectrumCursor(region->storeSpectrumFrames(0, samples.data(), samples.data(), samples.size()));
    uint64_t commits = 0;
    for (auto _ : state) {
        region->raiseOutputPeaks(0.5f, 0.4f);
        TestAccess<EQStore>::forgetSpectrumCopy(store);
        store.uiTick();
        commits = store.telemetry().commitCount();
    }
    state.counters["commits"] = double(commits);
}
BENCHMARK(BM_EditorTickWithSpectrum);

// One editor tick's frame handed to six frame listeners, as many as the editor's graph layers
// and meter register; each commit carries a new peak.
void BM_TelemetryCommitSixListeners(benchmark::State& state) {
    LiveTelemetryModel model;
    uint64_t calls = 0;
    for (int i = 0; i < 6; ++i) model.addFrameListener([&calls](const LiveTelemetryFrame&) { ++calls; });
    LiveTelemetryFrame frame;
    for (auto _ : state) {
        frame.peakDB = frame.peakDB > -20 ? -40 : -10;
        model.commit(frame, false);
    }
    state.counters["listenerCalls"] = benchmark::Counter(double(calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TelemetryCommitSixListeners);

// One popover tick with every main and sidecar slot in use.
void BM_PopoverTick48Slots(benchmark::State& state) {
    std::shared_ptr<SharedTelemetryRegion> region{SharedTelemetryRegion::createOwner()};
    if (!region) return state.SkipWithError("no telemetry region");
    EQStore store(region);
    test::givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.engineState = EngineState::Active{"Desk", 48000, 0};
        for (int i = 0; i < int(SharedTelemetryRegion::maxMixerSlots); ++i) {
            core.mainTapAppKeys.push_back("com.example.main" + std::to_string(i));
            core.sidecarMeterAppKeys.push_back("com.example.sidecar" + std::to_string(i));
        }
        core.slotTopologyGeneration = 3;
        core.sidecarSlotTopologyGeneration = 4;
    });
    region->setSlotTopologyGeneration(3);
    region->setSidecarSlotTopologyGeneration(4);
    test::givenPopoverShownWithoutMeterTimer(store);
    for (auto _ : state) {
        for (int i = 0; i < int(SharedTelemetryRegion::maxMixerSlots); ++i) {
            region->raiseSlotPeak(i, 0.02f * float(i + 1));
            region->raiseSidecarSlotPeak(i, 0.03f * float(i + 1));
        }
        region->raiseOutputPeaks(0.5f, 0.4f);
        store.popoverMeterTick();
    }
    state.counters["apps"] = double(store.mixerMeters().frame().appPeaks.size());
}
BENCHMARK(BM_PopoverTick48Slots);

} // namespace
