/*
 * Owns the core controller, the UI helper's supervisor, the status items and the key handling, and
 * connects them through callbacks. Construction builds the core and the key objects;
 * applicationDidFinishLaunching then installs the callbacks, opens the local IPC server and queues
 * deferredStart, which starts the core and picks the first window. Most callbacks hold a weak
 * pointer to the delegate and do nothing once it is gone. applicationWillTerminate takes things
 * down in order, with the core last, because the other parts call into it.
 */
#include "Tavrix/Shell/AppDelegate.hpp"

#include "Platform/Bundle/Bundle.hpp"
#include "Platform/Dispatch/Queue.hpp"
#include "Tavrix/Devices/CoreAudioMicLockBackend.hpp"
#include "Tavrix/Devices/HALEventQueue.hpp"
#include "Tavrix/Shell/HotKeyActions.hpp"
#include "Tavrix/Shell/VolumeKeyActions.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/CodeSigningInspector.hpp"
#include "TavrixShared/Services/SafeFileLogger.hpp"

#include <algorithm>
#include <csignal>
#include <malloc.h>

namespace tavrix {

namespace {

// The team identifier goes in as a function, so it is looked up when the checker asks for it. The
// dictionary is a local: the pointer to it is good only until this function returns.
std::shared_ptr<UpdateCheckerProtocol> makeUpdateChecker() {
    const PropertyList info = Bundle::main().infoDictionary();
    return UpdateCheckerFactory::makeDefault(&info, [] { return CodeSigningInspector::currentTeamIdentifier(); });
}

/// The controller's HUD notices become toasts for a running UI only.
template <class Send> void wireHUDNotice(EQCoreController& core, Send send) {
    core.setOnHUDNotice([send](const std::string& icon, const std::string& message, HUDTintName tint) {
        send(CoreToUIMessage::ShowHUDMessage{icon, message, tint});
    });
}

} // namespace

// The delegate has to be owned by a shared_ptr. Without one weak_from_this would give an empty
// pointer, and the callbacks built on it would silently do nothing.
std::shared_ptr<AppDelegate> AppDelegate::create(Environment environment) {
    return std::make_shared<AppDelegate>(Passkey{}, std::move(environment));
}

// Members are initialised in declaration order, not in the order written here, so env_ belongs
// before intake_, whose construction uses env_.log.
AppDelegate::AppDelegate(Passkey, Environment environment)
    : env_(std::move(environment)), intake_(urlActions_, env_.log) {
    auto updateChecker = env_.updateChecker ? env_.updateChecker : makeUpdateChecker();
    // The initialisers are positional and must follow the field order of the environment type. The
    // last one asks the allocator to hand free heap memory back to the system.
    EQCoreController::Environment coreEnvironment{
        env_.home,
        programLog(),
        systemNow,
        halEventQueue(),
        *env_.workspace,
        process::ProcessActivities::shared(),
        SelfProcessObjectIDCache::shared(),
        updateChecker,
        env_.loginItemService,
        env_.accessibilityTrust,
        ProcessAttributionSources::standard(env_.workspace, env_.processTable),
        std::make_shared<CoreAudioMicLockBackend>(halEventQueue()),
        env_.ownPID,
        {},
        [] { ::malloc_trim(0); },
    };
    // The hook runs after the defaults are filled in and before the controller is made, so it can
    // replace any of them; the environment is moved away right after.
    if (env_.adjustCoreEnvironment) env_.adjustCoreEnvironment(coreEnvironment);
    core_ = EQCoreController::make(std::move(coreEnvironment));

    hotKeyManager_ = HotKeyManager::create(env_.hotKeyRegistrar, env_.log);
    // The lambda below refers to the trust object itself and not to a local copy, so that object
    // has to live as long as the interceptor may ask it.
    auto& trust = env_.accessibilityTrust;
    volumeKeyInterceptor_ =
        VolumeKeyInterceptor::create({env_.eventTapBackend, [&trust] { return trust.isTrusted(); }, env_.log});
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::log(std::string_view line) const {
    if (env_.log)
        env_.log(line);
    else
        logMsg(line);
}

// The supervisor is made on the first call and reads the core's telemetry, so core_ must exist by
// then. A log set in the supervisor's own environment wins over the delegate's.
UIHelperSupervisor& AppDelegate::uiHelper() {
    if (!uiHelper_) {
        UIHelperSupervisor::Environment environment = env_.supervisor;
        if (!environment.log) environment.log = env_.log;
        uiHelper_ = UIHelperSupervisor::create(core_->state().sharedTelemetry.get(), env_.bundlePath,
                                               std::move(environment));
    }
    return *uiHelper_;
}

// This only passes the request on; the teardown itself is in applicationWillTerminate. Without a
// handler it does nothing.
void AppDelegate::requestTerminate() {
    if (env_.requestTerminate) env_.requestTerminate();
}

void AppDelegate::renderStatusItems() {
    if (statusItems_) statusItems_->renderStatusItems();
}

void AppDelegate::applicationDidFinishLaunching() {
    if (launched_) return;
    launched_ = true;
    const std::weak_ptr<AppDelegate> weak = weak_from_this();

    // The status items come first, so that a state change reported by the core callbacks installed
    // below finds something to redraw.
    statusItems_ = std::make_unique<StatusItemsController>(env_.statusBar, statusItemsCore_);
    installSupervisorCallbacks();
    installCoreCallbacks();
    installKeyCallbacks();
    renderStatusItems();

    localIPCServer_ = std::make_unique<LocalInstanceIPCServer>(
        [weak] {
            if (auto self = weak.lock()) self->intake_.handleIPCShowMixer();
        },
        [weak](std::string text) {
            if (auto self = weak.lock()) self->intake_.handleIPCURL(text);
        },
        env_.log);
    localIPCServer_->start(AppIdentity::localIPCSocketURL(env_.home));
    if (env_.installSignalSources) installSignalHandlers();

    intake_.collectLaunchArguments(env_.arguments);
    // The search skips the first argument, the program's name. The min keeps the start iterator
    // valid when the list is empty.
    const bool background =
        std::find(env_.arguments.begin() + std::min<size_t>(1, env_.arguments.size()), env_.arguments.end(),
                  "--background") != env_.arguments.end();
    bool mixerWillShow = false;
    bool needsOnboarding = false;
    // A background launch or a pending URL leaves both flags false and no window is planned.
    // Otherwise exactly one becomes true: the mixer after a completed onboarding, the onboarding
    // before that.
    if (!background && !intake_.hasPendingStartupURLs()) {
        mixerWillShow = core_->state().onboardingCompleted;
        needsOnboarding = !mixerWillShow;
    }
    // Queued on the main queue, so the core starts after this launch step has returned.
    dispatch::Queue::main().async([weak, mixerWillShow, needsOnboarding] {
        if (auto self = weak.lock()) self->deferredStart(mixerWillShow, needsOnboarding);
    });
}

void AppDelegate::deferredStart(bool mixerWillShow, bool needsOnboarding) {
    core_->start(mixerWillShow, needsOnboarding);
    renderStatusItems();
    // A true result means the intake takes over from here, so the default window is skipped.
    if (intake_.engineDidStart()) return;

    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    if (needsOnboarding) {
        dispatch::Queue::main().asyncAfter(deferredShowDelay, [weak] {
            if (auto self = weak.lock()) self->showOnboarding(0, false);
        });
    } else if (mixerWillShow) {
        // The weak pointer is locked again when the delay ends, so a delegate destroyed in the
        // meantime is not kept alive or touched.
        dispatch::Queue::main().asyncAfter(deferredShowDelay, [weak] {
            if (auto self = weak.lock()) self->showMixer(false);
        });
    }
}

void AppDelegate::applicationShouldHandleReopen() { showMixer(false); }

void AppDelegate::installSupervisorCallbacks() {
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    UIHelperSupervisor& helper = uiHelper();
    helper.onBeforeInitialSpawnSnapshot = [weak] {
        if (auto self = weak.lock()) self->resetForNewHelper();
    };
    // The provider must return a value even when the delegate is gone, hence the default snapshot.
    helper.snapshotProvider = [weak] {
        auto self = weak.lock();
        return self ? self->makeSnapshot() : CoreStateSnapshot{};
    };
    helper.onUIToCoreMessage = [weak](const UIToCoreMessage& message) {
        if (auto self = weak.lock()) self->handleUIToCoreMessage(message);
    };
    helper.onHelperExited = [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->resetForNewHelper();
        // Nothing of the UI is on screen any more, whatever it last reported.
        self->core_->setUIVisibility(false, false, false);
    };
}

// Runs both before a helper's first snapshot and after a helper's exit. If a helper vanished while
// the hot keys were suspended, nothing on its side could resume them and they would stay
// unregistered, so the suspension is lifted here.
void AppDelegate::resetForNewHelper() {
    core_->restartClientSequence();
    if (areHotKeysSuspended_) setHotKeysSuspended(false);
}

void AppDelegate::setHotKeysSuspended(bool suspended) {
    areHotKeysSuspended_ = suspended;
    if (suspended)
        hotKeyManager_->unregisterAll();
    else
        registerHotKeys();
}

void AppDelegate::installCoreCallbacks() {
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    EQCoreController& c = *core_;
    // One change feeds both displays: the status items are redrawn at once and a snapshot is
    // scheduled for the UI.
    c.setOnStateChange([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->renderStatusItems();
        self->uiHelper().scheduleSnapshotSend();
    });
    c.setOnVolumeKeyConfigChanged([weak] {
        if (auto self = weak.lock()) self->applyVolumeKeyConfiguration();
    });
    c.setOnHotKeysChanged([weak] {
        if (auto self = weak.lock()) self->registerHotKeys();
    });
    c.setOnHotKeySuspensionChanged([weak](bool suspended) {
        if (auto self = weak.lock()) self->setHotKeysSuspended(suspended);
    });
    c.setOnTCCPermissionRevocationDetected([weak] {
        if (auto self = weak.lock()) self->showOnboarding(1, true);
    });
    c.setOnPlayVerificationChime([weak](std::uint64_t probeID) {
        if (auto self = weak.lock()) self->uiHelper().send(CoreToUIMessage::PlayVerificationChime{probeID});
    });
    // With openMixer false nothing follows; otherwise the mixer is requested after a delay.
    c.setOnOnboardingCompleted([weak](bool openMixer) {
        if (!openMixer) return;
        dispatch::Queue::main().asyncAfter(onboardingMixerDelay, [weak] {
            if (auto self = weak.lock()) self->showMixer(false);
        });
    });
    c.setOnBackupExportReady([weak](const BinaryData& data, const std::string& name) {
        if (auto self = weak.lock()) self->uiHelper().send(CoreToUIMessage::BackupExportPayload{data, name});
    });
    c.setOnBackupImportResult([weak](bool success, const std::string& message) {
        if (auto self = weak.lock())
            self->uiHelper().send(CoreToUIMessage::BackupImportResult{success, message});
    });
    c.setOnUpdateCheckResult([weak](const UpdateCheckOutcome& outcome) {
        if (auto self = weak.lock()) self->uiHelper().send(CoreToUIMessage::UpdateCheckResult{outcome});
    });
    wireHUDNotice(c, [weak](CoreToUIMessage message) {
        if (auto self = weak.lock()) self->uiHelper().send(std::move(message));
    });
    // This callback keeps a copy of the termination function instead of a weak pointer, so it
    // works without the delegate.
    c.setOnQuitRequested([terminate = env_.requestTerminate] {
        if (terminate) terminate();
    });
}

void AppDelegate::installKeyCallbacks() {
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    volumeKeyInterceptor_->onAction = [weak](VolumeKeyAction action, VolumeKeyDecision) {
        if (auto self = weak.lock()) self->handleVolumeKeyAction(action);
    };
    volumeKeyInterceptor_->onAccessibilityOrTapStateChanged = [weak] {
        if (auto self = weak.lock()) self->core_->refreshAccessibilityTrust();
    };
    // The handlers above are set before the configuration is applied, so the first key event
    // already finds one. The hot keys below follow the same order.
    applyVolumeKeyConfiguration();

    hotKeyManager_->onAction = [weak](HotKeyAction action) {
        if (auto self = weak.lock()) self->handleHotKeyAction(action);
    };
    hotKeyManager_->onKeyboardInputSourceChanged = [weak] {
        if (auto self = weak.lock()) self->core_->notifyStateChange();
    };
    registerHotKeys();
}

// Reads the enabled flag and the bindings from the core at the moment of the call, so callers need
// only call it after a change. The registration errors go back to the core.
void AppDelegate::registerHotKeys() {
    core_->setHotKeyRegistrationErrors(
        hotKeyManager_->registerHotKeys(core_->state().hotKeysEnabled, core_->state().hotKeyBindings));
}

void AppDelegate::applyVolumeKeyConfiguration() {
    // The qualifier is needed: the member function of the same name hides the free one, and an
    // unqualified call would not compile.
    tavrix::applyVolumeKeyConfiguration(keysCore_, *volumeKeyInterceptor_);
}

void AppDelegate::handleHotKeyAction(HotKeyAction action) { tavrix::handleHotKeyAction(action, keysCore_); }

void AppDelegate::handleVolumeKeyAction(const VolumeKeyAction& action) {
    // volumeDetent_ is a member so that its state carries over from one key press to the next.
    tavrix::handleVolumeKeyAction(action, keysCore_, volumeDetent_);
}

void AppDelegate::installSignalHandlers() {
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    // The sources read the signals; they are never set to be ignored, which would discard them.
    for (int signo : {SIGTERM, SIGINT}) {
        auto source = dispatch::SignalSource::create(signo, dispatch::Queue::main());
        // A signal that cannot be watched is logged and skipped, and the other one is still set
        // up.
        if (!source) {
            log("Error: cannot watch signal " + std::to_string(signo));
            continue;
        }
        // The handler runs as ordinary work on the main queue and not in signal context, so
        // locking the pointer and calling the delegate are allowed. It is set before resume,
        // because a source starts out suspended.
        source->setEventHandler([weak] {
            if (auto self = weak.lock()) self->requestTerminate();
        });
        source->resume();
        // Keeping the source in the member vector holds it alive after this function returns.
        signalSources_.push_back(std::move(source));
    }
}

void AppDelegate::applicationWillTerminate() {
    // A second call returns here, so the steps below run at most once.
    if (terminated_) return;
    terminated_ = true;
    // The log is switched off before the other steps, so that the teardown does not write to it
    // when persistence is to be skipped.
    if (core_->state().skipPersistenceOnShutdown) {
        if (env_.disableLog)
            env_.disableLog();
        else
            SafeFileLogger::disableShared();
    }
    // The handlers are dropped before the keys are unregistered, so no hot key action reaches the
    // delegate during the teardown.
    hotKeyManager_->onAction = nullptr;
    hotKeyManager_->onKeyboardInputSourceChanged = nullptr;
    hotKeyManager_->unregisterAll();
    hotKeyManager_->invalidate();
    volumeKeyInterceptor_->shutdown();
    for (auto& source : signalSources_)
        source->cancel();
    signalSources_.clear();
    if (localIPCServer_) localIPCServer_->stop();
    localIPCServer_.reset();
    // The member is tested directly, because uiHelper() would create a supervisor just to
    // terminate it.
    if (uiHelper_) uiHelper_->terminate();
    // The core goes last, after the sources of keys, signals, IPC requests and UI messages have
    // been stopped.
    core_->shutdown();
}

} // namespace tavrix
