#pragma once
// The core program's single owner of user state: settings, presets, A/B slots, mixer rules,
// device facts, permission flags and undo history live here, and every change to them goes
// through these methods. It owns the engine, the process watcher, the microphone kill-switch,
// the update checker and the settings persistence, and turns its state into the engine's
// inputs and the UI's snapshots.
//
// Main thread only: every method, every callback, every observer and work item. The shell
// creates it with `make`, sets the callbacks, calls `start` once and `shutdown` once before
// letting it go; callbacks given to the owned objects hold it weakly.
//
// The concerns live in EQCoreController+<Concern>.cpp; methods of concerns not built yet sit
// together, empty, in EQCoreController+Seams.cpp.

#include "Platform/Accessibility/AccessibilityTrust.hpp"
#include "Platform/Dispatch/Queue.hpp"
#include "Platform/Dispatch/WorkItem.hpp"
#include "Platform/Process/ProcessActivities.hpp"
#include "Platform/ServiceManagement/LoginItemService.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Tavrix/Core/EQCoreControllerState.hpp"
#include "Tavrix/Core/EngineInputDerivation.hpp"
#include "Tavrix/Core/LoginItemHelper.hpp"
#include "Tavrix/Core/SettingsLoader.hpp"
#include "Tavrix/Core/SettingsPersistence.hpp"
#include "Tavrix/Core/TCCRecoveryStateMachine.hpp"
#include "Tavrix/Devices/AudioListenerToken.hpp"
#include "Tavrix/Devices/AudioProcessManager.hpp"
#include "Tavrix/Devices/MicLockBackend.hpp"
#include "Tavrix/Devices/MicLockManager.hpp"
#include "Tavrix/Devices/ProcessAttribution.hpp"
#include "Tavrix/Devices/SelfProcessObjectIDCache.hpp"
#include "Tavrix/Engine/MainStatePush.hpp"
#include "TavrixShared/Model/ABSlot.hpp"
#include "TavrixShared/Model/AppThemeMode.hpp"
#include "TavrixShared/Model/EngineState.hpp"
#include "TavrixShared/Model/PopoverLayoutMode.hpp"
#include "TavrixShared/Presets/AppSceneStateMachine.hpp"
#include "TavrixShared/Presets/EQUndoStack.hpp"
#include "TavrixShared/Protocol/AudioPermissionProbeStatus.hpp"
#include "TavrixShared/Protocol/BinaryData.hpp"
#include "TavrixShared/Protocol/CoreStateSnapshot.hpp"
#include "TavrixShared/Protocol/CoreToUIMessage.hpp"
#include "TavrixShared/Protocol/HUDTintName.hpp"
#include "TavrixShared/Protocol/LoginItemStatus.hpp"
#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixShared/Services/LegacyConfigMigrator.hpp"
#include "TavrixShared/Services/UpdateChecker.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tavrix {

class ProcessTapEngine;
class SharedTelemetryRegion;
struct OutputVolumeReading;
namespace test {
struct EQCoreControllerTestAccess;
}

