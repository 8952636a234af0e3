#include "TavrixShared/Services/ImportedSettingsSanitizer.hpp"

#include "TavrixShared/Model/HotKeyAction.hpp"

#include <cmath>
#include <set>

namespace tavrix::InputSanitizer {

namespace {

constexpr size_t presetIDLength = 80;
constexpr size_t identifierLength = 180;
constexpr std::string_view systemRuleKey = "__system__";
constexpr std::string_view presetNameFallback = "Preset";

EQPreset clampPreset(const EQPreset& preset) {
    return sanitizePreset(preset, hardMinPreampDB, hardMaxPreampDB, hardMinGainDB, hardMaxGainDB, hardMinQ, hardMaxQ);
}

// A new map from the first `maxMapEntries` entries in iteration order, each key cleaned by
// `cleanKey` and each value by `cleanValue` (none drops the entry); the first entry whose key
// cleans to a text wins.
template <class V, class CleanKey, class CleanValue>
std::map<std::string, V> cleanMap(const std::map<std::string, V>& map, CleanKey cleanKey, CleanValue cleanValue) {
    std::map<std::string, V> out;
    size_t examined = 0;
    for (const auto& [key, value] : map) {
        if (examined++ == maxMapEntries) break;
        std::string k = cleanKey(key);
        if (k.empty() || out.count(k)) continue;
        std::optional<V> v = cleanValue(k, value);
        if (v) out.emplace(std::move(k), std::move(*v));
    }
    return out;
}

std::string cleanIdentifier(const std::string& s) { return sanitizeLogLine(s, identifierLength); }

std::optional<std::string> cleanPresetIDValue(const std::string&, const std::string& id) {
    std::string v = sanitizeLogLine(id, presetIDLength);
    if (v.empty()) return std::nullopt;
    return v;
}

AppMixerRule cleanRule(const std::string& key, const AppMixerRule& rule) {
    AppMixerRule out = rule;
    out.appKey = key;
    out.displayName = sanitizePresetName(rule.displayName, key, maxPresetNameLength);
    out.volume = clampFinite(rule.volume, 0.0, 2.0, 1.0);
    out.outputDeviceUID.reset();
    if (rule.outputDeviceUID) {
        std::string uid = cleanIdentifier(*rule.outputDeviceUID);
        if (!uid.empty()) out.outputDeviceUID = std::move(uid);
    }
    out.toneTrim.reset();
    if (rule.toneTrim) {
        const AppToneTrim trim = rule.toneTrim->sanitized();
        const bool flat = std::fabs(trim.bassDB) <= 0.05 && std::fabs(trim.midDB) <= 0.05 &&
                          std::fabs(trim.trebleDB) <= 0.05;
        if (!flat) out.toneTrim = trim;
    }
    return out;
}

std::map<std::string, HotKeyBinding> cleanHotKeys(const std::map<std::string, HotKeyBinding>& bindings) {
    std::map<std::string, HotKeyBinding> out;
    for (const auto& [key, binding] : bindings) {
        const auto action = json::fromRaw<HotKeyAction>(key);
        if (!action) continue;
        // The default key comes back with control and option, switched off.
        const HotKeyBinding fallback{defaultBinding(*action).keyCode, CarbonModifier::control | CarbonModifier::option,
                                     false};
        out.emplace(key, sanitizeHotKeyBinding(binding, fallback));
    }
    return out;
}

} // namespace

std::string sanitizeIdentifier(std::string_view text, size_t maxLength) { return sanitizeLogLine(text, maxLength); }

PresetLibrary sanitizePresetLibrary(const PresetLibrary& library) {
    PresetLibrary out = library;
    out.activePresetID = sanitizeLogLine(library.activePresetID, presetIDLength);

    out.presets.clear();
    std::set<std::string> keptIDs;
    const size_t examined = std::min(library.presets.size(), maxPresetsInLibrary);
    for (size_t i = 0; i < examined; ++i) {
        const NamedPreset& p = library.presets[i];
        std::string id = sanitizeLogLine(p.id, presetIDLength);
        if (id.empty() || !keptIDs.insert(id).second) continue;
        out.presets.push_back(NamedPreset{std::move(id), sanitizePresetName(p.name, presetNameFallback, maxPresetNameLength),
                                          p.isBuiltIn, clampPreset(p.preset)});
    }

    if (library.devicePresetMap)
        out.devicePresetMap = cleanMap(*library.devicePresetMap, cleanIdentifier, cleanPresetIDValue);
    if (library.slotBPreset) out.slotBPreset = clampPreset(*library.slotBPreset);
    if (library.quickEQOffset) {
        const QuickEQOffset& q = *library.quickEQOffset;
        out.quickEQOffset = QuickEQOffset{normalizeTrimDB(q.bassDB), normalizeTrimDB(q.midDB), normalizeTrimDB(q.trebleDB)};
    }
    return out;
}

MixerConfig sanitizeMixerConfig(const MixerConfig& config) {
    MixerConfig out = config;
    out.rules = cleanMap(config.rules, cleanIdentifier, [](const std::string& key, const AppMixerRule& rule) {
        return std::optional<AppMixerRule>(cleanRule(key, rule));
    });
    if (config.deviceInputMap)
        out.deviceInputMap =
            cleanMap(*config.deviceInputMap, cleanIdentifier, [](const std::string&, const std::string& uid) {
                std::string v = cleanIdentifier(uid);
                return v.empty() ? std::nullopt : std::optional<std::string>(std::move(v));
            });
    if (config.hotKeyBindings) out.hotKeyBindings = cleanHotKeys(*config.hotKeyBindings);
    if (config.softwareDeviceVolumes)
        out.softwareDeviceVolumes =
            cleanMap(*config.softwareDeviceVolumes, cleanIdentifier, [](const std::string&, float volume) {
                return std::optional<float>(clampFiniteFloat(volume, 0.0f, 1.0f, 1.0f));
            });
    if (config.softwareDeviceMutes)
        out.softwareDeviceMutes = cleanMap(*config.softwareDeviceMutes, cleanIdentifier,
                                           [](const std::string&, bool muted) { return std::optional<bool>(muted); });
    if (config.focusAppKey) {
        std::string key = cleanIdentifier(*config.focusAppKey);
        out.focusAppKey = key.empty() ? std::nullopt : std::optional<std::string>(std::move(key));
    }
    if (config.duckingDepthDB) out.duckingDepthDB = clampFinite(*config.duckingDepthDB, 3.0, 24.0, 12.0);
    if (config.appSceneRules)
        out.appSceneRules = cleanMap(*config.appSceneRules, cleanIdentifier,
                                     [](const std::string& key, const std::string& id) -> std::optional<std::string> {
                                         if (key == systemRuleKey) return std::nullopt;
                                         return cleanPresetIDValue(key, id);
                                     });
    return out;
}

} // namespace tavrix::InputSanitizer
