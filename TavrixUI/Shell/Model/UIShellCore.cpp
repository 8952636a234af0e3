/*
 * Connects the store, the channel to the core, the windows and the HUD, and decides when the
 * process may end. After make, didFinishLaunching has to run, because it installs the callbacks
 * that carry everything else. Frames then go through handleCoreMessage to dispatch, which passes
 * them to the store, the host or the HUD; store changes come back through stateDidChange. The idle
 * exit is a timer followed by a question to the core, and idleShutdownGeneration_ ties each answer
 * to its question. Disconnect, signals, an approved idle exit and a Shutdown frame end in
 * teardownAndExit.
 */
#include "TavrixUI/Shell/Model/UIShellCore.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Dispatch/Queue.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/Json.hpp"
#include "TavrixUI/Common/Model/DirectPixelWriters.hpp"
#include "TavrixUI/Profiles/Model/AutoEQParser.hpp"

#include <utility>
#include <csignal>
#include <type_traits>

namespace tavrix {

// The object must be owned by a shared_ptr, since later steps call weak_from_this and would
// otherwise get an empty pointer. make_shared needs a public constructor, so the private Passkey
// type marks that constructor as meant for this function.
std::shared_ptr<UIShellCore> UIShellCore::make(int32_t socketFD, std::shared_ptr<SharedTelemetryRegion> telemetry,
                                               bool prewarm, UIWindowHost& host, HUDToast& hud,
                                               UIShellEnvironment environment) {
    return std::make_shared<UIShellCore>(Passkey{}, socketFD, std::move(telemetry), prewarm, host, hud,
                                         std::move(environment));
}

// The host and the HUD are kept as references, so both must outlive the controller. No callbacks
// are wired here, because weak_from_this yields nothing until construction has finished.
UIShellCore::UIShellCore(Passkey, int32_t socketFD, std::shared_ptr<SharedTelemetryRegion> telemetry, bool prewarm,
                         UIWindowHost& host, HUDToast& hud, UIShellEnvironment environment)
    : channel_(SocketpairIPCChannel::make(socketFD)),
      store_(std::make_unique<EQStore>(std::move(telemetry))),
      host_(host),
      hud_(hud),
      env_(std::move(environment)),
      undecodableLog_([this](std::string line) {
          // Reads env_ when a line is written, not when the lambda is made. Capturing this
          // directly fits here because the log is a member and is destroyed together with the
          // controller.
          if (env_.logLine) env_.logLine(std::move(line));
      }),
      launchedInPrewarmMode_(prewarm) {}

// A key with no translation comes back as the key itself, so a missing "aboutWindowTitle" shows
// that word as the title and not an empty string.
std::string UIShellCore::text(std::string_view key) const {
    return L10n::trRaw(key, store_->language()).value_or(std::string(key));
}

void UIShellCore::later(std::function<void(UIShellCore&)> work) {
    std::weak_ptr<UIShellCore> weak = weak_from_this();
    dispatch::Queue::main().async([weak, work = std::move(work)] {
        if (auto self = weak.lock()) work(*self);
    });
}

void UIShellCore::didFinishLaunching() {
    std::weak_ptr<UIShellCore> weak = weak_from_this();
    // Turns a member function into a callback that does nothing once the controller is gone. It
    // suits callbacks that only forward their arguments to one member and return nothing; the
    // others below are written out.
    auto withSelf = [weak](auto member) {
        return [weak, member](auto&&... args) {
            if (auto self = weak.lock()) ((*self).*member)(std::forward<decltype(args)>(args)...);
        };
    };

    store_->setPresetParser(AutoEQParser::makePresetFileParser());
    // The store belongs to this object, so a strong pointer in any of its handlers would form a
    // cycle and neither would be destroyed.
    store_->setMessageSender([weak](const UIToCoreMessage& message) {
        if (auto self = weak.lock()) self->channel_->send(message);
    });
    store_->setStateChangeHandler(withSelf(&UIShellCore::stateDidChange));
    store_->setOnThemeChanged([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->host_.applyThemeToAllWindows();
        self->hud_.applyThemeMode(self->store_->themeMode());
        self->hud_.refreshAppearance();
    });
    store_->setOnMixerLayoutChanged([weak] {
        if (auto self = weak.lock()) self->host_.setNeedsMixerRefit();
    });
    store_->setDiagnosticsReportHandler([weak](const DiagnosticsReport& report) {
        if (auto self = weak.lock()) self->host_.updateDiagnosticsReport(report);
    });
    store_->setEditorWindowResolver([weak]() -> UIWindowRef {
        auto self = weak.lock();
        return self ? self->host_.visibleWindow(UIWindowKind::editor) : nullptr;
    });
    store_->setSettingsWindowResolver([weak]() -> UIWindowRef {
        auto self = weak.lock();
        return self ? self->host_.visibleWindow(UIWindowKind::settings) : nullptr;
    });

    // A free-standing panel has no window behind it, yet the user is choosing a file there.
    store_->setFilePanelPresentedHandler([weak](bool presented) {
        auto self = weak.lock();
        if (!self) return;
        if (presented)
            self->cancelIdleExit();
        else
            self->scheduleIdleExit();
    });

    hud_.applyThemeMode(store_->themeMode());
    // Counterpart of presentHUDPrelude, which stops the countdown when the HUD appears. Without
    // this a process that showed only the HUD would never start counting down again.
    hud_.onHidden = [weak] {
        if (auto self = weak.lock()) self->scheduleIdleExit();
    };

    channel_->onDataFrame = [weak](std::string payload) {
        if (auto self = weak.lock()) self->handleCoreMessage(payload);
    };
    channel_->onDisconnect = withSelf(&UIShellCore::teardownAndExit);
    channel_->onEncodeError = [weak](std::string line) {
        if (auto self = weak.lock(); self && self->env_.logLine) self->env_.logLine(std::move(line));
    };
    // A core gone before this point was read with no one to tell: the program must still end.
    if (!channel_->isOpen()) {
        teardownAndExit();
        return;
    }

    // Remembered along with the first menu, so the first stateDidChange in the same language does
    // not build the menu and set the titles a second time.
    lastMenuLanguage_ = store_->language();
    host_.buildAppMenu(store_->language());
    if (env_.installSystemObservers) env_.installSystemObservers();
    host_.installKeyboardCommands();
    if (env_.installSignalHandlers) installSignalHandlers();

    // Sent after the handlers, menu and observers are in place, so whatever the core sends in
    // reply finds them installed.
    channel_->send(UIToCoreMessage(UIToCoreMessage::Ready{}));
    if (launchedInPrewarmMode_) scheduleIdleExit(prewarmIdleDelaySeconds);
}

void UIShellCore::installSignalHandlers() {
    // The dispatch layer blocks the signal and reads it from a descriptor, so the default action
    // no longer applies and the signal is not set to be ignored (that would discard it).
    for (int signo : {SIGTERM, SIGINT}) {
        auto source = dispatch::SignalSource::create(signo, dispatch::Queue::main());
        // A signal whose source cannot be created is passed over, and the other one is still
        // installed.
        if (!source) continue;
        std::weak_ptr<UIShellCore> weak = weak_from_this();
        source->setEventHandler([weak] {
            if (auto self = weak.lock()) self->teardownAndExit();
        });
        // Resumed only after the handler is set, so a signal that arrives at once has something to
        // run. The vector then keeps the source alive until teardown cancels it.
        source->resume();
        signalSources_.push_back(std::move(source));
    }
}

void UIShellCore::teardownAndExit() {
    teardown();
    // Runs even when teardown had nothing left to do, so a second call still asks the process to
    // end.
    if (env_.exitProcess) env_.exitProcess(0);
}

void UIShellCore::teardown() {
    if (tornDown_) return;
    // Set before any other step, so a callback that re-enters teardown from one of the calls below
    // returns at once. It also stops scheduleIdleExit from arming a new timer while windows are
    // closing.
    tornDown_ = true;
    cancelIdleExit();
    host_.removeMixerMonitors();
    host_.removeKeyboardCommands();
    for (auto& source : signalSources_) source->cancel();
    signalSources_.clear();
    if (env_.removeSystemObservers) env_.removeSystemObservers();
    if (env_.stopVerificationChime) env_.stopVerificationChime();
    hud_.tearDown();
    host_.cancelDiagnosticsRefresh();
    host_.stopHotKeyRecording();
    closeOnboardingWindow(false);
    closeAboutWindow();
    host_.closeWindow(UIWindowKind::settings);
    host_.destroyMixerPanel();
    // The store goes after the windows and before the channel, so a message it sends while
    // shutting down still finds the channel open.
    store_->teardown();
    channel_->close();
}

void UIShellCore::applicationDidBecomeActive() {
    later([](UIShellCore& self) {
        EQStore& store = *self.store_;
        store.refreshAccessibilityTrust();
        if (store.takeReturnFromPrivacySettings())
            store.notifyReturnedFromPrivacySettings();
        // The status is read again only while approval is pending, which is the case where the
        // user may just have granted it in the system settings.
        if (store.launchAtLoginStatus() == LoginItemStatus::requiresApproval)
            store.refreshLoginItemStatus();
        if (self.host_.windowExists(UIWindowKind::onboarding)) self.host_.onboardingDidBecomeActive();
    });
}

void UIShellCore::applicationDidResignActive() {
    later([](UIShellCore& self) {
        UIWindowHost& host = self.host_;
        // A panel that is presenting a menu stays open. The time is stored only when the panel is
        // really closed here, because ShowMixer uses it to recognise the click that caused the
        // closing.
        if (host.mixerPanelExists() && host.isMixerPanelVisible() && !host.isMixerMenuPresenting()) {
            host.closeMixerPanel();
            self.mixerClosedOnResignAt_ = dispatch::uptime();
        }
        // Losing activation does not by itself clear the flag: it stays set while the editor
        // exists and is still the key window.
        if (!host.windowExists(UIWindowKind::editor) || !host.isEditorKeyWindow())
            self.store_->setEditorKeyWindow(false);
    });
}

void UIShellCore::screenParametersDidChange() {
    later([](UIShellCore& self) {
        self.host_.updatePopoverMetrics(self.lastMixerAnchorRect_);
        self.host_.setNeedsMixerRefit();
    });
}

void UIShellCore::appearanceDidChange() {
    later([](UIShellCore& self) {
        self.host_.applyThemeToAllWindows();
        self.hud_.applyThemeMode(self.store_->themeMode());
        self.hud_.refreshAppearance();
    });
}

void UIShellCore::stateDidChange() {
    // The last applied value starts empty, so the first state change with an editor present
    // applies the pinning whatever it is. A change made while no editor exists is not recorded,
    // and is picked up by the first state change after one appears.
    if (host_.windowExists(UIWindowKind::editor) &&
        (!lastAppliedEQPinned_ || *lastAppliedEQPinned_ != store_->isEQWindowPinned())) {
        lastAppliedEQPinned_ = store_->isEQWindowPinned();
        host_.applyEQWindowPinning(store_->isEQWindowPinned());
    }
    if (!lastMenuLanguage_ || *lastMenuLanguage_ != store_->language()) rebuildMenuAndTitles();
}

void UIShellCore::rebuildMenuAndTitles() {
    // Recorded before the host is called, so a state change raised during the rebuild sees the new
    // language and does not start another one.
    lastMenuLanguage_ = store_->language();
    host_.buildAppMenu(store_->language());
    const std::pair<UIWindowKind, std::string_view> titled[] = {
        {UIWindowKind::settings, "settingsWindowTitle"},
        {UIWindowKind::diagnostics, "diagnosticsWindowTitle"},
        {UIWindowKind::about, "aboutWindowTitle"},
    };
    for (const auto& [kind, key] : titled)
        if (host_.windowExists(kind)) host_.setWindowTitle(kind, text(key));
    // Kept out of the table because this title depends on the recovery mode as well as the
    // language.
    if (host_.windowExists(UIWindowKind::onboarding))
        host_.setWindowTitle(UIWindowKind::onboarding, text(host_.isOnboardingRecoveryMode()
                                                                   ? "onboardingRecoveryTitle"
                                                                   : "onboardingWindowTitle"));
    // Translated labels can differ in width and height, so the panel has to be measured again.
    host_.setNeedsMixerRefit();
}

void UIShellCore::handleCoreMessage(std::string_view payload) {
    auto message = json::parse<CoreToUIMessage>(payload);
    if (!message.ok()) {
        // The frame is dropped and the connection stays up; the next frame is handled as usual.
        undecodableLog_.report(payload, message.error().description(), dispatch::uptime());
        return;
    }
    dispatch(*message);
}

// Comes before each HUD display. Cancelling the idle exit also makes an approval already on its
// way stale, so the process does not end under the HUD; hud_.onHidden starts the countdown again.
void UIShellCore::presentHUDPrelude() {
    hasEverPresentedUI_ = true;
    cancelIdleExit();
    hud_.applyThemeMode(store_->themeMode());
}

// Runs the branch for the one alternative the message holds. An alternative without a branch still
// compiles and is ignored, so a new message type needs its branch added here. A return inside the
// lambda ends only the visit. The method shares its name with the dispatch namespace, but lookup
// before "::" skips functions, so dispatch::uptime still resolves.
void UIShellCore::dispatch(const CoreToUIMessage& message) {
    using M = CoreToUIMessage;
    std::visit(
        [&](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, M::Snapshot>) {
                store_->apply(c.value);
                // A prewarmed helper builds the mixer panel from its first snapshot, before anyone
                // asks for it. hasEverPresentedUI_ stays false, so this does not lengthen the idle
                // delay, and the anchor is still the default one if no ShowMixer has come.
                if (launchedInPrewarmMode_ && !hasEverPresentedUI_ && !host_.mixerPanelExists())
                    host_.showMixerPanel(lastMixerAnchorRect_);
            } else if constexpr (std::is_same_v<C, M::ShowMixer>) {
                lastMixerAnchorRect_ = c.anchor;
                // A tray click while the panel is open deactivates us first, which closes the
                // panel; the toggle that follows it must not open it again.
                const auto closedOnResign = std::exchange(mixerClosedOnResignAt_, std::nullopt);
                // With the panel closed by resigning at 100.0, a toggle at 100.2 is swallowed and
                // one at 100.5 opens the panel. The exchange above clears the time whatever the
                // outcome, so one closing can swallow at most one toggle.
                if (c.toggleIfVisible && closedOnResign && dispatch::uptime() - *closedOnResign <= 0.3) return;
                if (c.toggleIfVisible && host_.mixerPanelExists() && host_.isMixerPanelVisible()) {
                    host_.closeMixerPanel();
                    return;
                }
                hasEverPresentedUI_ = true;
                cancelIdleExit();
                host_.updatePopoverMetrics(c.anchor);
                // Creating and presenting are separate steps: a prewarmed panel skips the first,
                // and the second runs only if a panel exists after it.
                if (!host_.mixerPanelExists()) host_.showMixerPanel(c.anchor);
                if (host_.mixerPanelExists()) host_.presentMixerPanel(c.anchor);
            } else if constexpr (std::is_same_v<C, M::CloseMixer>) {
                host_.closeMixerPanel();
            } else if constexpr (std::is_same_v<C, M::ShowEQ>) {
                // An editor that is open on another space is not closed by the toggle; it goes to
                // showEQWindow instead.
                if (c.toggleIfVisible && host_.windowExists(UIWindowKind::editor) && host_.isEditorShownOnActiveSpace())
                    host_.closeEQWindow();
                else
                    host_.showEQWindow();
            } else if constexpr (std::is_same_v<C, M::ShowSettings>) {
                host_.showSettingsWindow(c.tab, std::nullopt, false);
            } else if constexpr (std::is_same_v<C, M::ShowOnboarding>) {
                host_.showOnboardingWindow(c.initialStep, c.isRecovery);
            } else if constexpr (std::is_same_v<C, M::PlayVerificationChime>) {
                if (env_.playVerificationChime) env_.playVerificationChime();
            } else if constexpr (std::is_same_v<C, M::BackupExportPayload>) {
                store_->handleBackupExportPayload(c.data, c.suggestedFileName);
            } else if constexpr (std::is_same_v<C, M::BackupImportResult>) {
                store_->handleBackupImportResult(c.success, c.message);
            } else if constexpr (std::is_same_v<C, M::UpdateCheckResult>) {
                store_->handleUpdateCheckResult(c.value);
            } else if constexpr (std::is_same_v<C, M::ShowHUDMessage>) {
                presentHUDPrelude();
                hud_.showMessage(c.icon, c.message, c.tint);
            } else if constexpr (std::is_same_v<C, M::ShowHUDVolume>) {
                presentHUDPrelude();
                hud_.showVolume({c, text("outputShort"), text("meterSilenceDB")});
            } else if constexpr (std::is_same_v<C, M::DiagnosticsReport>) {
                handleDiagnosticsReport(c.report, c.recentLogLines, c.knownDeviceNames, c.knownAppNames,
                                        c.includeNames, c.copyToClipboard);
            } else if constexpr (std::is_same_v<C, M::RoutePeaks>) {
                store_->receiveRoutePeaks(c.value);
            } else if constexpr (std::is_same_v<C, M::ApproveShutdown>) {
                // The answer counts only if nothing has cancelled the idle exit since the
                // question. If request 2 went out and a HUD then raised the generation to 3,
                // approval 2 no longer matches and the process stays. Visibility is checked again
                // because a window can appear without changing the generation.
                if (c.generation == idleShutdownGeneration_ && !hasVisibleUI())
                    teardownAndExit();
                else
                    awaitingShutdownApprovalGen_.reset();
            } else if constexpr (std::is_same_v<C, M::DenyShutdown>) {
                // Only the refusal of the request still being waited for starts a new countdown.
                // One that arrives after cancelIdleExit finds no awaited generation and changes
                // nothing.
                if (awaitingShutdownApprovalGen_ && *awaitingShutdownApprovalGen_ == c.generation) {
                    awaitingShutdownApprovalGen_.reset();
                    if (!hasVisibleUI()) scheduleIdleExit();
                }
            } else if constexpr (std::is_same_v<C, M::ShowDiagnostics>) {
                host_.showDiagnosticsWindow();
            } else if constexpr (std::is_same_v<C, M::ShowHotKeys>) {
                host_.showSettingsWindow(SettingsTab::controls, std::nullopt, false);
            } else if constexpr (std::is_same_v<C, M::ShowAbout>) {
                host_.showAboutWindow();
            } else if constexpr (std::is_same_v<C, M::CloseAllWindows>) {
                host_.closeMixerPanel();
                if (host_.windowExists(UIWindowKind::editor)) host_.closeEQWindow();
                host_.closeWindow(UIWindowKind::diagnostics);
                host_.closeWindow(UIWindowKind::settings);
                closeOnboardingWindow(false);
                closeAboutWindow();
                // Has to come last: scheduleIdleExit arms nothing while a window is visible. That
                // is also why onboarding is closed without re-arming on its own.
                scheduleIdleExit();
            } else if constexpr (std::is_same_v<C, M::Shutdown>) {
                teardownAndExit();
            }
        },
        message.value);
}

