/*
 * Loads the saved settings at start and resolves them into values ready for use. load runs in a
 * fixed order: legacy migration, file permissions, presets, mixer, then the preset for the default
 * output device, from which the live curve is taken. Presets come from the library, from legacy
 * bands or from the factory set, and each path ends in a PresetSettings. Files that could be
 * neither used nor copied are listed in the result.
 */
#include "Tavrix/Core/SettingsLoader.hpp"

#include "Tavrix/Core/SettingsFileReader.hpp"
#include "TavrixShared/Presets/BuiltInPresets.hpp"
#include "TavrixShared/Presets/DeviceProfileMatcher.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/BoundedRead.hpp"
#include "TavrixShared/Services/ImportedSettingsSanitizer.hpp"
#include "TavrixShared/Services/SecureFileIO.hpp"

#include <algorithm>

namespace tavrix {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view legacyBandsPresetID = "user_main";
constexpr std::string_view legacyBandsPresetName = "Custom";

bool contains(const std::vector<NamedPreset>& presets, std::string_view id) {
    return std::any_of(presets.begin(), presets.end(), [&](const NamedPreset& p) { return p.id == id; });
}

// An empty list also yields the speakers ID, because front() on an empty vector is undefined.
std::string speakersOrFirst(const std::vector<NamedPreset>& presets) {
    if (contains(presets, BuiltInPresets::speakersID) || presets.empty()) return std::string(BuiltInPresets::speakersID);
    return presets.front().id;
}

// A missing, oversized or undecodable file all give nothing, with no log line, and the caller
// falls back to the factory presets.
std::optional<EQPreset> readLegacyBands(const fs::path& file) {
    auto data = InputSanitizer::readBoundedDataFile(file, SettingsFileReader::maxSettingsFileBytes);
    if (!data) return std::nullopt;
    auto preset = json::parse<EQPreset>(*data);
    if (!preset) return std::nullopt;
    return InputSanitizer::sanitizePreset(*preset, -24, 12, -24, 24, 0.1, 20);
}


} // namespace

PresetSettings PresetSettings::freshInstall() {
    PresetSettings s;
    s.presets = NamedPreset::builtInFactoryPresets();
    s.activePresetID = std::string(BuiltInPresets::speakersID);
    return s;
}

PresetSettings PresetSettings::fromLibrary(const PresetLibrary& library) {
    PresetSettings s;
    // A library without a version counts as 0, so it takes the upgrade path whenever the current
    // version is above 0.
    const bool olderCatalogue = library.builtInCatalogVersion.value_or(0) < NamedPreset::currentCatalogVersion;
    if (olderCatalogue) {
        s.presets = NamedPreset::builtInFactoryPresets();
        // On an upgrade the factory presets replace the stored built-in ones, and the user's own
        // presets follow them. Edits made to a built-in preset under the older catalogue are not
        // carried over.
        for (const NamedPreset& p : library.presets)
            if (!p.isBuiltIn) s.presets.push_back(p);
        if (library.devicePresetMap)
            for (const auto& [uid, id] : *library.devicePresetMap) {
                std::string migrated = NamedPreset::migratedFactoryPresetID(id);
                // Old IDs are translated before the lookup, since the rebuilt list holds current
                // ones. A device whose preset is still not found loses its entry instead of
                // pointing at nothing.
                if (contains(s.presets, migrated)) s.devicePresetMap.emplace(uid, std::move(migrated));
            }
        const std::string active = NamedPreset::migratedFactoryPresetID(library.activePresetID);
        s.activePresetID = contains(s.presets, active) ? active : std::string(BuiltInPresets::speakersID);
    } else {
        s.presets = library.presets;
        // With a current catalogue the stored presets win, edited built-in ones included. Factory
        // presets whose ID is absent are appended, so a deleted built-in one returns on the next
        // load.
        for (NamedPreset& builtIn : NamedPreset::builtInFactoryPresets())
            if (!contains(library.presets, builtIn.id)) s.presets.push_back(std::move(builtIn));
        s.devicePresetMap = library.devicePresetMap.value_or(std::map<std::string, std::string>{});
        // front() needs a non-empty list; load keeps to that by sending a library without presets
        // to freshInstall instead.
        s.activePresetID = contains(s.presets, library.activePresetID) ? library.activePresetID : s.presets.front().id;
    }
    s.autoDeviceProfiles = library.autoDeviceProfiles.value_or(true);
    s.spectrumEnabled = library.spectrumEnabled.value_or(true);
    s.quickEQOffset = library.quickEQOffset.value_or(QuickEQOffset::zero());
    if (library.slotBPreset) s.slotBPreset = *library.slotBPreset;
    return s;
}

PresetSettings PresetSettings::fromLegacyBands(std::optional<EQPreset> bands) {
    PresetSettings s = freshInstall();
    // The bands become an ordinary preset at the front of the list, yet the speakers preset is
    // activated if the list has it.
    if (bands)
        s.presets.insert(s.presets.begin(), NamedPreset{std::string(legacyBandsPresetID),
                                                        std::string(legacyBandsPresetName), false, std::move(*bands)});
    s.activePresetID = speakersOrFirst(s.presets);
    return s;
}

