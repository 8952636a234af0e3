/*
 * Times the core controller's commands, snapshot encoding, preset saves, process refresh,
 * diagnostics report and backup export on simulated hardware with a hand-driven clock. Each
 * benchmark builds its own ControllerBench, shapes the controller's state, often directly through
 * heldState, and then times the calls in its loop. Where a timed call may leave work on the queue,
 * several loops stop the timer and run that work through `manual`, so it neither counts nor piles
 * up from one round to the next.
 */
#include "../tests/TestSupport/EQCoreControllerTestAccess.hpp"
#include "Platform/Accessibility/AccessibilityTrust.hpp"
#include "Platform/CoreAudio/MachineWorkspaceBridge.hpp"
#include "Platform/CoreAudio/SimulatedHardware.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/Process/ProcessInformation.hpp"
#include "Platform/ServiceManagement/FakeLoginItemService.hpp"
#include "Platform/Workspace/SimulatedWorkspace.hpp"
#include "Tavrix/Core/EQCoreController.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Devices/CoreAudioMicLockBackend.hpp"
#include "Tavrix/Devices/HALEventQueue.hpp"
#include "Tavrix/Engine/ProcessTapEngine.hpp"
#include "TavrixShared/Protocol/CoreToUIMessage.hpp"
#include "TavrixShared/Protocol/SnapshotBudget.hpp"
#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Support/HomeFolder.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace tavrix;
// Libraries are written in place: some measured here are larger than the preset limit lets
// a user build, and building the others by saves would take longer than the measurement.
using tavrix::test::heldState;
using namespace tavrix::coreaudio;

// Stands in for the update checker the controller requires: it offers no automatic checks and
// answers a check at once with "up to date".
class NoUpdates final : public UpdateCheckerProtocol {
public:
    bool isSparkleLinked() const override { return false; }
    bool isAdHocBuild() const override { return true; }
    bool supportsAutomaticChecks() const override { return false; }
    bool automaticChecksEnabled() const override { return false; }
    SparkleManifestConfiguration manifestConfiguration() const override { return {}; }
    void setAutomaticChecksEnabled(bool) override {}
    UpdateCheckOutcome checkForUpdates() override { return UpdateCheckOutcome::UpToDate{"1.0"}; }
};

