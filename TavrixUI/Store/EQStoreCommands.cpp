/*
 * Turns user actions into local field changes and commands. A typical setter validates or clamps
 * its input, updates the fields at once so the interface shows the new value, then hands a command
 * to send(), which numbers it and passes it to the message callback. Other actions, such as adding
 * a band, selecting a preset or undoing, leave the preset alone and only send a request, after
 * dropping interaction state that may no longer fit. Presets and mixer rules are edited as copies
 * and stored back whole, so an edit that returns early leaves the store unchanged.
 */
#include "TavrixUI/Store/EQStore.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "TavrixShared/Model/DirectExclusionCatalog.hpp"
#include "TavrixShared/Model/EQDSPConstants.hpp"
#include "TavrixShared/Model/FilterType.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Model/ParameterRange.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

// Stored offsets need not lie on the half-decibel grid, so zones are compared with a tolerance
// rather than for equality. It is far below one 0.5 dB step, so a real step is never mistaken for
// no change.
constexpr double quickEQUnchangedToleranceDB = 0.01;
constexpr double bassMagicOffAmount = 0.005;

// Quick EQ and app tone zones move in half-decibel steps within ±12 dB.
double halfDecibel(double db) {
    // Clamping would not remove a NaN, so non-finite input becomes 0 before the comparisons below.
    if (!std::isfinite(db)) return 0;
    if (db >= 12) return 12;
    if (db < -12) return -12;
    // Small negative values would round to -0.0; this returns a plain zero. From 0.25 upwards the
    // value rounds away from zero, so 0.25 gives 0.5.
    if (std::fabs(db) < 0.25) return 0;
    // Doubling, rounding and halving gives the nearest half step: 3.3 becomes 6.6, then 7, then
    // 3.5.
    return std::round(db * 2) / 2;
}

std::optional<double> dynamicRange(std::optional<double> rangeDB) {
    if (!rangeDB) return std::nullopt;
    const double range = std::isfinite(*rangeDB) ? std::clamp(*rangeDB, -24.0, 24.0) : 0.0;
    if (std::fabs(range) < 0.05) return std::nullopt;
    return range;
}

// The wire refuses non-finite numbers, so such a value would lose the whole command.
std::optional<double> finiteOrAbsent(std::optional<double> value) {
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

} // namespace

// The number is allocated even when no callback is installed. markLocalEdit reaches the sequence
// state together with the uptime; callers mostly pass true after changing a field that the command
// also carries, and false for plain requests.
void EQStore::send(UICommand command, bool markLocalEdit) {
    const uint64_t seq = clientSeqState_.allocateSeq(markLocalEdit, dispatch::uptime());
    if (onSendMessage_) onSendMessage_(UIToCoreMessage::Command{seq, std::move(command)});
}

void EQStore::requestShowMixer() {
    if (onSendMessage_) onSendMessage_(UIToCoreMessage{UIToCoreMessage::RequestShowMixer{}});
}

void EQStore::sendVisibility() {
    if (onSendMessage_)
        onSendMessage_(UIToCoreMessage::VisibilityChanged{isPopoverOpen_, isEditorOpen_, isEditorOccludedOrHidden_});
}

void EQStore::requestDiagnostics(bool includeNames, bool copyToClipboard) {
    if (onSendMessage_) onSendMessage_(UIToCoreMessage::RequestDiagnostics{includeNames, copyToClipboard});
}

// Keeps the rule map sparse: a rule that customizes nothing is erased instead of stored. This
// changes local state only, so callers send their own command afterwards.
void EQStore::applyLocalMixerRule(const AppMixerRule& rule) {
    // With automatic exclusion on, an explicit "not excluded" for a catalogued app is a real
    // choice even if nothing else in the rule is customized. Erasing it would lose that choice.
    const bool keepsKnownAppProcessed = rule.isExcludedFromProcessing == false && autoExcludeDAWVoIP() &&
                                        DirectExclusionCatalog::isKnownDAWOrVoIP(rule.appKey);
    std::map<std::string, AppMixerRule> rules = mixerRules();
    if (rule.isCustomized() || keepsKnownAppProcessed)
        rules[rule.appKey] = rule;
    else
        rules.erase(rule.appKey);
    mixerRules.set(std::move(rules));
}

// Copies the current preset into the A/B slot being edited. It reads preset(), so it must run
// after the edited preset has been stored.
void EQStore::mirrorPresetIntoActiveSlot() {
    if (activeSlot() == ABSlot::b)
        slotBPreset.set(preset());
    else
        slotAPreset_ = preset();
}

