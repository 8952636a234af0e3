// The core program. A launch that finds an instance running hands it its request and ends;
// otherwise it becomes the instance: the menu-bar application on the desktop's PipeWire or on the
// simulated machine, as its environment chooses.
//
// Exit status of a forwarding launch: 0 once the running instance took the request, 1 (with one
// line on standard error) when it refused it, could not be reached or the URL is too long to send.

#include "Platform/Accessibility/AccessibilityTrust.hpp"
#include "Platform/Bundle/Bundle.hpp"
#include "Platform/EventTap/EventTap.hpp"
#include "Platform/HotKeys/HotKeyRegistrar.hpp"
#include "Platform/PipeWire/PipeWireHardware.hpp"
#include "Platform/ServiceManagement/XDGAutostartLoginItem.hpp"
#include "Platform/Workspace/SystemWorkspace.hpp"
#include "Tavrix/Shell/AppDelegate.hpp"
#include "Tavrix/Shell/AudioHardwareChoice.hpp"
#include "Tavrix/Shell/LocalInstanceIPC.hpp"
#include "Tavrix/Shell/ProgramMachine.hpp"
#include "Tavrix/Shell/SingleInstanceGuard.hpp"
#include "Tavrix/Shell/Widgets/MainQueueEventDriver.hpp"
#include "Tavrix/Shell/Widgets/ScreenFrame.hpp"
#include "Tavrix/Shell/Widgets/ScriptFonts.hpp"
#include "Tavrix/Shell/Widgets/TrayStatusBar.hpp"
#include "Tavrix/Shell/Widgets/TrayTranslations.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/SafeFileLogger.hpp"

#include <QApplication>
#include <QMetaObject>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// A variable that is set but empty counts as not set.
std::optional<std::filesystem::path> environmentPath(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::filesystem::path(value);
}

// The desktop's PipeWire, installed as the process's hardware, with the system's own workspace
// and process table: its applications are this computer's, named by their desktop entries or
// by what their streams say.
struct DesktopAudio {
    // Members are initialised in the order of their declaration, so `installed` must stay below
    // `hardware`, which it is built from. Destruction runs the other way: the installation ends
    // before this object lets go of the hardware. The workspace must not be null.
    DesktopAudio(std::shared_ptr<tavrix::workspace::SystemWorkspace> system,
                 std::shared_ptr<tavrix::coreaudio::AudioHardware> pipeWire)
        : workspace(std::move(system)), hardware(std::move(pipeWire)), installed(hardware) {
        workspace->startWatchingProcesses();
        // Without an answer the program goes on; it merely does not learn which window is active.
        if (!workspace->startWatchingActiveWindow())
            tavrix::logMsg("Info: no X11 display answered; the frontmost application is not followed");
    }
    std::shared_ptr<tavrix::workspace::SystemWorkspace> workspace;
    std::shared_ptr<tavrix::coreaudio::AudioHardware> hardware;
    tavrix::coreaudio::ScopedAudioHardware installed;
    std::shared_ptr<tavrix::process::ProcProcessInformation> processTable =
        std::make_shared<tavrix::process::ProcProcessInformation>();
};

} // namespace

