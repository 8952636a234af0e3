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
    s.liveAllAppMeters = MixerConfig::migrateLiveAllAppMetersIfNeeded(c).liveAllAppMeters;
    s.eqWindowPinned = c.eqWindowPinned.value_or(s.eqWindowPinned);
    s.micLocked = c.micLocked.value_or(s.micLocked);
    s.keepBuiltInMicForBT = c.keepBuiltInMicForBT.value_or(s.keepBuiltInMicForBT);
    s.deviceInputMap = c.deviceInputMap.value_or(s.deviceInputMap);
    s.language = c.language.value_or(s.language);
    s.showEQMenuIcon = c.showEQMenuIcon.value_or(s.showEQMenuIcon);
    s.autoDuckingEnabled = c.autoDuckingEnabled.value_or(s.autoDuckingEnabled);
    s.loudnessEnabled = c.loudnessEnabled.value_or(s.loudnessEnabled);
    s.hotKeysEnabled = c.hotKeysEnabled.value_or(s.hotKeysEnabled);
    if (c.hotKeyBindings)
        for (const auto& [name, binding] : *c.hotKeyBindings)
            if (auto action = json::fromRaw<HotKeyAction>(name)) s.hotKeyBindings[*action] = binding;
    s.autoExcludeDAWVoIP = c.autoExcludeDAWVoIP.value_or(s.autoExcludeDAWVoIP);
    s.softwareMasterVolumeEnabled = c.softwareMasterVolumeEnabled.value_or(s.softwareMasterVolumeEnabled);
    s.softwareDeviceVolumes = c.softwareDeviceVolumes.value_or(s.softwareDeviceVolumes);
    s.softwareDeviceMutes = c.softwareDeviceMutes.value_or(s.softwareDeviceMutes);
    s.autoHeadphoneCrossfeed = c.autoHeadphoneCrossfeed.value_or(s.autoHeadphoneCrossfeed);
    s.menuBarScrollEnabled = c.menuBarScrollEnabled.value_or(s.menuBarScrollEnabled);
    s.menuBarScrollInverted = c.menuBarScrollInverted.value_or(s.menuBarScrollInverted);
    s.popoverMode = c.popoverMode.value_or(s.popoverMode);
    s.themeMode = c.themeMode.value_or(s.themeMode);
    s.quickEQExpanded = c.quickEQExpanded.value_or(s.quickEQExpanded);
    s.allowExternalURLAutomation = c.allowExternalURLAutomation.value_or(s.allowExternalURLAutomation);
    s.volumeKeyInterceptEnabled = c.volumeKeyInterceptEnabled.value_or(s.volumeKeyInterceptEnabled);
    s.replaceNativeVolumeHUD = c.replaceNativeVolumeHUD.value_or(s.replaceNativeVolumeHUD);
    s.onboardingCompleted = c.onboardingCompleted.value_or(s.onboardingCompleted);
    s.surroundPolicy = c.surroundPolicy.value_or(s.surroundPolicy);
    s.focusAppKey = c.focusAppKey;
    s.warmDuckingEnabled = c.warmDuckingEnabled.value_or(s.warmDuckingEnabled);
    const double depth = c.duckingDepthDB.value_or(defaultDuckingDepthDB);
    s.duckingDepthDB =
        std::isfinite(depth) ? std::max(std::min(depth, maxDuckingDepthDB), minDuckingDepthDB) : defaultDuckingDepthDB;
    s.automaticUpdateChecksEnabled = c.automaticUpdateChecksEnabled.value_or(s.automaticUpdateChecksEnabled);
    s.appSceneRules = c.appSceneRules.value_or(s.appSceneRules);
    s.autoAppScenesEnabled = c.autoAppScenesEnabled.value_or(!s.appSceneRules.empty());
    return s;
}

} // namespace tavrix
