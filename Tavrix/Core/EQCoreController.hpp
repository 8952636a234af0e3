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
#include "Tavrix/Core/MainStatePush.hpp"
#include "Tavrix/Core/SettingsLoader.hpp"
#include "Tavrix/Core/SettingsPersistence.hpp"
#include "Tavrix/Core/TCCRecoveryStateMachine.hpp"
#include "Tavrix/Devices/AudioListenerToken.hpp"
#include "Tavrix/Devices/AudioProcessManager.hpp"
#include "Tavrix/Devices/MicLockBackend.hpp"
#include "Tavrix/Devices/MicLockManager.hpp"
#include "Tavrix/Devices/ProcessAttribution.hpp"
#include "Tavrix/Devices/SelfProcessObjectIDCache.hpp"
#include "Tavrix/Core/LoginItemHelper.hpp"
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

class EQCoreController : public std::enable_shared_from_this<EQCoreController> {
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

    struct DeletedPresetBackup {
        NamedPreset item;
        int index = 0;
        std::vector<std::string> mappedDeviceUIDs;
        std::vector<std::string> mappedSceneAppKeys;
        EQUndoSnapshot previousSnapshot;
    };

    static constexpr int undoDepth = 50;
    /// Seconds within which edits of one coalescing key form one undo step.
    static constexpr double undoCoalesceWindow = 0.65;
    static constexpr double sceneStopDebounce = 3.0;
    static constexpr double startMemoryReliefDelay = 1.5;
    static constexpr double idleMemoryReliefDelay = 0.6;
    static constexpr double masterVolumeEchoWindow = 0.4;
    static constexpr std::string_view accessibilityPaneURL =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
    static constexpr std::string_view initialDeviceName = "MacBook Speakers";
    static constexpr std::string_view audioCapturePaneURL =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_AudioCapture";
    /// The status a tap or probe reports when the system refuses audio capture.
    static constexpr std::int32_t captureDeniedStatus = -66748;
    /// A return later than this after opening the privacy settings is not taken as their answer.
    static constexpr double privacySettingsReturnWindow = 600;

    /// The engine's capture-permission probe and pulse verification, bound to the engine once it
    /// offers them. Each delivers its callbacks on the main thread. While unbound, a request is
    /// answered `failed` on the next main-queue turn: nothing here can decide.
    struct PermissionChecks {
        using ProbeCompletion = std::function<void(AudioPermissionProbeStatus, std::optional<std::int32_t>)>;
        /// Status, code, live audio verified since launch, chime captured as pure silence.
        using VerificationCompletion =
            std::function<void(AudioPermissionProbeStatus, std::optional<std::int32_t>, bool, bool)>;
        /// Called with the uptime by which the chime must have sounded.
        using PlayChime = std::function<void(double)>;

        std::function<void(bool forceFreshProbe, ProbeCompletion)> probeSystemAudioPermission;
        std::function<void(bool forceFreshProbe, PlayChime, VerificationCompletion)> runPulseVerification;
    };

    /// Constructs, loads the settings and wires every callback; never fails.
    static std::shared_ptr<EQCoreController> make(Environment environment);
    ~EQCoreController();
    EQCoreController(const EQCoreController&) = delete;
    EQCoreController& operator=(const EQCoreController&) = delete;

    // Lifecycle, visibility and status refreshers.

    void start(bool mixerWillShow, bool needsOnboarding);
    void shutdown();
    void setUIVisibility(bool popoverOpen, bool editorVisible, bool editorOccluded);
    LoginItemStatus refreshLoginItemStatus(bool notify);
    void refreshAccessibilityTrust();
    void setVolumeKeyTapState(bool active, bool failed);
    void setHotKeyRegistrationErrors(const std::map<HotKeyAction, std::int32_t>& errors);
    void setVolumeKeyInterceptEnabled(bool enabled);
    void setReplaceNativeVolumeHUD(bool enabled);
    void requestVolumeKeyAccessibilityPermission();
    bool isSoftwareMasterVolumeActive() const;
    /// The desktop's login-item settings; the login-item service here offers no such pane yet.
    void openLoginItemsSettings();
    void installWorkspaceObservers();
    void removeWorkspaceObservers();

    // Commands, snapshot and diagnostics.