void EQStore::setEnabled(bool on) {
    const bool changed = isOn.set(on);
    if (changed && onMixerLayoutChanged_) onMixerLayoutChanged_();
    send(UICommand::SetEnabled{on}, true);
}

void EQStore::setBypass(bool bypass) {
    // A lasting bypass choice, on or off, ends any momentary one.
    isMomentaryBypassed.set(false);
    const bool changed = isBypassed.set(bypass);
    // Solo is dropped only when bypass turns on; turning bypass off leaves it alone.
    if (bypass) soloBandID.set(std::nullopt);
    if (changed && onMixerLayoutChanged_) onMixerLayoutChanged_();
    send(UICommand::SetBypass{bypass}, true);
}

void EQStore::setMomentaryBypass(bool on) {
    // Repeated calls with the same state send nothing.
    if (on == isMomentaryBypassed()) return;
    isMomentaryBypassed.set(on);
    send(UICommand::SetMomentaryBypass{on}, false);
}

void EQStore::sendUndoRedo(UICommand which) {
    // Undo or redo may replace the bands, so hover, drag and numeric edit state that refers to
    // them is cleared before the request goes out.
    bandInteraction_.clear();
    activeNumericEdit.set(std::nullopt);
    clientSeqState_.clearPendingProtection();
    send(std::move(which), false);
}

void EQStore::resetAllQuickEQ() {
    const QuickEQOffset& o = quickEQOffset();
    // Nothing is sent when all three zones are already within 0.05 dB of flat.
    if (std::abs(o.bassDB) <= 0.05 && std::abs(o.midDB) <= 0.05 && std::abs(o.trebleDB) <= 0.05) return;
    quickEQOffset.set(QuickEQOffset::zero());
    send(UICommand::ResetAllQuickEQ{}, true);
}

void EQStore::setCrossfeed(CrossfeedMode mode) {
    EQPreset edited = preset();
    edited.crossfeed = mode;
    preset.set(std::move(edited));
    send(UICommand::SetCrossfeed{mode}, true);
}

void EQStore::setLimiterEnabled(bool enabled) {
    EQPreset edited = preset();
    edited.limiterEnabled = enabled;
    preset.set(std::move(edited));
    send(UICommand::SetLimiterEnabled{enabled}, true);
}

void EQStore::dismissDeletedPresetBanner() {
    deletedPresetUndoBanner.set(std::nullopt);
    send(UICommand::DismissDeletedPresetBanner{}, false);
}

void EQStore::saveCurrentAsNewPreset(const std::string& name) { send(UICommand::SaveCurrentAsNewPreset{name}, false); }

void EQStore::setEQWindowPinned(bool pinned) {
    isEQWindowPinned.set(pinned);
    if (onStateChange_) onStateChange_();
    send(UICommand::SetEQWindowPinned{pinned}, false);
}

void EQStore::setLiveAllAppMeters(bool enabled) {
    setFieldAndSend<UICommand::SetLiveAllAppMeters>(liveAllAppMeters, enabled);
}

void EQStore::addBand(double freq, double gain) {
    // The band is not inserted here; once the limit and finite checks pass, only the request is
    // sent.
    if (preset().bands.size() >= EQDSPConstants::maxBands) return;
    if (!std::isfinite(freq) || !std::isfinite(gain)) return;
    clientSeqState_.clearPendingProtection();
    send(UICommand::AddBand{freq, gain}, false);
}

void EQStore::removeBand(const UUID& bandID) {
    // Clears only the references to the band being removed, so an edit, drag or hover on another
    // band continues.
    if (activeNumericEdit() && activeNumericEdit()->bandID == bandID) activeNumericEdit.set(std::nullopt);
    if (bandInteraction_.draggingBandID() == bandID) bandInteraction_.draggingBandID.set(std::nullopt);
    if (bandInteraction_.hoveredBandID() == bandID) bandInteraction_.hoveredBandID.set(std::nullopt);
    clientSeqState_.clearPendingProtection();
    send(UICommand::RemoveBand{bandID}, false);
}

void EQStore::toggleBandSolo(const UUID& bandID) {
    // Soloing the band that is already soloed turns solo off; any other band takes over the solo.
    soloBandID.set(soloBandID() == bandID ? std::nullopt : std::optional<UUID>(bandID));
    send(UICommand::ToggleBandSolo{bandID}, false);
}

// Runs the change on a copy, stores it in one step and commits it. Callers need not mirror the
// slot or send anything themselves.
void EQStore::editPreset(const std::function<void(EQPreset&)>& change, UndoCommitMode undo) {
    EQPreset edited = preset();
    change(edited);
    preset.set(std::move(edited));
    commitPresetEdit(std::move(undo));
}

