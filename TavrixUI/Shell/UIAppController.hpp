#pragma once
// The application controller on Qt: it joins the toolkit-free UIShellCore to the application
// object (activation, screens, appearance), the clipboard, the shared log, the allocator and
// the process exit, and owns the windows' host, the HUD and the window frames. Created once by
// the entry point after the application object. Main thread only.

#include "Platform/Workspace/SystemWorkspace.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"
#include "TavrixUI/Shell/ShellWindowHost.hpp"
#include "TavrixUI/Common/Model/HUDToastController.hpp"
#include "TavrixUI/Shell/Model/UIShellCore.hpp"
#include "TavrixUI/Store/VerificationChimePlayer.hpp"
#include "TavrixUI/Shell/Model/WindowFrameStore.hpp"

#include <QObject>

#include <memory>
#include <vector>

namespace tavrix {

class UIAppController final : public QObject {
    Q_OBJECT

public:
    /// Takes ownership of the socket descriptor; no I/O, no window and no message here.
    UIAppController(int32_t socketFD, std::unique_ptr<SharedTelemetryRegion> telemetry, bool prewarm);
    ~UIAppController() override;

    /// The launch sequence, once the event loop runs.
    void didFinishLaunching();
    /// Before the application object goes away by the toolkit's own path.
    void willTerminate();

    UIShellCore& shell() { return *shell_; }
    ShellWindowHost& windows() { return *host_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void installSystemObservers();
    void removeSystemObservers();
    void watchScreen(QScreen* screen);

    WindowFrameStore frames_;
    HUDToastController hud_;
    workspace::SystemWorkspace workspace_;
    std::unique_ptr<VerificationChimePlayer> chime_;
    // The windows read the controller's store until they are gone: the host goes first.
    std::shared_ptr<UIShellCore> shell_;
    std::unique_ptr<ShellWindowHost> host_;
    std::vector<QMetaObject::Connection> observers_;
    bool observingAppearance_ = false;
};

} // namespace tavrix