    void handleCommand(std::uint64_t clientSeq, const UICommand& command);
    /// No side effects: changes nothing and fires nothing.
    CoreStateSnapshot makeSnapshot() const;
    /// What the snapshot shows of the engine's pipelines: the slot layouts the UI reads the
    /// meter peaks of the telemetry memory by, and whether routes run.
    struct EnginePipelineView {
        std::vector<std::string> mainTapAppKeys;
        std::uint64_t slotTopologyGeneration = 0;
        std::vector<std::string> sidecarMeterAppKeys;
        std::uint64_t sidecarSlotTopologyGeneration = 0;
        bool hasActiveRoutes = false;
        bool operator==(const EnginePipelineView&) const = default;
    };
    EnginePipelineView enginePipelineView() const;
    /// The core's state for the diagnostics window, redacted unless names are wanted; for the
    /// clipboard also the last log lines and the names the UI's text redacts. Changes nothing.
    CoreToUIMessage::DiagnosticsReport makeDiagnosticsReport(bool includeNames, bool copyToClipboard) const;

    // EQ and master controls.

    void setEnabled(bool on);
    void setBypass(bool on);
    void switchABSlot(ABSlot slot);
    void setCrossfeed(CrossfeedMode mode);
    void setLimiterEnabled(bool enabled);
    void setMixerEnabled(bool enabled);
    void setMasterVolume(float volume);
    void toggleMasterMute();
    void toggleLoudness();
    void toggleSpectrum();
    void toggleAutoHeadphoneCrossfeed();
    void setQuickEQGain(QuickEQZone zone, double db, std::optional<std::string> coalescedKey);
    void resetQuickEQGain(QuickEQZone zone);
    void resetAllQuickEQ();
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

    /// True when the application list changed.
    bool refreshAudioApps();
    std::set<std::string> excludedAppKeys() const;
    /// The stored rule, or the default rule for this key and name.
    AppMixerRule mixerRule(const std::string& appKey, const std::string& displayName) const;
    bool isAppExcluded(const std::string& appKey) const;
    /// Stores the rule only while it differs from the default (or opts a listed application
    /// back in), then pushes, schedules the save and notifies.
    void storeMixerRule(const AppMixerRule& rule);
    void setAppVolume(const std::string& appKey, const std::string& displayName, double volume);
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

    // Mixer state push.

    void pushMixerState(bool popoverVisible);

    // Automatic scenes and device profiles.

    void evaluateAutoAppScenes();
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

    void saveCurrentAsNewPreset(const std::string& name);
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
    /// The `canUndo` and `canRedo` mirrors from the stack, without a callback.
    void refreshUndoAvailability();

    // Hot keys, URL automation and surround.

    void setHotKeysEnabled(bool enabled);
    void updateHotKeyBinding(const HotKeyBinding& binding, HotKeyAction action);
    void resetHotKeyBindings();
    void setAllowExternalURLAutomation(bool allowed);
    void setSurroundPolicy(SurroundAudioPolicy policy);
    /// Automatic headphone crossfeed holds the preset's crossfeed back on a non-headphone output.
    bool isAutoCrossfeedPaused() const;

    // Output device state and master-volume listeners.

    void refreshOutputDeviceState();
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

    void pushDSPState();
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

    /// The backup's bytes and suggested file name, none when nothing could be built.
    std::optional<std::pair<BinaryData, std::string>> makeBackupExport();
    void importBackupBundle(const TavrixBackupBundle& bundle);
    void resetAllSettingsToDefaults();
    void prepareForCleanUninstall(bool revealInFinder);

    // Callbacks, set by the shell after construction; an unset one is skipped.

    std::function<void()> onStateChange;
    std::function<void()> onHotKeysChanged;
    std::function<void(bool)> onHotKeySuspensionChanged;
    std::function<void()> onVolumeKeyConfigChanged;
    std::function<void()> onTCCPermissionRevocationDetected;
    std::function<void(std::uint64_t)> onPlayVerificationChime;
    std::function<void(bool)> onOnboardingCompleted;
    std::function<void(const BinaryData&, const std::string&)> onBackupExportReady;
    std::function<void(bool, const std::string&)> onBackupImportResult;
    std::function<void(const UpdateCheckOutcome&)> onUpdateCheckResult;
    std::function<void()> onQuitRequested;
    /// A short notice for the HUD: a symbol name, a text in `language` and an accent.
    std::function<void(const std::string&, const std::string&, HUDTintName)> onHUDNotice;

