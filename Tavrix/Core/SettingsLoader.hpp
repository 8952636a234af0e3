#pragma once
// Turns the settings folder into the controller's starting values: presets.json (with the
// legacy bands.json in its place when there is no library), mixer.json, the migrations of
// older catalogues and unversioned configurations, and the preset of the current output
// device. Every problem ends in defaults and at most a log line; nothing is written except
// the copies that keep unusable files (SettingsFileReader.hpp), so the user's settings
// survive whatever the files hold.
// Main thread, synchronously, during the controller's construction.

#include "Tavrix/Core/SettingsQuarantine.hpp"
#include "TavrixShared/Model/AudioDeviceInfo.hpp"
#include "TavrixShared/Model/MixerSettings.hpp"
#include "TavrixShared/Model/PresetLibrary.hpp"
#include "TavrixShared/Services/LegacyConfigMigrator.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

/// The preset side of the settings as the controller holds it.
struct PresetSettings {
    std::vector<NamedPreset> presets;
    std::string activePresetID;
    bool autoDeviceProfiles = true;
    /// Output device UID to preset id.
    std::map<std::string, std::string> devicePresetMap;
    /// The stored B slot, else the flat curve.
    EQPreset slotBPreset = EQPreset::flat();
    bool spectrumEnabled = true;
    QuickEQOffset quickEQOffset = QuickEQOffset::zero();

    /// The built-in catalogue with "builtin_speakers" active and every other value at its default.
    static PresetSettings freshInstall();
    /// A cleaned library with at least one preset: older catalogues replaced by the current
    /// one, current ones completed with the built-ins they lack.
    static PresetSettings fromLibrary(const PresetLibrary& library);
    /// The built-in catalogue, after the preset of a legacy bands.json when there is one.
    static PresetSettings fromLegacyBands(std::optional<EQPreset> bands);

    bool operator==(const PresetSettings&) const = default;
};

struct LoadedSettings {
    PresetSettings presets;
    /// Built-in presets of the list the current catalogue no longer knows, by id, with their stored values.
    std::map<std::string, EQPreset> loadedBuiltInFallbacks;
    /// The active preset's curve, `EQPreset::defaultPreset()` when no preset has the active id.
    EQPreset preset;
    EQPreset slotAPreset;
    std::optional<UUID> selectedBandID;
    MixerSettings mixer;
    /// The default output device the preset was chosen for, kept for the device step.
    std::optional<AudioDeviceInfo> defaultOutputDevice;
    /// Settings files that were not read and of which no copy could be made: the saves must
    /// leave them alone (SettingsPersistence::protectUnreadFiles).
    std::vector<std::filesystem::path> unreadFilesWithoutCopy;
};

namespace SettingsLoader {

inline constexpr std::string_view legacyBandsFileName = "bands.json";

/// The line logged about a legacy migration: one for `Migrated` and one for `Failed`; none
/// for the skipped outcomes.
std::optional<std::string> legacyMigrationLogLine(const LegacyMigrationOutcome& outcome);

/// The earlier product's folders of `home` migrated into `settingsFolder`, and the line to log.
std::optional<std::string> migrateLegacyConfigFolder(const std::filesystem::path& home,
                                                     const std::filesystem::path& settingsFolder);

struct Environment {
    std::filesystem::path home;
    SettingsLogSink log = programLog();
    SettingsWallClock now = systemNow;
    /// Carries the earlier product's settings into the settings folder (home, settings folder)
    /// and returns the line to log about it, if any. None: no migration is tried.
    std::function<std::optional<std::string>(const std::filesystem::path&, const std::filesystem::path&)>
        migrateLegacyConfig = migrateLegacyConfigFolder;
    std::optional<AudioDeviceInfo> defaultOutputDevice;
};

LoadedSettings load(const Environment& environment);

/// A decoded mixer.json as the controller uses it: cleaned, migrated (with its log line when
/// unversioned) and resolved. Restores read a configuration the same way.
MixerSettings mixerSettings(const MixerConfig& config, const SettingsLogSink& log);

} // namespace SettingsLoader

} // namespace tavrix
