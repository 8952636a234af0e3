/*
 * Builds the controller, loads its settings and connects it to the engine, the process manager and
 * the microphone lock. make() constructs the object and then runs construct(), which creates the
 * parts, applies the saved settings and only then wires the callbacks. From there on, reports from
 * the parts update the shared state and end in notifyStateChange when there is something to show.
 * In the other direction, makeMixerConfig and makePresetLibrary turn that state back into
 * documents whenever persistence asks for them.
 */
#include "Tavrix/Core/EQCoreController.hpp"

#include "Tavrix/Core/SettingsDocuments.hpp"
#include "Tavrix/Devices/AudioDeviceEnumeration.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Devices/NominalSampleRate.hpp"
#include "Tavrix/Engine/ProcessTapEngine.hpp"
#include "Platform/Dispatch/Clock.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"

namespace tavrix {

namespace {

// Empty when the property cannot be read or is 0, which stands for no device.
std::optional<AudioDeviceInfo> systemDefaultOutput() {
    const auto id = systemObjectUInt32(coreaudio::selector::defaultOutputDevice);
    if (!id || *id == 0) return std::nullopt;
    return makeAudioDeviceInfo(*id);
}

} // namespace

// Construction takes two steps because weak_from_this() yields an empty pointer until a shared_ptr
// owns the object. construct() hands out such pointers, so it cannot be part of the constructor.
std::shared_ptr<EQCoreController> EQCoreController::make(Environment environment) {
    std::shared_ptr<EQCoreController> controller(new EQCoreController(std::move(environment)));
    controller->construct();
    return controller;
}

// The base class is initialized before env_, so the environment is still intact when its parts are
// read for the base; the move comes last.
EQCoreController::EQCoreController(Environment environment)
    : EQCoreControllerState(environment.home, environment.updateChecker,
                            LoginItemHelper(
                                environment.loginItemService, environment.home,
                                [log = environment.log](std::string_view line) { log(line); },
                                environment.isRunningFromAppBundle)),
      env_(std::move(environment)) {}

EQCoreController::~EQCoreController() = default;

// Runs once, from make(). The order matters: the engine and persistence must exist before settings
// are applied, and settings must be in place before callbacks can report.
void EQCoreController::construct() {
    // The callbacks below capture a copy of the log function instead of the controller, so they
    // neither keep it alive nor depend on it.
    const auto logLine = env_.log;
    processManager = AudioProcessManager::make({env_.processSources, env_.halEventQueue,
                                                [logLine](const std::string& line) { logLine(line); }, env_.ownPID});
    micLockManager = std::make_shared<MicLockManager>(
        env_.micLockBackend, [logLine](std::string_view line) { logLine(line); }, [] { return dispatch::uptime(); },
        &env_.workspace, MicLockSavedStates::defaultFile(home));
    // Persistence receives functions, not documents, so a delayed save can write the state of the
    // moment it runs rather than the moment it was scheduled. The weak pointers avoid a cycle,
    // since the controller owns persistence.
    persistence = std::make_unique<SettingsPersistence>(
        home,
        SettingsPersistence::Documents{
            [weak = weak_from_this()] { auto self = weak.lock(); return self ? self->makeMixerConfig() : MixerConfig{}; },
            [weak = weak_from_this()] {
                auto self = weak.lock();
                return self ? self->makePresetLibrary() : PresetLibrary{};
            }},
        env_.log, env_.now);

    sharedTelemetry = SharedTelemetryRegion::createOwner();
    engine = ProcessTapEngine::make({sharedTelemetry, env_.halEventQueue, env_.workspace, env_.activities,
                                     env_.selfProcessObjectIDCache,
                                     [logLine](const std::string& line) { logLine(line); }});
    // The permission checks hold the engine weakly, so these stored functions do not prolong its
    // life.
    const std::weak_ptr<ProcessTapEngine> weakEngine = engine;
    permissionChecks.probeSystemAudioPermission = [weakEngine](bool reset, PermissionChecks::ProbeCompletion completion) {
        if (auto e = weakEngine.lock()) return e->probeSystemAudioPermission(reset, std::move(completion));
        // With the engine gone the completion still runs and reports failure, so the caller is not
        // left waiting. It goes through the main queue and therefore does not run inside the
        // caller's own call.
        dispatch::Queue::main().async(
            [completion = std::move(completion)] { completion(AudioPermissionProbeStatus::failed, std::nullopt); });
    };
    permissionChecks.runPulseVerification = [weakEngine](bool forceFreshProbe, PermissionChecks::PlayChime playChime,
                                                         PermissionChecks::VerificationCompletion completion) {
        if (auto e = weakEngine.lock())
            return e->runPulseVerification(forceFreshProbe, std::move(playChime), std::move(completion));
        dispatch::Queue::main().async([completion = std::move(completion)] {
            completion(AudioPermissionProbeStatus::failed, std::nullopt, false, false);
        });
    };

    // The default output is read first because the settings loader takes it as an input.
    const std::optional<AudioDeviceInfo> defaultOutput = systemDefaultOutput();
    const LoadedSettings loaded =
        SettingsLoader::load({home, env_.log, env_.now, env_.migrateLegacyConfig, defaultOutput});
    // Files that could not be read and have no copy are registered before the settings are
    // applied, ahead of any save that could replace them.
    persistence->protectUnreadFiles(loaded.unreadFilesWithoutCopy);
    applyLoadedSettings(loaded);

    if (loaded.defaultOutputDevice) {
        const AudioDeviceInfo& device = *loaded.defaultOutputDevice;
        currentDeviceUID = defaultOutputDeviceUID = device.uid;
        defaultOutputDeviceID = device.id;
        currentDeviceName = device.name;
        currentDeviceIsBT = device.isBluetooth;
        currentDeviceIsHeadphones = device.isHeadphones;
        // An unreadable or nonpositive rate leaves currentSampleRate at its earlier value, and
        // that value is what telemetry gets on the next line.
        if (const auto rate = nominalSampleRate(device.id); rate && *rate > 0) currentSampleRate = *rate;
        if (sharedTelemetry) sharedTelemetry->setSampleRate(currentSampleRate);
    }

    // The policy comes from the loaded settings, so it can be handed over only after they are
    // applied.
    handSurroundPolicyToEngine();

    wireEngineCallbacks();
    appDidBecomeActiveObserver = env_.workspace.addObserver(
        workspace::WorkspaceEvent::didActivateApplication, dispatch::Queue::main(),
        [weak = weak_from_this(), pid = env_.ownPID ? env_.ownPID() : 0](const workspace::WorkspaceNotification& n) {
            auto self = weak.lock();
            // The observer hears about every activated application; only a notification for this
            // process passes. The pid is read once at setup and is 0 when the environment supplies
            // no function for it.
            if (!self || !n.application || n.application->pid != pid) return;
            self->notifyReturnedFromPrivacySettings();
        });
    wireOwnedCallbacks();
    refreshOutputDeviceState();
    installDeviceListeners();
}

// Fills the shared state from the loaded documents without saving or notifying. Presets come
// before the scene machine, which starts from activePresetID.
void EQCoreController::applyLoadedSettings(const LoadedSettings& loaded) {
    const PresetSettings& p = loaded.presets;
    presets = p.presets;
    activePresetID = p.activePresetID;
    autoDeviceProfiles = p.autoDeviceProfiles;
    devicePresetMap = p.devicePresetMap;
    slotBPreset = p.slotBPreset;
    spectrumEnabled = p.spectrumEnabled;
    quickEQOffset = p.quickEQOffset;
    loadedBuiltInFallbacks = loaded.loadedBuiltInFallbacks;
    preset = loaded.preset;
    slotAPreset = loaded.slotAPreset;
    selectedBandID = loaded.selectedBandID;

    applyMixerSettings(loaded.mixer);
    // These two are not covered by applyMixerSettings, so they are taken over here;
    // makeMixerConfig does write them.
    isMicLocked = loaded.mixer.micLocked;
    onboardingCompleted = loaded.mixer.onboardingCompleted;

    // The machine is replaced by one whose base is the loaded preset, so no scene carries over
    // from the earlier state.
    appSceneMachine = AppSceneStateMachine(activePresetID, sceneStopDebounce);
    isAccessibilityTrustedForVolumeKeys = env_.accessibilityTrust.isTrusted();
    cachedLoginItemStatus = loginItemHelper.currentStatus();
}

// The counterpart of makeMixerConfig. A setting added to one needs a line in the other: if it is
// loaded but not written, the next save drops it, and if it is written but not loaded, it returns
// to its default after a restart.
void EQCoreController::applyMixerSettings(const MixerSettings& m) {
    mixerRules = m.rules;
    // The document stores the opposite sense: eqActive true loads as isBypassed false, and
    // makeMixerConfig inverts it again.
    isBypassed = !m.eqActive;
    mixerEnabled = m.mixerEnabled;
    liveAllAppMeters = m.liveAllAppMeters;
    isEQWindowPinned = m.eqWindowPinned;
    keepBuiltInMicForBT = m.keepBuiltInMicForBT;
    deviceInputMap = m.deviceInputMap;
    language = m.language;
    showEQMenuIcon = m.showEQMenuIcon;
    autoDuckingEnabled = m.autoDuckingEnabled;
    loudnessEnabled = m.loudnessEnabled;
    hotKeysEnabled = m.hotKeysEnabled;
    hotKeyBindings = m.hotKeyBindings;
    autoExcludeDAWVoIP = m.autoExcludeDAWVoIP;
    softwareMasterVolumeEnabled = m.softwareMasterVolumeEnabled;
    softwareDeviceVolumes = m.softwareDeviceVolumes;
    softwareDeviceMutes = m.softwareDeviceMutes;
    autoHeadphoneCrossfeed = m.autoHeadphoneCrossfeed;
    menuBarScrollEnabled = m.menuBarScrollEnabled;
    menuBarScrollInverted = m.menuBarScrollInverted;
    popoverMode = m.popoverMode;
    themeMode = m.themeMode;
    isQuickEQExpanded = m.quickEQExpanded;
    allowExternalURLAutomation = m.allowExternalURLAutomation;
    volumeKeyInterceptEnabled = m.volumeKeyInterceptEnabled;
    replaceNativeVolumeHUD = m.replaceNativeVolumeHUD;
    surroundPolicy = m.surroundPolicy;
    focusAppKey = m.focusAppKey;
    warmDuckingEnabled = m.warmDuckingEnabled;
    duckingDepthDB = m.duckingDepthDB;
    automaticUpdateChecksEnabled = m.automaticUpdateChecksEnabled;
    appSceneRules = m.appSceneRules;
    autoAppScenesEnabled = m.autoAppScenesEnabled;
    // Must follow the language assignment above, because it reads that field.
    handLanguageToWorkspace();
}

void EQCoreController::handLanguageToWorkspace() {
    env_.workspace.setPreferredLanguages({std::string(localeIdentifier(language))});
}

MixerConfig EQCoreController::makeMixerConfig() const {
    MixerSettings m;
    m.rules = mixerRules;
    m.eqActive = !isBypassed;
    m.mixerEnabled = mixerEnabled;
    m.liveAllAppMeters = liveAllAppMeters;
    m.eqWindowPinned = isEQWindowPinned;
    m.micLocked = isMicLocked;
    m.keepBuiltInMicForBT = keepBuiltInMicForBT;
    m.deviceInputMap = deviceInputMap;
    m.language = language;
    m.showEQMenuIcon = showEQMenuIcon;
    m.autoDuckingEnabled = autoDuckingEnabled;
    m.loudnessEnabled = loudnessEnabled;
    m.hotKeysEnabled = hotKeysEnabled;
    m.hotKeyBindings = hotKeyBindings;
    m.autoExcludeDAWVoIP = autoExcludeDAWVoIP;
    m.softwareMasterVolumeEnabled = softwareMasterVolumeEnabled;
    m.softwareDeviceVolumes = softwareDeviceVolumes;
    m.softwareDeviceMutes = softwareDeviceMutes;
    m.autoHeadphoneCrossfeed = autoHeadphoneCrossfeed;
    m.menuBarScrollEnabled = menuBarScrollEnabled;
    m.menuBarScrollInverted = menuBarScrollInverted;
    m.popoverMode = popoverMode;
    m.themeMode = themeMode;
    m.quickEQExpanded = isQuickEQExpanded;
    m.allowExternalURLAutomation = allowExternalURLAutomation;
    m.volumeKeyInterceptEnabled = volumeKeyInterceptEnabled;
    m.replaceNativeVolumeHUD = replaceNativeVolumeHUD;
    m.onboardingCompleted = onboardingCompleted;
    m.surroundPolicy = surroundPolicy;
    m.focusAppKey = focusAppKey;
    m.warmDuckingEnabled = warmDuckingEnabled;
    m.duckingDepthDB = duckingDepthDB;
    m.automaticUpdateChecksEnabled = automaticUpdateChecksEnabled;
    m.appSceneRules = appSceneRules;
    m.autoAppScenesEnabled = autoAppScenesEnabled;
    // The qualifier is needed: inside the class the plain name finds the member function, which
    // takes no argument.
    return tavrix::makeMixerConfig(m);
}

// Writes the live curve into the place that the active slot stands for, through the free function
// of the same name. It works on a temporary PresetSettings that holds just the fields filled here.
void EQCoreController::commitLivePresetToLibrary() {
    PresetSettings home;
    // The presets and slot B are moved out and back to avoid copying the library. Until they
    // return at the end, the two members are in a moved-from state and must not be read.
    home.presets = std::move(presets);
    home.activePresetID = activePresetID;
    home.slotBPreset = std::move(slotBPreset);
    tavrix::commitLivePresetToLibrary(preset, activeSlot, home, slotAPreset);
    presets = std::move(home.presets);
    slotBPreset = std::move(home.slotBPreset);
}

// Not const, because building the document first commits the live curve. Edits not yet in the
// library are therefore part of what is saved.
PresetLibrary EQCoreController::makePresetLibrary() {
    commitLivePresetToLibrary();
    PresetSettings p;
    p.presets = presets;
    p.activePresetID = activePresetID;
    p.autoDeviceProfiles = autoDeviceProfiles;
    p.devicePresetMap = devicePresetMap;
    p.slotBPreset = slotBPreset;
    p.spectrumEnabled = spectrumEnabled;
    p.quickEQOffset = quickEQOffset;
    return tavrix::makePresetLibrary(p);
}

// Once skipPersistenceOnShutdown is set nothing is written, and the caller gets a text saying that
// saving has stopped. Otherwise the answer is the one persistence gives.
std::optional<std::string> EQCoreController::saveMixerConfig(bool synchronously) {
    if (skipPersistenceOnShutdown) return std::string(SettingsPersistence::savingStoppedDescription);
    return persistence->saveMixerConfig(synchronously);
}

std::optional<std::string> EQCoreController::savePresetLibrary(bool synchronously) {
    if (skipPersistenceOnShutdown) return std::string(SettingsPersistence::savingStoppedDescription);
    return persistence->savePresetLibrary(synchronously);
}

// After the shutdown flag is set the request is dropped silently; unlike saveMixerConfig, there is
// no result to carry a reason.
void EQCoreController::scheduleMixerSave() {
    if (!skipPersistenceOnShutdown) persistence->scheduleMixerSave();
}

void EQCoreController::schedulePresetSave() {
    if (!skipPersistenceOnShutdown) persistence->schedulePresetSave();
}

// The callbacks hold the controller weakly because it owns the engine; strong pointers would keep
// both alive for good. Each one does nothing, or returns a neutral value, once the controller is
// gone.
void EQCoreController::wireEngineCallbacks() {
    const std::weak_ptr<EQCoreController> weak = weak_from_this();
    engine->setOnStateChange([weak](const EngineState& state) {
        auto self = weak.lock();
        if (!self) return;
        // The engine reports its state after every reconcile; a report that changes nothing the
        // UI shows sends no snapshot. A pipeline that started or moved its slots under an
        // unchanged state is news: without it the UI cannot tell whose peaks the slots hold.
        const bool stateChanged = !(self->engineState == state);
        // Copied before the permission handler runs, since that call can move the machine on. The
        // comparison at the end needs the earlier state.
        const TCCRecoveryStateMachine before = self->tccStateMachine;
        EnginePipelineView pipelines = self->enginePipelineView();
        const bool pipelinesChanged = !(pipelines == self->reportedEnginePipelines);
        // Remembered even when nothing else changed, so the next report is compared with this one.
        // A slot generation going from 4 to 5 under the same engine state notifies once, not on
        // every later report.
        self->reportedEnginePipelines = std::move(pipelines);
        self->engineState = state;
        self->handleEngineStateForPermission(state);
        if (stateChanged || pipelinesChanged || !(self->tccStateMachine == before)) self->notifyStateChange();
    });
    engine->setOnHardTCCPermissionError([weak](std::optional<std::int32_t> code) {
        auto self = weak.lock();
        if (!self) return;
        self->recordHardTCCPermissionError(code);
        self->notifyStateChange();
    });
    engine->setOnLiveAudioVerified([weak] {
        if (auto self = weak.lock()) self->recordLiveAudioVerified();
    });
    engine->setOnSilentTapStatusChanged([weak](bool suspected) {
        auto self = weak.lock();
        if (!self) return;
        self->updateSilentTapSuspicion(suspected);
        self->notifyStateChange();
    });
    engine->setOnOutputDeviceChanged([weak](const AudioDeviceInfo& device) {
        if (auto self = weak.lock()) self->handleOutputDeviceChanged(device);
    });
    engine->setOnSampleRateChanged([weak](double rate) {
        auto self = weak.lock();
        // Written as a negation so that a NaN rate is rejected too; a test for rate <= 0 would let
        // it through.
        if (!self || !(rate > 0)) return;
        self->currentSampleRate = rate;
        if (self->sharedTelemetry) self->sharedTelemetry->setSampleRate(rate);
        self->notifyStateChange();
    });
    // The engine asks for a route's curve through this resolver instead of being handed one for
    // each device. Without a controller it gets the default preset.
    engine->setRoutePresetResolver([weak](const AudioDeviceInfo& device) {
        auto self = weak.lock();
        return self ? self->routePreset(device) : EQPreset::defaultPreset();
    });
    engine->setRouteSoftwareMasterResolver([weak](const AudioDeviceInfo& device) {
        auto self = weak.lock();
        // The fallback pair leaves the route at a factor of 1.0 with the flag off.
        return self ? self->routeSoftwareMaster(device) : std::pair{1.0, false};
    });
    engine->setRouteLoudnessAmountResolver([weak](const AudioDeviceInfo& device) {
        auto self = weak.lock();
        return self ? self->routeLoudnessAmount(device) : 0.0;
    });
}

// Connects the two managers the controller owns, with weak pointers for the same reason as the
// engine callbacks.
void EQCoreController::wireOwnedCallbacks() {
    const std::weak_ptr<EQCoreController> weak = weak_from_this();
    processManager->onProcessesChanged = [weak] {
        auto self = weak.lock();
        if (!self) return;
        // The app list is refreshed first, because the mixer push and the scene evaluation below
        // work from it. Both run even when the list is unchanged; the result only decides about
        // the notification.
        const bool changed = self->refreshAudioApps();
        self->pushMixerState(self->isPopoverOpen);
        self->evaluateAutoAppScenes();
        if (changed) self->notifyStateChange();
    };
    micLockManager->onStateChanged = [weak] {
        auto self = weak.lock();
        if (!self) return;
        // The manager decides the lock state, and the fields here mirror it. They are updated
        // before the save and the notification, so both see the new values.
        self->isMicLocked = self->micLockManager->isLocked();
        self->micLockStatus = self->micLockManager->status();
        self->evaluateAutoDucking();
        self->scheduleMixerSave();
        self->notifyStateChange();
    };
}

// The callback is optional, so changes made before anyone has set it pass without effect.
void EQCoreController::notifyStateChange() const {
    if (onStateChange) onStateChange();
}

void EQCoreController::log(std::string_view line) const { env_.log(line); }

} // namespace tavrix
