#pragma once
// The editor window painting spectrum frames, on the preset a new installation starts with (five
// bands, the first dynamic and selected, its gain resting). Each frame is one call of
// `paintFrame`, so an instruction count can collect that call alone
// (valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*paintFrame*').

#include "../tests/TavrixUI/Graph/GraphTestStack.hpp"
#include "EditorBench.hpp"
#include "TavrixUI/Editor/EQEditorView.hpp"
#include "TavrixUI/Graph/ResponseGraphView.hpp"
#include "TavrixUI/Graph/SpectrumLayer.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "tests/TestSupport/EQStoreSnapshot.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>

namespace tavrix::bench {

/// A falling spectrum with two tones that wander a bin or two from frame to frame, so every
/// frame moves the outline across most of the plot as music does.
inline GraphTelemetryFrame spectrumFrame(uint64_t generation) {
    GraphTelemetryFrame f;
    const double wobble = std::sin(double(generation) * 0.7);
    for (size_t i = 0; i < f.spectrumBins.size(); ++i) {
        const double x = double(i);
        f.spectrumBins[i] = float(0.6 - x / 260.0 + 0.33 * std::exp(-std::pow((x - 40 - wobble) / 2.5, 2)) +
                                  0.22 * std::exp(-std::pow((x - 57 + wobble) / 2.0, 2)) +
                                  0.02 * std::sin(x * 1.3 + double(generation)));
    }
    f.spectrumGeneration = generation;
    return f;
}

[[gnu::noinline]] inline void paintFrame(test::FakeTelemetryFeed& feed, uint64_t generation) {
    feed.commit(spectrumFrame(generation));
    QApplication::processEvents();
}

inline void editorSpectrumFrame(benchmark::State& state, QSize size, AppThemeMode theme) {
    bench::offscreenApplication();
    EQStore store;
    test::givenCoreChange(store, [&](CoreStateSnapshot& core) {
        core.engineState = EngineState::Active{"Speakers", 48000, 0};
        core.themeMode = theme;
        core.preset = EQPreset::defaultPreset();
    });
    store.selectBand(store.preset().bands.front().id);
    test::FakeTelemetryFeed feed;
    EQEditorView view(store);
    view.resize(size);
    view.graph()->setTelemetryFeed(&feed);
    view.show();
    uint64_t generation = 1;
    // The window's first paints and a few frames, outside what the count collects.
    for (int i = 0; i < 3; ++i) {
        feed.commit(spectrumFrame(generation++));
        QApplication::processEvents();
    }
    double damagedShare = 0;
    for (auto _ : state) {
        paintFrame(feed, generation++);
        const QRegion& damage = view.graph()->spectrumLayer()->lastDamage();
        double area = 0;
        for (const QRect& r : damage) area += double(r.width()) * r.height();
        damagedShare += area / (double(size.width()) * size.height());
    }
    state.counters["repaintedShare"] = benchmark::Counter(damagedShare, benchmark::Counter::kAvgIterations);
}

} // namespace tavrix::bench