std::filesystem::path temporaryHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrix-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` holds the path of the new folder afterwards.
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
}

// Frequencies rise in steps of 25 and gains cycle through -3 to 3: band 1 gets 25 and -3, band 32
// gets 800 and 0. The ids are random, so two calls never give interchangeable bands.
EQPreset presetWithBands(int bands) {
    EQPreset p;
    for (int i = 0; i < bands; ++i) {
        EQBand b;
        b.id = UUID::random();
        b.name = "Band " + std::to_string(i + 1);
        b.freq = 25.0 * (i + 1);
        b.gain = (i % 7) - 3.0;
        b.q = 1.0;
        p.bands.push_back(b);
    }
    return p;
}

/// The controller started on the default simulated machine, in a temporary home.
struct ControllerBench {
    // The member order matters. `installed` and `bridge` are built from `hw`, the bridge also from
    // `workspace` and `table`, and `scope` from `home`, so each must come after what it uses.
    // Destruction runs in reverse and keeps those objects around until their users are gone.
    dispatch::ManualDispatch manual;
    std::shared_ptr<SimulatedHardware> hw = std::make_shared<SimulatedHardware>();
    ScopedAudioHardware installed{hw};
    std::shared_ptr<workspace::SimulatedWorkspace> workspace = std::make_shared<workspace::SimulatedWorkspace>();
    std::shared_ptr<process::SimulatedProcessInformation> table = std::make_shared<process::SimulatedProcessInformation>();
    MachineWorkspaceBridge bridge{*hw, *workspace, table.get()};
    process::ProcessActivities activities;
    SelfProcessObjectIDCache selfCache{[this] { return hw->ownPID(); }, translatePIDToProcessObject,
                                       [](AudioObjectID oid, std::int32_t pid) {
                                           // Passes only while the object still reports the given
                                           // pid, so an object id that now stands for another
                                           // process is rejected.
                                           return audioObjectInt32(oid, selector::processPID, scope::global) == pid;
                                       }};
    std::filesystem::path home = temporaryHome();
    ScopedHomeDirectory scope{home};
    servicemanagement::FakeLoginItemService loginItems;
    accessibility::SimulatedAccessibilityTrust trust;
    std::shared_ptr<EQCoreController> controller;

    ControllerBench() {
        controller = EQCoreController::make({home, [](std::string_view) {}, systemNow, halEventQueue(), *workspace,
                                             activities, selfCache, std::make_shared<NoUpdates>(), loginItems, trust,
                                             ProcessAttributionSources::standard(workspace, table),
                                             std::make_shared<CoreAudioMicLockBackend>(halEventQueue()),
                                             [this] { return hw->ownPID(); }, [] { return true; }, [] {},
                                             [](const std::string&, const std::string&) {}, {}});
        controller->start(false, false);
        // Runs the work queued by the start, so that it does not fall into the first timed round.
        manual.runUntilIdle();
    }
    ~ControllerBench() {
        // The queue is drained after the controller is released and before the folder is removed,
        // so leftover work still finds its home. The error code overload keeps a failed removal
        // from throwing out of the destructor.
        controller->shutdown();
        controller.reset();
        manual.runUntilIdle();
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
};

void BM_SnapshotEncodeAndBudget(benchmark::State& state) {
    ControllerBench b;
    auto& c = *b.controller;
    // Added behind the presets the controller started with: 512 presets of 10 bands make 5,120
    // bands to copy and encode in each round, besides the 100 mixer rules below.
    for (int i = 0; i < 512; ++i)
        heldState(c).presets.push_back(NamedPreset{"user_" + std::to_string(i), "Preset " + std::to_string(i),
                                                   false, presetWithBands(10)});
    for (int i = 0; i < 100; ++i) {
        const std::string key = "com.example.app" + std::to_string(i);
        heldState(c).mixerRules.emplace(key, AppMixerRule::defaultRule(key, "App " + std::to_string(i)));
    }
    for (auto _ : state) {
        const CoreStateSnapshot snapshot = c.makeSnapshot();
        auto text = json::encode(CoreToUIMessage(CoreToUIMessage::Snapshot{snapshot}));
        benchmark::DoNotOptimize(text);
        // The budget check gets the snapshot, not the encoded text, so its cost adds to that of
        // the encoding above.
        benchmark::DoNotOptimize(exceedsSnapshotBudget(snapshot));
    }
}
BENCHMARK(BM_SnapshotEncodeAndBudget)->Unit(benchmark::kMicrosecond);

void BM_HandleSetAppVolume(benchmark::State& state) {
    ControllerBench b;
    double volume = 0.5;
    std::uint64_t seq = 0;
    for (auto _ : state) {
        // Climbs by 0.01 and falls back to 0.5 once past 1.5, so no command repeats the volume
        // before it.
        volume = volume > 1.5 ? 0.5 : volume + 0.01;
        b.controller->handleCommand(++seq, UICommand::SetAppVolume{"com.example.player", "Player", volume});
        // Only the direct part of handleCommand is timed; what it queued runs while the timer is
        // stopped.
        state.PauseTiming();
        b.manual.runUntilIdle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HandleSetAppVolume);

/// Coalesced edits of a 32-band curve; the fake clock moves `secondsBetweenEdits` untimed.
void applyPresetRepeatedly(benchmark::State& state, double secondsBetweenEdits) {
    ControllerBench b;
    EQPreset preset = presetWithBands(32);
    std::uint64_t seq = 0;
    for (auto _ : state) {
        // The first band starts at -3, climbs by 0.1 until it is past 5 and restarts at -5, so
        // each preset differs from the one before. Its id stays the same, as does the "drag" key
        // of the commit mode below.
        preset.bands[0].gain = preset.bands[0].gain > 5 ? -5 : preset.bands[0].gain + 0.1;
        b.controller->handleCommand(++seq, UICommand::ApplyPreset{preset, preset.bands[0].id,
                                                                  UndoCommitMode::Coalesced{"drag"}});
        state.PauseTiming();
        // A positive step moves the fake clock by that much; zero only drains the queue.
        if (secondsBetweenEdits > 0)
            b.manual.advance(secondsBetweenEdits);
        else
            b.manual.runUntilIdle();
        state.ResumeTiming();
    }
}

void BM_HandleCoalescedApplyPreset(benchmark::State& state) { applyPresetRepeatedly(state, 0); }
BENCHMARK(BM_HandleCoalescedApplyPreset);

/// `count` presets of `bands` bands each, ahead of the built-ins.
void fillLibrary(EQCoreController& c, size_t count, int bands) {
    // Cleared first, so the library ends up with exactly `count` entries.
    heldState(c).presets.clear();
    // Counting from 10000000 keeps the ids equally long: 500 entries run from user_10000000 to
    // user_10000499.
    for (size_t i = 0; i < count; ++i)
        heldState(c).presets.push_back(NamedPreset{"user_" + std::to_string(10000000 + i),
                                                   "Preset " + std::to_string(i), false,
                                                   presetWithBands(bands)});
}

/// One save as new, the library guard included; the new entry is taken out again untimed.
void saveAsNewRepeatedly(benchmark::State& state, ControllerBench& b) {
    auto& c = *b.controller;
    // The size each round must start from. Taking the new entry out again keeps the library from
    // growing, so the cost of a save does not depend on the number of iterations.
    const size_t count = c.state().presets.size();
    for (auto _ : state) {
        c.saveCurrentAsNewPreset("Benchmark");
        state.PauseTiming();
        // A refused save leaves the size unchanged and would otherwise be timed as if it were a
        // very fast one.
        if (c.state().presets.size() != count + 1) state.SkipWithError("the save was refused");
        // Erasing the front entry relies on a save putting the new preset first.
        heldState(c).presets.erase(c.state().presets.begin());
        b.manual.runUntilIdle();
        state.ResumeTiming();
    }
}

void BM_SaveAsNewWithLibraryGuard(benchmark::State& state) {
    ControllerBench b;
    fillLibrary(*b.controller, static_cast<size_t>(state.range(0)), 10);
    // The current preset is what gets saved, so it is given as many bands as the library's
    // entries.
    heldState(*b.controller).preset = presetWithBands(10);
    saveAsNewRepeatedly(state, b);
}
BENCHMARK(BM_SaveAsNewWithLibraryGuard)->Arg(20)->Arg(500)->Unit(benchmark::kMicrosecond);

// Near the budget the estimate no longer decides and the snapshot is encoded exactly.
void BM_SaveAsNewNextToTheSnapshotBudget(benchmark::State& state) {
    ControllerBench b;
    auto& c = *b.controller;
    heldState(c).preset = presetWithBands(32);
    // Modelled on the entry the timed save adds: the same name and the same 32-band preset, so
    // that its encoded size is a fair measure for one more save.
    const NamedPreset filler{"user_00000000", "Benchmark", false, c.state().preset};
    // The extra byte is the comma between two array elements.
    const size_t perEntry = json::encode(filler)->size() + 1;
    // Measured after the current preset was set, because its 32 bands are part of the snapshot
    // too.
    const size_t start = *encodedSnapshotMessageSize(c.makeSnapshot());
    // Stops three entries short of the budget, which leaves room for the timed save: if 100 would
    // fit, 97 go in. Adding 3 to `i` instead of subtracting it from the unsigned quotient avoids a
    // wrap when fewer than three fit.
    for (size_t i = 0; i + 3 < (kSnapshotByteBudget - start) / perEntry; ++i)
        heldState(c).presets.insert(c.state().presets.begin(), filler);
    saveAsNewRepeatedly(state, b);
}
BENCHMARK(BM_SaveAsNewNextToTheSnapshotBudget)->Unit(benchmark::kMicrosecond);

// A 60 Hz drag: the clock moves a frame between edits, so the run coalesces and the
// debounced save is pushed back each time.
void BM_ApplyPresetAtDragRate(benchmark::State& state) { applyPresetRepeatedly(state, 1.0 / 60); }
BENCHMARK(BM_ApplyPresetAtDragRate);

/// `count` more applications playing tones, keys "com.example.bench<i>", pids from 2000.
void launchPlayers(SimulatedHardware& hw, int count) {
    // The bundle ids double as mixer rule keys in the benchmarks below. Each player gets its own
    // pitch, 10 Hz apart: 40 players span 200 to 590 Hz.
    for (int i = 0; i < count; ++i) {
        ProcessSpec p;
        p.pid = 2000 + i;
        p.bundleID = "com.example.bench" + std::to_string(i);
        p.executablePath = "/Applications/Bench" + std::to_string(i) + ".app/Contents/MacOS/Bench";
        p.playing = true;
        p.signal.kind = Signal::Kind::tone;
        p.signal.frequency = 200.0 + 10 * i;
        p.signal.amplitude = 0.01;
        hw.launchProcess(p);
    }
}

void BM_ProcessListRefreshPushAndScenes(benchmark::State& state) {
    ControllerBench b;
    auto& c = *b.controller;
    launchPlayers(*b.hw, 40);
    b.manual.advance(1.0);
    // Only the first 40 keys belong to launched players; the other 60 rules are for applications
    // that are not running. Volumes go from 0.5 to 0.99 and then repeat.
    for (int i = 0; i < 100; ++i) {
        const std::string key = "com.example.bench" + std::to_string(i);
        AppMixerRule rule = AppMixerRule::defaultRule(key, "Bench " + std::to_string(i));
        rule.volume = 0.5 + 0.01 * (i % 50);
        heldState(c).mixerRules.emplace(key, rule);
        // Every fifth key gets a scene rule, 20 in all, and 8 of them (0, 5, ... 35) belong to
        // launched players. The modulo reuses presets when there are fewer than 20.
        if (i % 5 == 0)
            heldState(c).appSceneRules.emplace(
                key, c.state().presets[size_t(i / 5) % c.state().presets.size()].id);
    }
    heldState(c).autoAppScenesEnabled = true;
    // The three calls give one combined figure. No application is launched or ended inside the
    // loop, so the refresh keeps meeting the same set of players.
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.refreshAudioApps());
        c.pushMixerState(true);
        c.evaluateAutoAppScenes();
        state.PauseTiming();
        b.manual.runUntilIdle();
        state.ResumeTiming();
    }
    state.counters["apps"] = double(c.state().audioApps.size());
}
BENCHMARK(BM_ProcessListRefreshPushAndScenes)->Unit(benchmark::kMicrosecond);

void BM_HandleSetAppVolumeWith24MainTapSlots(benchmark::State& state) {
    ControllerBench b;
    auto& c = *b.controller;
    launchPlayers(*b.hw, 24);
    b.manual.advance(1.0);
    // A volume of 0.8 makes each of the 24 players a customized application, which the rebuild
    // below depends on.
    for (int i = 0; i < 24; ++i) c.setAppVolume("com.example.bench" + std::to_string(i), "Bench", 0.8);
    // The full rebuild gives every customized application its own slot of the main tap.
    c.state().engine->evaluateOutputDevice();
    b.manual.runUntilIdle();
    double volume = 0.5;
    std::uint64_t seq = 0;
    for (auto _ : state) {
        volume = volume > 1.5 ? 0.5 : volume + 0.01;
        // Changes one player among the 24, so the figure shows what a single volume edit costs
        // with the other slots in place.
        c.handleCommand(++seq, UICommand::SetAppVolume{"com.example.bench7", "Bench", volume});
        state.PauseTiming();
        b.manual.runUntilIdle();
        state.ResumeTiming();
    }
    // Reported so that a reader can tell whether the setup took effect: 24 means one slot for each
    // player.
    state.counters["slots"] = double(c.state().engine->state().mainPipeline.tapAppKeys.size());
}
BENCHMARK(BM_HandleSetAppVolumeWith24MainTapSlots);

void BM_PushDSPState(benchmark::State& state) {
    ControllerBench b;
    heldState(*b.controller).preset = presetWithBands(10);
    // There is no drain in this loop; it times the direct cost of the push alone.
    for (auto _ : state) b.controller->pushDSPState();
}
BENCHMARK(BM_PushDSPState);

// The clipboard report reads and redacts the log's last lines and names forty applications.
void BM_DiagnosticsReportForTheClipboard(benchmark::State& state) {
    ControllerBench b;
    auto& c = *b.controller;
    launchPlayers(*b.hw, 40);
    b.manual.advance(1.0);
    // Fills the application list before the report is timed, so the refresh itself is not part of
    // the figure.
    c.refreshAudioApps();
    const std::filesystem::path log = AppIdentity::logFileURL(b.home);
    std::filesystem::create_directories(log.parent_path());
    {
        // The inner scope closes the stream, which flushes the log to disk before the first report
        // reads it.
        std::ofstream out(log);
        const std::string line = "Bench log line for " + b.home.string() + " with some detail to redact\n";
        // Writes whole lines only and stops before one would cross 262,144 bytes. The home path in
        // each line gives the redaction something to replace.
        for (size_t written = 0; written + line.size() <= 262'144; written += line.size()) out << line;
    }
    for (auto _ : state) benchmark::DoNotOptimize(c.makeDiagnosticsReport(false, true));
    state.counters["apps"] = double(c.state().audioApps.size());
}
BENCHMARK(BM_DiagnosticsReportForTheClipboard)->Unit(benchmark::kMicrosecond);

void BM_BackupExportOf500Presets(benchmark::State& state) {
    ControllerBench b;
    fillLibrary(*b.controller, 500, 10);
    // Filling the library removed the earlier presets, so the active id is pointed at one that
    // exists.
    heldState(*b.controller).activePresetID = b.controller->state().presets.front().id;
    // An untimed trial, so that a refused export is reported as an error instead of being
    // measured.
    if (!b.controller->makeBackupExport()) state.SkipWithError("the export was refused");
    for (auto _ : state) benchmark::DoNotOptimize(b.controller->makeBackupExport());
}
BENCHMARK(BM_BackupExportOf500Presets)->Unit(benchmark::kMillisecond);

} // namespace
