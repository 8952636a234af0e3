/*
 * Defines the state record that passes from the core to the UI and the list of JSON keys it
 * travels under. The members hold the values, while the static visitor pairs each one with its
 * key, so that one list can serve a const record being written and a mutable one being read. The
 * plain settings come in through a macro but are visited by hand like the rest. The acknowledged
 * sequence number lets the UI's ClientSeqAntiSnapbackState tell whether a snapshot already
 * reflects the latest local edit.
 */
#pragma once
// Everything the UI program shows of the core's state, in one value. The core sends a fresh one
// after every change; the UI mirrors it field by field. Decoding is strict: every non-optional
// key is required, there are no defaults, and the first failure loses the whole snapshot.

#include "TavrixShared/Model/ABSlot.hpp"
#include "TavrixShared/Model/AppMixerRule.hpp"
#include "TavrixShared/Model/AppThemeMode.hpp"
#include "TavrixShared/Model/AudioAppInfo.hpp"
#include "TavrixShared/Model/AudioDeviceInfo.hpp"
#include "TavrixShared/Model/EQPreset.hpp"
#include "TavrixShared/Model/EngineState.hpp"
#include "TavrixShared/Model/NamedPreset.hpp"
#include "TavrixShared/Model/PlainSettings.hpp"
#include "TavrixShared/Model/PopoverLayoutMode.hpp"
#include "TavrixShared/Model/SurroundAudioPolicy.hpp"
#include "TavrixShared/Model/ToneTrim.hpp"
#include "TavrixShared/Model/HotKeyBinding.hpp"
#include "TavrixShared/Policies/MicLockStatus.hpp"
#include "TavrixShared/Protocol/AudioPermissionProbeStatus.hpp"
#include "TavrixShared/Protocol/LoginItemStatus.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixShared/Support/UUID.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