    // Processing switches.

    bool isOn = true;
    bool isBypassed = false;
    bool isMomentaryBypassed = false;
    bool mixerEnabled = true;
    bool liveAllAppMeters = false;
    bool isEQWindowPinned = false;
    bool loudnessEnabled = false;
    bool autoHeadphoneCrossfeed = true;
    bool didStartEngineProcessing = false;

    EngineState engineState;
    /// The pipelines as of the engine's last state report.
    EnginePipelineView reportedEnginePipelines;
    double currentSampleRate = 48000.0;

    // Presets and editing.

    std::string activePresetID;
    std::vector<NamedPreset> presets;
    EQPreset preset = EQPreset::defaultPreset();
    QuickEQOffset quickEQOffset = QuickEQOffset::zero();
    ABSlot activeSlot = ABSlot::a;
    EQPreset slotAPreset = EQPreset::defaultPreset();
    EQPreset slotBPreset = EQPreset::flat();
    bool autoDeviceProfiles = true;
    bool spectrumEnabled = true;
    std::optional<UUID> selectedBandID;
    std::optional<UUID> soloBandID;
    bool canUndo = false;
    bool canRedo = false;
    EQUndoStack undoStack{undoDepth};
    std::optional<std::string> deletedPresetUndoBanner;
    std::optional<DeletedPresetBackup> deletedPresetBackup;
    std::map<std::string, EQPreset> loadedBuiltInFallbacks;
    std::map<std::string, std::string> devicePresetMap;

    // Keys and volume keys.

    bool volumeKeyInterceptEnabled = false;
    bool replaceNativeVolumeHUD = false;
    bool isAccessibilityTrustedForVolumeKeys = false;
    bool isVolumeKeyTapActive = false;
    bool volumeKeyTapFailed = false;
    bool hotKeysEnabled = true;
    std::map<HotKeyAction, HotKeyBinding> hotKeyBindings;
    std::map<HotKeyAction, std::int32_t> hotKeyRegistrationErrors;

    // Appearance and behaviour.

    AppLanguage language = AppLanguage::system;
    bool showEQMenuIcon = true;
    bool menuBarScrollEnabled = true;
    bool menuBarScrollInverted = false;
    PopoverLayoutMode popoverMode = PopoverLayoutMode::expanded;
    AppThemeMode themeMode = AppThemeMode::system;
    bool isQuickEQExpanded = false;
    bool allowExternalURLAutomation = false;
    bool onboardingCompleted = false;
    bool automaticUpdateChecksEnabled = false;
    LoginItemStatus cachedLoginItemStatus = LoginItemStatus::disabled;

    // Devices.

    std::vector<AudioDeviceInfo> outputDevices;
    std::vector<AudioDeviceInfo> inputDevices;
    std::uint32_t defaultOutputDeviceID = 0;
    std::string defaultOutputDeviceUID;
    std::uint32_t defaultInputDeviceID = 0;
    std::string currentDeviceUID;
    std::string currentDeviceName{initialDeviceName};
    bool currentDeviceIsBT = false;
    bool currentDeviceIsHeadphones = false;
    std::map<std::string, std::string> deviceInputMap;
    std::optional<std::string> manualBTInputOverrideUID;
    bool keepBuiltInMicForBT = true;

    // Master volume.

    float masterVolume = 1.0f;
    bool masterMuted = false;
    bool canHardwareControlMasterVolume = false;
    bool canControlMasterVolume = false;
    bool softwareMasterVolumeEnabled = true;
    std::map<std::string, float> softwareDeviceVolumes;
    std::map<std::string, bool> softwareDeviceMutes;
    double lastMasterVolumeWriteUptime = -std::numeric_limits<double>::infinity();

    // Mixer, scenes and ducking.

    std::vector<AudioAppInfo> audioApps;
    std::vector<AudioAppInfo> activeInputApps;
    std::map<std::string, AppMixerRule> mixerRules;
    std::optional<std::string> soloAppKey;
    std::optional<std::string> focusAppKey;
    bool autoExcludeDAWVoIP = false;
    std::map<std::string, std::string> appSceneRules;
    bool autoAppScenesEnabled = false;
    std::optional<std::string> activeAutoSceneAppKey;
    std::optional<std::string> activeAutoSceneAppName;
    std::optional<std::string> activeAutoScenePresetID;
    AppSceneStateMachine appSceneMachine{"builtin_speakers", sceneStopDebounce};
    SurroundAudioPolicy surroundPolicy = SurroundAudioPolicy::autoBypass;
    bool autoDuckingEnabled = false;
    bool warmDuckingEnabled = true;
    double duckingDepthDB = 12;
    bool isAutoDuckingActive = false;
    std::set<std::string> duckingExemptKeys;

