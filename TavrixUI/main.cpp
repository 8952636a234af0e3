// The UI program. The core spawns it with its end of a socket pair and the telemetry memory;
// started any other way it only says what it is.

#include "Platform/Dispatch/Queue.hpp"
#include "Platform/Dispatch/SignalSource.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"
#include "TavrixUI/Shell/Model/UIProgramArguments.hpp"
#include "TavrixUI/Shell/QtMainQueueDriver.hpp"
#include "TavrixUI/Shell/UIAppController.hpp"

#include <QApplication>
#include <QTimer>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
    using namespace tavrix;
    const UIProgramArguments args = UIProgramArguments::scan(argc, argv);
    if (args.ipcFD < 0) {
        std::fputs(UIProgramArguments::usageLine().c_str(), stderr);
        return 0;
    }
    std::unique_ptr<SharedTelemetryRegion> telemetry;
    if (args.telemetryFD >= 0) telemetry = SharedTelemetryRegion::attachClient(args.telemetryFD);

    // Ctrl-C in a terminal reaches the UI as well as the core. A signal ends the UI as a quit
    // does, between two events, so that no file write is cut short and the frames are kept.
    std::vector<std::shared_ptr<dispatch::SignalSource>> signalSources;
    for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
        auto source = dispatch::SignalSource::create(signo, dispatch::Queue::main());
        if (!source) continue;
        source->setEventHandler([] { QCoreApplication::quit(); });
        source->resume();
        signalSources.push_back(std::move(source));
    }

    QApplication app(argc, argv);
    // Qt takes the user's locale; every text of ours is formatted on its own terms.
    std::setlocale(LC_ALL, "C");
    // A helper with no tray icon and no main window: closing its last window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    QtMainQueueDriver driver;
    UIAppController controller(args.ipcFD, std::move(telemetry), args.prewarm);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&controller] { controller.willTerminate(); });
    QTimer::singleShot(0, [&controller] { controller.didFinishLaunching(); });
    app.exec();
    return 0;
}
