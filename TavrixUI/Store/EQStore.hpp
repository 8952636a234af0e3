#pragma once
// The UI program's one state store: the mirror of the core's state that every view reads, the
// UI-only fields the views share, the companion models, the caches the timer paths read, and
// the callbacks through which the controller hears of changes and every message leaves for
// the core. Created once by the controller and kept for the life of the process; saves nothing.
// Main thread only.

#include "Platform/Dispatch/TimerSource.hpp"
#include "TavrixUI/Store/PillMenuItem.hpp"
#include "TavrixUI/Store/LiveTelemetryModel.hpp"
#include "TavrixUI/Store/SpectrumAnalyzer.hpp"
#include "TavrixShared/Model/ABSlot.hpp"
#include "TavrixShared/Model/AppMixerRule.hpp"
#include "TavrixShared/Model/AppThemeMode.hpp"
#include "TavrixShared/Model/AudioAppInfo.hpp"
#include "TavrixShared/Model/AudioDeviceInfo.hpp"
#include "TavrixShared/Model/CrossfeedMode.hpp"
#include "TavrixShared/Model/EQPreset.hpp"
#include "TavrixShared/Model/EngineState.hpp"
#include "TavrixShared/Model/LivePeakVisibilityHysteresis.hpp"
#include "TavrixShared/Model/NamedPreset.hpp"
#include "TavrixShared/Model/PlainSettings.hpp"
#include "TavrixShared/Model/PopoverLayoutMode.hpp"
#include "TavrixShared/Model/SurroundAudioPolicy.hpp"
#include "TavrixShared/Model/ToneTrim.hpp"
#include "TavrixShared/Policies/DiagnosticsReport.hpp"
#include "TavrixShared/Presets/ReferenceProfile.hpp"
#include "TavrixShared/Presets/UndoCommitMode.hpp"
#include "TavrixShared/Model/HotKeyAction.hpp"
#include "TavrixShared/Model/HotKeyBinding.hpp"
#include "TavrixShared/Policies/MicLockStatus.hpp"
#include "TavrixShared/Protocol/AudioPermissionProbeStatus.hpp"
#include "TavrixShared/Protocol/BinaryData.hpp"
#include "TavrixShared/Protocol/ClientSeqAntiSnapbackState.hpp"
#include "TavrixShared/Protocol/LoginItemStatus.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"
#include "TavrixShared/Model/InputValidationError.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixShared/Services/UpdateCheckOutcome.hpp"
#include "TavrixShared/Support/UUID.hpp"
#include "Platform/Dispatch/Queue.hpp"
#include "Platform/Dispatch/WorkItem.hpp"
#include "TavrixUI/Store/EQStoreCompanions.hpp"
#include "TavrixUI/Store/FilePanelPresenter.hpp"
#include "TavrixUI/Store/PresetFileParser.hpp"
#include "TavrixUI/Store/Published.hpp"
#include "TavrixUI/Store/UIWindowHost.hpp"

#include <atomic>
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

// Named only: most of the views that read the store send nothing and apply no snapshot, and the
// protocol's types are a large part of what every includer compiles.
struct CoreStateSnapshot;
struct UICommand;
struct UIToCoreMessage;

/// The value type of a store field, from a pointer to it.
template <class Member> struct FieldValue;
template <class T, class Owner> struct FieldValue<OwnedPublished<T, Owner> Owner::*> {
    using type = T;
};
/// Two constants of one type and value; constants of different types are never the same.
template <auto a, auto b> inline constexpr bool sameConstant = false;
template <auto a> inline constexpr bool sameConstant<a, a> = true;

/// The cadence of the store's meter timers.
enum class MeterTimerMode { stopped, foregroundFast, backgroundLowPower, popoverActive, idle };
/// What should drive the editor's live meters.
enum class EditorRefreshDriver { none = 0, background = 1, fast = 2 };

/// A running preset import; cancelled by a newer request and by the teardown. Any thread.
class ImportTask {
public:
    void cancel() { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }

private:
    std::atomic<bool> cancelled_{false};
};

class EQStore {
public:
    /// A field the views read and subscribe to and only the store's operations change.
    template <class T> using Field = OwnedPublished<T, EQStore>;
    static constexpr double protectionWindowSeconds = 0.55;
    static constexpr std::string_view initialDeviceName = "Built-in Speakers";

    /// Every field at its initial value; the region (or none) is kept for the life of the
    /// store. Subscribes to nothing, starts no timer, sends nothing, calls no callback.
    explicit EQStore(std::shared_ptr<SharedTelemetryRegion> sharedTelemetry = nullptr);
    /// Cancels the meter timers; their handlers do nothing once the store is gone.
    ~EQStore();
    EQStore(const EQStore&) = delete;
    EQStore& operator=(const EQStore&) = delete;

private:
    ChangeNotifier notifier_;

public:
    /// Tells of every change of a published field of the store (not of the companion models,
    /// which have notifiers of their own).
    ChangeNotifier& notifier() { return notifier_; }

