/*
 * Turns a state snapshot from the core into field values the views read. The constructor ties the
 * timer paths' cached flags to their source fields and fills in default hooks for services and
 * meters. After that `apply` does the work in a fixed order: judge the edit protection, remember
 * the old values, write the fields in one notifier batch, then drive the meter hooks and last the
 * controller's callbacks. Fields a pending local edit may own are written in a separate step,
 * which is skipped while the protection holds; that step also settles which band stays selected.
 */
#include "TavrixUI/Store/EQStore.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "TavrixShared/Presets/ReferenceProfileCatalogStore.hpp"
#include "TavrixShared/Protocol/CoreStateSnapshot.hpp"
#include "TavrixUI/Store/AppIconRasterCache.hpp"
#include "TavrixShared/Model/FilterType.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

// A suspected silent tap counts as running, so the cached engine flag stays true and an open
// popover keeps its active meters in that state.
bool isEngineRunning(const EngineState& state) {
    return std::holds_alternative<EngineState::Active>(state.value) ||
           std::holds_alternative<EngineState::PermissionSuspectedSilentTap>(state.value);
}

std::map<HotKeyAction, HotKeyBinding> EQStore::defaultHotKeyBindings() {
    std::map<HotKeyAction, HotKeyBinding> out;
    for (auto [action, name] : json::EnumCases<HotKeyAction>::cases) out.emplace(action, defaultBinding(action));
    return out;
}

// Also the fallback selection when a new preset holds neither the local nor the snapshot's
// selected band; a preset without bands gives no selection.
std::optional<UUID> EQStore::firstBandID(const EQPreset& preset) {
    if (preset.bands.empty()) return std::nullopt;
    return preset.bands.front().id;
}

EQStore::EQStore(std::shared_ptr<SharedTelemetryRegion> telemetry) : sharedTelemetry_(std::move(telemetry)) {
    isOn.didSet = [this] { cachedIsOn_ = isOn(); };
    spectrumEnabled.didSet = [this] { cachedSpectrumEnabled_ = spectrumEnabled(); };
    engineState.didSet = [this] { cachedEngineActive_ = isEngineRunning(engineState()); };
    // The dynamic band cache derives from both the preset and the band solo, so either change must
    // recompute it.
    preset.didSet = [this] { refreshDynamicBandCache(); };
    soloBandID.didSet = [this] { refreshDynamicBandCache(); };

    // The fields got their initial values before the observers above were attached, so the caches
    // are filled once by hand.
    cachedIsOn_ = isOn();
    cachedEngineActive_ = isEngineRunning(engineState());
    cachedSpectrumEnabled_ = spectrumEnabled();
    refreshDynamicBandCache();

    serviceHooks_.clearAppIconCache = [] { AppIconRasterCache::shared().removeAll(); };
    serviceHooks_.clearReferenceProfileCatalog = [] { ReferenceProfileCatalogStore::clearCache(); };
    // These closures capture the bare store pointer. They live in the store's own hooks and the
    // store cannot be copied; a copy of the hooks kept elsewhere must not be called after the
    // store is gone.
    meterHooks_.releaseAnalyzer = [this] { lazyAnalyzer_.release(); };
    meterHooks_.reevaluateUITimer = [this] { reevaluateUITimer(); };
    meterHooks_.runPopoverMetersActive = [this] { runPopoverMetersActive(); };
    meterHooks_.quietPopoverMeters = [this] { quietPopoverMeters(); };
    meterHooks_.clearSpectrumFrame = [this] { clearSpectrumFrame(); };
}

// Ends true only when no band is soloed and at least one enabled shelf or peaking band is
// dynamically active. Any solo gives false, even when the soloed band is itself dynamic.
void EQStore::refreshDynamicBandCache() {
    if (soloBandID()) {
        cachedHasAnyDynamicBand_ = false;
        return;
    }
    cachedHasAnyDynamicBand_ = false;
    for (const EQBand& band : preset().bands) {
        const bool gainType =
            band.type == FilterType::lowshelf || band.type == FilterType::peaking || band.type == FilterType::highshelf;
        if (band.enabled && gainType && band.isDynamicActive()) {
            cachedHasAnyDynamicBand_ = true;
            return;
        }
    }
}