// A plain value without links between its members: ids and keys refer to entries of other members
// by content only, and keepsInvariants covers just the topology, login item and registration error
// rules. Code that looks up an id must therefore be ready to find no entry.
struct CoreStateSnapshot {
    /// Highest client sequence number the core has handled from the running UI process.
    uint64_t ackedClientSeq = 0;
    // The initial values serve a freshly made snapshot only. When decoding, a missing "isOn" is a
    // failure and does not mean off.
    bool isOn = false;
    bool isBypassed = false;
    bool mixerEnabled = false;
    bool liveAllAppMeters = false;
    bool isEQWindowPinned = false;
    EngineState engineState;
    double currentSampleRate = 0;
    std::string activePresetID;
    std::vector<NamedPreset> presets;
    // Held in full and not as a reference into `presets`, so it can differ from the entry that
    // activePresetID names.
    EQPreset preset;
    QuickEQOffset quickEQOffset;
    ABSlot activeSlot = ABSlot::a;
    // Travels whichever slot is active, so a switch of activeSlot does not change which keys are
    // sent.
    EQPreset slotBPreset;
    bool autoDeviceProfiles = false;
    bool spectrumEnabled = false;
    bool canUndo = false;
    bool canRedo = false;
    // None and an empty string are different values here, and they compare unequal.
    std::optional<std::string> deletedPresetUndoBanner;
    /// PlainSettings.hpp.
    TAVRIX_PLAIN_SETTINGS(TAVRIX_PLAIN_SETTING_ZEROED)
    bool isAccessibilityTrustedForVolumeKeys = false;
    bool isVolumeKeyTapActive = false;
    bool volumeKeyTapFailed = false;
    AppLanguage language = AppLanguage::system;
    std::vector<AudioDeviceInfo> outputDevices;
    std::vector<AudioDeviceInfo> inputDevices;
    uint32_t defaultOutputDeviceID = 0;
    // Only the output default travels with a UID as well; the input default has its numeric id
    // alone.
    std::string defaultOutputDeviceUID;
    uint32_t defaultInputDeviceID = 0;
    std::string currentDeviceName;
    bool currentDeviceIsBT = false;
    bool currentDeviceIsHeadphones = false;
    float masterVolume = 0;
    bool masterMuted = false;
    bool canHardwareControlMasterVolume = false;
    bool canControlMasterVolume = false;
    PopoverLayoutMode popoverMode = PopoverLayoutMode::expanded;
    AppThemeMode themeMode = AppThemeMode::system;
    bool isQuickEQExpanded = false;
    bool isMicLocked = false;
    MicLockStatus micLockStatus;
    bool isSilentTapPermissionSuspected = false;
    bool isSilentTapWarningDismissed = false;
    bool isHardTCCPermissionDenied = false;
    bool lastVerificationChimeFailedSilent = false;
    std::vector<AudioAppInfo> activeInputApps;
    // Selection and solo are separate optionals, so either band can be set without the other, or
    // both can name different bands.
    std::optional<UUID> selectedBandID;
    std::optional<UUID> soloBandID;
    std::vector<AudioAppInfo> audioApps;
    // Sorted by key, so two snapshots whose rules were inserted in a different order still compare
    // equal, unlike the vectors here, where position counts.
    std::map<std::string, AppMixerRule> mixerRules;
    std::optional<std::string> soloAppKey;
    bool isAutoDuckingActive = false;
    /// The order carries no meaning, but takes part in equality.
    std::vector<std::string> duckingExemptKeys;
    /// Keyed by the raw value of the `HotKeyAction`.
    std::map<std::string, HotKeyBinding> hotKeyBindings;
    /// Non-zero status codes of the actions that failed to register, keyed like the bindings.
    std::map<std::string, int32_t> hotKeyRegistrationErrors;
    /// Entry i names the application whose peak is the telemetry region's main slot i.
    std::vector<std::string> mainTapAppKeys;
    // Zero is kept for an empty mainTapAppKeys. Whoever fills or empties the list has to change
    // this number in the same step, or keepsInvariants turns false.
    uint64_t slotTopologyGeneration = 0;
    /// Entry i names the telemetry region's sidecar slot i.
    std::vector<std::string> sidecarMeterAppKeys;
    // Follows the same rule for sidecarMeterAppKeys, independently of the main generation: one
    // list can be empty with 0 while the other is filled.
    uint64_t sidecarSlotTopologyGeneration = 0;
    bool hasActiveRoutes = false;
    // Repeats what launchAtLoginStatus implies: it has to equal isEnabledOrPendingApproval of that
    // status, so a login item still waiting for approval counts as enabled. Set the two together.
    bool launchAtLoginEnabled = false;
    LoginItemStatus launchAtLoginStatus = LoginItemStatus::disabled;
    bool onboardingCompleted = false;
    AudioPermissionProbeStatus audioPermissionProbeStatus = AudioPermissionProbeStatus::idle;
    // None is distinct from a code of 0, so test for presence before reading the number.
    std::optional<int32_t> audioPermissionLastErrorCode;
    std::optional<std::string> focusAppKey;
    double duckingDepthDB = 0;
    bool isFocusBubbleActive = false;
    /// Always false here: no external update framework is linked.
    bool isSparkleLinked = false;
    bool isAdHocBuild = false;
    /// Application key to preset id.
    std::map<std::string, std::string> appSceneRules;
    bool autoAppScenesEnabled = false;
    // This and the next two are separate optionals; the type does not force them to be set or
    // cleared together.
    std::optional<std::string> activeAutoSceneAppKey;
    std::optional<std::string> activeAutoSceneAppName;
    std::optional<std::string> activeAutoScenePresetID;
    bool isMomentaryBypassed = false;

    /// What the core keeps true when it builds a snapshot: each topology generation is 0
    /// exactly when its key list is empty, `launchAtLoginEnabled` agrees with the status, and
    /// no registration error is 0.
    bool keepsInvariants() const;

    // Self is deduced as const or non-const, so the visitor receives read-only references when
    // encoding from a const snapshot and writable ones when the record is to be filled. It has to
    // accept every member type, optionals, maps and enums included.
    template <class Self, class F> static void fields(Self& s, F&& f);

