// A snapshot applied while the editor window shows it: what every listening view's re-reading
// costs, and how many change notices each view is told per snapshot.
#include "EditorBench.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"

using namespace tavrix;

namespace {

constexpr benchmark::IterationCount appliesPerRun = 200;

/// Alternates between the editor's snapshot and one that changes `edit`'s fields, repainting what
/// each apply marked, as the event loop would; counts the notices one listening view is told.
template <class Edit> void applyAlternating(benchmark::State& state, Edit edit) {
    bench::EditorBench editor;
    const CoreStateSnapshot shown = test::snapshotOf(editor.store);
    CoreStateSnapshot changed = shown;
    edit(changed);
    EQStoreBridge listener(editor.store.notifier());
    size_t notices = 0;
    QObject::connect(&listener, &EQStoreBridge::changed, [&] { ++notices; });
    bool odd = false;
    size_t applies = 0;
    for (auto _ : state) {
        odd = !odd;
        editor.store.apply(odd ? changed : shown);
        QCoreApplication::sendPostedEvents(editor.view->window(), QEvent::UpdateRequest);
        ++applies;
    }
    state.counters["noticesPerApply"] = double(notices) / double(applies);
}

// A band's gain moved in the core: the preset and the undo state come back.
void BM_EditorAppliesABandEdit(benchmark::State& state) {
    applyAlternating(state, [](CoreStateSnapshot& s) {
        s.preset.bands[0].gain += 1;
        s.canUndo = !s.canUndo;
    });
}
// A fixed count, so that an instruction count of the whole run divides evenly.
BENCHMARK(BM_EditorAppliesABandEdit)->Iterations(appliesPerRun);

// A preset switch on another output: the preset, its id, the undo state, the slot, the device,
// the volume and the rate change together.
void BM_EditorAppliesASnapshotChangingManyFields(benchmark::State& state) {
    applyAlternating(state, [](CoreStateSnapshot& s) {
        s.preset = bench::samplePreset(32, 1);
        s.activePresetID = "user_other";
        s.canUndo = !s.canUndo;
        s.canRedo = !s.canRedo;
        s.activeSlot = ABSlot::b;
        s.slotBPreset = bench::samplePreset(10);
        s.currentDeviceName = "Other Headphones";
        s.currentDeviceIsHeadphones = !s.currentDeviceIsHeadphones;
        s.masterVolume = s.masterVolume * 0.5f;
        s.masterMuted = !s.masterMuted;
        s.currentSampleRate = s.currentSampleRate == 44100 ? 48000 : 44100;
        s.spectrumEnabled = !s.spectrumEnabled;
    });
}
BENCHMARK(BM_EditorAppliesASnapshotChangingManyFields)->Iterations(appliesPerRun);

} // namespace
