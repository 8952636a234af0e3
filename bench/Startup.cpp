// The running instance's start and quit: from the delegate's construction to the deferred start
// done (settings with 500 presets loaded, the engine started on the simulated machine), and the
// quit sequence with the engine running. Manual dispatch, a simulated status bar and hot keys;
// the UI program is never started.

#include "Platform/Accessibility/AccessibilityTrust.hpp"
#include "Platform/CoreAudio/MachineWorkspaceBridge.hpp"
#include "Platform/CoreAudio/SimulatedHardware.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/HotKeys/SimulatedHotKeyRegistrar.hpp"
#include "Platform/ServiceManagement/FakeLoginItemService.hpp"
#include "SamplePreset.hpp"
#include "Tavrix/Shell/AppDelegate.hpp"
#include "Tavrix/Shell/SimulatedStatusBar.hpp"
#include "TavrixShared/Model/PresetLibrary.hpp"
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
namespace fs = std::filesystem;

// Makes a new, uniquely named directory and returns its path. mkdtemp replaces the six X's in
// place, so it needs the writable, null-terminated buffer that data() gives on a non-const string;
// afterwards pattern holds the real name. Without a directory there is nothing to run on, so
// failure aborts.
fs::path temporaryHome() {
    std::string pattern = (fs::temp_directory_path() / "tavrix-bench-startup-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
}

/// A home whose presets.json holds 500 user presets of 10 bands, the settings of a user who
/// finished onboarding.
struct StartupHome {
    fs::path home = temporaryHome();
    // Built from home, so it must stay declared after it. The destructor's body runs before the
    // members go, so the tree is removed while this scope still exists.
    ScopedHomeDirectory scope{home};

    StartupHome() {
        PresetLibrary library;
        // The ids run from user_0 to user_499, so the active id set below names the first preset.
        for (int i = 0; i < 500; ++i)
            library.presets.push_back(
                NamedPreset{"user_" + std::to_string(i), "Preset " + std::to_string(i), false, bench::samplePreset(10)});
        library.activePresetID = "user_0";
        // An ofstream creates no directories, so this comes before the writes. Each stream below
        // is a temporary that closes at the end of its statement, so its text is written out
        // before an instance starts.
        fs::create_directories(AppIdentity::appSupportDirectory(home));
        std::ofstream(AppIdentity::presetsFileURL(home)) << json::encode(library).valueOr("{}");
        std::ofstream(AppIdentity::mixerFileURL(home)) << R"({"configVersion":2,"rules":{},"onboardingCompleted":true})";
    }
    ~StartupHome() {
        // With an error_code, remove_all reports file-system errors here instead of throwing; an
        // exception leaving a destructor would end the program.
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
};

// Members are destroyed in reverse order: the delegate before the objects it was given, the bridge
// before the hardware, workspace and table it points to, and the manual dispatch last. Keep that
// order when adding one.
struct Instance {
    dispatch::ManualDispatch manual;
    std::shared_ptr<coreaudio::SimulatedHardware> hw = std::make_shared<coreaudio::SimulatedHardware>();
    coreaudio::ScopedAudioHardware installed{hw};
    std::shared_ptr<workspace::SimulatedWorkspace> workspace = std::make_shared<workspace::SimulatedWorkspace>();
    std::shared_ptr<process::SimulatedProcessInformation> table = std::make_shared<process::SimulatedProcessInformation>();
    coreaudio::MachineWorkspaceBridge bridge{*hw, *workspace, table.get()};
    SimulatedStatusBar statusBar;
    accessibility::SimulatedAccessibilityTrust trust;
    servicemanagement::FakeLoginItemService loginItems;
    std::shared_ptr<AppDelegate> delegate;

    /// Construction, launch and the deferred start.
    void start(const fs::path& home) {
        AppDelegate::Environment environment{home,
                                             {"Tavrix", "--background"},
                                             statusBar,
                                             std::make_shared<hotkeys::SimulatedHotKeyRegistrar>(),
                                             nullptr,
                                             trust,
                                             workspace,
                                             table,
                                             loginItems,
                                             home / "NoBundle.app"};
        environment.log = [](std::string_view) {};
        environment.installSignalSources = false;
        // Captures this, so the Instance must stay at one address while the delegate can call it;
        // both benchmarks hold it on the heap.
        environment.ownPID = [this] { return hw->ownPID(); };
        environment.adjustCoreEnvironment = [](EQCoreController::Environment& core) {
            core.log = [](std::string_view) {};
            core.releaseFreeMemory = [] {};
        };
        delegate = AppDelegate::create(std::move(environment));
        delegate->applicationDidFinishLaunching();
        // Runs the queued work, the deferred start included. The check after it aborts if the
        // engine did not start, so no time is reported for a launch that stopped short.
        manual.runUntilIdle();
        if (!delegate->hasStartedEngine() || !delegate->core().state().didStartEngineProcessing) std::abort();
    }
    // Needs an earlier start(), because it uses the delegate. The reference is dropped before the
    // last drain, so work queued during termination or that release still runs here and counts as
    // part of the quit.
    void quit() {
        delegate->applicationWillTerminate();
        delegate.reset();
        manual.runUntilIdle();
    }
};

void BM_LaunchToDeferredStartDone(benchmark::State& state) {
    // Made once, outside the loop, so writing the presets is not timed and every iteration
    // launches from the same directory.
    StartupHome home;
    for (auto _ : state) {
        state.PauseTiming();
        auto instance = std::make_unique<Instance>();
        state.ResumeTiming();
        instance->start(home.home);
        // Only start() is timed; the teardown below runs with the clock stopped.
        state.PauseTiming();
        instance->quit();
        instance.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LaunchToDeferredStartDone)->Unit(benchmark::kMillisecond);

void BM_QuitSequenceWithTheEngineRunning(benchmark::State& state) {
    StartupHome home;
    for (auto _ : state) {
        state.PauseTiming();
        auto instance = std::make_unique<Instance>();
        instance->start(home.home);
        // Lets the simulated hardware take four steps and then drains what they queued, so the
        // quit starts from an engine that has been running.
        instance->hw->step(4);
        instance->manual.runUntilIdle();
        state.ResumeTiming();
        instance->quit();
        state.PauseTiming();
        instance.reset();
        // The library stops the timer itself after the last iteration, so each pass must end with
        // it running.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QuitSequenceWithTheEngineRunning)->Unit(benchmark::kMillisecond);

} // namespace