void EQStore::editBand(const UUID& bandID, const std::function<void(EQBand&)>& change, UndoCommitMode undo) {
    editPreset(
        [&](EQPreset& edited) {
            const auto band = std::find_if(edited.bands.begin(), edited.bands.end(),
                                           [&](const EQBand& b) { return b.id == bandID; });
            // An id that is not in the preset leaves the bands as they are.
            if (band != edited.bands.end()) change(*band);
        },
        std::move(undo));
}

// Expects the edited preset to be stored already, since both the slot copy and the command read it
// back from the field.
void EQStore::commitPresetEdit(UndoCommitMode undo) {
    mirrorPresetIntoActiveSlot();
    send(UICommand::ApplyPreset{preset(), selectedBandID(), undo}, true);
}

void EQStore::setBandDynamic(const UUID& bandID, std::optional<double> rangeDB, std::optional<double> thresholdDB,
                             UndoCommitMode undo) {
    // The id may belong to the preset replaced below.
    const UUID id = bandID;
    EQPreset edited = preset();
    const auto band = std::find_if(edited.bands.begin(), edited.bands.end(), [&](const EQBand& b) { return b.id == id; });
    if (band == edited.bands.end()) return;
    // Only shelves and peaking bands take dynamics; for other filter types the call ends before
    // anything is stored or sent.
    if (band->type != FilterType::lowshelf && band->type != FilterType::peaking && band->type != FilterType::highshelf)
        return;
    const std::optional<double> range = dynamicRange(rangeDB);
    band->dynamicRangeDB = range;
    // A finite threshold is clamped to -60..0 dB, so -80 is stored as -60. Without one, the old
    // threshold survives while a range is set and is cleared along with the range.
    if (thresholdDB && std::isfinite(*thresholdDB))
        band->dynamicThresholdDB = std::clamp(*thresholdDB, -60.0, 0.0);
    else if (!range)
        band->dynamicThresholdDB = std::nullopt;
    preset.set(std::move(edited));
    mirrorPresetIntoActiveSlot();
    send(UICommand::SetBandDynamic{id, range, finiteOrAbsent(thresholdDB), undo}, true);
}

void EQStore::setBassMagic(double amount, std::optional<double> cutoffHz, UndoCommitMode undo) {
    // Read before the edit, so that the layout callback below fires only when the effect switches
    // between active and inactive, not on every slider move.
    const bool wasActive = preset().isBassMagicActive();
    // NaN, infinite and negative amounts become 0, and larger ones are capped at 1, so 1.5 gives
    // 1.0.
    const double limited = std::isfinite(amount) && amount >= 0 ? std::min(amount, 1.0) : 0.0;
    EQPreset edited = preset();
    edited.bassMagicAmount = limited > bassMagicOffAmount ? std::optional<double>(limited) : std::nullopt;
    if (cutoffHz && std::isfinite(*cutoffHz)) edited.bassMagicCutoffHz = std::clamp(*cutoffHz, 55.0, 130.0);
    preset.set(std::move(edited));
    mirrorPresetIntoActiveSlot();
    if (preset().isBassMagicActive() != wasActive && onMixerLayoutChanged_) onMixerLayoutChanged_();
    send(UICommand::SetBassMagic{limited, finiteOrAbsent(cutoffHz), undo}, true);
}

void EQStore::toggleSpectrum() {
    spectrumEnabled.set(!spectrumEnabled());
    // The field already holds the new state here, so the analyzer is released and the last frame
    // cleared only when the spectrum has just been turned off.
    if (!spectrumEnabled()) {
        if (meterHooks_.releaseAnalyzer) meterHooks_.releaseAnalyzer();
        if (meterHooks_.clearSpectrumFrame) meterHooks_.clearSpectrumFrame();
    }
    send(UICommand::ToggleSpectrum{}, false);
}

// Changes the local offset only; the callers send the matching command.
void EQStore::setQuickEQZone(QuickEQZone zone, double db) {
    // The same zone rule as an application's tone trim.
    AppToneTrim trim{quickEQOffset().bassDB, quickEQOffset().midDB, quickEQOffset().trebleDB};
    trim.setGain(db, zone);
    quickEQOffset.set(QuickEQOffset{trim.bassDB, trim.midDB, trim.trebleDB});
}

namespace {
double zoneGain(const QuickEQOffset& offset, QuickEQZone zone) {
    switch (zone) {
    case QuickEQZone::bass: return offset.bassDB;
    case QuickEQZone::mid: return offset.midDB;
    case QuickEQZone::treble: return offset.trebleDB;
    }
    // Reached only if the value matches no enumerator.
    return 0;
}
} // namespace