// First settles which process is the instance, then picks the audio machine, then builds the
// delegate and runs the event loop. The order of the locals matters, as they are destroyed in
// reverse: the delegate goes before the status bar and the audio it was given, and the
// QApplication goes after them.
int main(int argc, char** argv) {
    using namespace tavrix;
    // Copied before QApplication is built, which takes the options it knows out of argv.
    const std::vector<std::string> arguments(argv, argv + argc);
    const std::filesystem::path home = homeDirectory();
    const std::filesystem::path appSupport = AppIdentity::appSupportDirectory(home);

    // Tried before QApplication exists, so a launch that merely forwards its request ends without
    // starting the toolkit.
    std::optional<InstanceLock> instanceLock = InstanceLock::tryAcquire(appSupport);
    if (!instanceLock) {
        ForwardResult forwarded = forwardToRunningInstance(arguments, appSupport, AppIdentity::localIPCSocketURL(home));
        if (forwarded.accepted) return 0;
        if (forwarded.urlTooLong) {
            std::fprintf(stderr, "Tavrix: the URL is longer than %zu bytes; nothing was sent\n",
                         LocalInstanceIPC::maxPayloadBytes);
            return 1;
        }
        // Neither accepted nor too long leaves two cases. Without a lock, another instance still
        // holds it and did not take the request. With a lock, it was obtained while forwarding,
        // and this launch carries on as the instance.
        if (!forwarded.lock) {
            std::fputs("Tavrix: the running instance did not take the request\n", stderr);
            return 1;
        }
        // Held in main's own scope, so it is kept until the program ends.
        instanceLock = std::move(forwarded.lock);
    }

    QApplication app(argc, argv);
    // Qt takes the user's locale; every text of ours is formatted on its own terms.
    std::setlocale(LC_ALL, "C");
    // The program lives in the tray, so closing its last window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    MainQueueEventDriver driver;

    const AudioHardwareChoice choice = chooseAudioHardware([](const char* name) { return std::getenv(name); },
                                                           [] { return pipewire::pipeWireDaemonAnswers(); });
    for (const std::string& line : choice.logLines) logMsg(line);
    // Exactly one of `machine` and `desktop` is filled below, and the code after that relies on
    // it: wherever `machine` is empty, `desktop` is dereferenced without a check.
    std::optional<ProgramMachine> machine;
    std::optional<DesktopAudio> desktop;
    std::shared_ptr<coreaudio::AudioHardware> pipeWire;
    std::shared_ptr<workspace::SystemWorkspace> systemWorkspace;
    if (choice.kind == AudioHardwareKind::pipeWire) {
        systemWorkspace = std::make_shared<workspace::SystemWorkspace>();
        // Both factories take the same arguments, so the choice between them is made on the
        // function itself. The stream callback holds its own share of the workspace, which
        // therefore lives as long as the callback does.
        pipeWire = (choice.waitsForDaemon ? pipewire::makeWaitingPipeWireHardware
                                          : pipewire::makePipeWireHardware)(
            [](const std::string& line) { logMsg(line); }, 2.0,
            [systemWorkspace](const pipewire::StreamIdentity& stream) {
                // A stream that reports no process id (0 or less) cannot be tied to a process and
                // is left out.
                if (stream.pid > 0)
                    systemWorkspace->applicationForStream(
                        stream.pid, {stream.applicationID, stream.processBinary, stream.portalAppID});
            });
        // A null result is not fatal: the empty pointer leads into the simulated branch below.
        if (!pipeWire) logMsg("Error: PipeWire did not answer in time; playing on the default simulated machine");
    }
    // The UI's own sound follows the core: children inherit these.
    if (pipeWire) {
        // The moves leave `pipeWire` and `systemWorkspace` empty, which is why later code asks
        // `machine` which audio is in use.
        desktop.emplace(std::move(systemWorkspace), std::move(pipeWire));
        ::setenv("TAVRIX_AUDIO", "pipewire", 1);
        ::unsetenv(std::string(coreaudio::PlayerSocket::environmentVariable).c_str());
    } else {
        machine.emplace(choice.machine, logMsg);
        ::setenv("TAVRIX_AUDIO", "simulated", 1);
        // A failure here costs other programs their way in, not this one: it is logged and the
        // start goes on.
        if (!machine->openPlayerSocket(appSupport / ".player.sock"))
            logMsg("Warn: the simulated machine's player socket could not be opened; other programs cannot play");
    }
    TrayStatusBar statusBar;
    accessibility::SystemAccessibilityTrust trust;
    // The link /proc/self/exe gives the path of the running executable, which argv[0] need not do.
    servicemanagement::XDGAutostartLoginItem loginItem([] { return homeDirectory(); }, AppIdentity::bundleIdentifier(),
                                                       std::filesystem::read_symlink("/proc/self/exe"));

    // Filled by position, so the entries have to keep the order of the fields in Environment. The
    // quit entry is queued to the application object: it runs from the event loop on the main
    // thread, after the code that asked for it has returned, whichever thread that was.
    AppDelegate::Environment environment{
        home,
        arguments,
        statusBar,
        hotkeys::makeSystemHotKeyRegistrar(),
        eventtap::makeSystemEventTapBackend(),
        trust,
        machine ? std::shared_ptr<workspace::Workspace>(machine->workspace()) : desktop->workspace,
        machine ? std::shared_ptr<process::ProcessInformation>(machine->processTable()) : desktop->processTable,
        loginItem,
        Bundle::main().bundlePath(),
        [] { QMetaObject::invokeMethod(qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection); },
        mainScreenVisibleFrame,
    };
    // Refers into `machine` or `desktop`, which are declared earlier in main and so outlive the
    // delegate that uses `ownPID`.
    coreaudio::AudioHardware& hardware = machine ? machine->hardware() : *desktop->hardware;
    environment.ownPID = [&hardware] { return hardware.ownPID(); };
    const auto delegate = AppDelegate::create(std::move(environment));

    // Captures main's locals by reference, which holds because the signal comes while exec() is
    // still running. The delegate winds down first and the recordings are written after it; they
    // need both the simulated machine and a folder named in the environment.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] {
        delegate->applicationWillTerminate();
        if (const auto folder = environmentPath("TAVRIX_MACHINE_RECORD"); folder && machine)
            for (const auto& file : machine->writeRecordings(*folder))
                logMsg("Recorded " + file.string());
    });
    delegate->applicationDidFinishLaunching();
    // Set after launching, when the delegate's status items are used. The callback may come
    // repeatedly with the same language: both functions return early when nothing has changed.
    delegate->statusItems()->onMenuLanguage = [](AppLanguage language) {
        applyTrayScriptFonts(language);
        applyTrayTranslations(language);
    };
    app.exec();
    return 0;
}
