/*
 * Answers questions about the store by computing them from its published fields on each call;
 * nothing is cached here, so an answer is as fresh as the fields it reads. Preset questions go
 * through one lookup by id, and mixer questions start from the stored rule of an app. The one
 * method that leads to changes is the preset menu builder, whose items call back into the store
 * when chosen.
 */
#include "TavrixUI/Store/EQStore.hpp"

#include "TavrixShared/Model/DirectExclusionCatalog.hpp"
#include "TavrixShared/Model/EQDSPConstants.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Model/ParameterRange.hpp"

#include <algorithm>
#include <cctype>

namespace tavrix {

namespace {

// The result points into the passed vector, so it holds only while that vector lives and is not
// modified.
const NamedPreset* findPreset(const std::vector<NamedPreset>& presets, const std::string& id) {
    const auto found = std::find_if(presets.begin(), presets.end(), [&](const NamedPreset& p) { return p.id == id; });
    return found == presets.end() ? nullptr : &*found;
}

std::string lowercased(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes of non-ASCII text can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

bool EQStore::containsSelectedBand(const std::vector<EQBand>& bands) const {
    const std::optional<UUID>& selected = selectedBandID();
    return selected && std::any_of(bands.begin(), bands.end(), [&](const EQBand& b) { return b.id == *selected; });
}

// Falls back to the first band when nothing is selected or the selected id is gone, so none means
// that there are no bands. With bands A, B, C, selecting C gives 1 + 1 = 2, and a deleted id gives
// 0. Use containsSelectedBand to learn whether a selection really matches.
std::optional<size_t> EQStore::selectedBandIndex() const {
    const auto& bands = preset().bands;
    if (selectedBandID()) {
        for (size_t i = 0; i < bands.size(); ++i)
            if (bands[i].id == *selectedBandID()) return i;
    }
    if (bands.empty()) return std::nullopt;
    return 0;
}

bool EQStore::isActivePresetReadOnly() const {
    const std::string& id = activePresetID();
    // For a listed preset the built-in flag counts and the "builtin_" prefix does not; the prefix
    // decides only while the id is not in the list.
    if (const NamedPreset* entry = findPreset(presets(), id)) return entry->isBuiltIn || id.starts_with("ref_");
    return id.starts_with("builtin_") || id.starts_with("ref_");
}

bool EQStore::isSoftwareMasterVolumeActive() const {
    return !canHardwareControlMasterVolume() && softwareMasterVolumeEnabled() && defaultOutputDeviceID() != 0 &&
           !defaultOutputDeviceUID().empty();
}

bool EQStore::isSoftwareMasterAttenuating() const { return masterVolume() < MasterVolume::fullLevel; }

bool EQStore::isCapturePermissionMissing() const {
    if (isHardTCCPermissionDenied()) return true;
    const auto* error = std::get_if<EngineState::Error>(&engineState().value);
    if (!error) return false;
    // The search words below must stay lowercase, because the message is lowered before the
    // comparison.
    const std::string message = lowercased(error->message);
    return message.find("permission") != std::string::npos || message.find("-66748") != std::string::npos ||
           message.find("system audio recording") != std::string::npos;
}

bool EQStore::shouldShowSilentTapBanner() const {
    // A permission known to be missing outranks a suspected one, so the banner yields to it.
    // Dismissal hides the banner but does not quiet needsAudioPermissionAttention while the
    // permission is missing.
    if (isCapturePermissionMissing() || isSilentTapWarningDismissed()) return false;
    if (isSilentTapPermissionSuspected()) return true;
    return std::holds_alternative<EngineState::PermissionSuspectedSilentTap>(engineState().value);
}

bool EQStore::needsAudioPermissionAttention() const {
    return isCapturePermissionMissing() || shouldShowSilentTapBanner();
}

double EQStore::loudnessPreview() const {
    if (!loudnessEnabled() || !isOn() || isBypassed() || isMomentaryBypassed() || soloBandID()) return 0;
    // Mute counts as volume zero here, whatever level masterVolume still holds.
    return EQDSPConstants::loudnessIntensity(masterMuted() ? 0.0f : masterVolume());
}

std::string EQStore::namedPresetDisplayName(const NamedPreset& entry) const {
    if (entry.isBuiltIn) return L10n::localizedPresetName(entry.id, entry.name, language());
    return entry.name;
}

std::optional<std::string> EQStore::presetDisplayName(const std::string& presetID) const {
    if (const NamedPreset* entry = findPreset(presets(), presetID)) return namedPresetDisplayName(*entry);
    return std::nullopt;
}

std::string EQStore::activePresetDisplayName() const {
    if (const NamedPreset* entry = findPreset(presets(), activePresetID())) return namedPresetDisplayName(*entry);
    return L10n::tr(L10nKey::defaultPresetName, language());
}

std::vector<PillMenuItem> EQStore::presetMenuItems(bool includeAutoProfiles, std::function<void()> autoScenesAction) {
    std::vector<PillMenuItem> items;
    for (const NamedPreset& entry : presets()) {
        PillMenuItem::Action item;
        item.title = namedPresetDisplayName(entry);
        item.checked = entry.id == activePresetID();
        // The id is copied because the handler runs later, when the list may have changed. The
        // store is captured as a plain pointer, so the items must not outlive it.
        item.handler = [this, id = entry.id] { selectPreset(id, true); };
        items.push_back({std::move(item)});
    }
    // The separator appears only if at least one extra item follows it.
    if (includeAutoProfiles || autoScenesAction) items.push_back({PillMenuItem::Separator{}});
    if (includeAutoProfiles) {
        PillMenuItem::Action item;
        item.title = L10n::tr(L10nKey::autoProfilesItem, language());
        item.icon = "headphones.circle";
        item.checked = autoDeviceProfiles();
        item.handler = [this] { toggleAutoDeviceProfiles(); };
        items.push_back({std::move(item)});
    }
    if (autoScenesAction) {
        PillMenuItem::Action item;
        item.title = L10n::tr(L10nKey::autoScenesMenuItem, language());
        item.icon = "sparkles.tv";
        item.checked = autoAppScenesEnabled();
        item.handler = std::move(autoScenesAction);
        items.push_back({std::move(item)});
    }
    return items;
}

std::optional<std::string> EQStore::activeAppSceneBadgeText() const {
    if (!autoAppScenesEnabled() || !activeAutoSceneAppName() || activeAutoSceneAppName()->empty() ||
        !activeAutoScenePresetID())
        return std::nullopt;
    const std::optional<std::string> presetName = presetDisplayName(*activeAutoScenePresetID());
    // A scene whose preset is no longer in the list shows no badge.
    if (!presetName) return std::nullopt;
    return formatLocalized(L10nKey::appSceneActiveBadgeFormat, language(), *activeAutoSceneAppName(), *presetName);
}

std::string EQStore::outputDeviceSymbolName() const {
    for (const AudioDeviceInfo& device : outputDevices())
        if (device.id == defaultOutputDeviceID()) return std::string(device.symbolName());
    return currentDeviceIsBT() ? "headphones" : "speaker.wave.2.fill";
}

// Pairs with effectiveCrossfeedMode: with the automatic on and no headphones, a gentle preset is
// paused and takes effect as off, while a preset already off is not reported as paused.
bool EQStore::isCrossfeedAutoPaused() const {
    const CrossfeedMode mode = preset().effectiveCrossfeed();
    return autoHeadphoneCrossfeed() && !currentDeviceIsHeadphones() &&
           (mode == CrossfeedMode::gentle || mode == CrossfeedMode::studio);
}

CrossfeedMode EQStore::effectiveCrossfeedMode() const {
    const CrossfeedMode mode = preset().effectiveCrossfeed();
    if (autoHeadphoneCrossfeed()) return currentDeviceIsHeadphones() ? mode : CrossfeedMode::off;
    return mode;
}

AppMixerRule EQStore::mixerRule(const AudioAppInfo& app) const {
    const auto found = mixerRules().find(app.appKey);
    if (found != mixerRules().end()) return found->second;
    // The default is built for the caller and not stored, so reading a rule does not create one.
    return AppMixerRule::defaultRule(app.appKey, app.displayName);
}

bool EQStore::isAppExcluded(const AudioAppInfo& app) const {
    if (app.isSystemGroup) return false;
    const auto found = mixerRules().find(app.appKey);
    // Looks the rule up directly instead of through mixerRule, so that null can tell the catalog
    // that no rule is stored; a default rule would hide that.
    const AppMixerRule* rule = found == mixerRules().end() ? nullptr : &found->second;
    return DirectExclusionCatalog::isExcluded(rule, app.appKey, autoExcludeDAWVoIP());
}

AppToneTrim EQStore::appToneTrim(const AudioAppInfo& app) const {
    const AppMixerRule rule = mixerRule(app);
    return rule.toneTrim ? rule.toneTrim->sanitized() : AppToneTrim::flat();
}

} // namespace tavrix
