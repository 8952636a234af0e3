/*
 * Builds the effective settings by starting from the defaults and overlaying whatever the stored
 * document contains.
 */
#include "TavrixShared/Model/MixerSettings.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

std::map<HotKeyAction, HotKeyBinding> MixerSettings::defaultHotKeyBindings() {
    std::map<HotKeyAction, HotKeyBinding> out;
    for (auto a : json::allCases<HotKeyAction>()) out.emplace(a, defaultBinding(a));
    return out;
}

MixerSettings MixerSettings::resolve(const MixerConfig& c) {
    MixerSettings s;
    s.rules = c.rules;
    s.eqActive = c.eqActive.value_or(s.eqActive);
    s.mixerEnabled = c.mixerEnabled.value_or(s.mixerEnabled);
    // Goes through the migration instead of value_or, because an unversioned document must ignore
    // its stored value.
    s.liveAllAppMeters = MixerConfig::migrateLiveAllAppMetersIfNeeded(c).liveAllAppMeters;
    s.eqWindowPinned = c.eqWindowPinned.value_or(s.eqWindowPinned);
    s.micLocked = c.micLocked.value_or(s.micLocked);
    forEachPlainSetting(s, c, [](const char*, auto& value, const auto& stored) { value = stored.value_or(value); });
    s.deviceInputMap = c.deviceInputMap.value_or(s.deviceInputMap);
    s.language = c.language.value_or(s.language);
    // Overlays single entries, so actions the document does not mention keep their default
    // binding, whereas the other maps are replaced whole.
    if (c.hotKeyBindings)
        for (const auto& [name, binding] : *c.hotKeyBindings)
            if (auto action = json::fromRaw<HotKeyAction>(name)) s.hotKeyBindings[*action] = binding;
    s.softwareDeviceVolumes = c.softwareDeviceVolumes.value_or(s.softwareDeviceVolumes);
    s.softwareDeviceMutes = c.softwareDeviceMutes.value_or(s.softwareDeviceMutes);
    s.popoverMode = c.popoverMode.value_or(s.popoverMode);
    s.themeMode = c.themeMode.value_or(s.themeMode);
    s.quickEQExpanded = c.quickEQExpanded.value_or(s.quickEQExpanded);
    s.onboardingCompleted = c.onboardingCompleted.value_or(s.onboardingCompleted);
    // Stays optional, as an absent key has no default to take.
    s.focusAppKey = c.focusAppKey;
    // Finiteness is tested first because NaN would pass through min and max unchanged. So 30
    // becomes 24, 1 becomes 3, and an infinity becomes 12 rather than 24.
    const double depth = c.duckingDepthDB.value_or(defaultDuckingDepthDB);
    s.duckingDepthDB =
        std::isfinite(depth) ? std::max(std::min(depth, maxDuckingDepthDB), minDuckingDepthDB) : defaultDuckingDepthDB;
    s.appSceneRules = c.appSceneRules.value_or(s.appSceneRules);
    // Reads the rules resolved just above, so the order matters; a stored false wins even when
    // rules exist.
    s.autoAppScenesEnabled = c.autoAppScenesEnabled.value_or(!s.appSceneRules.empty());
    return s;
}

} // namespace tavrix
