#pragma once
// The running instance's owner of everything: the core controller, the UI supervisor (made on
// first use), the hot keys, the volume keys, the two status items, the local-instance server,
// the signal sources and the URL intake. It builds them, wires every callback between them at
// launch, starts the core one main-queue turn later, routes the UI program's messages and the
// core's events, and quits in a fixed order.
//
// Main thread only: every entry point and every callback it installs, each holding it weakly.

#include "Platform/Accessibility/AccessibilityTrust.hpp"
#include "Platform/Dispatch/SignalSource.hpp"
#include "Platform/EventTap/EventTap.hpp"
#include "Platform/HotKeys/HotKeyRegistrar.hpp"
#include "Platform/Process/ProcessInformation.hpp"
#include "Platform/ServiceManagement/LoginItemService.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Tavrix/Core/EQCoreController.hpp"
#include "Tavrix/Shell/AppDelegateSeams.hpp"
#include "Tavrix/Shell/HotKeyManager.hpp"
#include "Tavrix/Shell/LocalInstanceIPCServer.hpp"
#include "Tavrix/Shell/StatusBar.hpp"
#include "Tavrix/Shell/StatusItemsController.hpp"
#include "Tavrix/Shell/UIHelperSupervisor.hpp"
#include "Tavrix/Shell/URLCommandIntake.hpp"
#include "Tavrix/Shell/VolumeKeyInterceptor.hpp"
#include "TavrixShared/Policies/HapticDetent.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
    struct Passkey {};

public:
    static constexpr double deferredShowDelay = 0.12;
    static constexpr double onboardingMixerDelay = 0.1;
    static constexpr double fallbackAnchorInset = 180;
    static constexpr double fallbackAnchorWidth = 28;
    static constexpr double fallbackAnchorHeight = 22;

    using LogSink = std::function<void(std::string_view)>;

    struct Environment {
        std::filesystem::path home;
        /// The command line, the program's path first.
        std::vector<std::string> arguments;
        StatusBar& statusBar;
        std::shared_ptr<hotkeys::HotKeyRegistrar> hotKeyRegistrar;
        /// Null where no volume-key tap can be made.
        std::shared_ptr<eventtap::EventTapBackend> eventTapBackend;
        accessibility::AccessibilityTrust& accessibilityTrust;
        std::shared_ptr<workspace::Workspace> workspace;
        std::shared_ptr<process::ProcessInformation> processTable;
        servicemanagement::LoginItemService& loginItemService;
        /// The core's bundle, where the UI program is looked for.
        std::filesystem::path bundlePath;
        /// Asks the application to terminate; its loop then runs `applicationWillTerminate`.
        std::function<void()> requestTerminate = {};
        /// The main screen's available area in points, origin at the bottom left; none without a screen.
        std::function<std::optional<IPCAnchorRect>()> mainScreenVisibleFrame = {};
        /// Every line of the delegate and the shell parts it builds; `logMsg` when unset.
        LogSink log = {};
        /// Switches the shared log off for good; `SafeFileLogger::disableShared` when unset.
        std::function<void()> disableLog = {};
        /// None: made from the main bundle's information.
        std::shared_ptr<UpdateCheckerProtocol> updateChecker = {};
        UIHelperSupervisor::Environment supervisor = {};
        /// The pid the hardware knows this process by.
        std::function<std::int32_t()> ownPID = {};
        /// Tests replace the controller's own pieces (log, clock, mic backend) here; unset: the program's.
        std::function<void(EQCoreController::Environment&)> adjustCoreEnvironment = {};
        /// SIGTERM and SIGINT lead to the quit sequence; tests that share one process turn it off.
        bool installSignalSources = true;
    };

    /// The initialiser: builds the update checker, the controller, the hot-key manager, the
    /// volume-key interceptor and the URL intake; nothing visible.
    static std::shared_ptr<AppDelegate> create(Environment environment);
    AppDelegate(Passkey, Environment environment);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    void applicationDidFinishLaunching();
    void deferredStart(bool mixerWillShow, bool needsOnboarding);
    /// A plain second launch: the mixer, never closed.
    void applicationShouldHandleReopen();
    /// The quit sequence; runs once.
    void applicationWillTerminate();

    void showMixer(bool toggleIfVisible, std::optional<IPCAnchorRect> anchor = std::nullopt);
    void showEQ(bool toggleIfVisible);
    void showOnboarding(int64_t initialStep, bool isRecovery);
    void handleUIToCoreMessage(const UIToCoreMessage& message);
    CoreStateSnapshot makeSnapshot() const;
    void handleHotKeyAction(HotKeyAction action);
    void handleVolumeKeyAction(const VolumeKeyAction& action);

    /// The supervisor, created on first use.
    UIHelperSupervisor& uiHelper();
    EQCoreController& core() { return *core_; }
    const EQCoreController& core() const { return *core_; }
    workspace::Workspace& workspace() { return *env_.workspace; }
    StatusItemsController* statusItems() { return statusItems_.get(); }
    LocalInstanceIPCServer* localIPCServer() { return localIPCServer_.get(); }
    bool hasStartedEngine() const { return intake_.hasStartedEngine(); }
    bool areHotKeysSuspended() const { return areHotKeysSuspended_; }
    bool isTerminated() const { return terminated_; }
    void requestTerminate();
    void log(std::string_view line) const;

private:
    /// Processing held back for onboarding starts with the first window a person opens.
    void startProcessingIfDeferred();
    void installSupervisorCallbacks();
    void installCoreCallbacks();
    void installKeyCallbacks();
    void installSignalHandlers();
    void registerHotKeys();
    /// While a shortcut is recorded no hot key is registered.
    void setHotKeysSuspended(bool suspended);
    void applyVolumeKeyConfiguration();
    void resetForNewHelper();
    void renderStatusItems();
    IPCAnchorRect mixerAnchor() const;

    Environment env_;
    DelegateURLActions urlActions_{*this};
    DelegateKeysCore keysCore_{*this};
    DelegateStatusItemsCore statusItemsCore_{*this};

    std::shared_ptr<EQCoreController> core_;
    std::shared_ptr<UIHelperSupervisor> uiHelper_;
    std::shared_ptr<HotKeyManager> hotKeyManager_;
    std::shared_ptr<VolumeKeyInterceptor> volumeKeyInterceptor_;
    std::unique_ptr<StatusItemsController> statusItems_;
    std::unique_ptr<LocalInstanceIPCServer> localIPCServer_;
    URLCommandIntake intake_;
    std::vector<std::shared_ptr<dispatch::SignalSource>> signalSources_;
    bool areHotKeysSuspended_ = false;
    HapticDetent volumeDetent_;
    bool launched_ = false;
    bool terminated_ = false;
};

} // namespace tavrix
