/*
 * Applies single settings changes to the controller's state, then saves and notifies. Setters that
 * compare first return early on an unchanged value, with no save or notification. Hot key changes
 * also call onHotKeysChanged, after the fields are updated so that the callback can read the new
 * values.
 */
#include "Tavrix/Core/EQCoreController.hpp"

#include "Tavrix/Engine/ProcessTapEngine.hpp"
#include "TavrixShared/Model/MixerSettings.hpp"

namespace tavrix {

void EQCoreController::setHotKeysEnabled(bool enabled) {
    if (enabled == hotKeysEnabled) return;
    hotKeysEnabled = enabled;
    scheduleMixerSave();
    if (onHotKeysChanged) onHotKeysChanged();
    notifyStateChange();
}

// Replaces the action's earlier binding without comparing, so setting the same one again still
// saves and notifies.
void EQCoreController::updateHotKeyBinding(const HotKeyBinding& binding, HotKeyAction action) {
    hotKeyBindings[action] = binding;
    scheduleMixerSave();
    if (onHotKeysChanged) onHotKeysChanged();
    notifyStateChange();
}

// A reset also turns hot keys on, even if they were off before.
void EQCoreController::resetHotKeyBindings() {
    hotKeyBindings = MixerSettings::defaultHotKeyBindings();
    hotKeysEnabled = true;
    scheduleMixerSave();
    if (onHotKeysChanged) onHotKeysChanged();
    notifyStateChange();
}

void EQCoreController::setAllowExternalURLAutomation(bool allowed) {
    if (allowed == allowExternalURLAutomation) return;
    allowExternalURLAutomation = allowed;
    // A permission change must not wait for the debounce: a crash inside it would keep the old one.
    saveMixerConfig(false);
    log(std::string("External URL automation set to ") + (allowed ? "ON" : "OFF") + " by user");
    notifyStateChange();
}

void EQCoreController::setSurroundPolicy(SurroundAudioPolicy policy) {
    if (policy == surroundPolicy) return;
    surroundPolicy = policy;
    engine->setSurroundPolicy(policy);
    scheduleMixerSave();
    notifyStateChange();
}

// True only while the preset asks for crossfeed and the output is not headphones; a preset with
// crossfeed off has nothing to pause.
bool EQCoreController::isAutoCrossfeedPaused() const {
    return autoHeadphoneCrossfeed && !currentDeviceIsHeadphones && preset.effectiveCrossfeed() != CrossfeedMode::off;
}

} // namespace tavrix
