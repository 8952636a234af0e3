/*
 * Builds the mixer and preset documents from the live settings, and writes the live curve back
 * into the preset settings. makePresetLibrary copies what it is given, so
 * commitLivePresetToLibrary has to run first for a fresh edit to reach the saved library.
 */
#include "Tavrix/Core/SettingsDocuments.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

MixerConfig makeMixerConfig(const MixerSettings& s) {
    MixerConfig c;
    c.configVersion = MixerConfig::currentConfigVersion;
    c.rules = s.rules;
    c.eqActive = s.eqActive;
    c.mixerEnabled = s.mixerEnabled;
    c.liveAllAppMeters = s.liveAllAppMeters;
    c.eqWindowPinned = s.eqWindowPinned;
    c.micLocked = s.micLocked;
    copyPlainSettings(c, s);
    c.deviceInputMap = s.deviceInputMap;
    c.language = s.language;
    // The document keys its bindings by the action's raw string, so the map is rebuilt with
    // converted keys.
    std::map<std::string, HotKeyBinding> bindings;
    for (const auto& [action, binding] : s.hotKeyBindings) bindings.emplace(std::string(json::toRaw(action)), binding);
    c.hotKeyBindings = std::move(bindings);
    c.softwareDeviceVolumes = s.softwareDeviceVolumes;
    c.softwareDeviceMutes = s.softwareDeviceMutes;
    c.popoverMode = s.popoverMode;
    c.themeMode = s.themeMode;
    c.quickEQExpanded = s.quickEQExpanded;
    c.onboardingCompleted = s.onboardingCompleted;
    c.focusAppKey = s.focusAppKey;
    c.duckingDepthDB = s.duckingDepthDB;
    if (!s.appSceneRules.empty()) c.appSceneRules = s.appSceneRules;
    c.autoAppScenesEnabled = s.autoAppScenesEnabled;
    return c;
}

PresetLibrary makePresetLibrary(const PresetSettings& s) {
    PresetLibrary l;
    l.activePresetID = s.activePresetID;
    l.presets = s.presets;
    l.autoDeviceProfiles = s.autoDeviceProfiles;
    l.devicePresetMap = s.devicePresetMap;
    l.slotBPreset = s.slotBPreset;
    l.spectrumEnabled = s.spectrumEnabled;
    // PresetSettings::fromLibrary compares this number on the next load. A lower or absent one
    // makes it replace the stored built-in presets with factory ones, losing edits to them.
    l.builtInCatalogVersion = NamedPreset::currentCatalogVersion;
    const QuickEQOffset& q = s.quickEQOffset;
    // One component beyond the limit keeps the whole offset: 0.06, 0.01 and 0 are all written,
    // while 0.05, -0.03 and 0 count as zero.
    const bool zero = std::fabs(q.bassDB) <= 0.05 && std::fabs(q.midDB) <= 0.05 && std::fabs(q.trebleDB) <= 0.05;
    if (!zero) l.quickEQOffset = q;
    return l;
}

void commitLivePresetToLibrary(const EQPreset& live, ABSlot activeSlot, PresetSettings& settings,
                               EQPreset& slotAPreset) {
    if (activeSlot == ABSlot::b) {
        settings.slotBPreset = live;
        return;
    }
    slotAPreset = live;
    auto entry = std::find_if(settings.presets.begin(), settings.presets.end(),
                              [&](const NamedPreset& p) { return p.id == settings.activePresetID; });
    // If no preset has the active ID, the curve lives on in slot A alone.
    if (entry != settings.presets.end() && !(entry->preset == live)) entry->preset = live;
}

} // namespace tavrix
