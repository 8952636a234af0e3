#pragma once
// The application controller without its toolkit: it owns the channel end to the core and the
// store, wires them at launch, dispatches every frame from the core, runs the become-active,
// resign-active and state-change reactions, the idle exit with its shutdown handshake, the
// termination signals and the teardown before exit. It reaches windows through a
// UIWindowHost, the HUD through a HUDToast, and ends the process through an injected function,
// so a test drives all of it with a fake core and ManualDispatch. Main thread only; every
// closure it hands out holds it weakly.

#include "Platform/Dispatch/SignalSource.hpp"
#include "Platform/Dispatch/WorkItem.hpp"
#include "TavrixShared/Protocol/CoreToUIMessage.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"
#include "TavrixShared/Protocol/SocketpairIPCChannel.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TavrixUI/Store/HUDToast.hpp"
#include "TavrixUI/Store/UIWindowHost.hpp"
#include "TavrixUI/Shell/Model/UndecodableFrameLog.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

/// What the controller asks of the process and the platform.
struct UIShellEnvironment {
    /// Ends the process with the status; in tests it records instead.
    std::function<void(int status)> exitProcess;
    /// Replaces the clipboard's content with plain text.
    std::function<void(const std::string& text)> setClipboardText;
    /// Gives free memory back to the system.
    std::function<void()> releaseFreeMemory;
    /// One line for the shared log.
    std::function<void(std::string line)> logLine;
    /// Starts and stops the system observers (screens, appearance, activation), which call the
    /// controller's observer entry points.
    std::function<void()> installSystemObservers;
    std::function<void()> removeSystemObservers;
    std::function<void()> playVerificationChime;
    std::function<void()> stopVerificationChime;
    /// SIGTERM and SIGINT end the process cleanly; off in tests that share one process.
    bool installSignalHandlers = true;
};

class UIShellCore : public std::enable_shared_from_this<UIShellCore> {
    struct Passkey {};

public:
    static constexpr double prewarmIdleDelaySeconds = 5.0;
    static constexpr double firstIdleDelaySeconds = 5.0;
    static constexpr double presentedIdleDelaySeconds = 12.0;

    /// Takes ownership of the socket descriptor. No I/O, no window and no message here.
    static std::shared_ptr<UIShellCore> make(int32_t socketFD, std::shared_ptr<SharedTelemetryRegion> telemetry,
                                             bool prewarm, UIWindowHost& host, HUDToast& hud,
                                             UIShellEnvironment environment);
    UIShellCore(Passkey, int32_t socketFD, std::shared_ptr<SharedTelemetryRegion> telemetry, bool prewarm,
                UIWindowHost& host, HUDToast& hud, UIShellEnvironment environment);
    UIShellCore(const UIShellCore&) = delete;
    UIShellCore& operator=(const UIShellCore&) = delete;

    /// The launch sequence: callbacks, menu, keyboard commands, signals, `ready`, the prewarm exit.
    void didFinishLaunching();
    /// Releases everything in order and closes the channel; runs once, later calls do nothing.
    void teardown();
    /// Teardown, then exit with status 0.
    void teardownAndExit();

    /// One frame from the core, handled before the next one is read.
    void handleCoreMessage(std::string_view payload);
    void handleDiagnosticsReport(const DiagnosticsReport& report, const std::vector<std::string>& recentLogLines,
                                 const std::vector<std::string>& knownDeviceNames,
                                 const std::vector<std::string>& knownAppNames, bool includeNames,
                                 bool copyToClipboard);

    // System observers, each doing its work on a later turn of the main queue.
    void applicationDidBecomeActive();
    void applicationDidResignActive();
    void screenParametersDidChange();
    void appearanceDidChange();

    // The idle exit and the shutdown handshake.
    /// A file panel counts: the user may be choosing where a backup goes.
    bool hasVisibleUI() const;
    void cancelIdleExit();
    /// Without a delay: 12 s once anything was shown, else 5 s. Arms nothing while something
    /// is visible.
    void scheduleIdleExit(std::optional<double> delay = std::nullopt);
    void requestIdleShutdown();
    /// Anything was shown: the idle delay grows to its longer value.
    void noteUIPresented() { hasEverPresentedUI_ = true; }

    void closeOnboardingWindow(bool rearmIdleExit);
    void closeAboutWindow();

    EQStore& store() { return *store_; }
    const std::shared_ptr<SocketpairIPCChannel>& channel() const { return channel_; }
    bool hasEverPresentedUI() const { return hasEverPresentedUI_; }
    const IPCAnchorRect& lastMixerAnchorRect() const { return lastMixerAnchorRect_; }
    std::optional<uint64_t> awaitingShutdownApprovalGen() const { return awaitingShutdownApprovalGen_; }
    bool isIdleExitArmed() const { return static_cast<bool>(idleExitWorkItem_); }
    bool isTornDown() const { return tornDown_; }

private:
    void installSignalHandlers();
    void stateDidChange();
    void rebuildMenuAndTitles();
    void dispatch(const CoreToUIMessage& message);
    void presentHUDPrelude();
    /// Runs `work` on a later main-queue turn if the controller still exists then.
    void later(std::function<void(UIShellCore&)> work);
    std::string text(std::string_view key) const;

    std::shared_ptr<SocketpairIPCChannel> channel_;
    std::unique_ptr<EQStore> store_;
    UIWindowHost& host_;
    HUDToast& hud_;
    UIShellEnvironment env_;
    UndecodableFrameLog undecodableLog_;
    bool launchedInPrewarmMode_ = false;
    bool hasEverPresentedUI_ = false;
    IPCAnchorRect lastMixerAnchorRect_;
    /// When resigning active last closed the panel, for the tray click that caused it.
    std::optional<double> mixerClosedOnResignAt_;
    std::optional<bool> lastAppliedEQPinned_;
    std::optional<AppLanguage> lastMenuLanguage_;
    dispatch::WorkItem idleExitWorkItem_;
    uint64_t idleShutdownGeneration_ = 0;
    std::optional<uint64_t> awaitingShutdownApprovalGen_;
    std::vector<std::shared_ptr<dispatch::SignalSource>> signalSources_;
    bool tornDown_ = false;
};

} // namespace tavrix
