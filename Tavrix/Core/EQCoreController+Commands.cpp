/*
 * Turns a UICommand into a change on the controller. handleCommand notes the client's sequence
 * number, then visits the command with a router built for that one call. The overload for the
 * command's type either edits a field here or hands over to a controller method. Where a handler
 * edits a field itself, it stores first, then pushes or saves as needed, and tells onStateChange
 * once the new state is in place. Overloads for plain settings are generated from a macro table,
 * the rest are written by hand. No lock is taken here, so callers must not run two commands at
 * once.
 */
#include "Tavrix/Core/EQCoreController.hpp"

#include "Tavrix/Devices/AudioDeviceEnumeration.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"

#include <algorithm>

namespace tavrix {

/// Every case of UICommand, one handler each; a case without a handler does not compile.
struct EQCoreController::CommandRouter {
    // A reference, so the router owns nothing and must not outlive the controller; handleCommand
    // builds it as a temporary for one visit.
    EQCoreController& c;
    using U = UICommand;

    /// The stored value replaced and saved at once; the same value changes nothing.
    template <class T> void storeAndSave(T& field, const T& value) const {
        // The comparison comes first so that a repeated command causes neither a disk write nor a
        // notification.
        if (field == value) return;
        field = value;
        c.saveMixerConfig(false);
        // The callback is optional and runs last, when the field already holds the new value and
        // the save has been requested.
        if (c.onStateChange) c.onStateChange();
    }
    /// The stored value replaced and saved after the debounce; the same value changes nothing.
    template <class T> void storeAndScheduleSave(T& field, const T& value) const {
        if (field == value) return;
        field = value;
        // Meant for settings that may change several times in a row: the field is current at once,
        // only the write to disk waits.
        c.scheduleMixerSave();
        if (c.onStateChange) c.onStateChange();
    }
    // The negated value is a temporary, so the reference passed on does not alias the field while
    // it is overwritten. It also differs from the field by construction, so the equality check
    // above does not stop a flip.
    void flipAndScheduleSave(bool& field) const { storeAndScheduleSave(field, !field); }
    /// A setting whose command only stores it: a value is saved at once, a toggle after the debounce.
    template <class T, class Command> void storePlainSetting(T& field, const Command& x) const {
        // Chosen at compile time from the shape of the command: one with a value member assigns
        // that value, one without is taken as a toggle. A toggle needs a bool field, because the
        // other branch binds it to bool&.
        if constexpr (requires { x.value; })
            storeAndSave(field, x.value);
        else
            flipAndScheduleSave(field);
    }
// Expands to nothing. A setting marked own therefore needs a handwritten overload below, or
// std::visit fails to compile for its command.
#define TAVRIX_ROUTE_own(name, Command)
// Generates the whole handler for a setting whose command has no effect beyond storing, saving and
// notifying.
#define TAVRIX_ROUTE_stored(name, Command)                                                                             \
    void operator()(const U::Command& x) const { storePlainSetting(c.name, x); }
// Pastes the row's kind onto the prefix to pick one of the two macros above, so a kind other than
// own or stored does not compile. The type, the initial value and any extra columns are dropped
// here.
#define TAVRIX_ROUTE_PLAIN_SETTING(type, name, initial, kind, Command, ...) TAVRIX_ROUTE_##kind(name, Command)
    // Expands the shared settings table in place; the helper macros are undefined right after it
    // so they do not leak into later code.
    TAVRIX_PLAIN_SETTINGS(TAVRIX_ROUTE_PLAIN_SETTING)
#undef TAVRIX_ROUTE_PLAIN_SETTING
#undef TAVRIX_ROUTE_stored
#undef TAVRIX_ROUTE_own