    // Mirrored from the snapshot unless marked "UI".
    Field<bool> isOn{notifier_, true};
    Field<bool> isBypassed{notifier_, false};
    Field<bool> isMomentaryBypassed{notifier_, false};
    Field<bool> mixerEnabled{notifier_, true};
    Field<bool> liveAllAppMeters{notifier_, true};
    Field<bool> isEQWindowPinned{notifier_, false};
    Field<EngineState> engineState{notifier_, EngineState::Off{}};
    Field<double> currentSampleRate{notifier_, 48000};
    Field<std::string> activePresetID{notifier_, "builtin_speakers"};
    Field<std::vector<NamedPreset>> presets{notifier_, NamedPreset::builtInFactoryPresets()};
    Field<EQPreset> preset{notifier_, EQPreset::defaultPreset()};
    Field<QuickEQOffset> quickEQOffset{notifier_, QuickEQOffset::zero()};
    Field<ABSlot> activeSlot{notifier_, ABSlot::a};
    Field<EQPreset> slotBPreset{notifier_, EQPreset::flat()};
    Field<bool> autoDeviceProfiles{notifier_, true};
    Field<bool> spectrumEnabled{notifier_, true};
    Field<bool> canUndo{notifier_, false};
    Field<bool> canRedo{notifier_, false};
    Field<std::optional<std::string>> deletedPresetUndoBanner{notifier_, std::nullopt};
    /// UI.
    Field<bool> showProfileLibrary{notifier_, false};
    /// The plain settings (PlainSettings.hpp).
#define TAVRIX_STORE_SETTING_FIELD(type, name, initial, ...) Field<type> name{notifier_, initial};
    TAVRIX_PLAIN_SETTINGS(TAVRIX_STORE_SETTING_FIELD)
#undef TAVRIX_STORE_SETTING_FIELD
    Field<bool> isAccessibilityTrustedForVolumeKeys{notifier_, false};
    Field<bool> isVolumeKeyTapActive{notifier_, false};
    Field<bool> volumeKeyTapFailed{notifier_, false};
    Field<AppLanguage> language{notifier_, AppLanguage::system};
    Field<std::vector<AudioDeviceInfo>> outputDevices{notifier_, {}};
    Field<std::vector<AudioDeviceInfo>> inputDevices{notifier_, {}};
    Field<uint32_t> defaultOutputDeviceID{notifier_, 0};
    Field<std::string> defaultOutputDeviceUID{notifier_, ""};
    Field<uint32_t> defaultInputDeviceID{notifier_, 0};
    Field<std::string> currentDeviceName{notifier_, std::string(initialDeviceName)};
    Field<bool> currentDeviceIsBT{notifier_, false};
    Field<bool> currentDeviceIsHeadphones{notifier_, false};
    Field<float> masterVolume{notifier_, 1.0f};
    Field<bool> masterMuted{notifier_, false};
    Field<bool> canHardwareControlMasterVolume{notifier_, false};
    Field<bool> canControlMasterVolume{notifier_, false};
    Field<PopoverLayoutMode> popoverMode{notifier_, PopoverLayoutMode::expanded};
    Field<AppThemeMode> themeMode{notifier_, AppThemeMode::system};
    Field<bool> isQuickEQExpanded{notifier_, false};
    Field<bool> isMicLocked{notifier_, false};
    Field<MicLockStatus> micLockStatus{notifier_, MicLockStatus::unlocked()};
    Field<bool> isSilentTapPermissionSuspected{notifier_, false};
    Field<bool> isSilentTapWarningDismissed{notifier_, false};
    Field<bool> isHardTCCPermissionDenied{notifier_, false};
    Field<bool> lastVerificationChimeFailedSilent{notifier_, false};
    Field<std::vector<AudioAppInfo>> activeInputApps{notifier_, {}};
    /// The first band of the initial preset.
    Field<std::optional<UUID>> selectedBandID{notifier_, firstBandID(preset())};
    Field<std::optional<UUID>> soloBandID{notifier_, std::nullopt};
    Field<std::vector<AudioAppInfo>> audioApps{notifier_, {}};
    /// UI.
    Field<bool> hasLiveSystemGroupAudio{notifier_, false};
    /// UI.
    Field<std::set<std::string>> livePeakingAppKeys{notifier_, {}};
    Field<std::map<std::string, AppMixerRule>> mixerRules{notifier_, {}};
    Field<std::map<std::string, std::string>> appSceneRules{notifier_, {}};
    Field<bool> autoAppScenesEnabled{notifier_, false};
    Field<std::optional<std::string>> activeAutoSceneAppKey{notifier_, std::nullopt};
    Field<std::optional<std::string>> activeAutoSceneAppName{notifier_, std::nullopt};
    Field<std::optional<std::string>> activeAutoScenePresetID{notifier_, std::nullopt};
    /// UI.
    Field<std::optional<std::string>> expandedToneAppKey{notifier_, std::nullopt};
    Field<std::optional<std::string>> soloAppKey{notifier_, std::nullopt};
    Field<std::optional<std::string>> focusAppKey{notifier_, std::nullopt};
    Field<double> duckingDepthDB{notifier_, 12.0};
    Field<bool> isAutoDuckingActive{notifier_, false};
    Field<bool> isFocusBubbleActive{notifier_, false};
    Field<std::map<HotKeyAction, HotKeyBinding>> hotKeyBindings{notifier_, defaultHotKeyBindings()};
    Field<std::map<HotKeyAction, int32_t>> hotKeyRegistrationErrors{notifier_, {}};
    Field<bool> launchAtLoginEnabled{notifier_, false};
    Field<LoginItemStatus> launchAtLoginStatus{notifier_, LoginItemStatus::disabled};
    Field<bool> onboardingCompleted{notifier_, false};
    Field<AudioPermissionProbeStatus> audioPermissionProbeStatus{notifier_, AudioPermissionProbeStatus::idle};
    Field<std::optional<int32_t>> audioPermissionLastErrorCode{notifier_, std::nullopt};
    Field<bool> isSparkleLinked{notifier_, false};
    Field<bool> isAdHocBuild{notifier_, false};
    // UI from here on.
    Field<bool> isCheckingForUpdates{notifier_, false};
    Field<std::optional<UpdateCheckOutcome>> latestUpdateOutcome{notifier_, std::nullopt};
    /// The name field of the import confirmation.
    Field<std::string> importNameText{notifier_, ""};
    Field<std::optional<std::string>> importStatusMessage{notifier_, std::nullopt};
    Field<bool> importStatusIsError{notifier_, false};
    Field<std::optional<std::string>> backupStatusMessage{notifier_, std::nullopt};
    Field<bool> backupStatusIsError{notifier_, false};
    /// Which field of which band the numeric entry is open for.
    Field<std::optional<BandEditTarget>> activeNumericEdit{notifier_, std::nullopt};
    /// A parsed import waiting for the user's confirmation in the editor.
    Field<std::optional<AutoEQImportResult>> pendingAutoEQImport{notifier_, std::nullopt};

