/*
 * Starts and stops the controller, and in between keeps engine, listeners and deferred work in
 * step with the visible UI. start installs the process listeners before its first look at the
 * applications, then either enables the engine or leaves that to the first setUIVisibility call
 * that shows a window. shutdown goes in order: deferred work, listeners, saves, then the engine.
 * Queued work and observers hold weak references, so a callback that arrives after the controller
 * is gone does nothing.
 */
#include "Tavrix/Core/EQCoreController.hpp"

#include "Tavrix/Engine/ProcessTapEngine.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"

#include <algorithm>
#include <cctype>

namespace tavrix {

void EQCoreController::start(bool mixerWillShow, bool needsOnboarding) {
    const auto outcome = LegacyConfigMigrator::migrateLoginItemIfNeeded(
        LegacyConfigMigrator::defaultLaunchAgentsDirectory(home), AppIdentity::appSupportDirectory(home),
        LegacyConfigMigrator::defaultLegacyLaunchAgentPlistNames(), env_.launchctlBootout,
        [this] { return isEnabledOrPendingApproval(loginItemHelper.setEnabled(true)); });
    if (outcome.is<LegacyLoginItemMigrationOutcome::MigratedToCurrentLoginItem>())
        log("Migrated legacy LaunchAgent to " + std::string(AppIdentity::appName) +
            " Login Item (SMAppService) without duplicates");

    loginItemHelper.removeLegacyLaunchAgentIfManaged();
    cachedLoginItemStatus = loginItemHelper.currentStatus();

    refreshOutputDeviceState();
    enforceInputRouting(true);
    if (isMicLocked) micLockManager->setLocked(true);

    processManager->installServiceRestartListener();
    processManager->installProcessListListener();
    processManager->refreshProcessListeners();
    processManager->installInputRunningListeners(std::nullopt);

    refreshAudioApps();
    // Needs the input applications that refreshAudioApps has just collected. That call evaluates
    // ducking itself when the list changes, so this one covers the unchanged case.
    evaluateAutoDucking();
    evaluateAutoAppScenes();

    savePresetLibrary(false);
    saveMixerConfig(false);
    pushMixerState(mixerWillShow);

    // While onboarding is pending, didStartEngineProcessing is not set here, which lets
    // setUIVisibility enable the engine once the popover or editor is shown.
    if (needsOnboarding) {
        isOn = false;
        engineState = EngineState{EngineState::Off{}};
    } else {
        didStartEngineProcessing = true;
        setEnabled(true);
    }

    scheduleMemoryRelief(startMemoryReliefDelay, nullptr);
    if (automaticUpdateChecksEnabled && updateChecker) updateChecker->setAutomaticChecksEnabled(true);
}

// Queues one release of free memory after the delay. With keepIn the item is also stored there, so
// the caller can cancel it; without it, as in start, nothing here can call the release back. The
// callback clears idleMallocReliefWorkItem by name, so keepIn must point to that member.
void EQCoreController::scheduleMemoryRelief(double delay, dispatch::WorkItem* keepIn) {
    const bool kept = keepIn != nullptr;
    dispatch::WorkItem item([weak = weak_from_this(), kept] {
        auto self = weak.lock();
        if (!self) return;
        if (kept) self->idleMallocReliefWorkItem = {};
        // Checked when the item fires, because a window may have opened during the delay.
        if (!self->isPopoverOpen && !self->isEditorOpen && self->env_.releaseFreeMemory) self->env_.releaseFreeMemory();
    });
    if (keepIn) *keepIn = item;
    dispatch::Queue::main().asyncAfter(delay, item);
}

namespace {

void cancelAndClear(dispatch::WorkItem& item) {
    if (item) item.cancel();
    item = {};
}

} // namespace

void EQCoreController::shutdown() {
    if (activeUpdateTask) *activeUpdateTask = false;
    activeUpdateTask.reset();

    removeWorkspaceObservers();
    if (appDidBecomeActiveObserver) env_.workspace.removeObserver(*appDidBecomeActiveObserver);
    appDidBecomeActiveObserver.reset();

    for (dispatch::WorkItem* item : {&devicesDebounceWorkItem, &duckRestoreWorkItem, &stickyAppExpiryWorkItem,
                                     &appSceneTimerWorkItem, &idleMallocReliefWorkItem, &deletedPresetBannerWorkItem})
        cancelAndClear(*item);
    deletedPresetBackup.reset();
    // Delayed saves are dropped because the two saves below write the current state, unless
    // persistence is to be skipped.
    persistence->cancelPendingSaves();

    cancelDelayedInputEnforcement();
    processManager->removeAllListeners();
    removeDeviceListeners();

    // The manager's own stop releases the lock without reporting "unlocked", so the stored
    // wish survives the save below and the next start locks again.
    micLockManager->shutdown();

    if (!skipPersistenceOnShutdown) {
        savePresetLibrary(true);
        saveMixerConfig(true);
    }
    persistence->waitForQueuedWrites();
    removeMasterVolumeListeners();
    engine->shutdown();
}

void EQCoreController::setUIVisibility(bool popoverOpen, bool editorVisible, bool editorOccluded) {
    const bool popoverWasOpen = isPopoverOpen;
    // Taken before the members are overwritten: the refreshes below run on a change from hidden to
    // shown, not on repeated reports of the same state.
    const bool editorWasShown = isEditorOpen && !isEditorOccludedOrHidden;
    isPopoverOpen = popoverOpen;
    isEditorOpen = editorVisible;
    isEditorOccludedOrHidden = editorVisible && editorOccluded;

    // Covers a start that stopped for onboarding: the first visible window enables the engine, and
    // the flag keeps later calls from switching it on again after it was turned off.
    if ((popoverOpen || editorVisible) && !didStartEngineProcessing) {
        didStartEngineProcessing = true;
        setEnabled(true);
    }
    if (popoverOpen) {
        if (!popoverWasOpen) {
            cachedLoginItemStatus = loginItemHelper.currentStatus();
            refreshOutputDeviceState();
            refreshAudioApps();
            installWorkspaceObservers();
        }
    } else if (popoverWasOpen) {
        // The expiry item and the workspace observers serve the application list in the popover,
        // and their handlers do nothing while it is closed.
        cancelAndClear(stickyAppExpiryWorkItem);
        removeWorkspaceObservers();
    }
    const bool editorShown = isEditorOpen && !isEditorOccludedOrHidden;
    if (editorShown && !editorWasShown) {
        refreshOutputDeviceState();
    } else if (!editorVisible) {
        // Closing the editor ends band solo and momentary bypass, whereas an editor that is open
        // but covered keeps both.
        soloBandID.reset();
        isMomentaryBypassed = false;
    }
    pushDSPState();
    pushMixerState(isPopoverOpen);

    cancelAndClear(idleMallocReliefWorkItem);
    if (!popoverOpen && !editorVisible) scheduleMemoryRelief(idleMemoryReliefDelay, &idleMallocReliefWorkItem);
    notifyStateChange();
}

void EQCoreController::installWorkspaceObservers() {
    // A set launch token stands for both observers, since the two are added and removed together.
    // Without this check a second call would overwrite the tokens and lose the means to remove the
    // first pair.
    if (workspaceLaunchObserver) return;
    auto handler = [weak = weak_from_this()](const workspace::WorkspaceNotification&) {
        auto self = weak.lock();
        if (!self || !self->isPopoverOpen || !self->refreshAudioApps()) return;
        self->pushMixerState(true);
        self->notifyStateChange();
    };
    workspaceLaunchObserver =
        env_.workspace.addObserver(workspace::WorkspaceEvent::didLaunchApplication, dispatch::Queue::main(), handler);
    workspaceTerminateObserver = env_.workspace.addObserver(workspace::WorkspaceEvent::didTerminateApplication,
                                                            dispatch::Queue::main(), handler);
}

void EQCoreController::removeWorkspaceObservers() {
    for (auto* token : {&workspaceLaunchObserver, &workspaceTerminateObserver}) {
        if (*token) env_.workspace.removeObserver(**token);
        token->reset();
    }
}

LoginItemStatus EQCoreController::refreshLoginItemStatus(bool notify) {
    const LoginItemStatus status = loginItemHelper.currentStatus();
    const bool changed = status != cachedLoginItemStatus;
    cachedLoginItemStatus = status;
    if (notify && changed) notifyStateChange();
    return status;
}

void EQCoreController::refreshAccessibilityTrust() {
    const bool trusted = env_.accessibilityTrust.isTrusted();
    const bool changed = trusted != isAccessibilityTrustedForVolumeKeys;
    isAccessibilityTrustedForVolumeKeys = trusted;
    if (changed) notifyStateChange();
    if (onVolumeKeyConfigChanged) onVolumeKeyConfigChanged();
}

void EQCoreController::setVolumeKeyTapState(bool active, bool failed) {
    const bool changed = active != isVolumeKeyTapActive || failed != volumeKeyTapFailed;
    isVolumeKeyTapActive = active;
    volumeKeyTapFailed = failed;
    if (changed) notifyStateChange();
}

void EQCoreController::setHotKeyRegistrationErrors(const std::map<HotKeyAction, std::int32_t>& errors) {
    // A status of zero counts as success and is dropped: {a: 0, b: 5} stores just b, and a report
    // of successes alone clears earlier errors.
    std::map<HotKeyAction, std::int32_t> failed;
    for (const auto& [action, status] : errors)
        if (status != 0) failed[action] = status;
    if (failed == hotKeyRegistrationErrors) return;
    hotKeyRegistrationErrors = std::move(failed);
    notifyStateChange();
}

void EQCoreController::setVolumeKeyInterceptEnabled(bool enabled) {
    if (enabled == volumeKeyInterceptEnabled) return;
    volumeKeyInterceptEnabled = enabled;
    isAccessibilityTrustedForVolumeKeys = env_.accessibilityTrust.isTrusted();
    saveMixerConfig(false);
    if (onVolumeKeyConfigChanged) onVolumeKeyConfigChanged();
    notifyStateChange();
}

void EQCoreController::setReplaceNativeVolumeHUD(bool enabled) {
    if (enabled == replaceNativeVolumeHUD) return;
    replaceNativeVolumeHUD = enabled;
    saveMixerConfig(false);
    if (onVolumeKeyConfigChanged) onVolumeKeyConfigChanged();
    notifyStateChange();
}

void EQCoreController::requestVolumeKeyAccessibilityPermission() {
    isAccessibilityTrustedForVolumeKeys = env_.accessibilityTrust.requestTrust(true);
    if (!isAccessibilityTrustedForVolumeKeys) env_.workspace.openURL(accessibilityPaneURL);
    if (onVolumeKeyConfigChanged) onVolumeKeyConfigChanged();
    notifyStateChange();
}

// Software gain applies where the device offers no hardware volume, and it needs a known output
// device: an ID of 0 or an empty UID turns it off.
bool EQCoreController::isSoftwareMasterVolumeActive() const {
    return !canHardwareControlMasterVolume && softwareMasterVolumeEnabled && defaultOutputDeviceID != 0 &&
           !currentDeviceUID.empty();
}

// isOn is set before evaluateAutoDucking, which reads it: switching off makes that call cancel a
// pending restore and clear ducking. Switching off also drops band solo, application solo and
// focus, so they do not come back when processing is enabled again.
void EQCoreController::setEnabled(bool on) {
    if (on) {
        didStartEngineProcessing = true;
        isOn = true;
        evaluateAutoDucking();
        pushSoftwareMasterGain();
        pushMixerState(isPopoverOpen);
    } else {
        isOn = false;
        soloBandID.reset();
        soloAppKey.reset();
        focusAppKey.reset();
        evaluateAutoDucking();
    }
    engine->setEnabled(on, dspInputs());
    if (on) pushMixerState(isPopoverOpen);
    notifyStateChange();
}

double EQCoreController::currentLoudnessAmount() const { return loudnessAmount(pushFacts()); }

bool EQCoreController::isFocusBubbleActive() const { return focusBubbleActive(pushFacts()); }

} // namespace tavrix
