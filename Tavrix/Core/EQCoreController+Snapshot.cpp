/*
 * Copies the controller's state into one value that can be handed on without reaching back into
 * the controller. Most of it is a plain field copy; the engine's part comes through
 * enginePipelineView, which reduces the running pipelines to the app keys, slot generations and
 * route flag worth reporting. The same view serves the engine state callback, which compares it
 * with the last reported one to decide whether a notification is due.
 */
#include "Tavrix/Core/EQCoreController.hpp"

#include "Tavrix/Engine/ProcessTapEngine.hpp"

#include <algorithm>

namespace tavrix {

namespace {

// Looks the name up in the enum's JSON case table, so snapshot keys use the same spelling as the
// serialized enum. An action missing from the table yields an empty string.
std::string actionName(HotKeyAction action) {
    for (const auto& [value, name] : json::EnumCases<HotKeyAction>::cases)
        if (value == action) return std::string(name);
    return {};
}

} // namespace

// Reads the engine without a null check, so it must not run before construct() has created it.
// Fields of a pipeline that is not running keep their defaults, which makes two views of an idle
// engine compare equal.
EQCoreController::EnginePipelineView EQCoreController::enginePipelineView() const {
    EnginePipelineView v;
    const ProcessTapEngine& e = *engine;
    // A main pipeline that is merely in auto-start standby is reported like none at all, although
    // its aggregate exists.
    if (e.state().mainPipeline.aggID != coreaudio::noObject && !e.mainIsAutoStartStandby()) {
        v.mainTapAppKeys = e.state().mainPipeline.tapAppKeys;
        v.slotTopologyGeneration = e.state().mainPipeline.slotTopologyGeneration;
    }
    // The sidecar must also have a nonzero slot generation. One with an aggregate but generation 0
    // is left out, so its keys are not published without a matching layout.
    if (e.state().sidecar.aggID != coreaudio::noObject && e.state().sidecar.slotTopologyGeneration != 0) {
        v.sidecarMeterAppKeys = e.state().sidecar.tapAppKeys;
        v.sidecarSlotTopologyGeneration = e.state().sidecar.slotTopologyGeneration;
    }
    v.hasActiveRoutes =
        std::any_of(e.state().routePipelines.begin(), e.state().routePipelines.end(), [](const auto& entry) {
            // The pointer is tested before it is followed, so a null route entry counts as
            // inactive. One null entry beside one with a live aggregate still gives true.
            return entry.second && entry.second->aggID != coreaudio::noObject;
        });
    return v;
}

// Builds a full copy by value, so later changes to the controller do not show in a snapshot
// already taken. A new state field reaches the snapshot's readers only once it is copied here as
// well.
CoreStateSnapshot EQCoreController::makeSnapshot() const {
    CoreStateSnapshot s;
    for (const auto& [action, binding] : hotKeyBindings) s.hotKeyBindings[actionName(action)] = binding;
    // Status 0 means no error, so actions with that status are left out and an empty map means
    // that no failure is recorded.
    for (const auto& [action, status] : hotKeyRegistrationErrors)
        if (status != 0) s.hotKeyRegistrationErrors[actionName(action)] = status;

    s.ackedClientSeq = lastProcessedClientSeq;
    s.isOn = isOn;
    s.isBypassed = isBypassed;
    s.mixerEnabled = mixerEnabled;
    s.liveAllAppMeters = liveAllAppMeters;
    s.isEQWindowPinned = isEQWindowPinned;
    s.engineState = engineState;
    s.currentSampleRate = currentSampleRate;
    s.activePresetID = activePresetID;
    s.presets = presets;
    // This is the live curve. It can be ahead of the active preset's entry in presets, and of
    // slotBPreset while slot B is active.
    s.preset = preset;
    s.quickEQOffset = quickEQOffset;
    s.activeSlot = activeSlot;
    s.slotBPreset = slotBPreset;
    s.autoDeviceProfiles = autoDeviceProfiles;
    s.spectrumEnabled = spectrumEnabled;
    s.canUndo = canUndo;
    s.canRedo = canRedo;
    s.deletedPresetUndoBanner = deletedPresetUndoBanner;
    s.volumeKeyInterceptEnabled = volumeKeyInterceptEnabled;
    s.replaceNativeVolumeHUD = replaceNativeVolumeHUD;
    s.isAccessibilityTrustedForVolumeKeys = isAccessibilityTrustedForVolumeKeys;
    s.isVolumeKeyTapActive = isVolumeKeyTapActive;
    s.volumeKeyTapFailed = volumeKeyTapFailed;
    s.language = language;
    s.showEQMenuIcon = showEQMenuIcon;
    s.outputDevices = outputDevices;
    s.inputDevices = inputDevices;
    s.defaultOutputDeviceID = defaultOutputDeviceID;
    s.defaultOutputDeviceUID = defaultOutputDeviceUID;
    s.defaultInputDeviceID = defaultInputDeviceID;
    s.currentDeviceName = currentDeviceName;
    s.currentDeviceIsBT = currentDeviceIsBT;
    s.currentDeviceIsHeadphones = currentDeviceIsHeadphones;
    s.masterVolume = masterVolume;
    s.masterMuted = masterMuted;
    s.canHardwareControlMasterVolume = canHardwareControlMasterVolume;
    s.canControlMasterVolume = canControlMasterVolume;
    s.softwareMasterVolumeEnabled = softwareMasterVolumeEnabled;
    s.autoExcludeDAWVoIP = autoExcludeDAWVoIP;
    s.autoHeadphoneCrossfeed = autoHeadphoneCrossfeed;
    s.menuBarScrollEnabled = menuBarScrollEnabled;
    s.menuBarScrollInverted = menuBarScrollInverted;
    s.popoverMode = popoverMode;
    s.themeMode = themeMode;
    s.isQuickEQExpanded = isQuickEQExpanded;
    s.isMicLocked = isMicLocked;
    s.micLockStatus = micLockStatus;
    s.isSilentTapPermissionSuspected = isSilentTapPermissionSuspected;
    s.isSilentTapWarningDismissed = isSilentTapWarningDismissed;
    s.isHardTCCPermissionDenied = isHardTCCPermissionDenied;
    s.lastVerificationChimeFailedSilent = lastVerificationChimeFailedSilent;
    s.keepBuiltInMicForBT = keepBuiltInMicForBT;
    s.activeInputApps = activeInputApps;
    s.selectedBandID = selectedBandID;
    s.soloBandID = soloBandID;
    s.audioApps = audioApps;
    s.mixerRules = mixerRules;
    s.soloAppKey = soloAppKey;
    s.autoDuckingEnabled = autoDuckingEnabled;
    s.isAutoDuckingActive = isAutoDuckingActive;
    s.duckingExemptKeys.assign(duckingExemptKeys.begin(), duckingExemptKeys.end());
    s.loudnessEnabled = loudnessEnabled;
    s.hotKeysEnabled = hotKeysEnabled;
    s.allowExternalURLAutomation = allowExternalURLAutomation;
    s.onboardingCompleted = onboardingCompleted;
    s.audioPermissionProbeStatus = audioPermissionProbeStatus;
    s.audioPermissionLastErrorCode = audioPermissionLastErrorCode;
    s.surroundPolicy = surroundPolicy;
    s.focusAppKey = focusAppKey;
    s.warmDuckingEnabled = warmDuckingEnabled;
    s.duckingDepthDB = duckingDepthDB;
    s.automaticUpdateChecksEnabled = automaticUpdateChecksEnabled;
    s.appSceneRules = appSceneRules;
    s.autoAppScenesEnabled = autoAppScenesEnabled;
    s.activeAutoSceneAppKey = activeAutoSceneAppKey;
    s.activeAutoSceneAppName = activeAutoSceneAppName;
    s.activeAutoScenePresetID = activeAutoScenePresetID;
    s.isMomentaryBypassed = isMomentaryBypassed;

    // The view is a local copy, so its key lists can be moved out instead of being copied a second
    // time.
    EnginePipelineView pipelines = enginePipelineView();
    s.mainTapAppKeys = std::move(pipelines.mainTapAppKeys);
    s.slotTopologyGeneration = pipelines.slotTopologyGeneration;
    s.sidecarMeterAppKeys = std::move(pipelines.sidecarMeterAppKeys);
    s.sidecarSlotTopologyGeneration = pipelines.sidecarSlotTopologyGeneration;
    s.hasActiveRoutes = pipelines.hasActiveRoutes;

    // A login item still waiting for approval counts as enabled here; the status on the next line
    // lets a reader tell the two apart. Both come from the cached value, so taking a snapshot does
    // not query the login service.
    s.launchAtLoginEnabled = isEnabledOrPendingApproval(cachedLoginItemStatus);
    s.launchAtLoginStatus = cachedLoginItemStatus;
    s.isFocusBubbleActive = isFocusBubbleActive();
    // The update checker is optional; without one both flags are false.
    s.isSparkleLinked = updateChecker && updateChecker->isSparkleLinked();
    s.isAdHocBuild = updateChecker && updateChecker->isAdHocBuild();
    return s;
}

} // namespace tavrix