    // Companion models.
    /// Which mixer row the pointer is over; the rows change it through its own operations.
    MixerHoverModel& mixerHover() { return mixerHover_; }
    const MixerHoverModel& mixerHover() const { return mixerHover_; }
    /// The graph's hover readout; its own operations keep its three fields together.
    CrosshairHUDState& crosshairState() { return crosshairState_; }
    const CrosshairHUDState& crosshairState() const { return crosshairState_; }
    /// The graph's hovered and dragged bands.
    BandInteractionState& bandInteraction() { return bandInteraction_; }
    const BandInteractionState& bandInteraction() const { return bandInteraction_; }
    /// The screen height the popover fits into, as the host last measured it.
    PopoverLayoutMetrics& popoverMetrics() { return popoverMetrics_; }
    const PopoverLayoutMetrics& popoverMetrics() const { return popoverMetrics_; }

    // Not published.
    /// The region the meters read, or none; kept for the life of the store.
    const std::shared_ptr<SharedTelemetryRegion>& sharedTelemetry() const { return sharedTelemetry_; }
    /// The A slot of the comparison, kept in the UI; `slotBPreset` is the B slot.
    const EQPreset& slotAPreset() const { return slotAPreset_; }
    /// The applications the running ducking leaves alone, as the core reported them.
    const std::set<std::string>& duckingExemptKeys() const { return duckingExemptKeys_; }
    // Which application each telemetry slot meters, and whether routes play, as the last
    // snapshot said.
    const std::vector<std::string>& mainTapAppKeys() const { return mainTapAppKeys_; }
    uint64_t mainSlotTopologyGeneration() const { return mainSlotTopologyGeneration_; }
    const std::vector<std::string>& sidecarMeterAppKeys() const { return sidecarMeterAppKeys_; }
    uint64_t sidecarSlotTopologyGeneration() const { return sidecarSlotTopologyGeneration_; }
    bool hasActiveRoutes() const { return hasActiveRoutes_; }
    /// The routes' peaks as the core last sent them; gone with the routes and when the popover
    /// meters stop.
    const std::map<std::string, float>& latestRoutePeaks() const { return latestRoutePeaks_; }
    /// The core's answer to the popover's route peak request.
    void receiveRoutePeaks(std::map<std::string, float> peaks) { latestRoutePeaks_ = std::move(peaks); }
    /// How the commands are numbered and which local edit is protected from older snapshots.
    const ClientSeqAntiSnapbackState& clientSeqState() const { return clientSeqState_; }
    // Which windows show, as their setters and the panel presentation left it.
    bool isEditorOpen() const { return isEditorOpen_; }
    bool isEditorOccludedOrHidden() const { return isEditorOccludedOrHidden_; }
    bool isEditorKeyWindow() const { return isEditorKeyWindow_; }
    bool isPopoverOpen() const { return isPopoverOpen_; }
    bool isFilePanelPresented() const { return isFilePanelPresented_; }
    /// UI asked the core to open the recording privacy pane; cleared on the next activation.
    bool didOpenPrivacySettingsFromUI() const { return didOpenPrivacySettingsFromUI_; }
    /// Whether the UI opened the privacy pane since the last time it asked; asking clears it.
    bool takeReturnFromPrivacySettings() { return std::exchange(didOpenPrivacySettingsFromUI_, false); }

private:
    LiveTelemetryModel telemetry_;
    MixerMeterModel mixerMeters_;
    LazySpectrumAnalyzerController lazyAnalyzer_;

public:
    // Live telemetry: the editor tick and the popover meters; each model keeps its own state
    // through its own operations.
    LiveTelemetryModel& telemetry() { return telemetry_; }
    const LiveTelemetryModel& telemetry() const { return telemetry_; }
    MixerMeterModel& mixerMeters() { return mixerMeters_; }
    const MixerMeterModel& mixerMeters() const { return mixerMeters_; }
    LazySpectrumAnalyzerController& lazyAnalyzer() { return lazyAnalyzer_; }
    const LazySpectrumAnalyzerController& lazyAnalyzer() const { return lazyAnalyzer_; }
    // What the meter timers run at and the editor tick last read, for the windows and tests.
    const std::shared_ptr<dispatch::TimerSource>& uiTimer() const { return uiTimer_; }
    MeterTimerMode uiTimerMode() const { return uiTimerMode_; }
    /// Watches the region for signal while the open editor's tick rests for silence.
    const std::shared_ptr<dispatch::TimerSource>& uiIdleProbeTimer() const { return uiIdleProbeTimer_; }
    /// The region's spectrum write cursor at the last accepted copy.
    uint64_t lastConsumedSpectrumCursor() const { return lastConsumedSpectrumCursor_; }
    /// Uptime of the previous editor tick; 0 = none since the tick (re)started.
    double lastUITimerTickUptime() const { return lastUITimerTickUptime_; }
    const std::shared_ptr<dispatch::TimerSource>& popoverMeterTimer() const { return popoverMeterTimer_; }
    MeterTimerMode popoverMeterTimerMode() const { return popoverMeterTimerMode_; }

    // The timer paths read these instead of the published fields; the property observers keep
    // them equal to their sources.
    bool cachedIsOn() const { return cachedIsOn_; }
    bool cachedEngineActive() const { return cachedEngineActive_; }
    bool cachedSpectrumEnabled() const { return cachedSpectrumEnabled_; }
    bool cachedHasAnyDynamicBand() const { return cachedHasAnyDynamicBand_; }
    void refreshDynamicBandCache();