    // Because it is defaulted out of line, this constructor counts as user-provided, and
    // CoreStateSnapshot{} does not zero the members first. A new number, flag or enum member
    // therefore needs its own initializer, or it starts indeterminate.
    CoreStateSnapshot();
    // Out of line: the copies and the comparison of this many fields cost every includer
    // tens of seconds of compilation when inline.
    CoreStateSnapshot(const CoreStateSnapshot&);
    // Declaring the copies suppresses the implicit moves, so without this line and the move
    // assignment below, moving a snapshot would copy all its strings, vectors and maps. The
    // noexcept lets a std::vector of snapshots move them when it grows.
    CoreStateSnapshot(CoreStateSnapshot&&) noexcept;
    CoreStateSnapshot& operator=(const CoreStateSnapshot&);
    CoreStateSnapshot& operator=(CoreStateSnapshot&&) noexcept;
    ~CoreStateSnapshot();
    // Compares every member, including those from the settings macro, whether or not `fields`
    // visits them. A NaN in a floating-point member makes a snapshot unequal even to its own copy.
    bool operator==(const CoreStateSnapshot&) const;
};

// Every key is spelled exactly like its member. A new member needs a line here by hand: without
// one it is still copied and compared, but the visitor never sees it. The same visitor object is
// called for each line, so it can keep state from one field to the next.
template <class Self, class F> void CoreStateSnapshot::fields(Self& s, F&& f) {
    f("ackedClientSeq", s.ackedClientSeq);
    f("isOn", s.isOn);
    f("isBypassed", s.isBypassed);
    f("mixerEnabled", s.mixerEnabled);
    f("liveAllAppMeters", s.liveAllAppMeters);
    f("isEQWindowPinned", s.isEQWindowPinned);
    f("engineState", s.engineState);
    f("currentSampleRate", s.currentSampleRate);
    f("activePresetID", s.activePresetID);
    f("presets", s.presets);
    f("preset", s.preset);
    f("quickEQOffset", s.quickEQOffset);
    f("activeSlot", s.activeSlot);
    f("slotBPreset", s.slotBPreset);
    f("autoDeviceProfiles", s.autoDeviceProfiles);
    f("spectrumEnabled", s.spectrumEnabled);
    f("canUndo", s.canUndo);
    f("canRedo", s.canRedo);
    f("deletedPresetUndoBanner", s.deletedPresetUndoBanner);
    // This is the first of the members that TAVRIX_PLAIN_SETTINGS declares; the others, such as
    // showEQMenuIcon and surroundPolicy, stand scattered among the lines below. A setting added to
    // the macro does not appear here by itself.
    f("volumeKeyInterceptEnabled", s.volumeKeyInterceptEnabled);
    f("replaceNativeVolumeHUD", s.replaceNativeVolumeHUD);
    f("isAccessibilityTrustedForVolumeKeys", s.isAccessibilityTrustedForVolumeKeys);
    f("isVolumeKeyTapActive", s.isVolumeKeyTapActive);
    f("volumeKeyTapFailed", s.volumeKeyTapFailed);
    f("language", s.language);
    f("showEQMenuIcon", s.showEQMenuIcon);
    f("outputDevices", s.outputDevices);
    f("inputDevices", s.inputDevices);
    f("defaultOutputDeviceID", s.defaultOutputDeviceID);
    f("defaultOutputDeviceUID", s.defaultOutputDeviceUID);
    f("defaultInputDeviceID", s.defaultInputDeviceID);
    f("currentDeviceName", s.currentDeviceName);
    f("currentDeviceIsBT", s.currentDeviceIsBT);
    f("currentDeviceIsHeadphones", s.currentDeviceIsHeadphones);
    f("masterVolume", s.masterVolume);
    f("masterMuted", s.masterMuted);
    f("canHardwareControlMasterVolume", s.canHardwareControlMasterVolume);
    f("canControlMasterVolume", s.canControlMasterVolume);
    f("softwareMasterVolumeEnabled", s.softwareMasterVolumeEnabled);
    f("autoExcludeDAWVoIP", s.autoExcludeDAWVoIP);
    f("autoHeadphoneCrossfeed", s.autoHeadphoneCrossfeed);
    f("menuBarScrollEnabled", s.menuBarScrollEnabled);
    f("menuBarScrollInverted", s.menuBarScrollInverted);
    f("popoverMode", s.popoverMode);
    f("themeMode", s.themeMode);
    f("isQuickEQExpanded", s.isQuickEQExpanded);
    f("isMicLocked", s.isMicLocked);
    f("micLockStatus", s.micLockStatus);
    f("isSilentTapPermissionSuspected", s.isSilentTapPermissionSuspected);
    f("isSilentTapWarningDismissed", s.isSilentTapWarningDismissed);
    f("isHardTCCPermissionDenied", s.isHardTCCPermissionDenied);
    f("lastVerificationChimeFailedSilent", s.lastVerificationChimeFailedSilent);
    f("keepBuiltInMicForBT", s.keepBuiltInMicForBT);
    f("activeInputApps", s.activeInputApps);
    f("selectedBandID", s.selectedBandID);
    f("soloBandID", s.soloBandID);
    f("audioApps", s.audioApps);
    f("mixerRules", s.mixerRules);
    f("soloAppKey", s.soloAppKey);
    f("autoDuckingEnabled", s.autoDuckingEnabled);
    f("isAutoDuckingActive", s.isAutoDuckingActive);
    f("duckingExemptKeys", s.duckingExemptKeys);
    f("loudnessEnabled", s.loudnessEnabled);
    f("hotKeysEnabled", s.hotKeysEnabled);
    f("hotKeyBindings", s.hotKeyBindings);
    f("hotKeyRegistrationErrors", s.hotKeyRegistrationErrors);
    f("allowExternalURLAutomation", s.allowExternalURLAutomation);
    f("mainTapAppKeys", s.mainTapAppKeys);
    f("slotTopologyGeneration", s.slotTopologyGeneration);
    f("sidecarMeterAppKeys", s.sidecarMeterAppKeys);
    f("sidecarSlotTopologyGeneration", s.sidecarSlotTopologyGeneration);
    f("hasActiveRoutes", s.hasActiveRoutes);
    f("launchAtLoginEnabled", s.launchAtLoginEnabled);
    f("launchAtLoginStatus", s.launchAtLoginStatus);
    f("onboardingCompleted", s.onboardingCompleted);
    f("audioPermissionProbeStatus", s.audioPermissionProbeStatus);
    f("audioPermissionLastErrorCode", s.audioPermissionLastErrorCode);
    f("surroundPolicy", s.surroundPolicy);
    f("focusAppKey", s.focusAppKey);
    f("warmDuckingEnabled", s.warmDuckingEnabled);
    f("duckingDepthDB", s.duckingDepthDB);
    f("isFocusBubbleActive", s.isFocusBubbleActive);
    f("automaticUpdateChecksEnabled", s.automaticUpdateChecksEnabled);
    f("isSparkleLinked", s.isSparkleLinked);
    f("isAdHocBuild", s.isAdHocBuild);
    f("appSceneRules", s.appSceneRules);
    f("autoAppScenesEnabled", s.autoAppScenesEnabled);
    f("activeAutoSceneAppKey", s.activeAutoSceneAppKey);
    f("activeAutoSceneAppName", s.activeAutoSceneAppName);
    f("activeAutoScenePresetID", s.activeAutoScenePresetID);
    f("isMomentaryBypassed", s.isMomentaryBypassed);
}

// Only declared here: the bodies are in the .cpp, which spares includers from instantiating the
// walk over all the fields for both directions.
template <> struct json::Codec<CoreStateSnapshot> {
    static CoreStateSnapshot decode(const Value& v, const Path& p);
    static Value encode(const CoreStateSnapshot& s, const Path& p);
};

} // namespace tavrix
