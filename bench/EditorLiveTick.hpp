#pragma once
// The key editor window with the analyzer on, fed a music-like signal a display frame at a time.

#include "EditorBench.hpp"
#include "Platform/Dispatch/Clock.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>
#include <numbers>
#include <vector>

namespace tavrix::bench {

/// Four seconds of a music-like signal: two tones and a swept one under a slow swell.
inline std::vector<float> music(std::size_t count) {
    std::vector<float> s(count);
    for (std::size_t n = 0; n < count; ++n) {
        const double t = double(n) / 48000;
        const double swell = 0.55 + 0.4 * std::sin(2 * std::numbers::pi * 0.7 * t);
        s[n] = float(swell * (0.4 * std::sin(2 * std::numbers::pi * 110 * t) +
                              0.2 * std::sin(2 * std::numbers::pi * 1250 * t) +
                              0.1 * std::sin(2 * std::numbers::pi * (300 + 900 * t) * t)));
    }
    return s;
}

/// One frame's samples in, the tick, and the window's repaint: one call, so that an instruction
/// count can collect it alone (--toggle-collect='*liveTickFrame*').
template <class Feed> [[gnu::noinline]] void liveTickFrame(EQStore& store, EQEditorView& view, Feed& feed) {
    feed();
    store.uiTick();
    QCoreApplication::sendPostedEvents(view.window(), QEvent::UpdateRequest);
}

// One display frame of the key editor window at 940 x 660 with the analyzer on, as the running
// program spends it: a frame's worth of new samples and peaks reaches the region, the editor
// tick reads them, analyses the newest block and commits the frame to every listener (the
// graph's layers and the peak meter), and the window repaints what they marked.
inline void editorLiveTick(benchmark::State& state, QSize size) {
    bench::offscreenApplication();
    dispatch::FakeClock clock;
    dispatch::ScopedClock scope{clock};
    std::shared_ptr<SharedTelemetryRegion> region{SharedTelemetryRegion::createOwner()};
    if (!region) return state.SkipWithError("no telemetry region");
    EQStore store(region);
    test::givenCoreChange(store, [](CoreStateSnapshot& core) {
        core.engineState = EngineState::Active{"Speakers", 48000, 0};
        core.preset = bench::samplePreset(8);
    });
    EQEditorView view(store);
    view.resize(size);
    view.show();
    store.setEditorOpen(true);
    store.setEditorKeyWindow(true);
    const std::vector<float> signal = music(48000 * 4);
    constexpr std::size_t perFrame = 800;
    std::size_t at = 0;
    uint64_t cursor = 0;
    auto feed = [&] {
        const float* s = signal.data() + at;
        cursor = region->storeSpectrumFrames(cursor, s, s, perFrame);
        region->publishSpectrumCursor(cursor);
        float peak = 0;
        for (std::size_t i = 0; i < perFrame; ++i) peak = std::max(peak, std::fabs(s[i]));
        region->raiseOutputPeaks(peak, peak * 0.9f);
        at = (at + perFrame) % (signal.size() - perFrame);
        clock.advanceBy(1.0 / 60);
    };
    for (int i = 0; i < 12; ++i) {
        feed();
        store.uiTick();
        QApplication::processEvents();
    }
    const uint64_t before = store.telemetry().commitCount();
    for (auto _ : state) liveTickFrame(store, view, feed);
    state.counters["commits"] =
        benchmark::Counter(double(store.telemetry().commitCount() - before), benchmark::Counter::kAvgIterations);
}

} // namespace tavrix::bench
