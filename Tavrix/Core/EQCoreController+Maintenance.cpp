// Factory reset and the clean uninstall; the replacement tail the reset shares with a restore.

#include "Tavrix/Core/EQCoreController.hpp"

#include "Platform/Bundle/Bundle.hpp"
#include "Tavrix/Engine/ProcessTapEngine.hpp"
#include "TavrixShared/Model/AudioAppInfo.hpp"
#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Presets/BuiltInPresets.hpp"
#include "TavrixShared/Protocol/CoreToUIMessage.hpp"
#include "TavrixShared/Protocol/HUDSymbol.hpp"
#include "TavrixShared/Protocol/SnapshotBudget.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/CleanUninstallPlanner.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Services/SafeFileLogger.hpp"
#include "TavrixShared/Services/TavrixBackupBundle.hpp"
#include "TavrixShared/Support/ISO8601.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <algorithm>
#include <ctime>

namespace tavrix {

namespace {

void cancelAndClear(dispatch::WorkItem& item) {
    if (item) item.cancel();
    item = {};
}

/// The UI refuses a larger backup file.
constexpr size_t maxBackupFileBytes = 2'097'152;
/// Room the snapshot keeps for what else changes until it is sent.
constexpr size_t snapshotSlack = 256;

bool hasPreset(const std::vector<NamedPreset>& presets, std::string_view id) {
    return std::any_of(presets.begin(), presets.end(), [&](const NamedPreset& p) { return p.id == id; });
}

/// "yyyy-MM-dd" of the local calendar date, whatever the user's locale.
std::string localDate(std::chrono::system_clock::time_point time) {
    const std::time_t t = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

/// The restored library: the backup's presets with the built-ins it lacks after them, the
/// active id falling back to the speakers preset, then the first.
PresetSettings restoredPresets(const PresetLibrary& library, const std::map<std::string, std::string>& currentMap,
                               bool foreign) {
    PresetSettings p;
    p.presets = library.presets;
    // Matching is by id, so a built-in that the backup holds in changed form stays as the backup
    // has it and is not added twice.
    for (NamedPreset& builtIn : NamedPreset::builtInFactoryPresets())
        if (!hasPreset(p.presets, builtIn.id)) p.presets.push_back(std::move(builtIn));
    if (hasPreset(p.presets, library.activePresetID))
        p.activePresetID = library.activePresetID;
    else if (hasPreset(p.presets, BuiltInPresets::speakersID))
        p.activePresetID = std::string(BuiltInPresets::speakersID);
    else if (!p.presets.empty())
        p.activePresetID = p.presets.front().id;
    // Fields absent from the backup get fixed defaults and not the current values; the device map
    // of a foreign backup is the one thing here taken from the settings being replaced.
    p.slotBPreset = library.slotBPreset.value_or(EQPreset::flat());
    p.autoDeviceProfiles = library.autoDeviceProfiles.value_or(true);
    p.spectrumEnabled = library.spectrumEnabled.value_or(true);
    p.quickEQOffset = library.quickEQOffset.value_or(QuickEQOffset::zero());
    // A backup from another platform leaves the current device assignments in place, minus those
    // whose preset is gone: with {d1: p1, d2: p2} and a library that holds p1 but not p2, d1
    // remains.
    if (foreign) {
        for (const auto& [uid, id] : currentMap)
            if (hasPreset(p.presets, id)) p.devicePresetMap.emplace(uid, id);
    } else {
        p.devicePresetMap = library.devicePresetMap.value_or(std::map<std::string, std::string>{});
    }
    return p;
}

} // namespace

// Replaces the preset side of the controller in memory; handing it to the engine and saving it are
// left to saveReplacedSettings.
void EQCoreController::applyPresetSettings(const PresetSettings& p) {
    presets = p.presets;
    activePresetID = p.activePresetID;
    // Slot A is selected, and further down preset and slotAPreset get the same value, so the
    // preset in use matches the chosen slot. An active id that is not in the list yields the
    // default preset.
    activeSlot = ABSlot::a;
    autoDeviceProfiles = p.autoDeviceProfiles;
    devicePresetMap = p.devicePresetMap;
    slotBPreset = p.slotBPreset;
    spectrumEnabled = p.spectrumEnabled;
    quickEQOffset = p.quickEQOffset;
    const auto active =
        std::find_if(presets.begin(), presets.end(), [&](const NamedPreset& n) { return n.id == activePresetID; });
    preset = slotAPreset = active != presets.end() ? active->preset : EQPreset::defaultPreset();
    selectedBandID = selectionFallback(preset);
    soloBandID.reset();
}

void EQCoreController::handSurroundPolicyToEngine() {
    engine->setSurroundPolicy(surroundPolicy);
}

// Forgets what referred to the replaced settings: scene state, solo, the deleted preset and the
// undo history. It must follow applyPresetSettings, since the new scene machine starts from
// activePresetID.
void EQCoreController::clearScenesAndHistory() {
    cancelAndClear(appSceneTimerWorkItem);
    appSceneMachine = AppSceneStateMachine(activePresetID, sceneStopDebounce);
    activeAutoSceneAppKey.reset();
    activeAutoSceneAppName.reset();
    activeAutoScenePresetID.reset();
    soloAppKey.reset();

    cancelAndClear(deletedPresetBannerWorkItem);
    deletedPresetBackup.reset();
    deletedPresetUndoBanner.reset();
    undoStack.clear();
    refreshUndoAvailability();
}

// Common end of reset and import, to be called once presets and mixer settings are both in place
// and the scenes are cleared. It pushes the new state, saves it and notifies, and returns the
// first save failure, or nothing when both saves succeed.
std::optional<std::string> EQCoreController::saveReplacedSettings() {
    handSurroundPolicyToEngine();
    refreshOutputDeviceState();
    evaluateAutoDucking();
    evaluateAutoAppScenes();
    pushDSPState();
    pushMixerState(isPopoverOpen);

    // Both, even when the first fails: the second file is then at least the new one.
    std::optional<std::string> failure = savePresetLibrary(true);
    if (auto mixerFailure = saveMixerConfig(true); !failure) failure = std::move(mixerFailure);

    if (onHotKeysChanged) onHotKeysChanged();
    if (onVolumeKeyConfigChanged) onVolumeKeyConfigChanged();
    notifyStateChange();
    return failure;
}

// Returns the encoded backup with a suggested file name, or nothing, after a warning notice, when
// encoding fails or a size limit is exceeded. One clock reading serves both the export stamp and
// the name, but the stamp is UTC and the name uses the local date, so the two can differ by a day.
std::optional<std::pair<BinaryData, std::string>> EQCoreController::makeBackupExport() {
    TavrixBackupBundle bundle;
    bundle.presetLibrary = makePresetLibrary();
    bundle.mixerConfig = makeMixerConfig();
    const auto now = env_.now();
    bundle.exportedAtISO8601 = iso8601UTC(now);
    bundle.appVersion = AppIdentity::version();
    bundle.sourcePlatform = std::string(TavrixBackupBundle::currentPlatform);

    // A backup the UI could not receive in one frame, or not read back, is not offered.
    std::optional<std::pair<BinaryData, std::string>> result;
    if (auto encoded = TavrixBackupBundle::encode(bundle); encoded && encoded->size() <= maxBackupFileBytes) {
        CoreToUIMessage::BackupExportPayload payload{
            BinaryData{std::vector<uint8_t>(encoded->begin(), encoded->end())},
            std::string(AppIdentity::appName) + "-Backup-" + localDate(now) + "." +
                std::string(TavrixBackupBundle::fileExtension)};
        const CoreToUIMessage message{payload};
        if (auto frame = json::encode(message); frame && frame->size() <= kMaxFramePayloadBytes)
            result.emplace(std::move(payload.data), std::move(payload.suggestedFileName));
    }
    if (!result && onHUDNotice)
        onHUDNotice(std::string(hudSymbolName(HUDSymbol::warning)),
                    L10n::tr(L10nKey::settingsBackupExportError, language), HUDTintName::red);
    return result;
}

// Finds out whether a full snapshot with this library could still be sent, by measuring one: the
// current snapshot gets the candidate's presets and selection and is encoded. The live state stays
// untouched, so an import can be refused before anything is replaced.
bool EQCoreController::snapshotCarries(const PresetSettings& library) const {
    if (library.presets.size() > InputSanitizer::maxPresetsInLibrary) return false;
    CoreStateSnapshot snapshot = makeSnapshot();
    snapshot.presets = library.presets;
    snapshot.activePresetID = library.activePresetID;
    const auto active = std::find_if(library.presets.begin(), library.presets.end(),
                                     [&](const NamedPreset& n) { return n.id == library.activePresetID; });
    snapshot.preset = active != library.presets.end() ? active->preset : EQPreset::defaultPreset();
    snapshot.selectedBandID = selectionFallback(snapshot.preset);
    const auto size = encodedSnapshotMessageSize(snapshot);
    // A snapshot of exactly the budget minus 256 bytes passes and one byte more fails; a failed
    // encoding counts as not fitting.
    return size && *size + snapshotSlack <= kSnapshotByteBudget;
}

// Restores a received backup: sanitize, adapt to this platform, check the size, then replace
// presets before mixer settings, since scene rules are matched against the new presets. A refusal
// for size leaves the settings as they were, while a save failure is reported after the live
// settings have already been replaced.
void EQCoreController::importBackupBundle(const TavrixBackupBundle& received) {
    const TavrixBackupBundle cleaned = received.sanitized();
    const bool foreign = cleaned.isForeignPlatformForMacOS();
    const TavrixBackupBundle bundle = cleaned.adaptedForRestore(TavrixBackupBundle::currentPlatform);

    // Reads the current devicePresetMap, so it must run before applyPresetSettings overwrites that
    // map.
    const PresetSettings library = restoredPresets(bundle.presetLibrary, devicePresetMap, foreign);
    if (!snapshotCarries(library)) {
        if (onBackupImportResult) onBackupImportResult(false, L10n::tr(L10nKey::presetLibraryTooLarge, language));
        return;
    }
    applyPresetSettings(library);

    // Read as a loaded mixer.json is, without its migration note: nothing here was migrated on disk.
    const MixerSettings m = SettingsLoader::mixerSettings(bundle.mixerConfig, [](std::string_view) {});
    if (foreign) {
        // With a foreign backup, the members tied to local applications, devices and shortcuts are
        // to survive applyMixerSettings. They are moved aside first and moved back afterwards.
        auto rules = std::move(mixerRules);
        auto inputs = std::move(deviceInputMap);
        auto volumes = std::move(softwareDeviceVolumes);
        auto mutes = std::move(softwareDeviceMutes);
        auto focus = std::move(focusAppKey);
        auto bindings = std::move(hotKeyBindings);
        auto sceneRules = std::move(appSceneRules);
        const bool scenesOn = autoAppScenesEnabled;
        applyMixerSettings(m);
        mixerRules = std::move(rules);
        const std::string systemKey{AudioAppInfo::systemGroupKey};
        // The system group is the one rule taken from a foreign backup, and it replaces the local
        // one when present.
        if (auto system = m.rules.find(systemKey); system != m.rules.end()) mixerRules[systemKey] = system->second;
        deviceInputMap = std::move(inputs);
        softwareDeviceVolumes = std::move(volumes);
        softwareDeviceMutes = std::move(mutes);
        focusAppKey = std::move(focus);
        hotKeyBindings = std::move(bindings);
        // Scene rules point at preset ids, so a rule whose preset did not survive the restore is
        // dropped. If none remain, automatic scenes go off even if they were on before.
        std::erase_if(sceneRules, [&](const auto& rule) { return !hasPreset(presets, rule.second); });
        appSceneRules = std::move(sceneRules);
        autoAppScenesEnabled = !appSceneRules.empty() && scenesOn;
    } else {
        applyMixerSettings(m);
    }
    if (updateChecker) updateChecker->setAutomaticChecksEnabled(automaticUpdateChecksEnabled);

    clearScenesAndHistory();
    if (bundle.mixerConfig.micLocked) micLockManager->setLocked(*bundle.mixerConfig.micLocked);

    if (auto failure = saveReplacedSettings()) {
        if (onBackupImportResult) onBackupImportResult(false, *failure);
        return;
    }
    const auto presetCount = static_cast<int64_t>(presets.size());
    const auto ruleCount = static_cast<int64_t>(mixerRules.size());
    if (onBackupImportResult)
        onBackupImportResult(true, formatLocalized(L10nKey::settingsBackupImportSuccess, language, presetCount,
                                                         ruleCount));
    log("Restored .tavrix-backup successfully (sourcePlatform=" + cleaned.sourcePlatform.value_or("legacy") + ", " +
        std::to_string(presetCount) + " presets, " + std::to_string(ruleCount) + " mixer rules)");
}

void EQCoreController::resetAllSettingsToDefaults() {
    applyPresetSettings(PresetSettings::freshInstall());

    applyMixerSettings(MixerSettings{});
    // Set after the defaults are applied, so that a reset does not count as a new installation
    // that still needs onboarding.
    onboardingCompleted = true;
    soloAppKey.reset();
    focusAppKey.reset();
    if (updateChecker) updateChecker->setAutomaticChecksEnabled(automaticUpdateChecksEnabled);
    isMomentaryBypassed = false;

    clearScenesAndHistory();
    if (micLockManager->isLocked()) micLockManager->setLocked(false);
    (void)saveReplacedSettings();
    log("All settings & presets reset to factory defaults by user");
}

// Stops the controller and then deletes the user data. The order matters: saving ends for good
// before the steps that could trigger a save, and queued writes finish before the cleanup, so that
// a late write does not recreate the files. A second call returns at once.
void EQCoreController::prepareForCleanUninstall(bool revealInFinder) {
    if (isPreparingCleanUninstall) return;
    isPreparingCleanUninstall = true;
    log("User initiated clean uninstall preparation");

    // Makes the later shutdown skip its final saves, which would otherwise run after the cleanup.
    skipPersistenceOnShutdown = true;
    persistence->stopSavingForGood();
    if (activeUpdateTask) *activeUpdateTask = false;
    activeUpdateTask.reset();
    if (micLockManager->isLocked()) micLockManager->setLocked(false);
    setEnabled(false);
    engine->shutdown();
    persistence->waitForQueuedWrites();

    dispatch::Queue::main().async([weak = weak_from_this(), home = home, revealInFinder] {
        auto self = weak.lock();
        if (!self) return;
        self->cachedLoginItemStatus = self->loginItemHelper.setEnabled(false);
        // Turned off ahead of the cleanup, so that later log calls do not write files again.
        SafeFileLogger::disableShared();
        (void)CleanUninstallPlanner::performUserDataCleanup(home, true);
        if (revealInFinder) {
            if (auto bundle = CleanUninstallPlanner::resolveMainAppBundleURL(Bundle::main().bundlePath(), home))
                self->env_.workspace.revealFiles({bundle->string()});
        }
        // Quitting waits 0.15 seconds after the cleanup, and the weak reference is locked anew
        // because the controller may be gone by then.
        dispatch::Queue::main().asyncAfter(0.15, [weak] {
            auto later = weak.lock();
            if (later && later->onQuitRequested) later->onQuitRequested();
        });
    });
}

} // namespace tavrix