    void operator()(const U::SetEnabled& x) const { c.setEnabled(x.value); }
    void operator()(const U::SetBypass& x) const { c.setBypass(x.value); }
    // Unlike setBypass, this leaves isBypassed, the band solo and the saved config alone: the
    // state is temporary and is not scheduled for saving. dspInputs combines both bypass flags, so
    // releasing this one returns to whatever the lasting bypass says.
    void operator()(const U::SetMomentaryBypass& x) const {
        if (c.isMomentaryBypassed == x.value) return;
        c.isMomentaryBypassed = x.value;
        c.pushDSPState();
        c.pushMixerState(c.isPopoverOpen);
        if (c.onStateChange) c.onStateChange();
    }
    void operator()(const U::ToggleBandSolo& x) const { c.toggleBandSolo(x.value); }
    void operator()(const U::SwitchABSlot& x) const { c.switchABSlot(x.value); }
    void operator()(const U::CopySlotAToBOrBack&) const { c.copySlotAToBOrBack(); }
    void operator()(const U::ToggleSpectrum&) const { c.toggleSpectrum(); }
    void operator()(const U::ToggleAutoDeviceProfiles&) const { c.toggleAutoDeviceProfiles(); }
    // Written by hand because the command carries a value, which storePlainSetting would save at
    // once, while this setting is saved after the debounce.
    void operator()(const U::SetEQWindowPinned& x) const { storeAndScheduleSave(c.isEQWindowPinned, x.value); }
    void operator()(const U::ApplyAutoPreamp&) const { c.applyAutoPreamp(); }
    void operator()(const U::SetCrossfeed& x) const { c.setCrossfeed(x.value); }
    void operator()(const U::SetLimiterEnabled& x) const { c.setLimiterEnabled(x.value); }
    void operator()(const U::SetBassMagic& x) const { c.setBassMagic(x.amount, x.cutoffHz, x.undo); }
    void operator()(const U::SetBandDynamic& x) const { c.setBandDynamic(x.bandID, x.rangeDB, x.thresholdDB, x.undo); }
    void operator()(const U::ResetActivePreset&) const { c.resetActivePreset(); }
    void operator()(const U::ApplyPreset& x) const { c.applyPreset(x.preset, x.selectedBandID, x.undo); }
    void operator()(const U::AddBand& x) const { c.addBand(x.freq, x.gain); }
    void operator()(const U::RemoveBand& x) const { c.removeBand(x.value); }
    void operator()(const U::SelectPreset& x) const { c.selectPreset(x.id, x.recordDeviceMapping); }
    void operator()(const U::SaveCurrentAsNewPreset& x) const { c.saveCurrentAsNewPreset(x.presetName); }
    void operator()(const U::DeleteActiveCustomPreset&) const { c.deleteActiveCustomPreset(); }
    void operator()(const U::UndoLastPresetDeletion&) const { c.undoLastPresetDeletion(); }
    void operator()(const U::DismissDeletedPresetBanner&) const { c.dismissDeletedPresetBanner(); }
    void operator()(const U::ApplyReferenceProfile& x) const {
        c.applyReferenceProfile(x.id, x.profileName, x.preset, x.bindToCurrentDevice);
    }
    void operator()(const U::ImportConfirmedPreset& x) const { c.importConfirmedPreset(x.presetName, x.preset); }
    void operator()(const U::BeginUndoTransaction&) const { c.beginUndoTransaction(); }
    void operator()(const U::CommitUndoTransaction&) const { c.commitUndoTransaction(); }
    void operator()(const U::Undo&) const { c.undo(); }
    void operator()(const U::Redo&) const { c.redo(); }
    void operator()(const U::SetQuickEQGain& x) const { c.setQuickEQGain(x.zone, x.db, x.coalescedKey); }
    void operator()(const U::ResetQuickEQGain& x) const { c.resetQuickEQGain(x.zone); }
    void operator()(const U::ResetAllQuickEQ&) const { c.resetAllQuickEQ(); }
    void operator()(const U::SetMixerEnabled& x) const { c.setMixerEnabled(x.value); }
    // The flag is stored before the push so that the mixer state is built with the new value. Only
    // a real change reaches the push and the save.
    void operator()(const U::SetLiveAllAppMeters& x) const {
        if (c.liveAllAppMeters == x.value) return;
        c.liveAllAppMeters = x.value;
        c.pushMixerState(c.isPopoverOpen);
        c.scheduleMixerSave();
        if (c.onStateChange) c.onStateChange();
    }
    void operator()(const U::SetMasterVolume& x) const { c.setMasterVolume(x.value); }
    void operator()(const U::ToggleMasterMute&) const { c.toggleMasterMute(); }
    void operator()(const U::SelectOutputDevice& x) const {
        // A client may send an id from an outdated list. Such an id is dropped before either
        // system default is touched, and no notification follows.
        if (!c.isSelectableOutputDevice(x.value)) return;
        // Both system defaults move together: the one for ordinary playback and the one for alerts
        // and system sounds. Setting only the first would leave the alerts on the old device.
        setAudioObjectUInt32(coreaudio::systemObject, coreaudio::selector::defaultOutputDevice, coreaudio::scope::global,
                             x.value);
        setAudioObjectUInt32(coreaudio::systemObject, coreaudio::selector::defaultSystemOutputDevice,
                             coreaudio::scope::global, x.value);
        // The controller's output state is refreshed before the callback, so a listener does not
        // read the state from before the switch.
        c.refreshOutputDeviceState();
        if (c.onStateChange) c.onStateChange();
    }
    void operator()(const U::SelectInputDevice& x) const { c.selectInputDevice(x.value); }
    void operator()(const U::ToggleKeepBuiltInMicForBT&) const { c.toggleKeepBuiltInMicForBT(); }
    // The current state is asked from the manager itself, so the toggle inverts the real lock and
    // not a copy kept on the controller.
    void operator()(const U::ToggleMicLock&) const { c.micLockManager->setLocked(!c.micLockManager->isLocked()); }
    // The refresh follows the flip because the flag takes part in deciding how the output volume
    // is handled; the notification then goes out after both.
    void operator()(const U::ToggleSoftwareMasterVolume&) const {
        c.softwareMasterVolumeEnabled = !c.softwareMasterVolumeEnabled;
        c.refreshOutputDeviceState();
        c.scheduleMixerSave();
        if (c.onStateChange) c.onStateChange();
    }
    void operator()(const U::ToggleAutoExcludeDAWVoIP&) const { c.toggleAutoExcludeDAWVoIP(); }
    void operator()(const U::ToggleAutoHeadphoneCrossfeed&) const { c.toggleAutoHeadphoneCrossfeed(); }
    void operator()(const U::ToggleAutoDucking&) const { c.toggleAutoDucking(); }
    void operator()(const U::ToggleLoudness&) const { c.toggleLoudness(); }
    void operator()(const U::SetAppVolume& x) const { c.setAppVolume(x.appKey, x.displayName, x.volume); }
    void operator()(const U::ToggleAppMute& x) const { c.toggleAppMute(x.appKey, x.displayName); }
    void operator()(const U::SetAppOutputRoute& x) const { c.setAppOutputRoute(x.appKey, x.displayName, x.deviceUID); }
    void operator()(const U::SetAppToneTrim& x) const { c.setAppToneTrim(x.appKey, x.displayName, x.trim); }
    void operator()(const U::ResetAppToneTrim& x) const { c.resetAppToneTrim(x.appKey, x.displayName); }
    void operator()(const U::ToggleAppExcluded& x) const { c.toggleAppExcluded(x.appKey, x.displayName); }
    void operator()(const U::ToggleAppPinned& x) const { c.toggleAppPinned(x.appKey, x.displayName); }
    void operator()(const U::ToggleAppSolo& x) const { c.toggleAppSolo(x.appKey); }
    void operator()(const U::ClearAppSolo&) const { c.clearAppSolo(); }
    void operator()(const U::ToggleAppFocus& x) const { c.toggleAppFocus(x.appKey); }
    void operator()(const U::ClearAppFocus&) const { c.clearAppFocus(); }
    void operator()(const U::ToggleWarmDucking&) const { c.toggleWarmDucking(); }
    void operator()(const U::SetDuckingDepthDB& x) const { c.setDuckingDepthDB(x.value); }
    void operator()(const U::SetSurroundPolicy& x) const { c.setSurroundPolicy(x.value); }
    void operator()(const U::ResetAllMixerRules&) const { c.resetAllMixerRules(); }
    void operator()(const U::SetAutoAppScenesEnabled& x) const { c.setAutoAppScenesEnabled(x.value); }
    void operator()(const U::SetAppSceneRule& x) const { c.setAppSceneRule(x.appKey, x.presetID); }
    void operator()(const U::ApplyRecommendedAppScenes& x) const { c.applyRecommendedAppScenes(x.value); }
    void operator()(const U::ClearAllAppSceneRules&) const { c.clearAllAppSceneRules(); }
    // storeAndSave returns only from itself when the language is unchanged, so the workspace is
    // handed the language even then.
    void operator()(const U::SetLanguage& x) const {
        storeAndSave(c.language, x.value);
        c.handLanguageToWorkspace();
    }
    void operator()(const U::SetPopoverMode& x) const { storeAndSave(c.popoverMode, x.value); }
    // Compact becomes expanded, and a mode other than compact becomes compact. The two always
    // differ, so this command saves and notifies each time.
    void operator()(const U::TogglePopoverMode&) const {
        storeAndSave(c.popoverMode, c.popoverMode == PopoverLayoutMode::compact ? PopoverLayoutMode::expanded
                                                                                : PopoverLayoutMode::compact);
    }
    void operator()(const U::SetThemeMode& x) const { storeAndSave(c.themeMode, x.value); }
    void operator()(const U::ToggleQuickEQExpanded&) const { flipAndScheduleSave(c.isQuickEQExpanded); }
    // The helper's result is cached, not the requested value, so a request the system did not
    // grant is not shown as granted. The notification goes out even when the status stays the
    // same, which lets a switch in the UI fall back.
    void operator()(const U::SetLaunchAtLogin& x) const {
        c.cachedLoginItemStatus = c.loginItemHelper.setEnabled(x.value);
        if (c.onStateChange) c.onStateChange();
    }
    void operator()(const U::OpenLoginItemsSettings&) const { c.openLoginItemsSettings(); }
    void operator()(const U::RefreshLoginItemStatus&) const { c.refreshLoginItemStatus(true); }
    // Suspension is passed straight to the callback and not stored on the controller, so it is
    // neither saved nor announced as a state change.
    void operator()(const U::SetHotKeysSuspended& x) const {
        if (c.onHotKeySuspensionChanged) c.onHotKeySuspensionChanged(x.value);
    }
    void operator()(const U::SetHotKeysEnabled& x) const { c.setHotKeysEnabled(x.value); }
    void operator()(const U::UpdateHotKeyBinding& x) const { c.updateHotKeyBinding(x.binding, x.action); }
    void operator()(const U::ResetHotKeyBindings&) const { c.resetHotKeyBindings(); }
    void operator()(const U::SetAllowExternalURLAutomation& x) const { c.setAllowExternalURLAutomation(x.value); }
    void operator()(const U::SetVolumeKeyInterceptEnabled& x) const { c.setVolumeKeyInterceptEnabled(x.value); }
    void operator()(const U::SetReplaceNativeVolumeHUD& x) const { c.setReplaceNativeVolumeHUD(x.value); }
    void operator()(const U::RequestVolumeKeyAccessibilityPermission&) const {
        c.requestVolumeKeyAccessibilityPermission();
    }
    void operator()(const U::RefreshAccessibilityTrust&) const { c.refreshAccessibilityTrust(); }
    void operator()(const U::OpenSystemAudioRecordingSettings&) const { c.openSystemAudioRecordingSettings(); }
    void operator()(const U::NotifyReturnedFromPrivacySettings&) const { c.notifyReturnedFromPrivacySettings(); }
    void operator()(const U::ProbeSystemAudioPermission& x) const { c.probeSystemAudioPermission(x.openSettingsIfDenied); }
    void operator()(const U::PlayPermissionVerificationChime&) const { c.playPermissionVerificationChime(); }
    void operator()(const U::DismissSilentTapWarning&) const { c.dismissSilentTapWarning(); }
    void operator()(const U::CompleteOnboarding& x) const { c.completeOnboarding(x.openMixer); }
    // The backup is built before the callback is checked. When it comes back empty, the callback
    // is skipped and the requester gets no message from here.
    void operator()(const U::RequestBackupExport&) const {
        if (auto backup = c.makeBackupExport(); backup && c.onBackupExportReady)
            c.onBackupExportReady(backup->first, backup->second);
    }
    void operator()(const U::ImportBackupBundle& x) const { c.importBackupBundle(x.value); }
    void operator()(const U::ResetAllSettingsToDefaults&) const { c.resetAllSettingsToDefaults(); }
    void operator()(const U::PrepareForCleanUninstall& x) const { c.prepareForCleanUninstall(x.revealInFinder); }
    void operator()(const U::SetAutomaticUpdateChecksEnabled& x) const { c.setAutomaticUpdateChecksEnabled(x.value); }
    void operator()(const U::CheckForUpdatesManual&) const { c.checkForUpdatesManual(); }
    // Quitting is left to whoever installed the callback; without one the command does nothing.
    void operator()(const U::QuitApplication&) const {
        if (c.onQuitRequested) c.onQuitRequested();
    }
};

// Keeps the highest sequence number seen, so it does not move backwards: after 7, a command
// numbered 5 still runs but the value stays 7. It is raised before the handler runs, so code
// called by the handler already sees this command as counted.
void EQCoreController::handleCommand(std::uint64_t clientSeq, const UICommand& command) {
    if (lastProcessedClientSeq < clientSeq) lastProcessedClientSeq = clientSeq;
    std::visit(CommandRouter{*this}, command.value);
}

// A client that starts counting from the beginning again would stay below the old maximum, and its
// commands would not move the value. Call this before handling the first command of such a client.
void EQCoreController::restartClientSequence() {
    lastProcessedClientSeq = 0;
}

bool EQCoreController::isSelectableOutputDevice(std::uint32_t deviceID) const {
    // Ids are renumbered after an audio-service restart: only a device listed now counts, and
    // never one of our own aggregates.
    const auto devices = enumerateAudioDevices(coreaudio::scope::output);
    // An id that is not in the list gives false, and so does an empty list, for example when the
    // enumeration returned nothing.
    return std::any_of(devices.begin(), devices.end(), [&](const AudioDeviceInfo& d) {
        return d.id == deviceID && !AppIdentity::isInternalAggregate(d.uid, d.name);
    });
}

} // namespace tavrix
