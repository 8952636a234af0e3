#include "TavrixUI/Store/EQStore.hpp"

#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixShared/Localization/L10n.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

void EQStore::setAutoAppScenesEnabled(bool enabled) {
    autoAppScenesEnabled.set(enabled);
    send(UICommand::SetAutoAppScenesEnabled{enabled}, true);
}

void EQStore::applyRecommendedAppScenes(const std::map<std::string, std::string>& map) {
    if (map.empty()) return;
    std::map<std::string, std::string> rules = appSceneRules();
    bool added = false;
    for (const auto& [key, presetID] : map) added = rules.emplace(key, presetID).second || added;
    appSceneRules.set(std::move(rules));
    if (added) autoAppScenesEnabled.set(true);
    send(UICommand::ApplyRecommendedAppScenes{map}, true);
}

void EQStore::clearAllAppSceneRules() {
    appSceneRules.set({});
    activeAutoSceneAppKey.set(std::nullopt);
    activeAutoSceneAppName.set(std::nullopt);
    activeAutoScenePresetID.set(std::nullopt);
    send(UICommand::ClearAllAppSceneRules{}, true);
}

void EQStore::setDuckingDepthDB(double depthDB) {
    const double sanitized = std::isfinite(depthDB) ? std::clamp(depthDB, 3.0, 24.0) : 12.0;
    duckingDepthDB.set(sanitized);
    send(UICommand::SetDuckingDepthDB{sanitized}, false);
}

void EQStore::toggleAutoDucking() { toggleFieldAndSend(autoDuckingEnabled, UICommand::ToggleAutoDucking{}, false); }

void EQStore::setShowEQMenuIcon(bool shown) { setFieldAndSend<UICommand::SetShowEQMenuIcon>(showEQMenuIcon, shown); }

void EQStore::setLaunchAtLoginEnabled(bool enabled) {
    setFieldAndSend<UICommand::SetLaunchAtLogin>(launchAtLoginEnabled, enabled);
}

void EQStore::toggleMenuBarScroll() {
    toggleFieldAndSend(menuBarScrollEnabled, UICommand::ToggleMenuBarScroll{}, false);
}

void EQStore::toggleMenuBarScrollInverted() {
    toggleFieldAndSend(menuBarScrollInverted, UICommand::ToggleMenuBarScrollInverted{}, false);
}

void EQStore::toggleWarmDucking() { toggleFieldAndSend(warmDuckingEnabled, UICommand::ToggleWarmDucking{}, false); }

void EQStore::toggleAutoExcludeDAWVoIP() {
    toggleFieldAndSend(autoExcludeDAWVoIP, UICommand::ToggleAutoExcludeDAWVoIP{}, false);
}

void EQStore::toggleAutoHeadphoneCrossfeed() {
    toggleFieldAndSend(autoHeadphoneCrossfeed, UICommand::ToggleAutoHeadphoneCrossfeed{}, false);
}

void EQStore::toggleKeepBuiltInMicForBT() {
    toggleFieldAndSend(keepBuiltInMicForBT, UICommand::ToggleKeepBuiltInMicForBT{}, false);
}

void EQStore::toggleSoftwareMasterVolume() {
    toggleFieldAndSend(softwareMasterVolumeEnabled, UICommand::ToggleSoftwareMasterVolume{}, false);
}

void EQStore::toggleAutoDeviceProfiles() {
    toggleFieldAndSend(autoDeviceProfiles, UICommand::ToggleAutoDeviceProfiles{}, false);
}

void EQStore::checkForUpdatesManual() {
    isCheckingForUpdates.set(true);
    latestUpdateOutcome.set(std::nullopt);
    sendBareCommand(UICommand::CheckForUpdatesManual{});
}

void EQStore::setSurroundPolicy(SurroundAudioPolicy policy) {
    if (policy == surroundPolicy()) return;
    surroundPolicy.set(policy);
    send(UICommand::SetSurroundPolicy{policy}, false);
}

void EQStore::presentApplicationPicker(
    std::optional<std::string> directory,
    std::function<void(const std::string& bundleIdentifier, const std::string& name)> onPick) {
    FilePanelRequest request;
    request.kind = FilePanelRequest::Kind::open;
    request.choosesApplicationBundles = true;
    request.directory = std::move(directory);
    request.title = L10n::tr(L10nKey::appSceneChooseAppTitle, language());
    presentFilePanel(request, true,
                     [weak = weakSelf(), onPick = std::move(onPick)](ModalResponse response,
                                                                     std::optional<std::filesystem::path> url) {
                         if (!weak.lock()) return;
                         handleApplicationPickerResult(response, url, onPick);
                     });
}

HotKeyBinding EQStore::effectiveBinding(HotKeyAction action) const {
    auto it = hotKeyBindings().find(action);
    return it == hotKeyBindings().end() ? defaultBinding(action) : it->second;
}

std::optional<HotKeyAction> EQStore::conflictingAction(const HotKeyBinding& candidate, HotKeyAction action) const {
    if (!candidate.enabled || candidate.carbonModifiers == 0) return std::nullopt;
    for (HotKeyAction other : json::allCases<HotKeyAction>()) {
        if (other == action) continue;
        const HotKeyBinding b = effectiveBinding(other);
        if (b.enabled && b.keyCode == candidate.keyCode && b.carbonModifiers == candidate.carbonModifiers) return other;
    }
    return std::nullopt;
}

void EQStore::commitBinding(const HotKeyBinding& binding, HotKeyAction action) {
    std::map<HotKeyAction, HotKeyBinding> bindings = hotKeyBindings();
    bindings[action] = binding;
    hotKeyBindings.set(std::move(bindings));
    send(UICommand::UpdateHotKeyBinding{binding, action}, false);
}

} // namespace tavrix