namespace {

// Writes only when the values are more than `tolerance` apart; a NaN difference is none.
template <class T> bool differsBeyond(const PublishedValue<T>& field, T value, double tolerance) {
    // The comparison is strict and against the held value, not the previous snapshot, so slow
    // drift still gets through. With 0.5 held and a tolerance of 0.0005, 0.5003 is ignored, but a
    // following 0.5006 is written.
    return std::fabs(static_cast<double>(value) - static_cast<double>(field())) > tolerance;
}

template <class T> void setBeyond(Published<T>& field, T value, double tolerance) {
    if (differsBeyond(field, value, tolerance)) field.set(value);
}

} // namespace

void EQStore::apply(const CoreStateSnapshot& s) {
    const double now = dispatch::uptime();
    // Judged once, before any write, so the whole snapshot is treated one way.
    const bool isProtected = clientSeqState_.evaluateSnapshot(s.ackedClientSeq, now);
    // An expired protection is over for good, not only for this snapshot.
    if (!isProtected) clientSeqState_.clearPendingProtection();

    // The old values must be copied before the first write; the comparisons at the end decide from
    // them which callbacks run.
    const AppThemeMode themeBefore = themeMode();
    const PopoverLayoutMode popoverModeBefore = popoverMode();
    const bool quickEQExpandedBefore = isQuickEQExpanded();
    const bool isOnBefore = isOn();
    const bool isBypassedBefore = isBypassed();
    const bool bassMagicBefore = preset().isBassMagicActive();
    // Only the number of applications is compared later: one application replacing another is no
    // layout change by itself.
    const size_t audioAppCountBefore = audioApps().size();
    const bool micLockedBefore = isMicLocked();
    const size_t inputAppCountBefore = activeInputApps().size();
    const std::optional<std::string> soloAppKeyBefore = soloAppKey();
    const std::optional<std::string> focusAppKeyBefore = focusAppKey();
    const std::optional<std::string> autoSceneAppKeyBefore = activeAutoSceneAppKey();
    const EngineState engineStateBefore = engineState();
    const bool permissionAttentionBefore = needsAudioPermissionAttention();

    ChangeNotifier::Batch notices(notifier_);
    isMomentaryBypassed.set(s.isMomentaryBypassed);
    liveAllAppMeters.set(s.liveAllAppMeters);
    isEQWindowPinned.set(s.isEQWindowPinned);

    engineState.set(s.engineState);
    if (differsBeyond(currentSampleRate, s.currentSampleRate, 0.5))
        currentSampleRate.set(s.currentSampleRate);
    activePresetID.set(s.activePresetID);
    presets.set(s.presets);
    // Must be written before the protected block, which reads the active slot to decide whether
    // the incoming preset is also the A slot's.
    activeSlot.set(s.activeSlot);
    slotBPreset.set(s.slotBPreset);

    autoDeviceProfiles.set(s.autoDeviceProfiles);
    spectrumEnabled.set(s.spectrumEnabled);
    canUndo.set(s.canUndo);
    canRedo.set(s.canRedo);
    deletedPresetUndoBanner.set(s.deletedPresetUndoBanner);

    // Plain settings are written even while an edit is protected; their commands go out unmarked
    // and so claim no protection.
    forEachPlainSetting(*this, s, [](const char*, auto& field, const auto& value) { field.set(value); });
    isAccessibilityTrustedForVolumeKeys.set(s.isAccessibilityTrustedForVolumeKeys);
    isVolumeKeyTapActive.set(s.isVolumeKeyTapActive);
    volumeKeyTapFailed.set(s.volumeKeyTapFailed);

    outputDevices.set(s.outputDevices);
    inputDevices.set(s.inputDevices);
    defaultOutputDeviceID.set(s.defaultOutputDeviceID);
    defaultOutputDeviceUID.set(s.defaultOutputDeviceUID);
    defaultInputDeviceID.set(s.defaultInputDeviceID);
    currentDeviceName.set(s.currentDeviceName);
    currentDeviceIsBT.set(s.currentDeviceIsBT);
    currentDeviceIsHeadphones.set(s.currentDeviceIsHeadphones);
    canHardwareControlMasterVolume.set(s.canHardwareControlMasterVolume);
    canControlMasterVolume.set(s.canControlMasterVolume);

    isMicLocked.set(s.isMicLocked);
    micLockStatus.set(s.micLockStatus);
    // Still the old value: its field is written just below.
    const bool chimeFailedSilentBefore = lastVerificationChimeFailedSilent();
    isSilentTapPermissionSuspected.set(s.isSilentTapPermissionSuspected);
    isSilentTapWarningDismissed.set(s.isSilentTapWarningDismissed);
    isHardTCCPermissionDenied.set(s.isHardTCCPermissionDenied);
    lastVerificationChimeFailedSilent.set(s.lastVerificationChimeFailedSilent);
    activeInputApps.set(s.activeInputApps);

    soloBandID.set(s.soloBandID);
    audioApps.set(s.audioApps);
    if (differsBeyond(duckingDepthDB, s.duckingDepthDB, 0.05)) duckingDepthDB.set(s.duckingDepthDB);
    isAutoDuckingActive.set(s.isAutoDuckingActive);
    isFocusBubbleActive.set(s.isFocusBubbleActive);

    duckingExemptKeys_ = std::set<std::string>(s.duckingExemptKeys.begin(), s.duckingExemptKeys.end());

    launchAtLoginEnabled.set(s.launchAtLoginEnabled);
    launchAtLoginStatus.set(s.launchAtLoginStatus);
    onboardingCompleted.set(s.onboardingCompleted);
    audioPermissionProbeStatus.set(s.audioPermissionProbeStatus);
    audioPermissionLastErrorCode.set(s.audioPermissionLastErrorCode);

    isSparkleLinked.set(s.isSparkleLinked);
    isAdHocBuild.set(s.isAdHocBuild);
    activeAutoSceneAppKey.set(s.activeAutoSceneAppKey);
    activeAutoSceneAppName.set(s.activeAutoSceneAppName);
    activeAutoScenePresetID.set(s.activeAutoScenePresetID);

    // Key lists and their generations are replaced together, and before the popover branch below,
    // which asks whether there are sidecar applications to meter.
    mainTapAppKeys_ = s.mainTapAppKeys;
    mainSlotTopologyGeneration_ = s.slotTopologyGeneration;
    sidecarMeterAppKeys_ = s.sidecarMeterAppKeys;
    sidecarSlotTopologyGeneration_ = s.sidecarSlotTopologyGeneration;
    hasActiveRoutes_ = s.hasActiveRoutes;
    // Peaks arrive through `receiveRoutePeaks`, not in the snapshot, so while routes remain the
    // last ones are kept.
    if (!hasActiveRoutes_) latestRoutePeaks_.clear();

    std::map<HotKeyAction, HotKeyBinding> bindings;
    // Walks the known actions rather than the snapshot's entries, so each action ends up with a
    // binding: one the snapshot lacks gets its default, and a name that is no known action is
    // dropped.
    for (auto [action, raw] : json::EnumCases<HotKeyAction>::cases) {
        const auto found = s.hotKeyBindings.find(std::string(raw));
        bindings.emplace(action, found != s.hotKeyBindings.end() ? found->second : defaultBinding(action));
    }
    hotKeyBindings.set(std::move(bindings));
    std::map<HotKeyAction, int32_t> errors;
    // Status 0 and unknown names are left out, so an entry here means a failed registration. The
    // map is built anew each time, which makes resolved errors disappear.
    for (const auto& [raw, status] : s.hotKeyRegistrationErrors)
        if (auto action = json::fromRaw<HotKeyAction>(raw); action && status != 0) errors.emplace(*action, status);
    hotKeyRegistrationErrors.set(std::move(errors));

    if (!isProtected) applyProtectedBlock(s);
    // Ended by hand rather than at the end of the scope, so the hooks and callbacks below run
    // after the batch is closed.
    notices.end();

    // Runs for each snapshot that arrives with the spectrum off, not only at the switch, so the
    // hook must bear repeated calls.
    if (!spectrumEnabled() && meterHooks_.releaseAnalyzer) meterHooks_.releaseAnalyzer();
    if (isEditorOpen_ && !isEditorOccludedOrHidden_ && meterHooks_.reevaluateUITimer)
        meterHooks_.reevaluateUITimer();
    if (isPopoverOpen_) {
        // Sidecar applications keep the popover meters active even when the engine is not running.
        if (isEngineRunning(engineState()) || hasSidecarMeterApps()) {
            if (meterHooks_.runPopoverMetersActive) meterHooks_.runPopoverMetersActive();
        } else if (meterHooks_.quietPopoverMeters) {
            meterHooks_.quietPopoverMeters();
        }
    }

    if (themeMode() != themeBefore && onThemeChanged_) onThemeChanged_();
    // Input applications matter only as none or some: going from 0 to 1 refits the popover, from 1
    // to 3 does not. Fields held back by the protection compare equal here.
    const bool layoutUnchanged =
        popoverMode() == popoverModeBefore && isQuickEQExpanded() == quickEQExpandedBefore && isOn() == isOnBefore &&
        isBypassed() == isBypassedBefore && preset().isBassMagicActive() == bassMagicBefore &&
        audioApps().size() == audioAppCountBefore && isMicLocked() == micLockedBefore &&
        activeInputApps().empty() == (inputAppCountBefore == 0) && soloAppKey() == soloAppKeyBefore &&
        focusAppKey() == focusAppKeyBefore && activeAutoSceneAppKey() == autoSceneAppKeyBefore &&
        engineState() == engineStateBefore && needsAudioPermissionAttention() == permissionAttentionBefore &&
        lastVerificationChimeFailedSilent() == chimeFailedSilentBefore;
    if (!layoutUnchanged && onMixerLayoutChanged_) onMixerLayoutChanged_();
    // Called after each snapshot, whether or not a field changed.
    if (onStateChange_) onStateChange_();
}