    // Callbacks set by the controller; an unset one does nothing (an unset resolver gives no window).
    /// Where the store's messages to the core go.
    void setMessageSender(std::function<void(const UIToCoreMessage&)> sender) { onSendMessage_ = std::move(sender); }
    /// Told after a snapshot or a local edit changed the store.
    void setStateChangeHandler(std::function<void()> handler) { onStateChange_ = std::move(handler); }
    /// The controller re-themes every window; the mixer popover is refitted.
    void setOnThemeChanged(std::function<void()> handler) { onThemeChanged_ = std::move(handler); }
    void setOnMixerLayoutChanged(std::function<void()> handler) { onMixerLayoutChanged_ = std::move(handler); }
    /// The popover's height changed outside any store field (its spring, its list): refit it.
    void mixerLayoutDidChange() {
        if (onMixerLayoutChanged_) onMixerLayoutChanged_();
    }
    /// Who shows a diagnostics report the shell completed; none drops the report.
    void setDiagnosticsReportHandler(std::function<void(const DiagnosticsReport&)> handler) {
        onDiagnosticsReportReceived_ = std::move(handler);
    }
    void deliverDiagnosticsReport(const DiagnosticsReport& report) const {
        if (onDiagnosticsReportReceived_) onDiagnosticsReportReceived_(report);
    }
    /// The visible editor and settings windows, which file panels open over.
    void setEditorWindowResolver(std::function<UIWindowRef()> resolver) { resolveEditorWindow_ = std::move(resolver); }
    void setSettingsWindowResolver(std::function<UIWindowRef()> resolver) {
        resolveSettingsWindow_ = std::move(resolver);
    }

    /// The meter timers' entry points the snapshot application calls; unset ones do nothing.
    struct MeterHooks {
        std::function<void()> releaseAnalyzer;
        std::function<void()> reevaluateUITimer;
        /// Run the popover meters at the popoverActive cadence, starting them when stopped.
        std::function<void()> runPopoverMetersActive;
        /// The engine is not running: clear the live peaks and stop the popover meters when
        /// everything already reads zero.
        std::function<void()> quietPopoverMeters;
        /// The spectrum was switched off: clear the spectrum layer's last frame at once.
        std::function<void()> clearSpectrumFrame;
    };
    /// The store's own meter timers unless replaced.
    const MeterHooks& meterHooks() const { return meterHooks_; }
    /// Routes the snapshot's and the spectrum switch's meter calls elsewhere (tests record them).
    void replaceMeterHooks(MeterHooks hooks) { meterHooks_ = std::move(hooks); }

    /// Services of other windows that the visibility setters and teardown reach; unset ones do nothing.
    struct ServiceHooks {
        /// Stops the editor's test bench at once.
        std::function<void()> stopTestBench;
        std::function<void()> clearReferenceProfileCatalog;
        /// Closes the editor window's save sheet and delete alert.
        std::function<void()> closeEditorSheets;
        std::function<void()> clearAppIconCache;
    };
    /// Each replaces its hook; an empty one unsets it.
    void setStopTestBenchHook(std::function<void()> hook) { serviceHooks_.stopTestBench = std::move(hook); }
    void setClearReferenceProfileCatalogHook(std::function<void()> hook) {
        serviceHooks_.clearReferenceProfileCatalog = std::move(hook);
    }
    void setCloseEditorSheetsHook(std::function<void()> hook) { serviceHooks_.closeEditorSheets = std::move(hook); }
    void setClearAppIconCacheHook(std::function<void()> hook) { serviceHooks_.clearAppIconCache = std::move(hook); }

    /// Brings the fields into line with a snapshot, holding back the fields of local edits
    /// while a newer edit is unacknowledged, then tells the controller. Sends nothing.
    void apply(const CoreStateSnapshot& snapshot);
    /// The popover and editor visibility, unnumbered.
    void sendVisibility();
    /// Asks the core to show the mixer popover.
    void requestShowMixer();
    /// Keeps the rule while it differs from the defaults (or explicitly keeps a known DAW or
    /// VoIP application in processing under automatic exclusion); otherwise drops it.
    void applyLocalMixerRule(const AppMixerRule& rule);

    /// Whether `setting` points at the field of a plain setting (PlainSettings.hpp).
#define TAVRIX_STORE_IS_SETTING(type, name, ...) || sameConstant<setting, &EQStore::name>
    template <auto setting>
    static constexpr bool isPlainSetting = false TAVRIX_PLAIN_SETTINGS(TAVRIX_STORE_IS_SETTING);
#undef TAVRIX_STORE_IS_SETTING
    /// The sender of every plain setting, named by its field: the value is written at once and
    /// the setting's command goes unmarked. A command that carries the value is sent even for the
    /// value held; a toggle only when the value changes, since the core flips what it holds.
    template <auto setting>
    void setPlain(typename FieldValue<decltype(setting)>::type value)
        requires isPlainSetting<setting>;
    /// The opposite of the held value, as a press of its switch asks: two quick presses are two
    /// changes, whatever the core has answered meanwhile.
    template <auto setting>
    void togglePlain()
        requires isPlainSetting<setting>
    {
        setPlain<setting>(!(this->*setting)());
    }
    /// A press of the setting's switch in Settings, the control reporting `newValue`: a command
    /// that carries the value takes it, a toggle flips the held value.
    template <auto setting> void pressPlainSwitch(bool newValue) requires isPlainSetting<setting>;

