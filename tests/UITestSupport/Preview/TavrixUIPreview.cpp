// Runs the built TavrixUI against a scripted core, so a person can use its windows under Xvfb
// before the real core drives it. The UI is spawned as the core spawns it (only its socket end
// and the telemetry memory inherited); `ready` is answered with a snapshot; the main switches,
// preset and master volume are echoed back acknowledged; diagnostics requests get a canned
// report; every line typed on standard input is sent as a CoreToUIMessage in its JSON form:
//   {"showMixer":{"anchor":{"x":900,"y":1040,"width":24,"height":22},"toggleIfVisible":false}}
//   {"showEQ":{"toggleIfVisible":false}}   {"showOnboarding":{"initialStep":0,"isRecovery":false}}
//   {"showDiagnostics":{}}   {"showAbout":{}}   {"showHUDMessage":{"icon":"bolt.fill","message":"Hi","tint":"cyan"}}
//   {"showHUDVolume":{"level":0.42,"muted":false,"isSoftware":true,"deviceName":"Speakers",
//     "deviceSymbol":"hifispeaker.fill","eqActive":true,"swMasterLabel":"SW","activeEQLabel":"EQ"}}
// Arguments after the program name go to TavrixUI (for example --prewarm).

#include "Platform/Dispatch/Clock.hpp"
#include "TavrixShared/Model/EQPreset.hpp"
#include "TavrixShared/Model/NamedPreset.hpp"
#include "TavrixShared/Protocol/CoreStateSnapshot.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Support/Json.hpp"
#include "TavrixUI/Shell/QtMainQueueDriver.hpp"
#include "UITestSupport/FakeCorePeer.hpp"
#include "UITestSupport/UIProgramSpawn.hpp"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

using namespace tavrix;

namespace {

CoreStateSnapshot previewSnapshot() {
    CoreStateSnapshot s;
    s.isOn = true;
    s.mixerEnabled = true;
    s.liveAllAppMeters = true;
    s.engineState = EngineState::Active{"Built-in Speakers", 48000, 0};
    s.currentSampleRate = 48000;
    s.activePresetID = "builtin_speakers";
    s.presets = NamedPreset::builtInFactoryPresets();
    s.preset = EQPreset::defaultPreset();
    s.slotBPreset = EQPreset::flat();
    s.autoDeviceProfiles = true;
    s.spectrumEnabled = true;
    s.currentDeviceName = "Built-in Speakers";
    s.masterVolume = 0.7f;
    s.canControlMasterVolume = true;
    s.softwareMasterVolumeEnabled = true;
    s.onboardingCompleted = true;
    if (!s.preset.bands.empty()) s.selectedBandID = s.preset.bands.front().id;
    return s;
}

void print(std::string_view direction, std::string_view text) {
    std::cout << direction << ' ' << text << std::endl;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QtMainQueueDriver driver;

    auto region = SharedTelemetryRegion::createOwner();
    if (region) region->resetAll(48000);
    test::FakeCorePeer peer;
    CoreStateSnapshot snapshot = previewSnapshot();

    auto sendToUI = [&](const CoreToUIMessage& m) {
        // A snapshot is long: its case name and acknowledgement say enough.
        if (const auto* s = std::get_if<CoreToUIMessage::Snapshot>(&m.value))
            print(">", "snapshot ackedClientSeq " + std::to_string(s->value.ackedClientSeq));
        else if (auto text = json::encode(m); text.ok())
            print(">", *text);
        peer.send(m);
    };
    auto sendSnapshot = [&] { sendToUI(CoreToUIMessage::Snapshot{snapshot}); };

    peer.onMessage = [&](const UIToCoreMessage& message) {
        if (auto text = json::encode(message); text.ok()) print("<", *text);
        if (message.is<UIToCoreMessage::Ready>()) {
            sendSnapshot();
        } else if (const auto* c = std::get_if<UIToCoreMessage::Command>(&message.value)) {
            const auto& cmd = c->command.value;
            if (const auto* v = std::get_if<UICommand::SetEnabled>(&cmd)) snapshot.isOn = v->value;
            if (const auto* v = std::get_if<UICommand::SetBypass>(&cmd)) snapshot.isBypassed = v->value;
            if (const auto* v = std::get_if<UICommand::SetMasterVolume>(&cmd)) snapshot.masterVolume = v->value;
            // The scripted machine always lets the taps hear: a probe or a chime finds the permission.
            if (std::holds_alternative<UICommand::ProbeSystemAudioPermission>(cmd) ||
                std::holds_alternative<UICommand::PlayPermissionVerificationChime>(cmd))
                snapshot.audioPermissionProbeStatus = AudioPermissionProbeStatus::granted;
            if (std::holds_alternative<UICommand::CompleteOnboarding>(cmd)) snapshot.onboardingCompleted = true;
            if (const auto* v = std::get_if<UICommand::ApplyPreset>(&cmd)) {
                snapshot.preset = v->preset;
                snapshot.selectedBandID = v->selectedBandID;
            }
            snapshot.ackedClientSeq = c->clientSeq;
            sendSnapshot();
        } else if (const auto* d = std::get_if<UIToCoreMessage::RequestDiagnostics>(&message.value)) {
            CoreToUIMessage::DiagnosticsReport r;
            r.report = DiagnosticsReport::placeholder();
            r.report.deviceName = "Built-in Speakers";
            r.report.engineStatusText = "Active";
            r.recentLogLines = {"[2026-01-01T00:00:00Z] Info: preview core started"};
            r.includeNames = d->includeNames;
            r.copyToClipboard = d->copyToClipboard;
            sendToUI(r);
        } else if (const auto* i = std::get_if<UIToCoreMessage::RequestIdleShutdown>(&message.value)) {
            sendToUI(CoreToUIMessage::ApproveShutdown{i->generation});
        }
    };

    test::UIProgramLaunch launch;
    launch.ipcFD = peer.takeUIEnd();
    if (region) launch.telemetryFD = region->backingFD();
    for (int i = 1; i < argc; ++i) launch.extraArguments.emplace_back(argv[i]);
    const auto pid = test::spawnUIProgram(launch);
    ::close(*launch.ipcFD);
    if (!pid) {
        std::perror("TavrixUIPreview: cannot start TavrixUI");
        return 1;
    }
    std::fprintf(stderr, "TavrixUIPreview: TavrixUI runs as pid %d; type CoreToUIMessage JSON lines\n", *pid);

    // Read from the descriptor itself: a buffered stream could hold a second line back
    // after the notifier has already fired for it.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(chunk, static_cast<size_t>(n));
        for (size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            if (line.empty()) continue;
            auto message = json::parse<CoreToUIMessage>(line);
            if (!message.ok()) {
                std::fprintf(stderr, "not a CoreToUIMessage: %s\n", message.error().description().c_str());
                continue;
            }
            sendToUI(*message);
        }
    });

    // The UI ends when it is done; the preview ends with it.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (const auto status = test::waitForExit(*pid, 0)) {
            std::fprintf(stderr, "TavrixUIPreview: TavrixUI exited with status %d\n", *status);
            QCoreApplication::exit(*status == 0 ? 0 : 1);
        }
    });
    poll.start(100);
    return app.exec();
}
