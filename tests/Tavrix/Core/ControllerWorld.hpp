#pragma once
// The core controller on the engine's simulated machine: a temporary home with its settings
// folder, a login item, an update checker and an accessibility trust that tests drive, and
// counters of every callback. Manual dispatch: queued work runs when the test moves the clock.

#include "Platform/Accessibility/AccessibilityTrust.hpp"
#include "Platform/Process/ProcessInformation.hpp"
#include "Platform/ServiceManagement/FakeLoginItemService.hpp"
#include "SettingsTestHome.hpp"
#include "Tavrix/Core/EQCoreController.hpp"
#include "Tavrix/Core/SettingsDocuments.hpp"
#include "Tavrix/Devices/AudioDeviceEnumeration.hpp"
#include "Tavrix/Devices/CoreAudioMicLockBackend.hpp"
#include "Tavrix/Engine/EngineWorld.hpp"
#include "TavrixShared/Support/Json.hpp"
#include "TestSupport/EQCoreControllerTestAccess.hpp"

#include <deque>
#include <map>
#include <memory>
#include <string>

namespace tavrix::test {

class FakeUpdateChecker final : public UpdateCheckerProtocol {
public:
    bool isSparkleLinked() const override { return false; }
    bool isAdHocBuild() const override { return adHoc; }
    bool supportsAutomaticChecks() const override { return true; }
    bool automaticChecksEnabled() const override { return automatic; }
    SparkleManifestConfiguration manifestConfiguration() const override { return {}; }
    void setAutomaticChecksEnabled(bool enabled) override {
        automatic = enabled;
        ++automaticSets;
    }
    UpdateCheckOutcome checkForUpdates() override {
        ++checks;
        if (!nextOutcomes.empty()) {
            UpdateCheckOutcome next = nextOutcomes.front();
            nextOutcomes.pop_front();
            return next;
        }
        return outcome;
    }

    bool adHoc = true;
    bool automatic = false;
    int automaticSets = 0;
    int checks = 0;
    UpdateCheckOutcome outcome = UpdateCheckOutcome::UpToDate{"1.0"};
    /// Answered one per check, in order, before `outcome`.
    std::deque<UpdateCheckOutcome> nextOutcomes;
};

/// The engine's machine with a microphone whose mute and volume can be set, and a USB
/// headset whose output has a hardware volume. The speakers have none.
inline MachineSpec controllerMachine() {
    MachineSpec m = engineMachine();
    DeviceSpec mic;
    mic.uid = "Mic";
    mic.name = "Desk Microphone";
    mic.inputStreams = {StreamSpec{1}};
    mic.controls = {ControlSpec{scope::input, mainElement, 0.7f, true, false, true}};
    m.devices.push_back(mic);
    m.defaultInputUID = "Mic";
    DeviceSpec headset;
    headset.uid = "Headset";
    headset.name = "USB Headset";
    headset.outputStreams = {StreamSpec{2}};
    headset.controls = {ControlSpec{scope::output, mainElement, 0.5f, true, false, true}};
    m.devices.push_back(headset);
    return m;
}

struct ControllerWorld : EngineWorld {
    explicit ControllerWorld(MachineSpec machineSpec = controllerMachine()) : EngineWorld(std::move(machineSpec)) {
        makeController();
    }
    ~ControllerWorld() {
        if (controller && !shutDown) controller->shutdown();
        controller.reset();
        engine.reset();
        manual->runUntilIdle();
    }

    EQCoreController::Environment environment() {
        auto sources = ProcessAttributionSources::standard(workspace, processTable);
        sources.fileExists = [](const std::string&) { return false; };
        EQCoreController::Environment environment{
            settings.home,
            [this, sink = settings.log()](std::string_view line) {
                sink(line);
                if (onLogLine) onLogLine(line);
            },
            [this] { return wallClock; },
            halEventQueue(),
            *workspace,
            activities,
            selfCache,
            updateChecker,
            loginItems,
            trust,
            sources,
            std::make_shared<CoreAudioMicLockBackend>(halEventQueue()),
            [this] { return hw->ownPID(); },
            [this] { return appBundle; },
            [this] { ++memoryReliefs; },
            [](const std::string&, const std::string&) {},
            {},
        };
        if (uuidSource) environment.makeUUID = uuidSource;
        return environment;
    }