void UIShellCore::handleDiagnosticsReport(const DiagnosticsReport& report,
                                          const std::vector<std::string>& recentLogLines,
                                          const std::vector<std::string>& knownDeviceNames,
                                          const std::vector<std::string>& knownAppNames, bool includeNames,
                                          bool copyToClipboard) {
    const auto memory = DiagnosticsReport::currentProcessMemoryMB();
    // The kernel figure reads 0 when it cannot be read: then the report shows none.
    const DiagnosticsReport copy =
        report
            .withUIHelperFootprintMB(memory.physFootprintMB > 0 ? std::optional<double>(memory.physFootprintMB)
                                                                : std::nullopt)
            .withUIGraphDrawing(DirectPixelWriters::summary());
    // The store receives the report with this process's own figures added, whether or not a
    // clipboard copy was asked for.
    store_->deliverDiagnosticsReport(copy);
    if (!copyToClipboard) return;
    const std::string text = copy.formattedTextReport(recentLogLines, knownDeviceNames, knownAppNames, includeNames);
    if (!env_.setClipboardText) return;
    env_.setClipboardText(text);
    // Confirmed only now: a request that never left or was never answered copied nothing.
    host_.diagnosticsReportCopied();
}

// Asked when the timer is armed, when it fires and when the core answers, since the user can open
// something between any two of these. A miniaturized window counts as visible, so the process does
// not end while one sits in the Dock.
bool UIShellCore::hasVisibleUI() const {
    if (store_->isFilePanelPresented()) return true;
    if (host_.mixerPanelExists() && host_.isMixerPanelVisible()) return true;
    for (UIWindowKind kind : {UIWindowKind::editor, UIWindowKind::diagnostics, UIWindowKind::settings,
                              UIWindowKind::onboarding, UIWindowKind::about})
        if (host_.windowExists(kind) && host_.isWindowVisibleOrMiniaturized(kind)) return true;
    return hud_.isVisible();
}

