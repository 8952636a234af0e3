/*
 * Measures the cost of the messages between core and UI: encoding and decoding a state snapshot,
 * checking it against the size budget, and a command's round trip. Two synthetic snapshots, a
 * typical and a large one, are built once and shared by the benchmarks. The thin BM_ functions
 * only pair a snapshot with a codec form; encodeSnapshot and decodeSnapshot do the work, so
 * streamed and tree forms run through the same loop on the same data.
 */
#include "SamplePreset.hpp"
#include "TavrixShared/Protocol/CoreToUIMessage.hpp"
#include "TavrixShared/Protocol/SnapshotBudget.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <benchmark/benchmark.h>

#include <string>

using namespace tavrix;

namespace {

EQPreset presetOf(int bands) { return bench::samplePreset(bands); }

// Builds a snapshot whose size follows from its three counts and is the same on every run. The
// preset list dominates: it holds presets * bands bands, besides the current preset and a second
// slot fixed at 4 bands.
CoreStateSnapshot snapshotOf(int presets, int bands, int rules) {
    CoreStateSnapshot s;
    s.isOn = true;
    s.mixerEnabled = true;
    s.engineState = EngineState::Active{"Speakers", 48000, 1};
    s.currentSampleRate = 48000;
    s.activePresetID = "user_00000000";
    // Counting from 10000000 keeps every id the same length, so preset 0 and preset 511 take
    // equally many bytes for it. Every fourth preset has its flag set, 5 of 20.
    for (int i = 0; i < presets; ++i)
        s.presets.push_back(NamedPreset{"user_" + std::to_string(10000000 + i), "Preset " + std::to_string(i),
                                        i % 4 == 0, presetOf(bands)});
    s.preset = presetOf(bands);
    s.slotBPreset = presetOf(4);
    s.masterVolume = 0.7f;
    // Each rule comes with an application under the same key, so both collections grow together.
    // Application 3 has object 103 and pid 4003.
    for (int i = 0; i < rules; ++i) {
        const std::string key = "com.example.app" + std::to_string(i);
        AppMixerRule rule = AppMixerRule::defaultRule(key, "App " + std::to_string(i));
        rule.volume = 0.8;
        // Copies the rule, which is still needed for its display name on the next line.
        s.mixerRules.emplace(key, rule);
        s.audioApps.push_back(AudioAppInfo{key, rule.displayName, std::nullopt, false, true, false, false,
                                           {uint32_t(100 + i)}, {int32_t(4000 + i)}});
    }
    s.outputDevices = {AudioDeviceInfo{73, "BuiltInSpeakerDevice", "Speakers", 48000, false, true, 0, false}};
    s.duckingDepthDB = 12;
    return s;
}

// The tree form (build nlohmann's tree, then dump it; parse into a tree, then walk it) is the
// codec the streamed one replaced, measured beside it as the reference.
enum class Form { streamed, tree };

void encodeSnapshot(benchmark::State& state, const CoreStateSnapshot& snapshot, Form form) {
    // The snapshot is wrapped into the message once, outside the loop, so copying it is not timed.
    const CoreToUIMessage message = CoreToUIMessage::Snapshot{snapshot};
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text =
            form == Form::streamed ? json::encode(message).value() : json::dump(json::encodeValue(message));
        // Only the last length is kept. The total below multiplies it by the iterations, which
        // holds because the same message is encoded each time.
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void decodeSnapshot(benchmark::State& state, const CoreStateSnapshot& snapshot, Form form) {
    // Both forms decode this one text, written by the streamed encoder, so their times compare on
    // identical bytes.
    const std::string text = json::encode(CoreToUIMessage(CoreToUIMessage::Snapshot{snapshot})).value();
    for (auto _ : state) {
        // The tree form pays for two passes, text to tree and tree to message; the streamed one
        // goes straight to the message.
        auto message = form == Form::streamed ? json::parse<CoreToUIMessage>(text)
                                              : json::decode<CoreToUIMessage>(json::parseText(text).value());
        if (!message.ok()) state.SkipWithError("the snapshot did not decode");
        benchmark::DoNotOptimize(message);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Built on first use and kept for the life of the program. The encode and decode benchmarks pass
// it as an argument, so it exists before their timed loop begins.
const CoreStateSnapshot& typical() {
    static const CoreStateSnapshot s = snapshotOf(20, 10, 30);
    return s;
}
// 512 presets of 32 bands make 16384 bands in the list, against 20 * 10 = 200 in the typical
// snapshot. The 30 rules are the same in both, so the difference comes from presets alone.
const CoreStateSnapshot& large() {
    static const CoreStateSnapshot s = snapshotOf(512, 32, 30);
    return s;
}

void BM_EncodeTypicalSnapshot(benchmark::State& state) { encodeSnapshot(state, typical(), Form::streamed); }
void BM_EncodeTypicalSnapshotTree(benchmark::State& state) { encodeSnapshot(state, typical(), Form::tree); }
void BM_DecodeTypicalSnapshot(benchmark::State& state) { decodeSnapshot(state, typical(), Form::streamed); }
void BM_DecodeTypicalSnapshotTree(benchmark::State& state) { decodeSnapshot(state, typical(), Form::tree); }
void BM_EncodeLargeSnapshot(benchmark::State& state) { encodeSnapshot(state, large(), Form::streamed); }
void BM_EncodeLargeSnapshotTree(benchmark::State& state) { encodeSnapshot(state, large(), Form::tree); }
void BM_DecodeLargeSnapshot(benchmark::State& state) { decodeSnapshot(state, large(), Form::streamed); }
void BM_DecodeLargeSnapshotTree(benchmark::State& state) { decodeSnapshot(state, large(), Form::tree); }
void BM_BudgetCheckLargeSnapshot(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(exceedsSnapshotBudget(large()));
}

// One iteration is the whole trip, encode and parse together, for a command that carries a 10-band
// preset. The message is built beforehand, and the parsed result is kept alive so that neither
// half can be dropped.
void BM_EncodeDecodeCommand(benchmark::State& state) {
    const UIToCoreMessage message = UIToCoreMessage::Command{42, UICommand::ApplyPreset{presetOf(10), std::nullopt,
                                                                                        UndoCommitMode::Coalesced{"drag"}}};
    for (auto _ : state) {
        auto text = json::encode(message);
        auto back = json::parse<UIToCoreMessage>(*text);
        benchmark::DoNotOptimize(back);
    }
}

} // namespace

// The unit only sets how times are printed: microseconds for the typical snapshot and the command,
// milliseconds for the large one. Compare the two groups with that in mind.
BENCHMARK(BM_EncodeTypicalSnapshot)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeTypicalSnapshotTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeTypicalSnapshot)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeTypicalSnapshotTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeLargeSnapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeLargeSnapshotTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeLargeSnapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeLargeSnapshotTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BudgetCheckLargeSnapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeDecodeCommand)->Unit(benchmark::kMicrosecond);
