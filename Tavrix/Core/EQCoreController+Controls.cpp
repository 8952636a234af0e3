/*
 * Carries out the user's changes to EQ, presets, volume, focus and the mixer. A change that can be
 * undone takes a snapshot first, edits the live fields, records the snapshot, and then saves and
 * notifies. Volume takes one of two paths: a gain applied by the processing engine, remembered per
 * device, or the device's own hardware control. Several actions need processing to run and switch
 * it on themselves. Order matters throughout, because the pushes and the second undo snapshot read
 * the fields as they are at that moment.
 */
#include "Tavrix/Core/EQCoreController.hpp"

#include "Tavrix/Core/SettingsDocuments.hpp"
#include "Tavrix/Devices/OutputVolume.hpp"
#include "Platform/Dispatch/Clock.hpp"
#include "TavrixShared/Model/ParameterRange.hpp"
#include "TavrixShared/Policies/URLCommandPolicy.hpp"
#include "TavrixShared/Support/Unicode.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tavrix {

namespace {

// Handed to the undo stack together with dispatch::uptime(), so the two must stay in the same time
// unit.
constexpr double undoCoalesceWindow = 0.65;

// Returns a reference so that the same lookup serves reading and writing. The return after the
// switch only covers a value outside the enum.
double& zoneOffset(QuickEQOffset& offset, QuickEQZone zone) {
    switch (zone) {
    case QuickEQZone::bass: return offset.bassDB;
    case QuickEQZone::mid: return offset.midDB;
    case QuickEQZone::treble: return offset.trebleDB;
    }
    return offset.bassDB;
}

/// The slider's value as the Quick EQ stores it: a dead zone of 0.25 dB, then half-decibel steps.
double quickEQTarget(double db) {
    // NaN has to be caught before the clamp, which would let it through into the stored offset.
    // Infinities also become 0 here, not the nearest limit.
    if (!std::isfinite(db)) return 0;
    const double clamped = std::clamp(db, QuickEQOffset::minGainDB, QuickEQOffset::maxGainDB);
    // The dead zone excludes its edge: 0.24 gives 0, while 0.25 goes on to be rounded up to 0.5.
    if (std::fabs(clamped) < 0.25) return 0;
    // Doubling, rounding and halving gives steps of 0.5: 3.3 becomes 6.6, then 7, then 3.5. Halves
    // round away from zero, so -1.25 ends at -1.5.
    return std::round(clamped * 2) / 2;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

void EQCoreController::setBypass(bool on) {
    // An explicit bypass command ends a momentary one, otherwise switching bypass off could leave
    // the EQ bypassed by the other flag.
    isMomentaryBypassed = false;
    if (on) {
        isBypassed = true;
        soloBandID.reset();
    } else {
        isBypassed = false;
        // Lifting the bypass has no audible effect while processing is off, so it is started here.
        // This path returns before the pushes and the notification below.
        if (!isOn) {
            setEnabled(true);
            scheduleMixerSave();
            return;
        }
    }
    pushDSPState();
    pushMixerState(isPopoverOpen);
    scheduleMixerSave();
    notifyStateChange();
}

// The live preset is a working copy. It is written back to the slot being left before the other
// slot is loaded; the other way round, edits made since the last switch would be lost.
void EQCoreController::switchABSlot(ABSlot slot) {
    if (slot == activeSlot) return;
    const EQUndoSnapshot before = makeUndoSnapshot();
    if (slot == ABSlot::a) {
        slotBPreset = preset;
        preset = slotAPreset;
    } else {
        slotAPreset = preset;
        preset = slotBPreset;
    }
    activeSlot = slot;
    // The soloed band belongs to the preset just left, and its id may not exist in the new one.
    soloBandID.reset();
    // The selection survives if the new slot has a band with the same id, so comparing A and B
    // does not move the user's focus.
    const bool keepsSelection =
        selectedBandID && std::any_of(preset.bands.begin(), preset.bands.end(),
                                      [&](const EQBand& b) { return b.id == *selectedBandID; });
    if (!keepsSelection) selectedBandID = selectionFallback(preset);
    recordUndo(before);
    pushDSPState();
    savePresetLibrary(false);
    notifyStateChange();
}

void EQCoreController::setCrossfeed(CrossfeedMode mode) {
    // Compared with the effective mode, not the stored field: asking for the mode already in
    // effect by default creates no undo step and leaves the field as it was.
    if (mode == preset.effectiveCrossfeed()) return;
    const EQUndoSnapshot before = makeUndoSnapshot();
    preset.crossfeed = mode;
    recordUndo(before);
    scheduleActivePresetSave();
    notifyStateChange();
}

void EQCoreController::setLimiterEnabled(bool enabled) {
    if (enabled == preset.effectiveLimiterEnabled()) return;
    const EQUndoSnapshot before = makeUndoSnapshot();
    preset.limiterEnabled = enabled;
    recordUndo(before);
    scheduleActivePresetSave();
    notifyStateChange();
}

void EQCoreController::toggleLoudness() {
    if (loudnessEnabled) {
        loudnessEnabled = false;
        pushDSPState();
    } else {
        loudnessEnabled = true;
        // Processing the user switched off stays off; only a first use starts it.
        if (!isOn && !didStartEngineProcessing) setEnabled(true);
        if (isBypassed)
            setBypass(false);
        else
            pushDSPState();
    }
    scheduleMixerSave();
    notifyStateChange();
}

void EQCoreController::toggleAutoHeadphoneCrossfeed() {
    autoHeadphoneCrossfeed = !autoHeadphoneCrossfeed;
    pushDSPState();
    scheduleMixerSave();
    notifyStateChange();
}

void EQCoreController::setMixerEnabled(bool enabled) {
    // Enabling an enabled mixer still goes on when processing is off, since the mixer needs it.
    // Disabling a disabled mixer is a no-op.
    if (enabled == mixerEnabled && (!enabled || isOn)) return;
    mixerEnabled = enabled;
    if (!enabled) {
        // Solo and focus are dropped with the mixer, so they do not come back by surprise when it
        // is enabled again.
        soloAppKey.reset();
        focusAppKey.reset();
    }
    // Runs after the flag and the solo and focus keys have changed, so ducking is judged on the
    // new state.
    evaluateAutoDucking();
    if (enabled && !isOn) {
        setEnabled(true);
        scheduleMixerSave();
        return;
    }
    pushMixerState(isPopoverOpen);
    scheduleMixerSave();
    notifyStateChange();
}

void EQCoreController::setMasterVolume(float volume) {
    if (defaultOutputDeviceID == 0) return;
    float v = MasterVolume::level.clamped(volume);
    lastMasterVolumeWriteUptime = dispatch::uptime();

    if (isSoftwareMasterVolumeActive()) {
        v = MasterVolume::level.snapped(v);
        masterVolume = v;
        // Raising the volume above the audible threshold also unmutes; a lower value leaves the
        // mute in place.
        if (v > MasterVolume::audibleAbove && masterMuted) masterMuted = false;
        // Full volume without mute needs no software gain, so the device's entries are removed
        // instead of storing 1.0. At 0.5 both entries are written; moving back to 1.0 erases them.
        if (v >= 0.999f && !masterMuted) {
            softwareDeviceVolumes.erase(currentDeviceUID);
            softwareDeviceMutes.erase(currentDeviceUID);
        } else {
            softwareDeviceVolumes[currentDeviceUID] = v;
            softwareDeviceMutes[currentDeviceUID] = masterMuted;
        }
        // The software gain is applied by the processing path, so an attenuated volume has no
        // effect until that runs. Full volume does not start it.
        if (isSoftwareMasterAttenuating() && !isOn) setEnabled(true);
        pushSoftwareMasterGain();
        // Loudness compensation depends on the master volume, so the DSP needs fresh inputs after
        // each volume change.
        if (loudnessEnabled) pushDSPState();
        scheduleMixerSave();
    } else {
        // The hardware path writes to the device and skips the per-device maps and the save. A
        // device without a usable control is left as it is.
        if (!canHardwareControlMasterVolume) return;
        masterVolume = v;
        if (v > MasterVolume::audibleAbove && masterMuted) {
            masterMuted = false;
            setOutputMute(defaultOutputDeviceID, false);
        }
        setOutputVolumeScalar(defaultOutputDeviceID, v);
        if (loudnessEnabled) pushDSPState();
    }
    notifyStateChange();
}

bool EQCoreController::micLockEngaged() const {
    return micLockManager->isLocked();
}

MicLockStatus EQCoreController::setMicLocked(bool locked) {
    return micLockManager->setLocked(locked);
}

void EQCoreController::toggleMasterMute() {
    if (defaultOutputDeviceID == 0) return;
    lastMasterVolumeWriteUptime = dispatch::uptime();

    if (isSoftwareMasterVolumeActive()) {
        const bool wasMuted = masterMuted;
        masterMuted = !masterMuted;
        // Must use the value from before the flip. Muting at 1.0 stores 1.0 and true; unmuting
        // then finds nothing left to remember and erases both entries.
        if (wasMuted && masterVolume >= 0.999f) {
            softwareDeviceVolumes.erase(currentDeviceUID);
            softwareDeviceMutes.erase(currentDeviceUID);
        } else {
            softwareDeviceVolumes[currentDeviceUID] = masterVolume;
            softwareDeviceMutes[currentDeviceUID] = masterMuted;
        }
        // The software mute is applied by the processing path.
        if (masterMuted && !isOn) setEnabled(true);
        pushSoftwareMasterGain();
        if (loudnessEnabled) pushDSPState();
        scheduleMixerSave();
    } else {
        if (!canHardwareControlMasterVolume) return;
        masterMuted = !masterMuted;
        setOutputMute(defaultOutputDeviceID, masterMuted);
        if (loudnessEnabled) pushDSPState();
    }
    notifyStateChange();
}

void EQCoreController::setQuickEQGain(QuickEQZone zone, double db, std::optional<std::string> coalescedKey) {
    const double target = quickEQTarget(db);
    // Slider movement within the same half-decibel step ends here, before it can create a
    // snapshot, start processing or lift a bypass.
    if (std::fabs(zoneOffset(quickEQOffset, zone) - target) <= 0.01) return;
    const EQUndoSnapshot before = makeUndoSnapshot();
    if (!isOn) setEnabled(true);
    if (isBypassed) setBypass(false);
    zoneOffset(quickEQOffset, zone) = normalizeTrimDB(target);
    if (coalescedKey) {
        // The second snapshot is taken after the offset was written, so the pair describes the
        // change from old to new gain. The key groups the moves of one gesture.
        undoStack.recordCoalescedChange(*coalescedKey, before, makeUndoSnapshot(), dispatch::uptime(),
                                        undoCoalesceWindow);
        canUndo = undoStack.canUndo();
        canRedo = undoStack.canRedo();
    }
    scheduleActivePresetSave();
    notifyStateChange();
}

void EQCoreController::resetQuickEQGain(QuickEQZone zone) {
    if (std::fabs(zoneOffset(quickEQOffset, zone)) <= 0.01) return;
    const EQUndoSnapshot before = makeUndoSnapshot();
    zoneOffset(quickEQOffset, zone) = 0;
    recordUndo(before);
    scheduleActivePresetSave();
    notifyStateChange();
}

void EQCoreController::resetAllQuickEQ() {
    const QuickEQOffset& q = quickEQOffset;
    // The three zones are reset as one undo step, and a set that is already flat adds no step.
    if (std::fabs(q.bassDB) <= 0.05 && std::fabs(q.midDB) <= 0.05 && std::fabs(q.trebleDB) <= 0.05) return;
    const EQUndoSnapshot before = makeUndoSnapshot();
    quickEQOffset = QuickEQOffset::zero();
    recordUndo(before);
    scheduleActivePresetSave();
    notifyStateChange();
}

void EQCoreController::toggleSpectrum() {
    spectrumEnabled = !spectrumEnabled;
    pushDSPState();
    savePresetLibrary(false);
    notifyStateChange();
}

// Returns the name of the app whose focus was toggled. An empty result means that an existing
// focus was cleared or that there was no app to choose.
std::optional<std::string> EQCoreController::toggleFocusBubbleForFrontmostApp() {
    if (focusAppKey) {
        focusAppKey.reset();
        pushMixerState(isPopoverOpen);
        scheduleMixerSave();
        notifyStateChange();
        return std::nullopt;
    }
    refreshAudioApps();
    std::vector<const AudioAppInfo*> candidates;
    for (const auto& app : audioApps)
        if (!app.isSystemGroup && !isAppExcluded(app.appKey)) candidates.push_back(&app);
    if (candidates.empty()) return std::nullopt;

    const auto front = env_.workspace.frontmostApplication();
    const std::optional<std::string> frontKey = front ? front->bundleIdentifier : std::nullopt;
    auto find = [&](auto&& matches) -> const AudioAppInfo* {
        const auto it = std::find_if(candidates.begin(), candidates.end(), matches);
        return it == candidates.end() ? nullptr : *it;
    };
    auto isFront = [&](const AudioAppInfo* a) { return frontKey && a->appKey == *frontKey; };
    // The choice falls back in steps: the frontmost app if it is playing, the frontmost app even
    // if silent, an app that is playing, and finally the first candidate.
    const AudioAppInfo* chosen = find([&](const AudioAppInfo* a) { return isFront(a) && a->isRunningOutput; });
    if (!chosen) chosen = find(isFront);
    if (!chosen) chosen = find([](const AudioAppInfo* a) { return a->isRunningOutput; });
    if (!chosen) chosen = candidates.front();

    // Copied because chosen points into audioApps, which must not be relied on once toggleAppFocus
    // has run.
    const AudioAppInfo app = *chosen;
    toggleAppFocus(app.appKey);
    return app.displayName;
}

void EQCoreController::selectPreset(const std::string& id, bool recordDeviceMapping, std::optional<bool> activate,
                                    bool recordUndo, bool isAutomatic) {
    // A lookup instead of a kept iterator: the commit below may change the library, so the entry
    // is searched again afterwards.
    const auto entry = [&] {
        return std::find_if(presets.begin(), presets.end(), [&](const NamedPreset& p) { return p.id == id; });
    };
    if (entry() == presets.end()) return;

    std::optional<EQUndoSnapshot> before;
    // Taken before the commit and the load, so undo returns to the preset and the edits that were
    // live when the command arrived.
    if (recordUndo) before = makeUndoSnapshot();

    // Read after the commit: re-selecting the active preset must load the edit just written back.
    commitLivePresetToLibrary();
    const EQPreset chosen = entry()->preset;

    activePresetID = id;
    // A newly selected preset starts in slot A. Slot B keeps its content, so it can still be
    // compared with the new preset.
    activeSlot = ABSlot::a;
    preset = chosen;
    slotAPreset = chosen;
    selectedBandID = selectionFallback(chosen);
    soloBandID.reset();

    // A choice made by hand is reported to the scene machine and clears the active scene, which no
    // longer describes what is loaded. Automatic selections skip this.
    if (!isAutomatic) {
        appSceneMachine.recordManualUserPresetSelection(id, true);
        activeAutoSceneAppKey.reset();
        activeAutoSceneAppName.reset();
        activeAutoScenePresetID.reset();
    }

    // When the caller leaves activate unset, it follows recordDeviceMapping.
    if (activate.value_or(recordDeviceMapping)) {
        if (!isOn && !didStartEngineProcessing) setEnabled(true);
        if (isBypassed) setBypass(false);
    }

    if (recordDeviceMapping && autoDeviceProfiles && !currentDeviceUID.empty()) devicePresetMap[currentDeviceUID] = id;

    // The parameter recordUndo hides the method of the same name, hence the explicit this->.
    if (before) this->recordUndo(*before);

    pushDSPState();
    savePresetLibrary(false);
    notifyStateChange();
}

std::optional<NamedPreset> EQCoreController::selectPresetNamed(const std::string& name) {
    // Decoding comes before trimming, so a name that arrives as "%20Rock%20" is reduced to "Rock".
    const std::string text = trimmingWhitespaceAndNewlines(percentDecoded(name));
    if (text.empty()) return std::nullopt;
    const std::string query = unicodeLowercased(text);
    // "Bass-Boost" gives the query "bass-boost" and the normalized form "bass boost". Ids are
    // compared with the first, since they may contain hyphens themselves.
    std::string normalized = query;
    std::replace(normalized.begin(), normalized.end(), '-', ' ');
    std::replace(normalized.begin(), normalized.end(), '_', ' ');

    struct Keys {
        std::string id, name, displayName;
    };
    // Kept in the same order as presets, so a hit's position here is also its index there.
    std::vector<Keys> keys;
    keys.reserve(presets.size());
    for (const auto& p : presets)
        keys.push_back({unicodeLowercased(p.id), unicodeLowercased(p.name), unicodeLowercased(p.displayName(language))});

    const std::function<bool(const Keys&)> passes[] = {
        [&](const Keys& k) { return k.id == query; },
        [&](const Keys& k) { return k.name == query || k.displayName == query; },
        [&](const Keys& k) { return k.name == normalized || k.displayName == normalized; },
        [&](const Keys& k) {
            return contains(k.name, normalized) || contains(k.displayName, normalized) || contains(k.id, query);
        },
    };
    // Each pass looks at all presets before a looser one is tried. With "Soft Rock" listed before
    // "Rock", the text "rock" therefore selects "Rock" and not the first partial match.
    for (const auto& pass : passes) {
        const auto hit = std::find_if(keys.begin(), keys.end(), pass);
        if (hit == keys.end()) continue;
        // A copy, because selectPreset commits to the library and takes the id by reference; both
        // the id and the returned value must survive that.
        const NamedPreset found = presets[size_t(hit - keys.begin())];
        selectPreset(found.id, true, std::nullopt, true, false);
        return found;
    }
    return std::nullopt;
}

} // namespace tavrix