    // Command methods: each changes the local copy at once, then sends.
    void setEnabled(bool on);
    void setBypass(bool bypass);
    void setMomentaryBypass(bool on);
    /// Writes the pin, lets the shell apply it to the editor window at once, sends it unmarked.
    void setEQWindowPinned(bool pinned);
    /// Nothing at 32 bands or with a non-finite frequency or gain; the band arrives with the
    /// next snapshot.
    void addBand(double freq, double gain);
    void removeBand(const UUID& bandID);
    /// The band the editor shows and edits; a snapshot keeps it while its preset holds the band.
    void selectBand(std::optional<UUID> bandID) { selectedBandID.set(std::move(bandID)); }
    void toggleBandSolo(const UUID& bandID);
    /// Applies `change` to a copy of the active preset, publishes the copy and commits it with
    /// `undo`: the edit, its undo step and its send never come apart.
    void editPreset(const std::function<void(EQPreset&)>& change, UndoCommitMode undo);
    /// The same for the band `bandID`; a preset that no longer holds it is committed unchanged,
    /// so the core still hears of the gesture.
    void editBand(const UUID& bandID, const std::function<void(EQBand&)>& change, UndoCommitMode undo);
    /// Commits the active preset as it stands (a drag's last position at its end).
    void commitPresetEdit(UndoCommitMode undo);
    void setBandDynamic(const UUID& bandID, std::optional<double> rangeDB, std::optional<double> thresholdDB,
                        UndoCommitMode undo);
    void setBassMagic(double amount, std::optional<double> cutoffHz, UndoCommitMode undo);
    void toggleSpectrum();
    void setQuickEQGain(QuickEQZone zone, double db, std::optional<std::string> coalescedKey = std::nullopt);
    void resetQuickEQGain(QuickEQZone zone);
    /// Nothing while every offset is within 0.05 dB of 0; else all to 0 at once, then sent.
    void resetAllQuickEQ();
    /// The preset's mode changes here at once; the core records it in its undo history.
    void setCrossfeed(CrossfeedMode mode);
    /// The flag flips at once; the core turns the EQ on when it enables loudness.
    void toggleLoudness() { togglePlain<&EQStore::loudnessEnabled>(); }
    void setLimiterEnabled(bool enabled);
    /// The banner goes at once; the core then forgets the deleted preset.
    void dismissDeletedPresetBanner();
    /// The core cleans the name and ignores it when nothing is left.
    void saveCurrentAsNewPreset(const std::string& name);
    void setMasterVolume(float volume);
    /// The mute flips at once; marked.
    void toggleMasterMute();
    void setMixerEnabled(bool enabled);
    void setPopoverMode(PopoverLayoutMode mode);
    void clearAppSoloAndSend();
    void clearAppFocusAndSend();
    void setAppToneTrim(const AudioAppInfo& app, double bassDB, double midDB, double trebleDB);
    void setAppToneZoneGain(const AudioAppInfo& app, QuickEQZone zone, double db);
    void applyAppToneMode(const AudioAppInfo& app, AppToneMode mode);
    void resetAppToneTrim(const AudioAppInfo& app);
    void setAppOutputRoute(const AudioAppInfo& app, std::optional<std::string> deviceUID);
    void setAppSceneRule(const std::string& appKey, std::optional<std::string> presetID);
    // The settings window's senders.
    void setAutoAppScenesEnabled(bool enabled);
    /// Adds the entries whose keys have no rule yet and sends the whole map; scenes are switched
    /// on here only when an entry was added, since the core switches them on only then.
    void applyRecommendedAppScenes(const std::map<std::string, std::string>& map);
    /// Every rule and the running scene go; the master switch keeps its value.
    void clearAllAppSceneRules();
    /// Not finite: 12; otherwise within 3 to 24.
    void setDuckingDepthDB(double depthDB);
    void toggleAutoDucking() { togglePlain<&EQStore::autoDuckingEnabled>(); }
    /// Forgets the last outcome, shows the check running and asks the core to check now.
    void checkForUpdatesManual();
    void openProfileLibrary() { showProfileLibrary.set(true); }
    void closeProfileLibrary() { showProfileLibrary.set(false); }
    /// Opens the numeric entry for one field of one band; the entry's text is the window's.
    void beginNumericEdit(BandEditTarget target) { activeNumericEdit.set(std::move(target)); }
    void endNumericEdit() { activeNumericEdit.set(std::nullopt); }
    /// The policy held already sends nothing.
    void setSurroundPolicy(SurroundAudioPolicy policy);
    /// The next snapshot is applied in full, whatever local edit is pending.
    void clearLocalEditProtection() { clientSeqState_.clearPendingProtection(); }
    /// An open panel for one application bundle, starting in `directory`; `onPick` gets the
    /// bundle identifier and name of an acceptable choice.
    void presentApplicationPicker(std::optional<std::string> directory,
                                  std::function<void(const std::string& bundleIdentifier, const std::string& name)> onPick);
    // The mixer rows' actions on one application (rule edits are optimistic, then one command).
    /// Nothing for the system group; sends unmarked and changes nothing locally.
    void toggleAppExcluded(const AudioAppInfo& app);
    void toggleAppMute(const AudioAppInfo& app);
    /// Clamped to 0...2, within 0.025 of unity exactly 1; a volume above 0.005 unmutes.
    void setAppVolume(double volume, const AudioAppInfo& app);
    /// Nothing for the system group; pins, or unpins to unset.
    void toggleAppPinned(const AudioAppInfo& app);
    /// One tone tray open at a time; UI state only, nothing is sent.
    void toggleAppToneTray(const std::string& appKey);
    /// Nothing for an application in direct mode; focus and solo exclude each other.
    void toggleAppFocus(const AudioAppInfo& app);
    void toggleAppSolo(const AudioAppInfo& app);
    /// Every rule, solo and focus go at once, without asking; one command, marked.
    void resetAllMixerRules();
    /// Opens or closes the popover's Quick EQ panel; marked.
    void toggleQuickEQExpanded();
    void completeOnboarding(bool openMixer);
    /// Sends the entry's preset and display name in the store's language, then shows the
    /// applied banner.
    void applyReferenceProfile(const ReferenceProfileEntry& entry, bool bindToCurrentDevice);
    void setThemeMode(AppThemeMode mode);
    /// Nothing when it is the store's language already; otherwise written at once, sent marked.
    void setLanguage(AppLanguage language);
    void selectPreset(const std::string& id, bool recordDeviceMapping);
    /// Volume-key interception and the HUD choice: written at once, sent unmarked.
    void setVolumeKeyInterceptEnabled(bool enabled) { setPlain<&EQStore::volumeKeyInterceptEnabled>(enabled); }
    void setReplaceNativeVolumeHUD(bool enabled) { setPlain<&EQStore::replaceNativeVolumeHUD>(enabled); }
    /// The settings switches that store the user's choice: written at once, sent unmarked.
    void setHotKeysEnabled(bool enabled) { setPlain<&EQStore::hotKeysEnabled>(enabled); }
    void setAllowExternalURLAutomation(bool allowed) { setPlain<&EQStore::allowExternalURLAutomation>(allowed); }
    void setLiveAllAppMeters(bool enabled);
    void setAutomaticUpdateChecksEnabled(bool enabled) {
        setPlain<&EQStore::automaticUpdateChecksEnabled>(enabled);
    }
    void setLaunchAtLoginEnabled(bool enabled);
    /// Flipped by the crossfeed menu and the microphone bar: the flag flips at once and the
    /// payload-less toggle goes unmarked, so two quick presses are two toggles.
    void toggleAutoHeadphoneCrossfeed() { togglePlain<&EQStore::autoHeadphoneCrossfeed>(); }
    void toggleKeepBuiltInMicForBT() {
        togglePlain<&EQStore::keepBuiltInMicForBT>();
    }
    void toggleAutoDeviceProfiles();
    void requestDiagnostics(bool includeNames, bool copyToClipboard);
    void probeSystemAudioPermission(bool openSettingsIfDenied);
    void playPermissionVerificationChime();
    void openSystemAudioRecordingSettings();
    /// Hides the silent-tap warning at once and tells the core; nothing while the permission is
    /// missing, so that warning cannot be hidden.
    void dismissSilentTapWarning();
    // The undo steps: a drag or an edit in progress here ends first (`sendUndoRedo`).
    void undo();
    void redo();
    void resetActivePreset();
    // Requests the core answers in a later snapshot: each changes nothing here and sends unmarked.
    /// A drag or a gesture that makes one undo step between the two.
    void beginUndoTransaction();
    void commitUndoTransaction();
    void selectOutputDevice(uint32_t deviceID);
    void selectInputDevice(uint32_t deviceID);
    void toggleMicLock();
    void deleteActiveCustomPreset();
    void applyAutoPreamp();
    void switchABSlot(ABSlot slot);
    void refreshAccessibilityTrust();
    void notifyReturnedFromPrivacySettings();
    void refreshLoginItemStatus();
    void quitApplication();
    void copySlotAToBOrBack();
    void undoLastPresetDeletion();
    void openLoginItemsSettings();
    void requestBackupExport();
    void requestVolumeKeyAccessibilityPermission();
    /// While a new global shortcut is recorded, the registered ones stand aside.
    void setHotKeysSuspended(bool suspended);
    void resetHotKeyBindings();
    /// The clean uninstall, once the person confirmed it.
    void prepareForCleanUninstall();
    void resetAllSettingsToDefaults();
    /// Applies a reference profile's preset under its id and name, as a fetched online profile is;
    /// the next snapshot is applied in full and the applied banner shows.
    void applyReferenceProfile(std::string id, std::string name, EQPreset preset, bool bindToCurrentDevice);