void EQStore::setQuickEQGain(QuickEQZone zone, double db, std::optional<std::string> coalescedKey) {
    const double value = halfDecibel(db);
    // Compares the rounded value, so a drag that stays within the same half step sends nothing:
    // with 3.5 stored, 3.4 is ignored.
    if (std::fabs(value - zoneGain(quickEQOffset(), zone)) <= quickEQUnchangedToleranceDB) return;
    // A changed gain should be heard, so processing is switched on and bypass lifted locally
    // before the zone is stored.
    if (!isOn()) isOn.set(true);
    if (isBypassed()) isBypassed.set(false);
    setQuickEQZone(zone, value);
    send(UICommand::SetQuickEQGain{zone, value, std::move(coalescedKey)}, true);
}

void EQStore::resetQuickEQGain(QuickEQZone zone) {
    if (std::fabs(zoneGain(quickEQOffset(), zone)) <= quickEQUnchangedToleranceDB) return;
    setQuickEQZone(zone, 0);
    send(UICommand::ResetQuickEQGain{zone}, true);
}

void EQStore::setMasterVolume(float volume) {
    const float limited = MasterVolume::level.clamped(volume);
    // While software volume is active the displayed level is snapped, but the command below
    // carries the clamped, unsnapped value.
    const float shown = isSoftwareMasterVolumeActive() ? MasterVolume::level.snapped(limited) : limited;
    masterVolume.set(shown);
    // Raising the level above the audible threshold unmutes; setting a lower level leaves mute as
    // it is.
    if (masterVolume() > MasterVolume::audibleAbove && masterMuted()) masterMuted.set(false);
    send(UICommand::SetMasterVolume{limited}, true);
}

void EQStore::toggleMasterMute() {
    masterMuted.set(!masterMuted());
    send(UICommand::ToggleMasterMute{}, true);
}

void EQStore::setMixerEnabled(bool enabled) {
    mixerEnabled.set(enabled);
    // Solo and focus do not outlive the mixer; turning it on again starts without them.
    if (!enabled) {
        soloAppKey.set(std::nullopt);
        focusAppKey.set(std::nullopt);
    }
    send(UICommand::SetMixerEnabled{enabled}, true);
}

void EQStore::setPopoverMode(PopoverLayoutMode mode) {
    if (mode == popoverMode()) return;
    popoverMode.set(mode);
    if (onMixerLayoutChanged_) onMixerLayoutChanged_();
    send(UICommand::SetPopoverMode{mode}, true);
}

void EQStore::clearAppSoloAndSend() {
    if (!soloAppKey()) return;
    soloAppKey.set(std::nullopt);
    if (onMixerLayoutChanged_) onMixerLayoutChanged_();
    send(UICommand::ClearAppSolo{}, true);
}

void EQStore::clearAppFocusAndSend() {
    if (!focusAppKey()) return;
    focusAppKey.set(std::nullopt);
    if (onMixerLayoutChanged_) onMixerLayoutChanged_();
    send(UICommand::ClearAppFocus{}, true);
}

// Sanitizes the three gains and stores them in the app's rule. An inactive trim is stored as
// absent, which lets applyLocalMixerRule drop a rule with nothing else in it.
void EQStore::setAppToneTrim(const AudioAppInfo& app, double bassDB, double midDB, double trebleDB) {
    if (isAppExcluded(app)) return;
    const AppToneTrim trim = AppToneTrim{bassDB, midDB, trebleDB}.sanitized();
    AppMixerRule rule = mixerRule(app);
    rule.displayName = app.displayName;
    rule.toneTrim = trim.isActive() ? std::optional<AppToneTrim>(trim) : std::nullopt;
    applyLocalMixerRule(rule);
    send(UICommand::SetAppToneTrim{app.appKey, app.displayName, trim}, true);
}

// Replaces one zone and keeps the other two, then goes through setAppToneTrim, which stores the
// rule and sends a single command for all three.
void EQStore::setAppToneZoneGain(const AudioAppInfo& app, QuickEQZone zone, double db) {
    if (isAppExcluded(app)) return;
    AppToneTrim trim = appToneTrim(app);
    trim.setGain(halfDecibel(db), zone);
    setAppToneTrim(app, trim.bassDB, trim.midDB, trim.trebleDB);
}

void EQStore::applyAppToneMode(const AudioAppInfo& app, AppToneMode mode) {
    // Custom is rejected because it is not applied as a ready-made set of gains.
    if (isAppExcluded(app) || mode == AppToneMode::custom) return;
    const AppToneTrim trim = AppToneTrim::preset(mode);
    setAppToneTrim(app, trim.bassDB, trim.midDB, trim.trebleDB);
}