class EQCoreController : public std::enable_shared_from_this<EQCoreController>,
                         private EQCoreControllerState {
public:
    struct Environment {
        std::filesystem::path home;
        SettingsLogSink log = programLog();
        SettingsWallClock now = systemNow;
        /// The core's one listener queue.
        dispatch::Queue halEventQueue;
        workspace::Workspace& workspace;
        process::ProcessActivities& activities;
        SelfProcessObjectIDCache& selfProcessObjectIDCache;
        std::shared_ptr<UpdateCheckerProtocol> updateChecker;
        servicemanagement::LoginItemService& loginItemService;
        accessibility::AccessibilityTrust& accessibilityTrust;
        ProcessAttributionSources processSources;
        std::shared_ptr<MicLockBackend> micLockBackend;
        std::function<std::int32_t()> ownPID;
        /// Empty: the main bundle decides whether the program runs from an application bundle.
        std::function<bool()> isRunningFromAppBundle;
        /// Returns free allocator memory to the system.
        std::function<void()> releaseFreeMemory;
        LegacyConfigMigrator::BootoutHandler launchctlBootout = LegacyConfigMigrator::defaultLaunchctlBootout;
        /// Carries the earlier product's settings into the settings folder; none: not tried.
        std::function<std::optional<std::string>(const std::filesystem::path&, const std::filesystem::path&)>
            migrateLegacyConfig = SettingsLoader::migrateLegacyConfigFolder;
        /// Ids of new presets and bands.
        std::function<UUID()> makeUUID = UUID::random;
    };

    using EQCoreControllerState::DeletedPresetBackup;
    using EQCoreControllerState::EnginePipelineView;
    using EQCoreControllerState::initialDeviceName;
    using EQCoreControllerState::PermissionChecks;
    using EQCoreControllerState::sceneStopDebounce;
    using EQCoreControllerState::undoDepth;
    /// Seconds within which edits of one coalescing key form one undo step.
    static constexpr double undoCoalesceWindow = 0.65;
    static constexpr double startMemoryReliefDelay = 1.5;
    static constexpr double idleMemoryReliefDelay = 0.6;
    static constexpr double masterVolumeEchoWindow = 0.4;
    static constexpr std::string_view accessibilityPaneURL =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
    static constexpr std::string_view audioCapturePaneURL =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_AudioCapture";
    /// The status a tap or probe reports when the system refuses audio capture.
    static constexpr std::int32_t captureDeniedStatus = -66748;
    /// A return later than this after opening the privacy settings is not taken as their answer.
    static constexpr double privacySettingsReturnWindow = 600;
    /// Constructs, loads the settings and wires every callback; never fails.
    static std::shared_ptr<EQCoreController> make(Environment environment);
    ~EQCoreController();
    EQCoreController(const EQCoreController&) = delete;
    EQCoreController& operator=(const EQCoreController&) = delete;

    // What the shell drives: lifecycle, visibility, the UI's commands, the snapshot and the
    // report, the status items' and keys' controls. Every other change arrives as a command.

    void start(bool mixerWillShow, bool needsOnboarding);
    /// Switches processing on the first time anything asks for it in this run.
    void runFirstStart();
    /// A new UI process numbers its commands from one again.
    void restartClientSequence();
    void shutdown();
    void setUIVisibility(bool popoverOpen, bool editorVisible, bool editorOccluded);
    LoginItemStatus refreshLoginItemStatus(bool notify);
    void refreshAccessibilityTrust();
    void setVolumeKeyTapState(bool active, bool failed);
    void setHotKeyRegistrationErrors(const std::map<HotKeyAction, std::int32_t>& errors);
    bool isSoftwareMasterVolumeActive() const;

    void handleCommand(std::uint64_t clientSeq, const UICommand& command);
    /// No side effects: changes nothing and fires nothing.
    CoreStateSnapshot makeSnapshot() const;
    /// The core's state for the diagnostics window, redacted unless names are wanted; for the
    /// clipboard also the last log lines and the names the UI's text redacts. Changes nothing.
    CoreToUIMessage::DiagnosticsReport makeDiagnosticsReport(bool includeNames, bool copyToClipboard) const;
    /// The routes' output peaks since the last read, by application key.
    std::map<std::string, float> routePeaks();

    void setEnabled(bool on);
    void setBypass(bool on);
    void switchABSlot(ABSlot slot);
    void setCrossfeed(CrossfeedMode mode);
    void setMixerEnabled(bool enabled);
    void setMasterVolume(float volume);
    void toggleMasterMute();
    /// What the microphone kill-switch holds now, before its observer has updated `isMicLocked`.
    bool micLockEngaged() const;
    MicLockStatus setMicLocked(bool locked);
    void toggleLoudness();
    void toggleAutoHeadphoneCrossfeed();
    /// `activate` absent: activation follows `recordDeviceMapping`.
    void selectPreset(const std::string& id, bool recordDeviceMapping, std::optional<bool> activate = std::nullopt,
                      bool recordUndo = true, bool isAutomatic = false);
    /// 0...1: the loudness the main output gets now.
    double currentLoudnessAmount() const;
    bool isFocusBubbleActive() const;
    /// The display name of the application that received the focus; none when focus was
    /// cleared or no application plays.
    std::optional<std::string> toggleFocusBubbleForFrontmostApp();
    /// A name or id from a URL command, matched exactly first and by containment last.
    std::optional<NamedPreset> selectPresetNamed(const std::string& name);
    void refreshOutputDeviceState();

    // What the benchmarks measure on their own.

    /// True when the application list changed.
    bool refreshAudioApps();
    void pushMixerState(bool popoverVisible);
    void evaluateAutoAppScenes();
    void pushDSPState();
    void setAppVolume(const std::string& appKey, const std::string& displayName, double volume);
    void saveCurrentAsNewPreset(const std::string& name);
    /// The backup's bytes and suggested file name, none when nothing could be built.
    std::optional<std::pair<BinaryData, std::string>> makeBackupExport();

    /// Everything the controller holds, to read; it changes only through the operations above
    /// and the commands.
    const EQCoreControllerState& state() const { return *this; }

    // Callbacks, set by the shell after construction; an unset one is skipped.
    void setOnStateChange(std::function<void()> callback) { onStateChange = std::move(callback); }
    void setOnHotKeysChanged(std::function<void()> callback) { onHotKeysChanged = std::move(callback); }
    void setOnHotKeySuspensionChanged(std::function<void(bool)> callback) {
        onHotKeySuspensionChanged = std::move(callback);
    }
    void setOnVolumeKeyConfigChanged(std::function<void()> callback) {
        onVolumeKeyConfigChanged = std::move(callback);
    }
    void setOnTCCPermissionRevocationDetected(std::function<void()> callback) {
        onTCCPermissionRevocationDetected = std::move(callback);
    }
    void setOnPlayVerificationChime(std::function<void(std::uint64_t)> callback) {
        onPlayVerificationChime = std::move(callback);
    }
    void setOnOnboardingCompleted(std::function<void(bool)> callback) {
        onOnboardingCompleted = std::move(callback);
    }
    void setOnBackupExportReady(std::function<void(const BinaryData&, const std::string&)> callback) {
        onBackupExportReady = std::move(callback);
    }
    void setOnBackupImportResult(std::function<void(bool, const std::string&)> callback) {
        onBackupImportResult = std::move(callback);
    }
    void setOnUpdateCheckResult(std::function<void(const UpdateCheckOutcome&)> callback) {
        onUpdateCheckResult = std::move(callback);
    }
    void setOnQuitRequested(std::function<void()> callback) { onQuitRequested = std::move(callback); }
    /// A short notice for the HUD: a symbol name, a text in `language` and an accent.
    void setOnHUDNotice(std::function<void(const std::string&, const std::string&, HUDTintName)> callback) {
        onHUDNotice = std::move(callback);
    }
    /// Tells the shell that the state it shows changed.
    void notifyStateChange() const;

private:
    /// The tests' one way to write held state that no sequence of operations reaches cheaply,
    /// or to ask what no operation shows.
    friend struct test::EQCoreControllerTestAccess;
    /// One handler per command case.
    struct CommandRouter;

    // The steps behind the commands and the hardware's, engine's and workspace's notices.

    // Lifecycle and status.
    void setVolumeKeyInterceptEnabled(bool enabled);
    void setReplaceNativeVolumeHUD(bool enabled);
    void requestVolumeKeyAccessibilityPermission();
    /// The desktop's login-item settings; the login-item service here offers no such pane yet.
    void openLoginItemsSettings();
    void installWorkspaceObservers();
    void removeWorkspaceObservers();
    EnginePipelineView enginePipelineView() const;

    // EQ and master controls.
    void setLimiterEnabled(bool enabled);
    void toggleSpectrum();
    void setQuickEQGain(QuickEQZone zone, double db, std::optional<std::string> coalescedKey);
    void resetQuickEQGain(QuickEQZone zone);
    void resetAllQuickEQ();

    // Undo and redo.
    void beginUndoTransaction();
    void commitUndoTransaction();
    void undo();
    void redo();
    /// The live curve stands in for the stored copy of the active slot.
    EQUndoSnapshot makeUndoSnapshot() const;
    /// One discrete step from `before` to now (none when nothing differs), then notifies.
    void recordUndo(const EQUndoSnapshot& before);
    /// The preset edit tail: the live curve into the active slot, DSP pushed, debounced save.
    void scheduleActivePresetSave();
    /// The `canUndo` and `canRedo` mirrors from the stack, without a callback.
    void refreshUndoAvailability();

    // Update check, onboarding and capture permission.
    void setAutomaticUpdateChecksEnabled(bool enabled);
    void checkForUpdatesManual();
    void completeOnboarding(bool openMixer);
    void probeSystemAudioPermission(bool openSettingsIfDenied);
    void playPermissionVerificationChime();
    void dismissSilentTapWarning();
    void openSystemAudioRecordingSettings();
    void notifyReturnedFromPrivacySettings();
    /// The engine's new state, already stored in `engineState`; does not fire `onStateChange`.
    void handleEngineStateForPermission(const EngineState& state);
    /// A hard denial, with the status when one is known; does not fire `onStateChange`.
    void recordHardTCCPermissionError(std::optional<std::int32_t> code);
    /// Fires `onStateChange` only when something changed.
    void recordLiveAudioVerified();
    /// Does not fire `onStateChange`.
    void updateSilentTapSuspicion(bool suspected);
    /// Copies `tccStateMachine` into the snapshot's fields; fires nothing.
    void syncPermissionState();

    // Mixer rules and per-application commands.
    std::set<std::string> excludedAppKeys() const;
    /// The stored rule, or the default rule for this key and name.
    AppMixerRule mixerRule(const std::string& appKey, const std::string& displayName) const;
    bool isAppExcluded(const std::string& appKey) const;
    /// Stores the rule only while it differs from the default (or opts a listed application
    /// back in), then pushes, schedules the save and notifies.
    void storeMixerRule(const AppMixerRule& rule);
    void toggleAppMute(const std::string& appKey, const std::string& displayName);
    void setAppOutputRoute(const std::string& appKey, const std::string& displayName,
                           std::optional<std::string> deviceUID);
    void setAppToneTrim(const std::string& appKey, const std::string& displayName, const AppToneTrim& trim);
    void resetAppToneTrim(const std::string& appKey, const std::string& displayName);
    void toggleAppExcluded(const std::string& appKey, const std::string& displayName);
    void toggleAppPinned(const std::string& appKey, const std::string& displayName);
    void toggleAppSolo(const std::string& appKey);
    void toggleAppFocus(const std::string& appKey);
    void clearAppSolo();
    void clearAppFocus();
    void toggleAutoExcludeDAWVoIP();
    void resetAllMixerRules();

    // Automatic scenes and device profiles.
    void setAutoAppScenesEnabled(bool enabled);
    void setAppSceneRule(const std::string& appKey, std::optional<std::string> presetID);
    void applyRecommendedAppScenes(const std::map<std::string, std::string>& rules);
    void clearAllAppSceneRules();
    void toggleAutoDeviceProfiles();
    /// The preset a route on this device plays.
    /// A device the profile matcher maps for the first time is remembered and saved.
    EQPreset routePreset(const AudioDeviceInfo& device);

    // Ducking and focus.
    void evaluateAutoDucking();
    void toggleAutoDucking();
    void toggleWarmDucking();
    void setDuckingDepthDB(double depthDB);

    // Settings persistence.
    /// Why the file was not written (a skipped save included), none when written or queued.
    std::optional<std::string> saveMixerConfig(bool synchronously);
    std::optional<std::string> savePresetLibrary(bool synchronously);
    void scheduleMixerSave();
    void schedulePresetSave();
    MixerConfig makeMixerConfig() const;
    /// Writes the live curve into its library entry (or slot) first, so the document holds it.
    PresetLibrary makePresetLibrary();
    /// The live curve into its home: the B slot, or the A slot and the active library entry.
    void commitLivePresetToLibrary();

    // Preset library, band and preset edits.
    void applyReferenceProfile(const std::string& id, const std::string& name, const EQPreset& preset,
                               bool bindToCurrentDevice);
    void importConfirmedPreset(const std::string& name, const EQPreset& preset);
    void copySlotAToBOrBack();
    void resetActivePreset();
    void deleteActiveCustomPreset();
    void undoLastPresetDeletion();
    void dismissDeletedPresetBanner();
    void toggleBandSolo(const UUID& bandID);
    void setBassMagic(double amount, std::optional<double> cutoffHz, UndoCommitMode undo);
    void setBandDynamic(const UUID& bandID, std::optional<double> rangeDB, std::optional<double> thresholdDB,
                        UndoCommitMode undo);
    void applyPreset(const EQPreset& preset, std::optional<UUID> selectedBandID, UndoCommitMode undo);
    void addBand(double freq, double gain);
    void removeBand(const UUID& bandID);
    void applyAutoPreamp();

    // Hot keys, URL automation and surround.
    void setHotKeysEnabled(bool enabled);
    void updateHotKeyBinding(const HotKeyBinding& binding, HotKeyAction action);
    void resetHotKeyBindings();
    void setAllowExternalURLAutomation(bool allowed);
    void setSurroundPolicy(SurroundAudioPolicy policy);
    /// Automatic headphone crossfeed holds the preset's crossfeed back on a non-headphone output.
    bool isAutoCrossfeedPaused() const;

    // Output device state and master-volume listeners.
    void installMasterVolumeListeners(coreaudio::AudioObjectID deviceID);
    void removeMasterVolumeListeners();
    void handleOutputDeviceChanged(const AudioDeviceInfo& device);
    /// The same, judged against the output the controller had before (when a refresh has
    /// already moved the current device).
    void handleOutputDeviceChanged(const AudioDeviceInfo& device, const std::string& previousUID,
                                   bool previousIsHeadphones);
    /// A master-volume listener's notification, on the main queue.
    void handleMasterVolumeChange(coreaudio::AudioObjectID deviceID);
    /// A dropped echo is looked at once more when the echo window has closed.
    void scheduleMasterVolumeEchoRecheck(coreaudio::AudioObjectID deviceID);
    void applyMasterVolumeReading(const OutputVolumeReading& reading);
    /// The hardware ids a `selectOutputDevice` may name: fresh outputs, never our aggregates.
    bool isSelectableOutputDevice(std::uint32_t deviceID) const;

    // DSP state push.
    void pushSoftwareMasterGain();
    std::pair<double, bool> routeSoftwareMaster(const AudioDeviceInfo& device) const;
    double routeLoudnessAmount(const AudioDeviceInfo& device) const;
    bool isSoftwareMasterAttenuating() const;

    // Input device routing.
    void selectInputDevice(std::uint32_t deviceID);
    void toggleKeepBuiltInMicForBT();
    void enforceInputRouting(bool scheduleFollowUps);
    void cancelDelayedInputEnforcement();

    // Device listeners and audio-service restart.
    void installDeviceListeners();
    void removeDeviceListeners();
    /// The listeners' handlers, on the main queue.
    void scheduleDeviceListRefresh();
    void refreshAfterDeviceListChange();
    void handleDefaultInputChanged();
    void handleAudioServiceRestarted();
    /// Follow-ups 0, 1 and 2; none beyond.
    void scheduleServiceRestartFollowUp(std::size_t k);
    /// The application list, the mixer push and the scene evaluation; true when the list changed.
    bool refreshAppsAndMixer();
    /// A listener block that runs `onMain` on the main queue while the controller lives.
    coreaudio::ListenerBlock mainHopListenerBlock(std::function<void(EQCoreController&)> onMain);

    // Backup, factory reset and uninstall.
    void importBackupBundle(const TavrixBackupBundle& bundle);
    void resetAllSettingsToDefaults();
    void prepareForCleanUninstall(bool revealInFinder);

    // Construction, settings and the engine's wiring.
    explicit EQCoreController(Environment environment);
    void construct();
    void applyLoadedSettings(const LoadedSettings& loaded);
    /// Every mixer.json value except the microphone lock and onboarding, which have their own paths.
    void applyMixerSettings(const MixerSettings& m);
    /// Applications' names follow the UI's language.
    void handLanguageToWorkspace();
    /// The library, slot A active with the active preset's curve (the default one when absent).
    void applyPresetSettings(const PresetSettings& p);
    void handSurroundPolicyToEngine();
    /// A replaced state starts without scenes, solo, undo history or deleted-preset banner.
    void clearScenesAndHistory();
    /// The engine, refreshes and pushes, both files written synchronously, then the callbacks;
    /// answers the first write's failure.
    std::optional<std::string> saveReplacedSettings();
    /// The preset count limit and the snapshot budget, with this library in place of the current one.
    bool snapshotCarries(const PresetSettings& library) const;
    // The report's texts.
    std::string diagnosticsTransportText() const;
    std::string diagnosticsLoudnessText() const;
    std::string diagnosticsExcludedAppsText(bool includeNames) const;
    std::string diagnosticsMasterVolumeText() const;
    void wireEngineCallbacks();
    void wireOwnedCallbacks();
    void log(std::string_view line) const;
    /// The derived equalizer inputs shared by the switch and the push.
    DSPPushInputs dspInputs() const;
    /// What the loudness, master gain and focus bubble derivations read of the held state.
    PushFacts pushFacts() const;
    RouteVolumeFacts routeVolumeFacts(const AudioDeviceInfo& device) const;
    bool isDefaultOutputBuiltIn() const;
    double defaultBassMagicCutoffHz() const;
    bool captureSpectrumNow() const;
    void scheduleMemoryRelief(double delay, dispatch::WorkItem* keepIn);
    /// Mixer commands switch the EQ and the mixer on.
    void switchOnForMixerCommand();
    /// Keeps a customized or opted-in rule, removes any other; no push, save or callback.
    void keepOrRemoveMixerRule(const AppMixerRule& rule);
    /// Solo and focus exclude each other: toggles `selected` and clears `other`, then pushes;
    /// false, changing nothing, for an application left out of processing.
    bool toggleAppSelection(std::optional<std::string>& selected, std::optional<std::string>& other,
                            const std::string& appKey);
    void restoreAutoDucking();

    // Preset library, band and preset edits.
    UUID newUUID() const;
    /// "user_" and eight hex digits, never an id the library holds.
    std::string newCustomPresetID() const;
    static std::string cleanPresetName(const std::string& name, std::string_view fallback);
    /// Within the limits a curve from a command must keep.
    static EQPreset sanitizedCurve(const EQPreset& curve);
    /// The first band's id, none without bands.
    static std::optional<UUID> selectionFallback(const EQPreset& curve);
    /// True when the library may take `entry` (in place of the one at `replacing`) as its
    /// active preset, its curve the live one when `becomesLive`, within the preset count and
    /// the snapshot budget; otherwise the user is told, the UI hears back, and false.
    bool libraryAdmits(const NamedPreset& entry, std::optional<size_t> replacing, bool becomesLive);
    /// An automatic scene yields to the user's choice of the active preset.
    void recordManualPresetChoice();
    /// Records `before` by the command's mode, with the uptime as now.
    void recordMutation(const UndoCommitMode& mode, const EQUndoSnapshot& before);
    void applyUndoSnapshot(const EQUndoSnapshot& s);

    Environment env_;
};

} // namespace tavrix
