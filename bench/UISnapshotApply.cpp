/*
 * Times how the store takes in a full core snapshot in two cases: one equal to what it already
 * holds, and one that differs from the last. The snapshots are built before the timed loops, so
 * only apply is measured. The gap between the two results shows what a change costs over a repeat.
 */
#include "SamplePreset.hpp"
#include "TavrixShared/Protocol/CoreStateSnapshot.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <benchmark/benchmark.h>

#include <string>

using namespace tavrix;

namespace {

// A full snapshot; `variant` 0 or 1 gives two snapshots that differ in every field.
CoreStateSnapshot fullSnapshot(int variant) {
    const bool odd = variant == 1;
    CoreStateSnapshot s;
    s.isOn = !odd;
    s.isBypassed = odd;
    s.masterVolume = odd ? 0.4f : 0.8f;
    s.masterMuted = odd;
    s.themeMode = odd ? AppThemeMode::dark : AppThemeMode::light;
    s.popoverMode = odd ? PopoverLayoutMode::compact : PopoverLayoutMode::expanded;
    s.currentSampleRate = odd ? 44100 : 48000;
    s.duckingDepthDB = odd ? 6 : 12;
    s.preset = bench::samplePreset(32, odd ? 1 : 0);
    s.slotBPreset = bench::samplePreset(32, odd ? -1 : 2);
    // Read back from the preset just assigned, so the selection names a band that exists in it;
    // the active preset ID below is taken from the filled list for the same reason.
    s.selectedBandID = s.preset.bands[odd ? 3 : 0].id;
    for (int i = 0; i < 40; ++i) {
        NamedPreset p;
        p.id = "user_" + std::to_string(i);
        p.name = (odd ? "Preset B " : "Preset A ") + std::to_string(i);
        p.preset = bench::samplePreset(10, odd ? 0.5 : 0);
        s.presets.push_back(std::move(p));
    }
    s.activePresetID = s.presets[odd ? 1 : 0].id;
    for (int i = 0; i < 24; ++i) {
        AudioAppInfo app;
        // Both variants use the same app keys and preset IDs, so switching between them changes
        // the names and values of the same entries instead of replacing the entries.
        app.appKey = "com.example.app" + std::to_string(i);
        app.displayName = (odd ? "App B " : "App A ") + std::to_string(i);
        app.isRunningOutput = odd;
        s.audioApps.push_back(app);
        AppMixerRule rule = AppMixerRule::defaultRule(app.appKey, app.displayName);
        rule.volume = odd ? 0.5 : 0.7;
        s.mixerRules.emplace(app.appKey, rule);
    }
    s.ackedClientSeq = 0;
    return s;
}

void BM_ApplyUnchangedSnapshot(benchmark::State& state) {
    EQStore store;
    const CoreStateSnapshot s = fullSnapshot(0);
    // Brings the store to this state first; without it the first timed apply would be a real
    // change.
    store.apply(s);
    for (auto _ : state) store.apply(s);
}
BENCHMARK(BM_ApplyUnchangedSnapshot);

void BM_ApplySnapshotChangingEveryField(benchmark::State& state) {
    EQStore store;
    const CoreStateSnapshot snapshots[] = {fullSnapshot(0), fullSnapshot(1)};
    size_t next = 0;
    for (auto _ : state) {
        store.apply(snapshots[next]);
        // Flips between 0 and 1, so each apply after the first meets the other variant's state.
        next ^= 1;
    }
}
BENCHMARK(BM_ApplySnapshotChangingEveryField);

} // namespace
