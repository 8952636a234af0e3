#pragma once
// An engine's copies of the controller's inputs changed the way the controller changes them:
// the inputs the engine holds now, edited, then sent through the real push. On an engine that
// is switched on the mixer push also refreshes the processors and reconciles the pipelines,
// as it does in the program.

#include "Tavrix/Engine/MainStatePush.hpp"
#include "Tavrix/Engine/ProcessTapEngine.hpp"
#include "TavrixShared/Model/AppMixerRule.hpp"
#include "TavrixShared/Model/AudioAppInfo.hpp"
#include "TavrixShared/Model/EQPreset.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tavrix::test {

/// The mixer inputs that, pushed again, leave the engine's copies as they are.
inline MixerPushInputs heldMixerInputs(const ProcessTapEngine& engine) {
    const MainMixerSettings& held = engine.state().inputs.mixer;
    MixerPushInputs in;
    in.audioApps = held.apps;
    in.mixerRules = held.rules;
    in.excludedAppKeys = held.excludedAppKeys;
    in.mixerEnabled = held.mixerEnabled;
    in.liveAllAppMeters = held.liveAllAppMeters;
    in.popoverVisible = held.popoverVisible;
    in.isPopoverOpen = held.captureMixerPeaks;
    in.isBypassed = engine.state().inputs.equalizer.eqBypass;
    in.soloAppKey = held.soloAppKey;
    in.focusAppKey = held.focusAppKey;
    in.isAutoDuckingActive = held.duckingActive;
    in.duckingExemptKeys = held.duckingExemptKeys;
    in.warmDuckingEnabled = held.warmDuckingEnabled;
    in.duckingDepthDB = held.duckingDepthDB;
    in.isEditorOpen = held.monitorInEQEditor;
    return in;
}

/// The held mixer inputs with `edit` applied, through the controller's mixer push.
template <class Edit> void withMixerInputs(ProcessTapEngine& engine, Edit&& edit) {
    MixerPushInputs in = heldMixerInputs(engine);
    std::forward<Edit>(edit)(in);
    pushMixerInputs(engine, in);
}

/// The controller's mixer push with nothing changed, as it follows any other change of the
/// controller's state; on a switched-on engine it reconciles the pipelines from what they hold.
inline void withMixerInputsUnchanged(ProcessTapEngine& engine) { pushMixerInputs(engine, heldMixerInputs(engine)); }

inline void withApps(ProcessTapEngine& engine, std::vector<AudioAppInfo> apps) {
    withMixerInputs(engine, [&](MixerPushInputs& in) { in.audioApps = std::move(apps); });
}

/// The application list as the process manager reports it after `edit` changed each entry.
template <class Edit> void withEachApp(ProcessTapEngine& engine, Edit&& edit) {
    withMixerInputs(engine, [&](MixerPushInputs& in) {
        for (AudioAppInfo& app : in.audioApps) edit(app);
    });
}

inline void withRules(ProcessTapEngine& engine, std::map<std::string, AppMixerRule> rules) {
    withMixerInputs(engine, [&](MixerPushInputs& in) { in.mixerRules = std::move(rules); });
}

/// `rule` in place of the held rule of the application `key`.
inline void withRule(ProcessTapEngine& engine, const std::string& key, AppMixerRule rule) {
    withMixerInputs(engine, [&](MixerPushInputs& in) { in.mixerRules[key] = std::move(rule); });
}

inline void withoutRule(ProcessTapEngine& engine, const std::string& key) {
    withMixerInputs(engine, [&](MixerPushInputs& in) { in.mixerRules.erase(key); });
}

inline void withExcludedApps(ProcessTapEngine& engine, std::set<std::string> keys) {
    withMixerInputs(engine, [&](MixerPushInputs& in) { in.excludedAppKeys = std::move(keys); });
}

inline void withSoloApp(ProcessTapEngine& engine, std::optional<std::string> key) {
    withMixerInputs(engine, [&](MixerPushInputs& in) { in.soloAppKey = std::move(key); });
}

inline void withMixerEnabled(ProcessTapEngine& engine, bool on) {
    withMixerInputs(engine, [&](MixerPushInputs& in) { in.mixerEnabled = on; });
}

/// The equalizer inputs that, pushed again, leave the engine's copies as they are.
inline DSPPushInputs heldDSPInputs(const ProcessTapEngine& engine) { return engine.state().inputs.equalizer; }

/// The held equalizer inputs with `edit` applied, through the controller's equalizer push.
template <class Edit> void withDSPInputs(ProcessTapEngine& engine, Edit&& edit) {
    DSPPushInputs in = heldDSPInputs(engine);
    std::forward<Edit>(edit)(in);
    pushDSPInputs(engine, in);
}

/// The bypass the controller sends both pushes when the switch in the menu flips.
inline void withEQBypass(ProcessTapEngine& engine, bool on) {
    withMixerInputs(engine, [&](MixerPushInputs& in) { in.isBypassed = on; });
    withDSPInputs(engine, [&](DSPPushInputs& in) { in.eqBypass = on; });
}

} // namespace tavrix::test
