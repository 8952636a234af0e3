/*
 * Builds the sample values the protocol tests share. The functions build on each other: bands make
 * up presets, and presets go into the backup bundle and the full snapshot. Tests rely on details
 * of these values, such as the fixed id of the first band, the number of list entries and the
 * agreement between related members, so a change here can break or weaken tests elsewhere.
 */
#include "ProtocolSamples.hpp"

namespace tavrix::samples {

// Varies the members by index so that neighbouring bands differ: index 0 is a peaking band at 100
// Hz with gain -3.5, index 1 a low shelf at 200 Hz with gain -2.5.
EQBand band(int index) {
    EQBand b;
    // The first band has a known id that tests can search for and the snapshot can select. The
    // others get a new id on each call, so two samples with more than one band are not equal. A
    // test that compares should build one sample and copy it.
    b.id = index == 0 ? UUID::fromLiteral(kBandUUID) : UUID::random();
    b.name = "Band " + std::to_string(index + 1);
    b.type = index % 2 ? FilterType::lowshelf : FilterType::peaking;
    b.freq = 100.0 * (index + 1);
    b.q = 0.71;
    b.gain = -3.5 + index;
    // Switches off every third band, at index 2, 5 and so on, so a preset needs three bands to
    // contain a disabled one.
    b.enabled = index % 3 != 2;
    // Only the first band has the dynamic values, so a preset of two or more bands covers both the
    // set and the unset state.
    if (index == 0) {
        b.dynamicRangeDB = -6;
        b.dynamicThresholdDB = -30;
    }
    return b;
}

// A count of 0 gives a preset without bands. The first band of every other preset has the same
// fixed id, so that id is not unique across presets.
EQPreset preset(int bandCount) {
    EQPreset p;
    p.preamp = -2.5;
    for (int i = 0; i < bandCount; ++i) p.bands.push_back(band(i));
    p.limiterEnabled = false;
    p.crossfeed = CrossfeedMode::gentle;
    p.balance = 0.25;
    p.bassMagicAmount = 0.6;
    p.bassMagicCutoffHz = 96;
    return p;
}

TavrixBackupBundle backupBundle() {
    TavrixBackupBundle b;
    b.exportedAtISO8601 = "2026-05-01T09:30:00Z";
    b.appVersion = "1.4.2";
    b.sourcePlatform = "macos";
    // Must match the id of the preset added next, so that the active preset exists in the library.
    b.presetLibrary.activePresetID = "user_ABCD1234";
    b.presetLibrary.presets.push_back(NamedPreset{"user_ABCD1234", "Desk", false, preset(2)});
    b.presetLibrary.autoDeviceProfiles = true;
    b.mixerConfig.configVersion = 2;
    // The map key repeats the key given to the rule, and the two have to stay the same.
    b.mixerConfig.rules["com.example.player"] = AppMixerRule::defaultRule("com.example.player", "Player");
    b.mixerConfig.language = AppLanguage::de;
    b.mixerConfig.duckingDepthDB = 9.5;
    return b;
}

// Gives a value to each optional member, so every key gets written, and keeps the snapshot's
// invariants, which a test checks on the unchanged sample. Most tests copy this value and alter a
// single member.
CoreStateSnapshot fullSnapshot() {
    CoreStateSnapshot s;
    s.ackedClientSeq = 41;
    s.isOn = true;
    s.isBypassed = true;
    s.mixerEnabled = true;
    s.liveAllAppMeters = true;
    s.isEQWindowPinned = true;
    s.engineState = EngineState::Active{"Speakers", 48000, 2};
    // Differs from the 48000 in the engine state above, so mixing up the two rates would be
    // noticed.
    s.currentSampleRate = 44100;
    s.activePresetID = "builtin_flat";
    s.presets = {NamedPreset{"builtin_flat", "Flat", true, preset(4)}, NamedPreset{"user_1", "Mine", false, preset(1)}};
    s.preset = preset(3);
    s.quickEQOffset = {1.5, -2, 0.5};
    s.activeSlot = ABSlot::b;
    s.slotBPreset = preset(2);
    s.autoDeviceProfiles = true;
    s.spectrumEnabled = true;
    s.canUndo = true;
    s.canRedo = true;
    // The quotation marks make the encoder escape them.
    s.deletedPresetUndoBanner = "Deleted \"Mine\"";
    s.volumeKeyInterceptEnabled = true;
    s.replaceNativeVolumeHUD = true;
    s.isAccessibilityTrustedForVolumeKeys = true;
    s.isVolumeKeyTapActive = true;
    s.volumeKeyTapFailed = true;
    s.language = AppLanguage::zhHans;
    s.showEQMenuIcon = true;
    s.outputDevices = {AudioDeviceInfo{73, "BuiltInSpeakerDevice", "Speakers", 48000, false, true, 1651274862, false},
                       AudioDeviceInfo{91, "AA-BB", "Headset", 16000, true, false, 1651275109, true}};
    s.inputDevices = {AudioDeviceInfo{80, "BuiltInMicrophoneDevice", "Microphone", 48000, false, true, 1651274862, false}};
    // Id and UID both refer to the first output device above, and the default input id to the one
    // input device.
    s.defaultOutputDeviceID = 73;
    s.defaultOutputDeviceUID = "BuiltInSpeakerDevice";
    s.defaultInputDeviceID = 80;
    s.currentDeviceName = "Speakers";
    s.currentDeviceIsBT = true;
    s.currentDeviceIsHeadphones = true;
    // 0.625 is 5/8 and exact in binary, so it survives the way through decimal text without
    // rounding.
    s.masterVolume = 0.625f;
    s.masterMuted = true;
    s.canHardwareControlMasterVolume = true;
    s.canControlMasterVolume = true;
    s.softwareMasterVolumeEnabled = true;
    s.autoExcludeDAWVoIP = true;
    s.autoHeadphoneCrossfeed = true;
    s.menuBarScrollEnabled = true;
    s.menuBarScrollInverted = true;
    s.popoverMode = PopoverLayoutMode::compact;
    s.themeMode = AppThemeMode::graphite;
    s.isQuickEQExpanded = true;
    s.isMicLocked = true;
    // The counts agree with the reports: of two inputs one is fully locked, and the other, locked
    // only in part, is the one listed as uncontrollable.
    s.micLockStatus = MicLockStatus{
        true, 2, 1, {"Studio Mic (channels 2)"},
        {MicDeviceLockReport{80, "Microphone", "Built-in", 1, MicInputLockOutcome::HardwareLocked{{0}, "mute"}},
         MicDeviceLockReport{95, "Studio Mic", "USB", 2, MicInputLockOutcome::PartiallyLocked{{1}, {2}}}}};
    s.isSilentTapPermissionSuspected = true;
    s.isSilentTapWarningDismissed = true;
    s.isHardTCCPermissionDenied = true;
    s.lastVerificationChimeFailedSilent = true;
    s.keepBuiltInMicForBT = true;
    // One app has a path and the other none, so both forms of that optional member are written and
    // read.
    AudioAppInfo caller{"com.example.call", "Call", "/Applications/Call.app", false, false, true, false, {301}, {4242}};
    AudioAppInfo player{"com.example.player", "Player", std::nullopt, false, true, false, true, {300, 302}, {4100}};
    s.activeInputApps = {caller};
    // The fixed id of every preset's first band, so the selection points at a band that exists in
    // `preset`.
    s.selectedBandID = UUID::fromLiteral(kBandUUID);
    s.soloBandID = UUID::fromLiteral("00000000-0000-4000-8000-00000000000A");
    s.audioApps = {player, caller};
    AppMixerRule rule = AppMixerRule::defaultRule("com.example.player", "Player");
    rule.volume = 1.25;
    // The UID of the second output device above.
    rule.outputDeviceUID = "AA-BB";
    rule.toneTrim = AppToneTrim::voiceClarity();
    rule.isPinned = true;
    // Takes the map key from the rule itself, so the two cannot drift apart.
    s.mixerRules = {{rule.appKey, rule}};
    s.soloAppKey = "com.example.player";
    s.autoDuckingEnabled = true;
    s.isAutoDuckingActive = true;
    // Two different keys are needed, because the equality test swaps them to show that order
    // matters.
    s.duckingExemptKeys = {"com.example.call", "com.example.other"};
    s.loudnessEnabled = true;
    s.hotKeysEnabled = true;
    s.hotKeyBindings = {{"toggleFocusBubble", HotKeyBinding{3, 0x1800, true}},
                        {"toggleMixer", HotKeyBinding{46, 0x1800, false}}};
    // Entries here must not be 0, or the invariants fail.
    s.hotKeyRegistrationErrors = {{"toggleEQ", -9878}};
    s.allowExternalURLAutomation = true;
    s.mainTapAppKeys = {"com.example.player"};
    // Must be nonzero while the key list above has entries. The same holds for the sidecar pair
    // that follows.
    s.slotTopologyGeneration = 7;
    s.sidecarMeterAppKeys = {"com.example.call"};
    s.sidecarSlotTopologyGeneration = 3;
    s.hasActiveRoutes = true;
    s.launchAtLoginEnabled = true;
    // Waiting for approval counts as enabled, so this agrees with the flag above. Changing one of
    // the two means changing the other.
    s.launchAtLoginStatus = LoginItemStatus::requiresApproval;
    s.onboardingCompleted = true;
    s.audioPermissionProbeStatus = AudioPermissionProbeStatus::needsAttention;
    s.audioPermissionLastErrorCode = -66748;
    s.surroundPolicy = SurroundAudioPolicy::stereoEQPassThrough;
    s.focusAppKey = "com.example.call";
    s.warmDuckingEnabled = true;
    s.duckingDepthDB = 12.5;
    s.isFocusBubbleActive = true;
    s.automaticUpdateChecksEnabled = true;
    s.isSparkleLinked = true;
    s.isAdHocBuild = true;
    s.appSceneRules = {{"com.example.player", "builtin_flat"}};
    s.autoAppScenesEnabled = true;
    // App and preset repeat the single entry in `appSceneRules`, so the active scene is one that
    // the rules define.
    s.activeAutoSceneAppKey = "com.example.player";
    s.activeAutoSceneAppName = "Player";
    s.activeAutoScenePresetID = "builtin_flat";
    s.isMomentaryBypassed = true;
    return s;
}

} // namespace tavrix::samples
