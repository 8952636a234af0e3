#pragma once
// What the core controller holds. Private to the controller: it changes only through the
// controller's operations, and others read it through `EQCoreController::state()`.

#include "Platform/Accessibility/AccessibilityTrust.hpp"
#include "Platform/Dispatch/Queue.hpp"
#include "Platform/Dispatch/WorkItem.hpp"
#include "Platform/Process/ProcessActivities.hpp"
#include "Platform/ServiceManagement/LoginItemService.hpp"
#include "Platform/Workspace/Workspace.hpp"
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
#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixShared/Model/ABSlot.hpp"
#include "TavrixShared/Model/AppThemeMode.hpp"
#include "TavrixShared/Model/EQPreset.hpp"
#include "TavrixShared/Model/EngineState.hpp"
#include "TavrixShared/Model/HotKeyAction.hpp"
#include "TavrixShared/Model/HotKeyBinding.hpp"
#include "TavrixShared/Model/PlainSettings.hpp"
#include "TavrixShared/Model/PopoverLayoutMode.hpp"
#include "TavrixShared/Model/ToneTrim.hpp"
#include "TavrixShared/Presets/AppSceneStateMachine.hpp"
#include "TavrixShared/Presets/EQUndoStack.hpp"
#include "TavrixShared/Protocol/AudioPermissionProbeStatus.hpp"
#include "TavrixShared/Protocol/BinaryData.hpp"
#include "TavrixShared/Protocol/CoreStateSnapshot.hpp"
#include "TavrixShared/Protocol/CoreToUIMessage.hpp"
#include "TavrixShared/Protocol/HUDTintName.hpp"
#include "TavrixShared/Protocol/LoginItemStatus.hpp"
#include "TavrixShared/Services/LegacyConfigMigrator.hpp"
#include "TavrixShared/Services/UpdateChecker.hpp"
#include "TavrixShared/Support/UUID.hpp"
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

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrix {

class ProcessTapEngine;
class SharedTelemetryRegion;

struct EQCoreControllerState {
    struct DeletedPresetBackup {
        NamedPreset item;
        int index = 0;
        std::vector<std::string> mappedDeviceUIDs;
        std::vector<std::string> mappedSceneAppKeys;
        EQUndoSnapshot previousSnapshot;
    };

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

    static constexpr int undoDepth = 50;
    static constexpr double sceneStopDebounce = 3.0;
    static constexpr std::string_view initialDeviceName = "MacBook Speakers";

    EQCoreControllerState(std::filesystem::path home, std::shared_ptr<UpdateCheckerProtocol> updateChecker,
                          LoginItemHelper loginItemHelper)
        : home(std::move(home)), updateChecker(std::move(updateChecker)),
          loginItemHelper(std::move(loginItemHelper)) {}

    // Callbacks; an unset one is skipped.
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

    // The plain settings (PlainSettings.hpp).

    TAVRIX_PLAIN_SETTINGS(TAVRIX_PLAIN_SETTING_VALUE)

    // Processing switches.

    bool isOn = true;
    bool isBypassed = false;
    bool isMomentaryBypassed = false;
    bool mixerEnabled = true;
    bool liveAllAppMeters = false;
    bool isEQWindowPinned = false;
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

    bool isAccessibilityTrustedForVolumeKeys = false;
    bool isVolumeKeyTapActive = false;
    bool volumeKeyTapFailed = false;
    std::map<HotKeyAction, HotKeyBinding> hotKeyBindings;
    std::map<HotKeyAction, std::int32_t> hotKeyRegistrationErrors;

    // Appearance and behaviour.

    AppLanguage language = AppLanguage::system;
    PopoverLayoutMode popoverMode = PopoverLayoutMode::expanded;
    AppThemeMode themeMode = AppThemeMode::system;
    bool isQuickEQExpanded = false;
    bool onboardingCompleted = false;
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

    // Master volume.

    float masterVolume = 1.0f;
    bool masterMuted = false;
    bool canHardwareControlMasterVolume = false;
    bool canControlMasterVolume = false;
    std::map<std::string, float> softwareDeviceVolumes;
    std::map<std::string, bool> softwareDeviceMutes;
    double lastMasterVolumeWriteUptime = -std::numeric_limits<double>::infinity();

    // Mixer, scenes and ducking.

    std::vector<AudioAppInfo> audioApps;
    std::vector<AudioAppInfo> activeInputApps;
    std::map<std::string, AppMixerRule> mixerRules;
    std::optional<std::string> soloAppKey;
    std::optional<std::string> focusAppKey;
    std::map<std::string, std::string> appSceneRules;
    bool autoAppScenesEnabled = false;
    std::optional<std::string> activeAutoSceneAppKey;
    std::optional<std::string> activeAutoSceneAppName;
    std::optional<std::string> activeAutoScenePresetID;
    AppSceneStateMachine appSceneMachine{"builtin_speakers", sceneStopDebounce};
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
};

} // namespace tavrix
