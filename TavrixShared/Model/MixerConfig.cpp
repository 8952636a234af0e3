/*
 * Maps the mixer settings to and from JSON through a single field list, so that reading and
 * writing use the same keys. It also settles the live-meter value for documents that carry no
 * version.
 */
#include "TavrixShared/Model/MixerConfig.hpp"

#include "TavrixShared/Support/JsonFields.hpp"

namespace tavrix {

// Without a version a stored false is overridden: the result is {true, true}. Any version that is
// present, even one below the current, counts as versioned, so version 1 with false gives {false,
// false}.
MixerConfig::LiveMetersMigration MixerConfig::migrateLiveAllAppMetersIfNeeded(const MixerConfig& config) {
    if (!config.configVersion) return {true, true};
    return {config.liveAllAppMeters.value_or(defaultLiveAllAppMeters), false};
}

namespace {
// The generic parameter lets one list serve a mutable object when decoding and a const one when
// encoding. The strings are the keys in the file: changing one means existing files no longer
// supply that setting. A member left out here is neither loaded nor saved.
constexpr auto configFields = [](auto& c, auto&& f) {
    f("configVersion", c.configVersion);
    f("rules", c.rules);
    f("eqActive", c.eqActive);
    f("mixerEnabled", c.mixerEnabled);
    f("liveAllAppMeters", c.liveAllAppMeters);
    f("eqWindowPinned", c.eqWindowPinned);
    f("micLocked", c.micLocked);
    f("keepBuiltInMicForBT", c.keepBuiltInMicForBT);
    f("deviceInputMap", c.deviceInputMap);
    f("language", c.language);
    // The plain settings are scattered through this list by hand, because their macro only
    // declares the members; a new one needs its own line here.
    f("showEQMenuIcon", c.showEQMenuIcon);
    f("autoDuckingEnabled", c.autoDuckingEnabled);
    f("loudnessEnabled", c.loudnessEnabled);
    f("hotKeysEnabled", c.hotKeysEnabled);
    f("hotKeyBindings", c.hotKeyBindings);
    f("autoExcludeDAWVoIP", c.autoExcludeDAWVoIP);
    f("softwareMasterVolumeEnabled", c.softwareMasterVolumeEnabled);
    f("softwareDeviceVolumes", c.softwareDeviceVolumes);
    f("softwareDeviceMutes", c.softwareDeviceMutes);
    f("autoHeadphoneCrossfeed", c.autoHeadphoneCrossfeed);
    f("menuBarScrollEnabled", c.menuBarScrollEnabled);
    f("menuBarScrollInverted", c.menuBarScrollInverted);
    f("popoverMode", c.popoverMode);
    f("themeMode", c.themeMode);
    f("quickEQExpanded", c.quickEQExpanded);
    f("allowExternalURLAutomation", c.allowExternalURLAutomation);
    f("volumeKeyInterceptEnabled", c.volumeKeyInterceptEnabled);
    f("replaceNativeVolumeHUD", c.replaceNativeVolumeHUD);
    f("onboardingCompleted", c.onboardingCompleted);
    f("surroundPolicy", c.surroundPolicy);
    f("focusAppKey", c.focusAppKey);
    f("warmDuckingEnabled", c.warmDuckingEnabled);
    f("duckingDepthDB", c.duckingDepthDB);
    f("automaticUpdateChecksEnabled", c.automaticUpdateChecksEnabled);
    f("appSceneRules", c.appSceneRules);
    f("autoAppScenesEnabled", c.autoAppScenesEnabled);
};
} // namespace

// Decoding fills in no defaults for absent optional settings; that is left to the code that
// resolves them.
MixerConfig json::Codec<MixerConfig>::decode(const Value& v, const Path& p) {
    return decodeFields<MixerConfig>(v, p, configFields);
}

json::Value json::Codec<MixerConfig>::encode(const MixerConfig& c, const Path& p) {
    return encodeFields(c, p, configFields);
}

} // namespace tavrix
