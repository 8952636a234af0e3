/*
 * Holds the UI's copy of the core's state and passes commands the other way. A snapshot enters
 * through apply, which overwrites the fields one by one and then runs the callbacks; a command
 * leaves through send with a sequence number from clientSeqState, which also evaluates the number
 * a snapshot acknowledges. The didSet hooks keep a few derived flags in step with the fields they
 * come from. Callbacks are optional, and an event without one is dropped.
 */
#include "TavrixUI/Shell/Model/EQStore.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "TavrixShared/Model/FilterType.hpp"

namespace tavrix {

// Counts a suspected silent tap as running along with the active state; any other alternative is
// not running.
bool isEngineRunning(const EngineState& state) {
    return std::holds_alternative<EngineState::Active>(state.value) ||
           std::holds_alternative<EngineState::PermissionSuspectedSilentTap>(state.value);
}

std::map<HotKeyAction, HotKeyBinding> EQStore::defaultHotKeyBindings() {
    std::map<HotKeyAction, HotKeyBinding> out;
    // Walks the enum's case table, so an action listed there gets its default binding without a
    // change here.
    for (auto [action, name] : json::EnumCases<HotKeyAction>::cases) out.emplace(action, defaultBinding(action));
    return out;
}

std::optional<UUID> EQStore::firstBandID(const EQPreset& preset) {
    if (preset.bands.empty()) return std::nullopt;
    return preset.bands.front().id;
}

EQStore::EQStore(std::shared_ptr<SharedTelemetryRegion> telemetry) : sharedTelemetry(std::move(telemetry)) {
    // The hooks capture this, so the store must stay at one address while they can run; in a
    // copied or moved store they would still write to the old one.
    isOn.didSet = [this] { cachedIsOn_ = isOn(); };
    spectrumEnabled.didSet = [this] { cachedSpectrumEnabled_ = spectrumEnabled(); };
    engineState.didSet = [this] { cachedEngineActive_ = isEngineRunning(engineState()); };
    preset.didSet = [this] { refreshDynamicBandCache(); };
    soloBandID.didSet = [this] { refreshDynamicBandCache(); };

    // The starting values were in place before the hooks were attached, so the derived flags are
    // filled once by hand.
    cachedIsOn_ = isOn();
    cachedEngineActive_ = isEngineRunning(engineState());
    cachedSpectrumEnabled_ = spectrumEnabled();
    refreshDynamicBandCache();
}

void EQStore::refreshDynamicBandCache() {
    // A soloed band rules the flag out whatever the preset holds, even when that band is itself
    // dynamic.
    if (soloBandID()) {
        cachedHasAnyDynamicBand_ = false;
        return;
    }
    cachedHasAnyDynamicBand_ = false;
    for (const EQBand& band : preset().bands) {
        const bool gainType =
            band.type == FilterType::lowshelf || band.type == FilterType::peaking || band.type == FilterType::highshelf;
        // One band that passes all three tests is enough, so the search stops there. A disabled
        // peaking band, or an enabled band of a type outside the three above, does not count.
        if (band.enabled && gainType && band.isDynamicActive()) {
            cachedHasAnyDynamicBand_ = true;
            return;
        }
    }
}

void EQStore::apply(const CoreStateSnapshot& s) {
    // Runs before any field changes and does not gate them: the rest of the snapshot is applied
    // whatever it finds.
    clientSeqState.evaluateSnapshot(s.ackedClientSeq, dispatch::uptime());
    // Read now because the set further down overwrites it, and the comparison at the end needs the
    // old theme.
    const AppThemeMode themeBefore = themeMode();

    isOn.set(s.isOn);
    isBypassed.set(s.isBypassed);
    isMomentaryBypassed.set(s.isMomentaryBypassed);
    mixerEnabled.set(s.mixerEnabled);
    liveAllAppMeters.set(s.liveAllAppMeters);
    isEQWindowPinned.set(s.isEQWindowPinned);
    engineState.set(s.engineState);
    currentSampleRate.set(s.currentSampleRate);
    activePresetID.set(s.activePresetID);
    presets.set(s.presets);
    // A refresh from here still reads the previous soloBandID, which is set further down, so the
    // dynamic-band flag is settled only once both are in.
    preset.set(s.preset);
    quickEQOffset.set(s.quickEQOffset);
    activeSlot.set(s.activeSlot);
    slotBPreset.set(s.slotBPreset);
    autoDeviceProfiles.set(s.autoDeviceProfiles);
    spectrumEnabled.set(s.spectrumEnabled);
    canUndo.set(s.canUndo);
    canRedo.set(s.canRedo);
    deletedPresetUndoBanner.set(s.deletedPresetUndoBanner);
    volumeKeyInterceptEnabled.set(s.volumeKeyInterceptEnabled);
    replaceNativeVolumeHUD.set(s.replaceNativeVolumeHUD);
    isAccessibilityTrustedForVolumeKeys.set(s.isAccessibilityTrustedForVolumeKeys);
    isVolumeKeyTapActive.set(s.isVolumeKeyTapActive);
    volumeKeyTapFailed.set(s.volumeKeyTapFailed);
    language.set(s.language);
    showEQMenuIcon.set(s.showEQMenuIcon);
    outputDevices.set(s.outputDevices);
    inputDevices.set(s.inputDevices);
    defaultOutputDeviceID.set(s.defaultOutputDeviceID);
    defaultOutputDeviceUID.set(s.defaultOutputDeviceUID);
    defaultInputDeviceID.set(s.defaultInputDeviceID);
    currentDeviceName.set(s.currentDeviceName);
    currentDeviceIsBT.set(s.currentDeviceIsBT);
    currentDeviceIsHeadphones.set(s.currentDeviceIsHeadphones);
    masterVolume.set(s.masterVolume);
    masterMuted.set(s.masterMuted);
    canHardwareControlMasterVolume.set(s.canHardwareControlMasterVolume);
    canControlMasterVolume.set(s.canControlMasterVolume);
    softwareMasterVolumeEnabled.set(s.softwareMasterVolumeEnabled);
    autoExcludeDAWVoIP.set(s.autoExcludeDAWVoIP);
    autoHeadphoneCrossfeed.set(s.autoHeadphoneCrossfeed);
    menuBarScrollEnabled.set(s.menuBarScrollEnabled);
    menuBarScrollInverted.set(s.menuBarScrollInverted);
    popoverMode.set(s.popoverMode);
    themeMode.set(s.themeMode);
    isQuickEQExpanded.set(s.isQuickEQExpanded);
    isMicLocked.set(s.isMicLocked);
    micLockStatus.set(s.micLockStatus);
    isSilentTapPermissionSuspected.set(s.isSilentTapPermissionSuspected);
    isSilentTapWarningDismissed.set(s.isSilentTapWarningDismissed);
    isHardTCCPermissionDenied.set(s.isHardTCCPermissionDenied);
    lastVerificationChimeFailedSilent.set(s.lastVerificationChimeFailedSilent);
    keepBuiltInMicForBT.set(s.keepBuiltInMicForBT);
    activeInputApps.set(s.activeInputApps);
    selectedBandID.set(s.selectedBandID);
    soloBandID.set(s.soloBandID);
    audioApps.set(s.audioApps);
    mixerRules.set(s.mixerRules);
    appSceneRules.set(s.appSceneRules);
    autoAppScenesEnabled.set(s.autoAppScenesEnabled);
    activeAutoSceneAppKey.set(s.activeAutoSceneAppKey);
    activeAutoSceneAppName.set(s.activeAutoSceneAppName);
    activeAutoScenePresetID.set(s.activeAutoScenePresetID);
    soloAppKey.set(s.soloAppKey);
    focusAppKey.set(s.focusAppKey);
    surroundPolicy.set(s.surroundPolicy);
    autoDuckingEnabled.set(s.autoDuckingEnabled);
    warmDuckingEnabled.set(s.warmDuckingEnabled);
    duckingDepthDB.set(s.duckingDepthDB);
    isAutoDuckingActive.set(s.isAutoDuckingActive);
    isFocusBubbleActive.set(s.isFocusBubbleActive);
    loudnessEnabled.set(s.loudnessEnabled);
    hotKeysEnabled.set(s.hotKeysEnabled);
    // Raw names that match no known action are skipped. The new map replaces the old one whole, so
    // an action missing from the snapshot ends up with no entry, not with its default.
    std::map<HotKeyAction, HotKeyBinding> bindings;
    for (const auto& [raw, binding] : s.hotKeyBindings)
        if (auto action = json::fromRaw<HotKeyAction>(raw)) bindings.emplace(*action, binding);
    hotKeyBindings.set(std::move(bindings));
    std::map<HotKeyAction, int32_t> errors;
    for (const auto& [raw, status] : s.hotKeyRegistrationErrors)
        if (auto action = json::fromRaw<HotKeyAction>(raw)) errors.emplace(*action, status);
    hotKeyRegistrationErrors.set(std::move(errors));
    allowExternalURLAutomation.set(s.allowExternalURLAutomation);
    launchAtLoginEnabled.set(s.launchAtLoginEnabled);
    launchAtLoginStatus.set(s.launchAtLoginStatus);
    onboardingCompleted.set(s.onboardingCompleted);
    audioPermissionProbeStatus.set(s.audioPermissionProbeStatus);
    audioPermissionLastErrorCode.set(s.audioPermissionLastErrorCode);
    automaticUpdateChecksEnabled.set(s.automaticUpdateChecksEnabled);
    isSparkleLinked.set(s.isSparkleLinked);
    isAdHocBuild.set(s.isAdHocBuild);

    // These are assigned directly, without a set call, and must be in place before the callbacks
    // below so that a handler reading them gets the new values.
    duckingExemptKeys = std::set<std::string>(s.duckingExemptKeys.begin(), s.duckingExemptKeys.end());
    mainTapAppKeys = s.mainTapAppKeys;
    mainSlotTopologyGeneration = s.slotTopologyGeneration;
    sidecarMeterAppKeys = s.sidecarMeterAppKeys;
    sidecarSlotTopologyGeneration = s.sidecarSlotTopologyGeneration;
    hasActiveRoutes = s.hasActiveRoutes;

    // Handlers run last so that they see the complete snapshot. The theme handler needs a real
    // change of theme; the other two run for every snapshot, in this order.
    if (themeMode() != themeBefore && onThemeChanged) onThemeChanged();
    if (onMixerLayoutChanged) onMixerLayoutChanged();
    if (onStateChange) onStateChange();
}

void EQStore::send(UICommand command, bool markLocalEdit) {
    // A number is taken even when no handler is attached, so the sequence moves on although
    // nothing is sent.
    const uint64_t seq = clientSeqState.allocateSeq(markLocalEdit, dispatch::uptime());
    if (onSendMessage) onSendMessage(UIToCoreMessage::Command{seq, std::move(command)});
}

void EQStore::handleUpdateCheckResult(const UpdateCheckOutcome& outcome) {
    // Cleared first, so whatever reacts to the outcome finds the check already finished.
    isCheckingForUpdates.set(false);
    latestUpdateOutcome.set(outcome);
}

void EQStore::handleBackupExportPayload(const BinaryData& data, const std::string& suggestedFileName) {
    if (onBackupExportPayload) onBackupExportPayload(data, suggestedFileName);
}

void EQStore::handleBackupImportResult(bool success, const std::string& message) {
    if (onBackupImportResult) onBackupImportResult(success, message);
}

void EQStore::setEditorKeyWindow(bool isKey) { isEditorKeyWindow = isKey; }

void EQStore::teardown() {}

} // namespace tavrix