    /// A new controller with its callbacks counted; the previous one must have been shut down.
    void makeController() {
        controller = EQCoreController::make(environment());
        engine = controller->state().engine;
        shutDown = false;
        controller->setOnStateChange([this] { ++stateChanges; });
        controller->setOnHotKeySuspensionChanged(
            [this](bool suspended) { suspensions.push_back(suspended); });
        controller->setOnVolumeKeyConfigChanged([this] { ++volumeKeyConfigChanges; });
    }

    void shutdown() {
        controller->shutdown();
        shutDown = true;
    }

    /// The next run: this controller shut down, `change` made to the mixer.json it wrote, and a
    /// new controller, not started, made from the files as a later launch finds them.
    void relaunchWithMixer(const std::function<void(MixerConfig&)>& change) {
        if (!shutDown) shutdown();
        const auto written = settings.read("mixer.json");
        ASSERT_TRUE(written) << "the shutdown writes mixer.json";
        auto config = json::parse<MixerConfig>(*written);
        ASSERT_TRUE(config.ok());
        change(*config);
        const auto bytes = json::encode(*config);
        ASSERT_TRUE(bytes.ok());
        settings.write("mixer.json", *bytes);
        makeController();
    }

    void resetCounts() {
        stateChanges = volumeKeyConfigChanges = 0;
        suspensions.clear();
    }

    /// A command as the UI sends it, numbered after the last one.
    void command(const UICommand& command) { controller->handleCommand(++clientSeq, command); }

    /// The live curve changed as the editor changes it, without an undo step unless asked.
    void editCurve(const std::function<void(EQPreset&)>& change,
                   UndoCommitMode undo = UndoCommitMode::None{}) {
        EQPreset curve = controller->state().preset;
        change(curve);
        command(UICommand::ApplyPreset{curve, controller->state().selectedBandID, undo});
    }

    /// What an undo step covers, as the controller holds it now: the active preset and slot, the
    /// live curve, both slot copies, the Quick EQ offsets and the selection.
    EQUndoSnapshot editState() const {
        const auto& s = controller->state();
        return EQUndoSnapshot{s.activePresetID, s.activeSlot,    s.preset,        s.slotAPreset,
                              s.slotBPreset,    s.quickEQOffset, s.selectedBandID};
    }

    /// The band selected as the editor selects it: the live curve applied again with it.
    void selectBand(const UUID& bandID) {
        command(UICommand::ApplyPreset{controller->state().preset, bandID, UndoCommitMode::None{}});
    }

    /// The object id of the device with this UID in the given scope, 0 when absent.
    static AudioObjectID deviceID(const std::string& uid, Scope scope = scope::output) {
        for (const auto& d : enumerateAudioDevices(scope))
            if (d.uid == uid) return d.id;
        return noObject;
    }

    testing::SettingsTestHome settings;
    std::shared_ptr<process::SimulatedProcessInformation> processTable =
        std::make_shared<process::SimulatedProcessInformation>();
    servicemanagement::FakeLoginItemService loginItems;
    std::shared_ptr<FakeUpdateChecker> updateChecker = std::make_shared<FakeUpdateChecker>();
    accessibility::SimulatedAccessibilityTrust trust;
    bool appBundle = true;
    /// Empty: random ids. Read when a controller is made.
    std::function<UUID()> uuidSource;
    int memoryReliefs = 0;
    /// The controller's wall clock; the settings tests' fixed time unless a test moves it.
    std::chrono::system_clock::time_point wallClock = testing::SettingsTestHome::clock()();
    /// Called after each log line is recorded, while the controller is still in the call.
    std::function<void(std::string_view)> onLogLine;

    std::shared_ptr<EQCoreController> controller;
    std::uint64_t clientSeq = 0;
    bool shutDown = false;
    int stateChanges = 0;
    int volumeKeyConfigChanges = 0;
    std::vector<bool> suspensions;
};

/// A controller after `start`, its start-up writes finished and its counters at zero.
struct StartedControllerWorld : ControllerWorld {
    explicit StartedControllerWorld(bool needsOnboarding = false, MachineSpec machineSpec = controllerMachine())
        : ControllerWorld(std::move(machineSpec)) {
        controller->start(false, needsOnboarding);
        manual->runUntilIdle();
        controller->state().persistence->waitForQueuedWrites();
        resetCounts();
        log.clear();
        settings.lines->clear();
    }
};

} // namespace tavrix::test