// Withdraws both halves of the idle exit: the timer and any request already sent. A sent request
// cannot be called back, so raising the generation makes its approval fail the comparison in
// dispatch.
void UIShellCore::cancelIdleExit() {
    if (idleExitWorkItem_) idleExitWorkItem_.cancel();
    idleExitWorkItem_ = {};
    awaitingShutdownApprovalGen_.reset();
    ++idleShutdownGeneration_;
}

void UIShellCore::scheduleIdleExit(std::optional<double> delay) {
    // The old timer is cancelled even when something is visible, so calling this with a window
    // open disarms the exit. Calling it again while idle restarts the full delay.
    const bool visible = hasVisibleUI();
    cancelIdleExit();
    if (visible || tornDown_) return;
    const double seconds = delay.value_or(hasEverPresentedUI_ ? presentedIdleDelaySeconds : firstIdleDelaySeconds);
    std::weak_ptr<UIShellCore> weak = weak_from_this();
    idleExitWorkItem_ = dispatch::WorkItem([weak] {
        if (auto self = weak.lock()) self->requestIdleShutdown();
    });
    dispatch::Queue::main().asyncAfter(seconds, idleExitWorkItem_);
}

void UIShellCore::requestIdleShutdown() {
    if (hasVisibleUI()) return;
    idleExitWorkItem_ = {};
    // Together with the increment in cancelIdleExit this gives each request its own number. From
    // 0, arming makes it 1 and firing makes it 2, and 2 is what the core has to send back.
    ++idleShutdownGeneration_;
    awaitingShutdownApprovalGen_ = idleShutdownGeneration_;
    channel_->send(UIToCoreMessage(UIToCoreMessage::RequestIdleShutdown{idleShutdownGeneration_}));
}

void UIShellCore::closeOnboardingWindow(bool rearmIdleExit) {
    host_.closeWindow(UIWindowKind::onboarding);
    // Done after the window is closed, so memory freed by closing it can be handed back too.
    if (env_.releaseFreeMemory) env_.releaseFreeMemory();
    if (rearmIdleExit) scheduleIdleExit();
}

void UIShellCore::closeAboutWindow() { host_.closeWindow(UIWindowKind::about); }

} // namespace tavrix
