#pragma once
// The settings of a mixer.json with every absent setting resolved to what the core uses, so
// the core and the backup import read a file the same way. A missing or unusable file is
// `MixerSettings{}`: the fresh-installation values.

#include "TavrixShared/Model/MixerConfig.hpp"
#include "TavrixShared/Model/HotKeyAction.hpp"

#include <map>
#include <optional>
#include <string>

namespace tavrix {

struct MixerSettings {
    static constexpr double defaultDuckingDepthDB = 12.0;
    static constexpr double minDuckingDepthDB = 3.0;
    static constexpr double maxDuckingDepthDB = 24.0;

    std::map<std::string, AppMixerRule> rules;
    bool eqActive = true;
    bool mixerEnabled = true;
    bool liveAllAppMeters = MixerConfig::defaultLiveAllAppMeters;
    bool eqWindowPinned = false;
    bool micLocked = false;
    /// PlainSettings.hpp.
    TAVRIX_PLAIN_SETTINGS(TAVRIX_PLAIN_SETTING_VALUE)
    std::map<std::string, std::string> deviceInputMap;
    AppLanguage language = AppLanguage::system;
    std::map<HotKeyAction, HotKeyBinding> hotKeyBindings = defaultHotKeyBindings();
    std::map<std::string, float> softwareDeviceVolumes;
    std::map<std::string, bool> softwareDeviceMutes;
    PopoverLayoutMode popoverMode = PopoverLayoutMode::expanded;
    AppThemeMode themeMode = AppThemeMode::system;
    bool quickEQExpanded = false;
    bool onboardingCompleted = false;
    std::optional<std::string> focusAppKey;
    double duckingDepthDB = defaultDuckingDepthDB;
    std::map<std::string, std::string> appSceneRules;
    bool autoAppScenesEnabled = false;

    /// The default binding of every action.
    static std::map<HotKeyAction, HotKeyBinding> defaultHotKeyBindings();

    /// Absent settings take their defaults; live meters follow the version migration; stored
    /// bindings of the five actions replace their defaults (others are ignored) and are taken
    /// as they are, so the caller cleans the document first; the ducking depth is clamped to
    /// 3…24 dB (12 when not finite); automatic scenes default to on when there are scene rules.
    static MixerSettings resolve(const MixerConfig& config);

    bool operator==(const MixerSettings&) const = default;
};

} // namespace tavrix