void EQStore::resetAppToneTrim(const AudioAppInfo& app) {
    AppMixerRule rule = mixerRule(app);
    // With no trim stored there is nothing to reset, so no command is sent.
    if (!rule.toneTrim) return;
    rule.toneTrim = std::nullopt;
    applyLocalMixerRule(rule);
    send(UICommand::ResetAppToneTrim{app.appKey, app.displayName}, true);
}

void EQStore::setAppOutputRoute(const AudioAppInfo& app, std::optional<std::string> deviceUID) {
    // A system group cannot be routed. For other apps the route is only requested; no local field
    // changes here.
    if (app.isSystemGroup) return;
    send(UICommand::SetAppOutputRoute{app.appKey, app.displayName, std::move(deviceUID)}, false);
}

void EQStore::setAppSceneRule(const std::string& appKey, std::optional<std::string> presetID) {
    std::map<std::string, std::string> rules = appSceneRules();
    if (presetID) {
        // The first rule also switches automatic scenes on. The check has to come before the
        // insertion, and later rules leave the user's switch untouched.
        if (rules.empty()) autoAppScenesEnabled.set(true);
        rules[appKey] = *presetID;
    } else {
        rules.erase(appKey);
    }
    appSceneRules.set(std::move(rules));
    send(UICommand::SetAppSceneRule{appKey, std::move(presetID)}, true);
}

void EQStore::completeOnboarding(bool openMixer) {
    onboardingCompleted.set(true);
    send(UICommand::CompleteOnboarding{openMixer}, false);
}

// Resolves the profile's name and preset in the current language, then passes them to the overload
// that takes them ready-made.
void EQStore::applyReferenceProfile(const ReferenceProfileEntry& entry, bool bindToCurrentDevice) {
    const AppLanguage lang = language();
    applyReferenceProfile(entry.id, entry.displayName(lang), entry.makePreset(lang), bindToCurrentDevice);
}

void EQStore::setThemeMode(AppThemeMode mode) {
    if (mode == themeMode()) return;
    themeMode.set(mode);
    if (onThemeChanged_) onThemeChanged_();
    send(UICommand::SetThemeMode{mode}, true);
}

void EQStore::setLanguage(AppLanguage language) {
    // The parameter hides the field of the same name, hence this->.
    if (language == this->language()) return;
    this->language.set(language);
    send(UICommand::SetLanguage{language}, true);
}

void EQStore::selectPreset(const std::string& id, bool recordDeviceMapping) {
    // The interaction state belongs to the outgoing preset's bands, so it goes before the new
    // preset is requested.
    bandInteraction_.clear();
    activeNumericEdit.set(std::nullopt);
    clientSeqState_.clearPendingProtection();
    send(UICommand::SelectPreset{id, recordDeviceMapping}, false);
}

void EQStore::toggleFieldAndSend(Field<bool>& field, UICommand command, bool markLocalEdit) {
    field.set(!field());
    send(std::move(command), markLocalEdit);
}

void EQStore::sendBareCommand(UICommand command) { send(std::move(command), false); }

void EQStore::probeSystemAudioPermission(bool openSettingsIfDenied) {
    audioPermissionProbeStatus.set(AudioPermissionProbeStatus::checking);
    send(UICommand::ProbeSystemAudioPermission{openSettingsIfDenied}, false);
}

void EQStore::playPermissionVerificationChime() {
    // The status shows checking before the request is sent, and the previous silent-failure result
    // is cleared so it cannot be taken for the new one.
    audioPermissionProbeStatus.set(AudioPermissionProbeStatus::checking);
    lastVerificationChimeFailedSilent.set(false);
    send(UICommand::PlayPermissionVerificationChime{}, false);
}

void EQStore::openSystemAudioRecordingSettings() {
    didOpenPrivacySettingsFromUI_ = true;
    send(UICommand::OpenSystemAudioRecordingSettings{}, false);
}

void EQStore::dismissSilentTapWarning() {
    // The warning cannot be dismissed while the capture permission is actually missing, only while
    // it is merely suspected.
    if (isCapturePermissionMissing()) return;
    isSilentTapWarningDismissed.set(true);
    isSilentTapPermissionSuspected.set(false);
    lastVerificationChimeFailedSilent.set(false);
    send(UICommand::DismissSilentTapWarning{}, false);
    if (onMixerLayoutChanged_) onMixerLayoutChanged_();
}

} // namespace tavrix