namespace SettingsLoader {

std::optional<std::string> legacyMigrationLogLine(const LegacyMigrationOutcome& outcome) {
    const auto flag = [](bool b) { return b ? "true" : "false"; };
    if (const auto* m = std::get_if<LegacyMigrationOutcome::Migrated>(&outcome.value))
        return std::string("Legacy config migrated safely to Application Support (presets=") +
               flag(m->presetsMigrated) + ", bands=" + flag(m->bandsFallbackMigrated) + ", mixer=" +
               flag(m->mixerMigrated) + ")";
    if (const auto* f = std::get_if<LegacyMigrationOutcome::Failed>(&outcome.value))
        return "Legacy config migration skipped/warn: " + f->message;
    return std::nullopt;
}

std::optional<std::string> migrateLegacyConfigFolder(const fs::path& home, const fs::path& settingsFolder) {
    return legacyMigrationLogLine(LegacyConfigMigrator::migrateIfNeeded(
        LegacyConfigMigrator::defaultPrioritizedLegacyConfigDirectories(home), settingsFolder));
}

MixerSettings mixerSettings(const MixerConfig& config, const SettingsLogSink& log) {
    // Cleaning comes first, so both the meter migration and resolve work on sanitized values.
    const MixerConfig cleaned = InputSanitizer::sanitizeMixerConfig(config);
    const auto meters = MixerConfig::migrateLiveAllAppMetersIfNeeded(cleaned);
    if (meters.didMigrate)
        log("Migrated legacy mixer.json (configVersion=nil -> " + std::to_string(MixerConfig::currentConfigVersion) +
            ", liveAllAppMeters=" + (meters.liveAllAppMeters ? "true" : "false") + ")");
    return MixerSettings::resolve(cleaned);
}

LoadedSettings load(const Environment& env) {
    const fs::path folder = AppIdentity::appSupportDirectory(env.home);
    const fs::path presetsURL = AppIdentity::presetsFileURL(env.home);
    const fs::path mixerURL = AppIdentity::mixerFileURL(env.home);
    const fs::path bandsURL = folder / legacyBandsFileName;
    const auto now = env.now();
    const SettingsLogSink& log = env.log;
    LoadedSettings out;

    // Must run before the reads below, so that files it brings into the folder are picked up in
    // this same start.
    if (env.migrateLegacyConfig)
        if (auto line = env.migrateLegacyConfig(env.home, folder)) log(*line);
    SecureFileIO::hardenExistingPermissions(folder, {presetsURL, mixerURL, bandsURL});

    auto library = SettingsFileReader::read<PresetLibrary>(presetsURL, now, log);
    if (library.mustNotOverwrite) out.unreadFilesWithoutCopy.push_back(presetsURL);
    if (library.record) {
        const PresetLibrary cleaned = InputSanitizer::sanitizePresetLibrary(*library.record);
        // The file decoded, but cleaning left no preset. The raw bytes from the read are what gets
        // kept, as the cleaned record has already lost the rejected content.
        if (cleaned.presets.empty()) {
            // Loading it as a fresh install would let the next save replace a library whose
            // presets the cleaner could not take, with everything else it holds.
            const auto copy = SettingsQuarantine::keepAside(presetsURL, library.bytes, now);
            log("Warn: no usable preset in presets.json" + SettingsQuarantine::logNote(copy) + " -> built-in presets loaded");
            // This cannot list the file twice: a read that returns a record leaves
            // mustNotOverwrite false, so the earlier push did not happen.
            if (!copy) out.unreadFilesWithoutCopy.push_back(presetsURL);
            out.presets = PresetSettings::freshInstall();
        } else {
            out.presets = PresetSettings::fromLibrary(cleaned);
        }
    } else {
        // Also taken when the library exists but could not be read or decoded, not just when it is
        // missing.
        out.presets = PresetSettings::fromLegacyBands(readLegacyBands(bandsURL));
    }

    // Built-in presets with no factory reference keep their loaded curve here, by ID. It is
    // captured before any editing, while the curve is still the one loaded.
    for (const NamedPreset& p : out.presets.presets)
        if (p.isBuiltIn && !NamedPreset::factoryReferencePreset(p.id)) out.loadedBuiltInFallbacks.emplace(p.id, p.preset);

    auto config = SettingsFileReader::read<MixerConfig>(mixerURL, now, log);
    if (config.mustNotOverwrite) out.unreadFilesWithoutCopy.push_back(mixerURL);
    out.mixer = config.record ? mixerSettings(*config.record, log) : MixerSettings{};

    PresetSettings& p = out.presets;
    // Without a known device the stored active ID stands. This has to precede the lookup below, or
    // the live curve would belong to a different preset than activePresetID names.
    if (env.defaultOutputDevice) {
        p.activePresetID = DeviceProfileMatcher::resolvePresetID(*env.defaultOutputDevice, p.presets, p.devicePresetMap,
                                                                 p.autoDeviceProfiles, p.activePresetID);
        out.defaultOutputDevice = env.defaultOutputDevice;
    }

    const auto active = std::find_if(p.presets.begin(), p.presets.end(),
                                     [&](const NamedPreset& n) { return n.id == p.activePresetID; });
    out.preset = active != p.presets.end() ? active->preset : EQPreset::defaultPreset();
    // Slot A starts equal to the live curve, matching the way commitLivePresetToLibrary later
    // writes the two.
    out.slotAPreset = out.preset;
    // A preset without bands leaves the selection at its initial value, as there is no first band
    // to read.
    if (!out.preset.bands.empty()) out.selectedBandID = out.preset.bands.front().id;
    return out;
}

} // namespace SettingsLoader

} // namespace tavrix
