#include "TavrixShared/Model/MixerConfig.hpp"

#include "TavrixShared/Support/Json.hpp"

namespace tavrix {

MixerConfig::LiveMetersMigration MixerConfig::migrateLiveAllAppMetersIfNeeded(const MixerConfig& config) {
    if (!config.configVersion) return {true, true};
    return {config.liveAllAppMeters.value_or(defaultLiveAllAppMeters), false};
}

namespace {
// One list of (key, member) drives both directions, so the two cannot drift apart.
template <class Config, class F> void forEachField(Config& c, F&& f) {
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
}

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
} // namespace

MixerConfig json::Codec<MixerConfig>::decode(const Value& v, const Path& p) {
    ObjectReader r(v, p);
    MixerConfig c;
    forEachField(c, [&](std::string_view key, auto& field) {
        using T = std::remove_reference_t<decltype(field)>;
        if constexpr (IsOptional<T>::value)
            field = r.optional<typename T::value_type>(key);
        else
            field = r.required<T>(key);
    });
    return c;
}

json::Value json::Codec<MixerConfig>::encode(const MixerConfig& c, const Path& p) {
    ObjectWriter w(p);
    forEachField(c, [&](std::string_view key, const auto& field) { w.set(key, field); });
    return w.take();
}

} // namespace tavrix
