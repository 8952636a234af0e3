#pragma once
// The store as a snapshot from the core leaves it: the test edits the snapshot a core with its
// defaults would send and the store takes it through its own `apply`, so the mirrored fields
// reach only the states the core can report.

#include "TavrixShared/Protocol/CoreStateSnapshot.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <utility>

namespace tavrix::test {

template <class Edit> void givenSnapshot(EQStore& store, Edit&& edit) {
    CoreStateSnapshot snapshot;
    std::forward<Edit>(edit)(snapshot);
    store.apply(snapshot);
}

/// What a core that holds the store's mirrored state would send, having handled every command
/// the store numbered so far.
inline CoreStateSnapshot snapshotOf(const EQStore& store) {
    CoreStateSnapshot s;
    s.ackedClientSeq = store.clientSeqState().nextClientSeq();
    s.isOn = store.isOn();
    s.isBypassed = store.isBypassed();
    s.mixerEnabled = store.mixerEnabled();
    s.liveAllAppMeters = store.liveAllAppMeters();
    s.isEQWindowPinned = store.isEQWindowPinned();
    s.engineState = store.engineState();
    s.currentSampleRate = store.currentSampleRate();
    s.activePresetID = store.activePresetID();
    s.presets = store.presets();
    s.preset = store.preset();
    s.quickEQOffset = store.quickEQOffset();
    s.activeSlot = store.activeSlot();
    s.slotBPreset = store.slotBPreset();
    s.autoDeviceProfiles = store.autoDeviceProfiles();
    s.spectrumEnabled = store.spectrumEnabled();
    s.canUndo = store.canUndo();
    s.canRedo = store.canRedo();
    s.deletedPresetUndoBanner = store.deletedPresetUndoBanner();
    forEachPlainSetting(s, store, [](const char*, auto& value, const auto& field) { value = field(); });
    s.isAccessibilityTrustedForVolumeKeys = store.isAccessibilityTrustedForVolumeKeys();
    s.isVolumeKeyTapActive = store.isVolumeKeyTapActive();
    s.volumeKeyTapFailed = store.volumeKeyTapFailed();
    s.language = store.language();
    s.outputDevices = store.outputDevices();
    s.inputDevices = store.inputDevices();
    s.defaultOutputDeviceID = store.defaultOutputDeviceID();
    s.defaultOutputDeviceUID = store.defaultOutputDeviceUID();
    s.defaultInputDeviceID = store.defaultInputDeviceID();
    s.currentDeviceName = store.currentDeviceName();
    s.currentDeviceIsBT = store.currentDeviceIsBT();
    s.currentDeviceIsHeadphones = store.currentDeviceIsHeadphones();
    s.masterVolume = store.masterVolume();
    s.masterMuted = store.masterMuted();
    s.canHardwareControlMasterVolume = store.canHardwareControlMasterVolume();
    s.canControlMasterVolume = store.canControlMasterVolume();
    s.popoverMode = store.popoverMode();
    s.themeMode = store.themeMode();
    s.isQuickEQExpanded = store.isQuickEQExpanded();
    s.isMicLocked = store.isMicLocked();
    s.micLockStatus = store.micLockStatus();
    s.isSilentTapPermissionSuspected = store.isSilentTapPermissionSuspected();
    s.isSilentTapWarningDismissed = store.isSilentTapWarningDismissed();
    s.isHardTCCPermissionDenied = store.isHardTCCPermissionDenied();
    s.lastVerificationChimeFailedSilent = store.lastVerificationChimeFailedSilent();
    s.activeInputApps = store.activeInputApps();
    s.selectedBandID = store.selectedBandID();
    s.soloBandID = store.soloBandID();
    s.audioApps = store.audioApps();
    s.mixerRules = store.mixerRules();
    s.soloAppKey = store.soloAppKey();
    s.isAutoDuckingActive = store.isAutoDuckingActive();
    s.duckingExemptKeys.assign(store.duckingExemptKeys().begin(), store.duckingExemptKeys().end());
    for (const auto& [action, binding] : store.hotKeyBindings())
        s.hotKeyBindings.emplace(json::toRaw(action), binding);
    for (const auto& [action, status] : store.hotKeyRegistrationErrors())
        s.hotKeyRegistrationErrors.emplace(json::toRaw(action), status);
    s.mainTapAppKeys = store.mainTapAppKeys();
    s.slotTopologyGeneration = store.mainSlotTopologyGeneration();
    s.sidecarMeterAppKeys = store.sidecarMeterAppKeys();
    s.sidecarSlotTopologyGeneration = store.sidecarSlotTopologyGeneration();
    s.hasActiveRoutes = store.hasActiveRoutes();
    s.launchAtLoginEnabled = store.launchAtLoginEnabled();
    s.launchAtLoginStatus = store.launchAtLoginStatus();
    s.onboardingCompleted = store.onboardingCompleted();
    s.audioPermissionProbeStatus = store.audioPermissionProbeStatus();
    s.audioPermissionLastErrorCode = store.audioPermissionLastErrorCode();
    s.focusAppKey = store.focusAppKey();
    s.duckingDepthDB = store.duckingDepthDB();
    s.isFocusBubbleActive = store.isFocusBubbleActive();
    s.isSparkleLinked = store.isSparkleLinked();
    s.isAdHocBuild = store.isAdHocBuild();
    s.appSceneRules = store.appSceneRules();
    s.autoAppScenesEnabled = store.autoAppScenesEnabled();
    s.activeAutoSceneAppKey = store.activeAutoSceneAppKey();
    s.activeAutoSceneAppName = store.activeAutoSceneAppName();
    s.activeAutoScenePresetID = store.activeAutoScenePresetID();
    s.isMomentaryBypassed = store.isMomentaryBypassed();
    return s;
}

/// The core reports the store's state with one change: the test edits the snapshot of what the
/// store holds now and the store applies it, so everything the edit leaves alone stays.
template <class Edit> void givenCoreChange(EQStore& store, Edit&& edit) {
    CoreStateSnapshot snapshot = snapshotOf(store);
    std::forward<Edit>(edit)(snapshot);
    store.apply(snapshot);
}

} // namespace tavrix::test