    // Derived queries: computed from the fields on every call.
    bool containsSelectedBand(const std::vector<EQBand>& bands) const;
    std::optional<size_t> selectedBandIndex() const;
    bool isActivePresetReadOnly() const;
    bool isSoftwareMasterVolumeActive() const;
    /// The software master stands below full level (below 0.995 as a 32-bit float).
    bool isSoftwareMasterAttenuating() const;
    bool isCapturePermissionMissing() const;
    bool shouldShowSilentTapBanner() const;
    bool needsAudioPermissionAttention() const;
    double loudnessPreview() const;
    std::string namedPresetDisplayName(const NamedPreset& preset) const;
    std::optional<std::string> presetDisplayName(const std::string& presetID) const;
    std::string activePresetDisplayName() const;
    std::optional<std::string> activeAppSceneBadgeText() const;
    /// The preset menus' items: every preset, then the automatic-profiles toggle and the
    /// automatic-scenes item when asked for, after one separator.
    std::vector<PillMenuItem> presetMenuItems(bool includeAutoProfiles,
                                              std::function<void()> autoScenesAction = nullptr);
    std::string outputDeviceSymbolName() const;
    double effectiveBassMagicAmount() const { return preset().effectiveBassMagicAmount(); }
    bool isCrossfeedAutoPaused() const;
    CrossfeedMode effectiveCrossfeedMode() const;
    /// The active preset's stored mode, `off` when it has none.
    CrossfeedMode presetCrossfeedMode() const { return preset().effectiveCrossfeed(); }
    AppMixerRule mixerRule(const AudioAppInfo& app) const;
    bool isAppExcluded(const AudioAppInfo& app) const;
    AppToneTrim appToneTrim(const AudioAppInfo& app) const;
    /// The core's answer to a manual update check.
    void handleUpdateCheckResult(const UpdateCheckOutcome& outcome);
    /// A backup the core prepared, to be saved where the user chooses.
    void handleBackupExportPayload(const BinaryData& data, const std::string& suggestedFileName);
    void handleBackupImportResult(bool success, const std::string& message);
    // Meter timers and the editor tick.
    static double interval(MeterTimerMode mode);
    static double leeway(MeterTimerMode mode);
    /// Arms the timer: first deadline now + the mode's interval, repeating, with its leeway.
    void scheduleTimer(dispatch::TimerSource& timer, MeterTimerMode mode);
    EditorRefreshDriver editorRefreshDriver() const;
    /// Decides what drives the editor tick (a timer, the idle probe or nothing) and makes it so.
    void reevaluateUITimer();
    /// Stops the tick and the idle probe; with resetAnalyzer the spectrum and the meters start
    /// again from silence. Without a display link there is nothing to tear down.
    void stopUITimer(bool resetAnalyzer, bool tearDownLink);
    /// The view whose screen would drive a display link, kept weakly. There is no display link
    /// here: the fast cadence always runs on the 1/60 s timer, and the host only decides when
    /// the tick is re-planned.
    void setEditorDisplayLinkHost(std::shared_ptr<const void> view);
    /// The editor moved to another screen.
    void rebuildDisplayLink();
    void setEditorOpen(bool open);
    void setEditorOccluded(bool occluded);
    void setEditorKeyWindow(bool isKey);
    /// One editor tick; timers pass no frame interval.
    void uiTick(std::optional<double> frameInterval = std::nullopt);
    /// Stops what the store runs before the process exits.
    void teardown();

