#pragma once
// Every persisted setting outside the preset library: the content of mixer.json and of a
// backup's mixer part. Every setting but `rules` is optional, so a file without the newer
// settings still loads; what an absent setting means is `MixerSettings` (MixerSettings.hpp).

#include "TavrixShared/Model/AppMixerRule.hpp"
#include "TavrixShared/Model/AppThemeMode.hpp"
#include "TavrixShared/Model/PopoverLayoutMode.hpp"
#include "TavrixShared/Model/SurroundAudioPolicy.hpp"
#include "TavrixShared/Model/HotKeyBinding.hpp"
#include "TavrixShared/Model/PlainSettings.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tavrix {

struct MixerConfig {
    static constexpr int64_t currentConfigVersion = 2;
    static constexpr bool defaultLiveAllAppMeters = true;

    std::optional<int64_t> configVersion;
    /// Application key to its rule.
    std::map<std::string, AppMixerRule> rules;
    std::optional<bool> eqActive;
    std::optional<bool> mixerEnabled;
    std::optional<bool> liveAllAppMeters;
    std::optional<bool> eqWindowPinned;
    std::optional<bool> micLocked;
    /// PlainSettings.hpp.
    TAVRIX_PLAIN_SETTINGS(TAVRIX_PLAIN_SETTING_STORED)
    /// Output device uid to the uid of the input chosen for it.
    std::optional<std::map<std::string, std::string>> deviceInputMap;
    std::optional<AppLanguage> language;
    /// Keyed by the action's raw value; unknown names are dropped by the sanitizer, not here.
    std::optional<std::map<std::string, HotKeyBinding>> hotKeyBindings;
    /// Output device uid to software volume 0…1.
    std::optional<std::map<std::string, float>> softwareDeviceVolumes;
    std::optional<std::map<std::string, bool>> softwareDeviceMutes;
    std::optional<PopoverLayoutMode> popoverMode;
    std::optional<AppThemeMode> themeMode;
    std::optional<bool> quickEQExpanded;
    std::optional<bool> onboardingCompleted;
    std::optional<std::string> focusAppKey;
    std::optional<double> duckingDepthDB;
    /// Application key to preset id.
    std::optional<std::map<std::string, std::string>> appSceneRules;
    std::optional<bool> autoAppScenesEnabled;

    struct LiveMetersMigration {
        bool liveAllAppMeters;
        bool didMigrate;
    };
    /// A document from before versioning turns live meters for all applications on; a
    /// versioned one keeps its stored value (on when absent).
    static LiveMetersMigration migrateLiveAllAppMetersIfNeeded(const MixerConfig& config);

    bool operator==(const MixerConfig&) const = default;
};

template <> struct json::Codec<MixerConfig> {
    static MixerConfig decode(const Value& v, const Path& p);
    static Value encode(const MixerConfig& c, const Path& p);
};

} // namespace tavrix
