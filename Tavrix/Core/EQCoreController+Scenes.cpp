/*
 * Switches presets according to which apps are playing and supplies the curve for each routed
 * device. The rule methods change appSceneRules or the enabled flag, then evaluate, schedule a
 * mixer save and notify, in that order. Evaluation passes the rules, apps and preset ids to
 * appSceneMachine, mirrors its answer in the activeAutoScene fields, re-arms a single timer for
 * the next deadline and selects a preset if the answer differs from the active one. Device
 * profiles work apart from scenes, through devicePresetMap.
 */
#include "Tavrix/Core/EQCoreController.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Presets/DeviceProfileMatcher.hpp"

#include <algorithm>

namespace tavrix {

namespace {

constexpr size_t maxSceneAppKeyLength = 180;
constexpr size_t maxScenePresetIDLength = 80;

} // namespace

void EQCoreController::evaluateAutoAppScenes() {
    // This run computes its own deadline, so the earlier timer goes first; however often apps or
    // rules change, at most one stays pending.
    if (appSceneTimerWorkItem) appSceneTimerWorkItem.cancel();
    appSceneTimerWorkItem = {};
    const double now = dispatch::uptime();
    std::set<std::string> validIDs;
    for (const auto& p : presets) validIDs.insert(p.id);
    const AppSceneEvaluationResult result = appSceneMachine.evaluate(
        autoAppScenesEnabled, appSceneRules, audioApps, excludedAppKeys(), validIDs, activePresetID, now);

    // The comparison has to come before the assignments below, which would erase the difference.
    const bool changed = result.activeAppKey != activeAutoSceneAppKey ||
                         result.activeAppName != activeAutoSceneAppName ||
                         result.activePresetID != activeAutoScenePresetID;
    activeAutoSceneAppKey = result.activeAppKey;
    activeAutoSceneAppName = result.activeAppName;
    activeAutoScenePresetID = result.activePresetID;

    if (result.nextDeadline) {
        // The weak pointer lets the controller go away while the timer waits; the handler then
        // does nothing.
        dispatch::WorkItem item([weak = weak_from_this()] {
            auto self = weak.lock();
            if (!self) return;
            // The handle is cleared before evaluating again, so the new run does not cancel the
            // item it is running in.
            self->appSceneTimerWorkItem = {};
            self->evaluateAutoAppScenes();
        });
        appSceneTimerWorkItem = item;
        // The deadline is absolute and the delay relative: with now at 10.5, a deadline of 12.0
        // waits 1.5. One that has passed, or is only 0.01 away, waits 0.05, so an overdue deadline
        // cannot spin.
        dispatch::Queue::main().asyncAfter(std::max(*result.nextDeadline - now, 0.05), item);
    }

    std::optional<std::string> selection;
    if (const auto* activate = std::get_if<AppSceneResolutionAction::ActivateScene>(&result.action.value)) {
        // A scene whose preset is already active selects nothing, so repeated evaluations do not
        // reselect it.
        if (activate->presetID != activePresetID) {
            log("Auto-Scene activate '" + activate->appName + "' (" + activate->appKey + ") -> preset '" +
                activate->presetID + "'");
            selection = activate->presetID;
        }
    } else if (const auto* restore = std::get_if<AppSceneResolutionAction::RestoreBasePreset>(&result.action.value)) {
        if (restore->presetID != activePresetID) {
            log("Auto-Scene restore device base preset '" + restore->presetID + "'");
            selection = restore->presetID;
        }
    }
    if (selection)
        selectPreset(*selection, false, false, false, true);
    else if (changed)
        notifyStateChange();
}

void EQCoreController::setAutoAppScenesEnabled(bool enabled) {
    if (enabled == autoAppScenesEnabled) return;
    autoAppScenesEnabled = enabled;
    evaluateAutoAppScenes();
    scheduleMixerSave();
    notifyStateChange();
}

// Sets or replaces the app's rule when given a preset id and removes it when given none. Key and
// id are sanitized before they are compared or stored, and an id that matches no current preset
// leaves everything unchanged.
void EQCoreController::setAppSceneRule(const std::string& appKey, std::optional<std::string> presetID) {
    const std::string key = InputSanitizer::sanitizeLogLine(appKey, maxSceneAppKeyLength);
    if (key.empty() || key == AudioAppInfo::systemGroupKey) return;
    if (presetID) {
        const std::string id = InputSanitizer::sanitizeLogLine(*presetID, maxScenePresetIDLength);
        const bool known =
            std::any_of(presets.begin(), presets.end(), [&](const NamedPreset& p) { return p.id == id; });
        if (id.empty() || !known) return;
        // The first rule is the user's way of asking for scenes.
        if (appSceneRules.empty()) autoAppScenesEnabled = true;
        appSceneRules[key] = id;
    } else {
        // Erasing an unknown key has no effect, and removing the last rule leaves
        // autoAppScenesEnabled as it was.
        appSceneRules.erase(key);
    }
    evaluateAutoAppScenes();
    scheduleMixerSave();
    notifyStateChange();
}

// Only fills gaps: an app that already has a rule keeps it, and an unusable entry is skipped
// without rejecting the rest.
void EQCoreController::applyRecommendedAppScenes(const std::map<std::string, std::string>& rules) {
    bool added = false;
    for (const auto& [appKey, presetID] : rules) {
        const std::string key = InputSanitizer::sanitizeLogLine(appKey, maxSceneAppKeyLength);
        const std::string id = InputSanitizer::sanitizeLogLine(presetID, maxScenePresetIDLength);
        // The count check also covers two raw keys that sanitize to the same text: the first in
        // map order wins.
        if (key.empty() || key == AudioAppInfo::systemGroupKey || appSceneRules.count(key)) continue;
        if (std::none_of(presets.begin(), presets.end(), [&](const NamedPreset& p) { return p.id == id; })) continue;
        appSceneRules[key] = id;
        added = true;
    }
    // With nothing added the enabled flag stays untouched, so applying known recommendations again
    // does not turn scenes back on.
    if (!added) return;
    autoAppScenesEnabled = true;
    evaluateAutoAppScenes();
    scheduleMixerSave();
    notifyStateChange();
}

void EQCoreController::clearAllAppSceneRules() {
    if (appSceneRules.empty()) return;
    appSceneRules.clear();
    evaluateAutoAppScenes();
    scheduleMixerSave();
    notifyStateChange();
}

void EQCoreController::toggleAutoDeviceProfiles() {
    autoDeviceProfiles = !autoDeviceProfiles;
    // Switching on ties the present device to the preset in use, replacing an older mapping.
    // Switching off keeps the map for later.
    if (autoDeviceProfiles && !currentDeviceUID.empty()) devicePresetMap[currentDeviceUID] = activePresetID;
    pushDSPState();
    savePresetLibrary(false);
    notifyStateChange();
}

// Answers with the live curve when profiles are off, when the device resolves to the active
// preset, or when the resolved id is not in the library. Otherwise it returns the stored curve of
// the resolved preset.
EQPreset EQCoreController::routePreset(const AudioDeviceInfo& device) {
    if (!autoDeviceProfiles) return preset;
    const bool hadMapping = devicePresetMap.count(device.uid) > 0;
    const std::string id =
        DeviceProfileMatcher::resolvePresetID(device, presets, devicePresetMap, true, activePresetID);
    // Resolving can add a mapping for a device seen for the first time; comparing before and after
    // schedules a save just for that case.
    if (!hadMapping && devicePresetMap.count(device.uid)) schedulePresetSave();
    if (id != activePresetID) {
        const auto entry =
            std::find_if(presets.begin(), presets.end(), [&](const NamedPreset& p) { return p.id == id; });
        if (entry != presets.end()) return entry->preset;
    }
    return preset;
}

} // namespace tavrix