    // Microphone kill-switch.

    bool isMicLocked = false;
    MicLockStatus micLockStatus = MicLockStatus::unlocked();

    // Capture permission.

    bool isSilentTapPermissionSuspected = false;
    bool isSilentTapWarningDismissed = false;
    bool isHardTCCPermissionDenied = false;
    bool lastVerificationChimeFailedSilent = false;
    AudioPermissionProbeStatus audioPermissionProbeStatus = AudioPermissionProbeStatus::idle;
    std::optional<std::int32_t> audioPermissionLastErrorCode;
    TCCRecoveryStateMachine tccStateMachine;
    bool hasNotifiedTCCRecoveryThisSession = false;
    std::uint64_t permissionProbeGeneration = 0;
    PermissionChecks permissionChecks;

    // UI visibility and command order.

    bool isPopoverOpen = false;
    bool isEditorOpen = false;
    bool isEditorOccludedOrHidden = false;
    std::uint64_t lastProcessedClientSeq = 0;

    // Owned services and resources.

    const std::filesystem::path home;
    std::shared_ptr<SharedTelemetryRegion> sharedTelemetry;
    std::shared_ptr<ProcessTapEngine> engine;
    std::shared_ptr<AudioProcessManager> processManager;
    std::shared_ptr<MicLockManager> micLockManager;
    const std::shared_ptr<UpdateCheckerProtocol> updateChecker;
    /// The running update check; cancelling clears its flag.
    std::shared_ptr<bool> activeUpdateTask;
    /// Where the blocking update check runs.
    const dispatch::Queue updateCheckQueue{"com.tavrix.app.update-check", dispatch::QoS::utility};
    std::unique_ptr<SettingsPersistence> persistence;
    LoginItemHelper loginItemHelper;

    // Listener tokens, observers and pending work.

    std::optional<AudioListenerToken> devicesListener;
    std::optional<AudioListenerToken> defaultInListener;
    std::optional<AudioListenerToken> serviceRestartedListener;
    /// All on one device: the default output they were installed for.
    std::vector<AudioListenerToken> masterVolListeners;
    std::optional<workspace::ObserverToken> workspaceLaunchObserver;
    std::optional<workspace::ObserverToken> workspaceTerminateObserver;
    std::optional<workspace::ObserverToken> appDidBecomeActiveObserver;
    dispatch::WorkItem devicesDebounceWorkItem;
    dispatch::WorkItem serviceRestartRefreshWorkItem;
    std::vector<dispatch::WorkItem> delayedInputEnforceWorkItems;
    dispatch::WorkItem masterVolumeEchoRecheckWorkItem;
    dispatch::WorkItem duckRestoreWorkItem;
    dispatch::WorkItem stickyAppExpiryWorkItem;
    dispatch::WorkItem appSceneTimerWorkItem;
    dispatch::WorkItem deletedPresetBannerWorkItem;
    dispatch::WorkItem idleMallocReliefWorkItem;

    // Lifecycle flags.

    /// Set: no settings file is written any more.
    bool skipPersistenceOnShutdown = false;
    bool isPreparingCleanUninstall = false;

private:
    explicit EQCoreController(Environment environment);
    void construct();
    void applyLoadedSettings(const LoadedSettings& loaded);
    /// Every mixer.json value except the microphone lock and onboarding, which have their own paths.
    void applyMixerSettings(const MixerSettings& m);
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
    void notifyStateChange() const;
    void log(std::string_view line) const;
    /// The derived equalizer inputs shared by the switch and the push.
    DSPPushInputs dspInputs() const;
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
    /// Switches processing on the first time anything asks for it in this run.
    void runFirstStart();
    /// Records `before` by the command's mode, with the uptime as now.
    void recordMutation(const UndoCommitMode& mode, const EQUndoSnapshot& before);
    void applyUndoSnapshot(const EQUndoSnapshot& s);

    Environment env_;
};

} // namespace tavrix