    // Popover meters.
    void setPopoverOpen(bool open);
    void startPopoverMeterTimer();
    void stopPopoverMeters(bool resetFrame);
    void popoverMeterTick();
    bool hasSidecarMeterApps() const {
        return sidecarSlotTopologyGeneration_ != 0 && !sidecarMeterAppKeys_.empty();
    }
    /// Forgets which applications count as playing.
    void clearLivePeaks();

    // File panels, imports and exports.
    static constexpr int64_t maxImportBytes = 2'097'152;
    static constexpr int64_t maxBackupBytes = 2'097'152;
    static constexpr double importBannerSeconds = 4.0;
    static constexpr double backupBannerSeconds = 5.0;

    /// Shows the panels; without one no panel is shown and no completion runs.
    void setFilePanelPresenter(std::shared_ptr<FilePanelPresenter> presenter) {
        filePanelPresenter_ = std::move(presenter);
    }
    /// Parses imports and renders exports; without one no import starts and no export is written.
    void setPresetParser(std::shared_ptr<const PresetFileParser> parser) {
        presetParser_ = std::move(parser);
    }
    const std::shared_ptr<const PresetFileParser>& presetParser() const { return presetParser_; }
    /// Told true when a panel opens and false when it ends.
    void setFilePanelPresentedHandler(std::function<void(bool presented)> handler) {
        onFilePanelPresentedChanged_ = std::move(handler);
    }
    /// The running import, none when idle; each request raises the generation.
    const std::shared_ptr<ImportTask>& activeImportTask() const { return activeImportTask_; }
    uint64_t importTaskGeneration() const { return importTaskGeneration_; }

    /// One panel at a time: a request while one is up is dropped and its completion never runs.
    /// The parent is the preferred window, then the other one, then the key window; a visible
    /// parent without a sheet carries the panel as a sheet, otherwise it stands free.
    void presentFilePanel(const FilePanelRequest& request, bool preferSettingsWindow, FilePanelCompletion completion);
    /// The message stays 4 s (import) or 5 s (backup) after the latest call.
    void showImportStatus(std::string message, bool isError);
    void showBackupStatus(std::string message, bool isError);
    /// Reads and parses off the main thread; only the newest request's outcome is shown.
    void importPresetFile(const std::filesystem::path& url);
    void importPresetText(std::string text, std::optional<std::string> suggestedName);
    /// Sends the pending import under the cleaned name (the suggested one when the typed name
    /// cleans to nothing, then "Imported Preset"), closes it and says so in the import banner.
    void confirmPendingImport();
    /// What the user typed into the confirmation's name field.
    void setImportName(std::string name) { importNameText.set(std::move(name)); }
    /// The pending import goes unsent; the typed name stays for the next look at it.
    void discardPendingImport() { pendingAutoEQImport.set(std::nullopt); }
    /// The open panel for one preset file (text, JSON, .eq, .cfg); a chosen file is imported,
    /// a cancel does nothing.
    void presentPresetImportPanel();
    /// The pasteboard's string (the caller reads it; none is the empty string): above the
    /// import limit it is refused with a message, otherwise imported without a name.
    void importPresetFromClipboard(std::string clipboardText);
    /// Writes the preset in `format` to the chosen file; a JSON encoding that fails writes nothing.
    void handleExportPanelResult(ModalResponse response, const std::optional<std::filesystem::path>& url,
                                 const EQPreset& preset, const std::string& name, PresetExportFormat format);
    /// Reads and decodes the chosen backup off the main thread and sends it to the core.
    void handleBackupImportPanelResult(ModalResponse response, const std::optional<std::filesystem::path>& url);
    /// The chosen application's bundle identifier and display name, unless it is none of
    /// ours and has one.
    static void handleApplicationPickerResult(
        ModalResponse response, const std::optional<std::filesystem::path>& url,
        const std::function<void(const std::string& bundleIdentifier, const std::string& displayName)>& completion);
    /// Panel completions that hold the store weakly; an export's with the preset and its name
    /// as they were when the panel opened.
    FilePanelCompletion exportPanelCompletion(EQPreset preset, std::string name,
                                              PresetExportFormat format = PresetExportFormat::equalizerAPO);
    FilePanelCompletion backupImportPanelCompletion();
    /// The backup file the store writes for the core's payload.
    void writeBackupFile(const std::optional<std::filesystem::path>& url, const BinaryData& data);
    /// Cancels the running import and the banners (part of teardown).
    void cancelFileWork();

    static std::map<HotKeyAction, HotKeyBinding> defaultHotKeyBindings();
    /// A handle that models living apart from the store hold to reach it while it exists.
    std::weak_ptr<EQStore*> weakHandle() const { return lifetime_; }
    /// The action's stored binding, else its default.
    HotKeyBinding effectiveBinding(HotKeyAction action) const;
    /// The first other action, in declaration order, whose effective binding is enabled and has
    /// the candidate's key and modifiers; none for a disabled or unmodified candidate.
    std::optional<HotKeyAction> conflictingAction(const HotKeyBinding& candidate, HotKeyAction action) const;
    /// Stores the binding at once and sends it unmarked.
    void commitBinding(const HotKeyBinding& binding, HotKeyAction action);
    static std::optional<UUID> firstBandID(const EQPreset& preset);

private:
    std::function<void(const UIToCoreMessage&)> onSendMessage_;
    std::function<void()> onStateChange_;
    friend struct TestAccess<EQStore>;

    // The one road of a command to the core, behind the named operations above.
    /// Numbers a command and hands it to the message sender; a local edit is protected from older
    /// snapshots for the protection window.
    void send(UICommand command, bool markLocalEdit);
    void sendBareCommand(UICommand command);
    /// `which` is UICommand::Undo or UICommand::Redo.
    void sendUndoRedo(UICommand which);
    /// Sends `Command{value}` unmarked.
    template <class Command> void sendBoolCommand(bool value) {
        Command command;
        command.value = value;
        send(std::move(command), false);
    }

