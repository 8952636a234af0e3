// The core program. A launch that finds an instance running hands it its request and ends;
// otherwise it becomes the instance: the menu-bar application on the simulated machine.
//
// Exit status of a forwarding launch: 0 once the running instance took the request, 1 (with one
// line on standard error) when it refused it, could not be reached or the URL is too long to send.

#include "Platform/Accessibility/AccessibilityTrust.hpp"
#include "Platform/Bundle/Bundle.hpp"
#include "Platform/EventTap/EventTap.hpp"
#include "Platform/HotKeys/HotKeyRegistrar.hpp"
#include "Platform/ServiceManagement/XDGAutostartLoginItem.hpp"
#include "Tavrix/Shell/AppDelegate.hpp"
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

std::optional<std::filesystem::path> environmentPath(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::filesystem::path(value);
}

} // namespace

int main(int argc, char** argv) {
    using namespace tavrix;
    const std::vector<std::string> arguments(argv, argv + argc);
    const std::filesystem::path home = homeDirectory();
    const std::filesystem::path appSupport = AppIdentity::appSupportDirectory(home);

    std::optional<InstanceLock> instanceLock = InstanceLock::tryAcquire(appSupport);
    if (!instanceLock) {
        ForwardResult forwarded = forwardToRunningInstance(arguments, appSupport, AppIdentity::localIPCSocketURL(home));
        if (forwarded.accepted) return 0;
        if (forwarded.urlTooLong) {
            std::fprintf(stderr, "Tavrix: the URL is longer than %zu bytes; nothing was sent\n",
                         LocalInstanceIPC::maxPayloadBytes);
            return 1;
        }
        if (!forwarded.lock) {
            std::fputs("Tavrix: the running instance did not take the request\n", stderr);
            return 1;
        }
        instanceLock = std::move(forwarded.lock);
    }

    QApplication app(argc, argv);
    // Qt takes the user's locale; every text of ours is formatted on its own terms.
    std::setlocale(LC_ALL, "C");
    QApplication::setQuitOnLastWindowClosed(false);
    MainQueueEventDriver driver;

    ProgramMachine machine(environmentPath("TAVRIX_MACHINE"), logMsg);
    if (!machine.openPlayerSocket(appSupport / ".player.sock"))
        logMsg("Warn: the simulated machine's player socket could not be opened; other programs cannot play");
    TrayStatusBar statusBar;
    accessibility::SystemAccessibilityTrust trust;
    servicemanagement::XDGAutostartLoginItem loginItem([] { return homeDirectory(); }, AppIdentity::bundleIdentifier(),
                                                       std::filesystem::read_symlink("/proc/self/exe"));

    AppDelegate::Environment environment{
        home,
        arguments,
        statusBar,
        hotkeys::makeSystemHotKeyRegistrar(),
        eventtap::makeSystemEventTapBackend(),
        trust,
        machine.workspace(),
        machine.processTable(),
        loginItem,
        Bundle::main().bundlePath(),
        [] { QMetaObject::invokeMethod(qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection); },
        mainScreenVisibleFrame,
    };
    environment.ownPID = [&machine] { return machine.hardware().ownPID(); };
    const auto delegate = AppDelegate::create(std::move(environment));

    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] {
        delegate->applicationWillTerminate();
        if (const auto folder = environmentPath("TAVRIX_MACHINE_RECORD"))
            for (const auto& file : machine.writeRecordings(*folder))
                logMsg("Recorded " + file.string());
    });
    delegate->applicationDidFinishLaunching();
    delegate->statusItems()->onMenuLanguage = [](AppLanguage language) {
        applyTrayScriptFonts(language);
        applyTrayTranslations(language);
    };
    app.exec();
    return 0;
}