// These fields are taken or held back together. Call it only after the snapshot's other fields are
// written, since it relies on the new active slot.
void EQStore::applyProtectedBlock(const CoreStateSnapshot& s) {
    isOn.set(s.isOn);
    isBypassed.set(s.isBypassed);
    mixerEnabled.set(s.mixerEnabled);
    language.set(s.language);
    themeMode.set(s.themeMode);
    isQuickEQExpanded.set(s.isQuickEQExpanded);
    soloAppKey.set(s.soloAppKey);
    focusAppKey.set(s.focusAppKey);
    appSceneRules.set(s.appSceneRules);
    autoAppScenesEnabled.set(s.autoAppScenesEnabled);
    popoverMode.set(s.popoverMode);

    // A band the snapshot brings that the store did not hold is one the core just added (and
    // selected): its selection wins over the local one.
    const auto& before = preset().bands;
    // Must be worked out before the preset is replaced, because `before` refers to the held
    // preset's bands.
    const bool selectsNewBand =
        s.selectedBandID &&
        std::none_of(before.begin(), before.end(), [&](const EQBand& b) { return b.id == *s.selectedBandID; });
    // The A slot has no field of its own in the snapshot handling; it follows the preset while
    // slot A is active, whereas slot B is written directly in `apply`.
    if (preset.set(s.preset) && activeSlot() == ABSlot::a) slotAPreset_ = s.preset;

    quickEQOffset.set(s.quickEQOffset);
    if (differsBeyond(masterVolume, s.masterVolume, 0.0005)) masterVolume.set(s.masterVolume);
    masterMuted.set(s.masterMuted);
    mixerRules.set(s.mixerRules);

    const auto& bands = preset().bands;
    // Checked against the preset just written: a snapshot may name no band, or one its preset does
    // not hold.
    const bool snapshotSelectionValid =
        s.selectedBandID &&
        std::any_of(bands.begin(), bands.end(), [&](const EQBand& b) { return b.id == *s.selectedBandID; });
    const bool localSelectionValid = containsSelectedBand(bands);
    // With A and B held and A selected locally, a snapshot selecting B leaves A selected; one that
    // adds C and selects it moves the selection to C. If A is gone, the snapshot's valid choice is
    // taken.
    if (snapshotSelectionValid) {
        if (!localSelectionValid || selectsNewBand) selectedBandID.set(s.selectedBandID);
    } else if (!localSelectionValid) {
        // Neither selection exists in the new preset, so its first band is selected, or none when
        // it is empty.
        selectedBandID.set(firstBandID(preset()));
    }
}

} // namespace tavrix
