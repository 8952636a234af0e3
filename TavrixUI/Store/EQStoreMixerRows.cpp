/*
 * Carries out the mixer rows' actions, mostly by changing the store's own state first and then
 * sending the matching command. Rule edits take the app's rule from mixerRule, change that copy
 * and pass it to applyLocalMixerRule. Toggle commands carry no new value, so both ends must start
 * from the same state, whereas volume is sent as an absolute number. Solo and focus exclude each
 * other: setting one clears the other.
 */
#include "TavrixUI/Store/EQStore.hpp"

#include "TavrixShared/Protocol/UICommand.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

void EQStore::toggleAppExcluded(const AudioAppInfo& app) {
    if (app.isSystemGroup) return;
    send(UICommand::ToggleAppExcluded{{app.appKey, app.displayName}}, false);
}

void EQStore::toggleAppMute(const AudioAppInfo& app) {
    AppMixerRule rule = mixerRule(app);
    rule.displayName = app.displayName;
    rule.isMuted = !rule.isMuted;
    applyLocalMixerRule(rule);
    send(UICommand::ToggleAppMute{{app.appKey, app.displayName}}, true);
}

void EQStore::setAppVolume(double volume, const AudioAppInfo& app) {
    // NaN is handled first because clamp would pass it through. Values near unity then snap: 1.02
    // becomes 1.0, while 1.03 stays.
    double v = std::isnan(volume) ? 1.0 : std::clamp(volume, 0.0, 2.0);
    if (std::abs(v - 1.0) < 0.025) v = 1.0;
    AppMixerRule rule = mixerRule(app);
    rule.displayName = app.displayName;
    rule.volume = v;
    // Raising the volume unmutes the app, but dragging to zero leaves an existing mute in place.
    if (v > 0.005 && rule.isMuted) rule.isMuted = false;
    applyLocalMixerRule(rule);
    send(UICommand::SetAppVolume{app.appKey, app.displayName, v}, true);
}

void EQStore::toggleAppPinned(const AudioAppInfo& app) {
    if (app.isSystemGroup) return;
    AppMixerRule rule = mixerRule(app);
    rule.displayName = app.displayName;
    // Unpinning stores an empty optional, not false.
    rule.isPinned = rule.isPinned.value_or(false) ? std::nullopt : std::optional<bool>(true);
    applyLocalMixerRule(rule);
    send(UICommand::ToggleAppPinned{{app.appKey, app.displayName}}, true);
}

void EQStore::toggleAppToneTray(const std::string& appKey) {
    // A single key is held, so opening one tray closes another.
    expandedToneAppKey.set(expandedToneAppKey() == appKey ? std::nullopt : std::optional<std::string>(appKey));
    if (onMixerLayoutChanged_) onMixerLayoutChanged_();
}

void EQStore::toggleAppFocus(const AudioAppInfo& app) {
    if (isAppExcluded(app)) return;
    if (focusAppKey() == app.appKey) {
        focusAppKey.set(std::nullopt);
    } else {
        soloAppKey.set(std::nullopt);
        focusAppKey.set(app.appKey);
    }
    if (onMixerLayoutChanged_) onMixerLayoutChanged_();
    send(UICommand::ToggleAppFocus{{app.appKey}}, true);
}

void EQStore::toggleAppSolo(const AudioAppInfo& app) {
    if (isAppExcluded(app)) return;
    if (soloAppKey() == app.appKey) {
        soloAppKey.set(std::nullopt);
    } else {
        soloAppKey.set(app.appKey);
        focusAppKey.set(std::nullopt);
    }
    if (onMixerLayoutChanged_) onMixerLayoutChanged_();
    send(UICommand::ToggleAppSolo{{app.appKey}}, true);
}

void EQStore::resetAllMixerRules() {
    mixerRules.set({});
    soloAppKey.set(std::nullopt);
    focusAppKey.set(std::nullopt);
    if (onMixerLayoutChanged_) onMixerLayoutChanged_();
    send(UICommand::ResetAllMixerRules{}, true);
}


void EQStore::toggleQuickEQExpanded() {
    isQuickEQExpanded.set(!isQuickEQExpanded());
    if (onMixerLayoutChanged_) onMixerLayoutChanged_();
    send(UICommand::ToggleQuickEQExpanded{}, true);
}

} // namespace tavrix
