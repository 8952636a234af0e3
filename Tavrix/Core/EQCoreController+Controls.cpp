#include "Tavrix/Core/EQCoreController.hpp"

#include "Tavrix/Core/SettingsDocuments.hpp"

#include <algorithm>
#include <utility>

namespace tavrix {

namespace {

std::optional<UUID> firstBandID(const EQPreset& p) {
    if (p.bands.empty()) return std::nullopt;
    return p.bands.front().id;
}

} // namespace

void EQCoreController::setBypass(bool on) {
    isMomentaryBypassed = false;
    if (on) {
        isBypassed = true;
        soloBandID.reset();
    } else {
        isBypassed = false;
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

void EQCoreController::selectPreset(const std::string& id, bool recordDeviceMapping, std::optional<bool> activate,
                                    bool recordUndo, bool isAutomatic) {
    const auto entry =
        std::find_if(presets.begin(), presets.end(), [&](const NamedPreset& p) { return p.id == id; });
    if (entry == presets.end()) return;
    const EQPreset chosen = entry->preset;

    std::optional<EQUndoSnapshot> before;
    if (recordUndo) before = makeUndoSnapshot();

    PresetSettings home;
    home.presets = std::move(presets);
    home.activePresetID = activePresetID;
    home.slotBPreset = std::move(slotBPreset);
    commitLivePresetToLibrary(preset, activeSlot, home, slotAPreset);
    presets = std::move(home.presets);
    slotBPreset = std::move(home.slotBPreset);

    activePresetID = id;
    activeSlot = ABSlot::a;
    preset = chosen;
    slotAPreset = chosen;
    selectedBandID = firstBandID(chosen);
    soloBandID.reset();

    if (!isAutomatic) {
        appSceneMachine.recordManualUserPresetSelection(id, true);
        activeAutoSceneAppKey.reset();
        activeAutoSceneAppName.reset();
        activeAutoScenePresetID.reset();
    }

    if (activate.value_or(recordDeviceMapping)) {
        if (!isOn && !didStartEngineProcessing) setEnabled(true);
        if (isBypassed) setBypass(false);
    }

    if (recordDeviceMapping && autoDeviceProfiles && !currentDeviceUID.empty()) devicePresetMap[currentDeviceUID] = id;

    if (before) this->recordUndo(*before);

    pushDSPState();
    savePresetLibrary(false);
    notifyStateChange();
}

} // namespace tavrix
