/*
 * Builds the shell core, hands it the process's services as callbacks, and forwards the
 * application object's notices to it. The constructor makes the window host and HUD first, then
 * the shell that uses them, and then fills the process-wide icon cache and link handler with
 * references to its own members. Observers are connected when the shell calls back through its
 * environment. The destructor takes these outside references back before the members go.
 */
#include "TavrixUI/Shell/UIAppController.hpp"

#include "TavrixShared/Services/SafeFileLogger.hpp"
#include "TavrixUI/Shell/ApplicationStyle.hpp"
#include "TavrixUI/Shell/MachinePlayerAudioOutput.hpp"
#include "TavrixUI/Store/AppIconRasterCache.hpp"
#include "TavrixUI/Shell/QtFilePanelPresenter.hpp"
#include "TavrixUI/Common/QtIconSource.hpp"
#include "TavrixUI/Shell/QtScreens.hpp"
#include "TavrixUI/Shell/SystemAppearance.hpp"
#include "TavrixUI/Common/HUDToastPanel.hpp"
#include "TavrixUI/Common/Model/ExternalLinks.hpp"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>

#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace tavrix {

UIAppController::UIAppController(int32_t socketFD, std::unique_ptr<SharedTelemetryRegion> telemetry, bool prewarm)
    : hud_(
          [](HUDToastState& state) -> std::unique_ptr<ToastPanel> {
              return std::make_unique<HUDToastPanel>(state, toQtRect, toScreenPoints, SystemAppearance::hasCompositor);
          },
          currentScreens),
      chime_(std::make_unique<VerificationChimePlayer>(MachinePlayerAudioOutput::fromEnvironment())),
      host_(std::make_unique<ShellWindowHost>(frames_)) {
    ApplicationStyle::install();
    UIShellEnvironment env;
    env.exitProcess = [](int status) {
        // Queued: an exit asked before the event loop runs (the core gone during the launch)
        // would otherwise be dropped and the loop would then run for ever.
        QMetaObject::invokeMethod(qApp, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
        // And should anything still hold it up, a UI whose core is gone must not stay behind
        // holding its inherited descriptors.
        std::thread([status] {
            // This thread captures nothing but the status, so it can outlast the controller. If
            // the process ends within the 3 s, the thread ends with it; otherwise _Exit leaves
            // with the same status, running no destructors or exit handlers.
            std::this_thread::sleep_for(std::chrono::seconds(3));
            logMsg("Warn: UI teardown did not finish within 3 s; exiting");
            std::_Exit(status);
        }).detach();
    };
    env.setClipboardText = [](const std::string& text) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(QString::fromStdString(text));
    };
    // Asks the C library to give the free memory of its heap back to the system.
    env.releaseFreeMemory = [] { ::malloc_trim(0); };
    env.logLine = [](std::string line) { logMsg(line); };
    env.installSystemObservers = [this] { installSystemObservers(); };
    env.removeSystemObservers = [this] { removeSystemObservers(); };
    env.playVerificationChime = [this] { chime_->play(); };
    env.stopVerificationChime = [this] { chime_->stop(); };
    // The shell is made here and not in the initializer list because it needs the host, the HUD
    // and the finished environment. The environment is moved into it, so `env` must not be used
    // below this call.
    shell_ = UIShellCore::make(socketFD, std::shared_ptr<SharedTelemetryRegion>(std::move(telemetry)), prewarm,
                               *host_, hud_, std::move(env));
    host_->attach(shell_);
    shell_->store().setFilePanelPresenter(std::make_shared<QtFilePanelPresenter>());
    // The icon source and the link handler live outside this object but refer to its workspace_,
    // hud_ and shell_, which is why the destructor has to undo these settings.
    AppIconRasterCache::shared().setIconSource(std::make_shared<QtIconSource>(workspace_));
    ExternalLinks::setWorkspace(&workspace_);
    ExternalLinks::setFailureToast(
        &hud_, [this] { return shell_->store().language(); }, activeWindowFrame);
}