    void applyProtectedBlock(const CoreStateSnapshot& snapshot);
    void showStatus(Field<std::optional<std::string>> EQStore::*message, Field<bool> EQStore::*isError,
                    dispatch::WorkItem EQStore::*workItem, double seconds, std::string text, bool error);
    /// Raises the generation, cancels the running import and makes the new one's task.
    std::shared_ptr<ImportTask> beginImportRequest();
    /// Writes an export atomically and tells the user which file it became, or why not.
    void writeExportFile(std::string_view data, const std::filesystem::path& url);
    void deliverImportResult(uint64_t generation, const Result<AutoEQImportResult, AutoEQImportError>& result);
    const dispatch::Queue& fileWorkQueue();
    std::weak_ptr<EQStore*> weakSelf() const { return lifetime_; }

    /// Flips the closed flag and sends the payload-less command.
    void toggleFieldAndSend(Field<bool>& field, UICommand command, bool markLocalEdit);
    /// Writes the closed flag, then sends `Command{value}` unmarked.
    template <class Command> void setFieldAndSend(Field<bool>& field, bool value) {
        field.set(value);
        sendBoolCommand<Command>(value);
    }

    void setQuickEQZone(QuickEQZone zone, double db);
    /// Copies the live preset into the comparison slot being edited.
    void mirrorPresetIntoActiveSlot();

    std::shared_ptr<dispatch::TimerSource> makeMainTimer(void (*onTick)(EQStore&));
    void cancelTimer(std::shared_ptr<dispatch::TimerSource>& timer);
    void cancelUITimer();
    void ensureUITimer(MeterTimerMode mode);
    void startEditorTick(EditorRefreshDriver driver);
    void startIdleProbe();
    void idleProbeCheck();
    bool publishedHasDynamicDelta() const;
    void runPopoverMetersActive();
    void quietPopoverMeters();
    /// Clears the spectrum layer's bins at once when it shows any.
    void clearSpectrumFrame();

    std::shared_ptr<SharedTelemetryRegion> sharedTelemetry_;
    MeterHooks meterHooks_;
    std::vector<std::string> mainTapAppKeys_;
    uint64_t mainSlotTopologyGeneration_ = 0;
    std::vector<std::string> sidecarMeterAppKeys_;
    uint64_t sidecarSlotTopologyGeneration_ = 0;
    bool hasActiveRoutes_ = false;
    std::map<std::string, float> latestRoutePeaks_;
    LivePeakVisibilityHysteresis peakVisibilityHysteresis_{0.015f, 0.005f, 1.5};
    EQPreset slotAPreset_ = EQPreset::defaultPreset();
    CrosshairHUDState crosshairState_;
    BandInteractionState bandInteraction_;
    ClientSeqAntiSnapbackState clientSeqState_{protectionWindowSeconds};
    std::function<void(const DiagnosticsReport&)> onDiagnosticsReportReceived_;
    std::shared_ptr<FilePanelPresenter> filePanelPresenter_;
    std::shared_ptr<const PresetFileParser> presetParser_;
    std::function<void(bool presented)> onFilePanelPresentedChanged_;
    std::set<std::string> duckingExemptKeys_;
    MixerHoverModel mixerHover_;
    PopoverLayoutMetrics popoverMetrics_;
    ServiceHooks serviceHooks_;
    std::function<void()> onThemeChanged_;
    std::function<void()> onMixerLayoutChanged_;
    std::function<UIWindowRef()> resolveEditorWindow_;
    std::function<UIWindowRef()> resolveSettingsWindow_;
    bool isEditorOpen_ = false;
    bool isEditorOccludedOrHidden_ = false;
    bool isEditorKeyWindow_ = false;
    bool isPopoverOpen_ = false;
    bool isFilePanelPresented_ = false;
    bool didOpenPrivacySettingsFromUI_ = false;
    uint64_t importTaskGeneration_ = 0;
    double lastDynamicViewPublishUptime_ = 0;
    double clipClearAtUptime_ = -std::numeric_limits<double>::infinity();
    std::shared_ptr<dispatch::TimerSource> uiTimer_;
    MeterTimerMode uiTimerMode_ = MeterTimerMode::stopped;
    std::shared_ptr<dispatch::TimerSource> uiIdleProbeTimer_;
    uint64_t lastConsumedSpectrumCursor_ = 0;
    double lastUITimerTickUptime_ = 0;
    std::vector<float> dynamicDeltaScratch_ = std::vector<float>(SharedTelemetryRegion::maxDynamicBands, 0.0f);
    std::shared_ptr<dispatch::TimerSource> popoverMeterTimer_;
    MeterTimerMode popoverMeterTimerMode_ = MeterTimerMode::stopped;
    double lastPopoverMeterTickUptime_ = 0;
    double lastRoutePeakRequestUptime_ = 0;
    dispatch::WorkItem importBannerWorkItem_;
    dispatch::WorkItem backupBannerWorkItem_;
    std::shared_ptr<ImportTask> activeImportTask_;
    /// Timer handlers hold this weakly, so they do nothing once the store is gone.
    std::shared_ptr<EQStore*> liveness_ = std::make_shared<EQStore*>(this);
    std::weak_ptr<const void> editorDisplayLinkHostView_;

    bool cachedIsOn_ = true;
    bool cachedEngineActive_ = false;
    bool cachedSpectrumEnabled_ = true;
    bool cachedHasAnyDynamicBand_ = false;
    std::optional<dispatch::Queue> fileWorkQueue_;
    // What the store's closures hold weakly: it dies with the store.
    std::shared_ptr<EQStore*> lifetime_ = std::make_shared<EQStore*>(this);
};

/// The engine processes audio: `active` or `permissionSuspectedSilentTap`.
bool isEngineRunning(const EngineState& state);

} // namespace tavrix