UIAppController::~UIAppController() {
    // First, so that no screen, activation or palette notice reaches the shell while the rest is
    // taken down.
    removeSystemObservers();
    // The links are cleared only while they still point at this controller's workspace, which
    // leaves a workspace set later by someone else in place.
    if (ExternalLinks::workspace() == &workspace_) {
        ExternalLinks::setWorkspace(nullptr);
        ExternalLinks::setFailureToast(nullptr, nullptr);
    }
    hud_.tearDown();
    // The cache outlives the application object; its pixmaps must not.
    AppIconRasterCache::shared().removeAll();
    // The source was built on workspace_, which is destroyed with this object.
    AppIconRasterCache::shared().setIconSource(nullptr);
    frames_.flush();
}

void UIAppController::didFinishLaunching() { shell_->didFinishLaunching(); }

void UIAppController::willTerminate() {
    // Teardown goes first, so the flush also covers frames noted while the shell shuts down.
    shell_->teardown();
    frames_.flush();
}

// Needs shell_ to be set: a weak pointer taken from an empty one never locks, and the notices
// would be dropped. Calls must be paired with removeSystemObservers, since a second call in a row
// would connect everything again and report each change twice.
void UIAppController::installSystemObservers() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    std::weak_ptr<UIShellCore> weak = shell_;
    observers_.push_back(QObject::connect(app, &QGuiApplication::applicationStateChanged, this,
                                          [weak](Qt::ApplicationState state) {
                                              auto shell = weak.lock();
                                              if (!shell) return;
                                              // Inactive, hidden and suspended all count as
                                              // resigned, so going from inactive to hidden reports
                                              // it a second time.
                                              if (state == Qt::ApplicationActive)
                                                  shell->applicationDidBecomeActive();
                                              else
                                                  shell->applicationDidResignActive();
                                          }));
    auto screensChanged = [weak] {
        if (auto shell = weak.lock()) shell->screenParametersDidChange();
    };
    observers_.push_back(QObject::connect(app, &QGuiApplication::screenAdded, this, [this, screensChanged](QScreen* s) {
        // The new screen is watched before the shell hears of it, so later changes of its
        // available area are reported too.
        watchScreen(s);
        screensChanged();
    }));
    observers_.push_back(QObject::connect(app, &QGuiApplication::screenRemoved, this, screensChanged));
    // Screens that are already there send no screenAdded, so they are watched from here.
    for (QScreen* s : QGuiApplication::screens()) watchScreen(s);
    // Light and dark come from the palette: Qt 6.4 has no colour-scheme notice of its own.
    app->installEventFilter(this);
    observingAppearance_ = true;
}

// Reports changes of the screen's usable area, such as a desktop panel appearing. Qt drops the
// connection when the screen goes; the handle left in observers_ is then harmless to disconnect.
void UIAppController::watchScreen(QScreen* screen) {
    std::weak_ptr<UIShellCore> weak = shell_;
    observers_.push_back(QObject::connect(screen, &QScreen::availableGeometryChanged, this, [weak] {
        if (auto shell = weak.lock()) shell->screenParametersDidChange();
    }));
}

// May run twice, once through the shell's environment and once from the destructor: the emptied
// list and the cleared flag make the second run do nothing.
void UIAppController::removeSystemObservers() {
    for (auto& c : observers_) QObject::disconnect(c);
    observers_.clear();
    if (observingAppearance_) {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
        observingAppearance_ = false;
    }
}

bool UIAppController::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application object sees the events of all its main-thread objects, so a
    // palette change is taken from the application itself and not once more for other receivers.
    // The event is then passed on, not consumed.
    if (watched == QCoreApplication::instance() &&
        (event->type() == QEvent::ThemeChange || event->type() == QEvent::ApplicationPaletteChange))
        shell_->appearanceDidChange();
    return QObject::eventFilter(watched, event);
}

} // namespace tavrix
