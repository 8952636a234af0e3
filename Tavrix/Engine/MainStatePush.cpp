/*
 * Takes the controller's mixer and equalizer state, stores it in the engine's inputs, publishes it
 * in the main state box and only then has the processors refreshed. The bypass arrives with the
 * mixer inputs but is held with the equalizer's, so a mixer push can also re-apply the equalizer.
 * While processing is not wanted, a mixer push stops once the state is held and published.
 */
#include "Tavrix/Engine/MainStatePush.hpp"

#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/Engine/ProcessTapEngine.hpp"
#include "TavrixShared/Model/CrossfeedMode.hpp"
#include "TavrixShared/Model/EQDSPConstants.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

double sanitizedDuckingDepthDB(double depthDB) {
    // std::clamp would let NaN through, so non-finite depths are caught first; 1 becomes 3, 30
    // becomes 24 and infinity 12.
    if (!std::isfinite(depthDB)) return 12.0;
    return std::clamp(depthDB, 3.0, 24.0);
}

bool needsStandbyWake(bool inSoftSilentStandby, const std::vector<AudioAppInfo>& previousApps,
                      const std::vector<AudioAppInfo>& newApps) {
    if (!inSoftSilentStandby) return false;
    std::set<std::string> wasPlaying;
    for (const auto& app : previousApps)
        if (app.isRunningOutput) wasPlaying.insert(app.appKey);
    // Compared by key: a second entry of a key that already played does not count, one that was
    // listed but silent does.
    return std::any_of(newApps.begin(), newApps.end(),
                       [&](const AudioAppInfo& app) { return app.isRunningOutput && !wasPlaying.count(app.appKey); });
}

namespace {

MainMixerSettings heldMixerSettings(const MixerPushInputs& in) {
    MainMixerSettings held;
    held.apps = in.audioApps;
    held.rules = in.mixerRules;
    held.excludedAppKeys = in.excludedAppKeys;
    held.mixerEnabled = in.mixerEnabled;
    held.liveAllAppMeters = in.liveAllAppMeters;
    held.popoverVisible = in.popoverVisible;
    held.captureMixerPeaks = in.isPopoverOpen;
    held.soloAppKey = in.soloAppKey;
    held.focusAppKey = in.focusAppKey;
    held.duckingActive = in.isAutoDuckingActive;
    held.duckingExemptKeys = in.duckingExemptKeys;
    held.warmDuckingEnabled = in.warmDuckingEnabled;
    held.duckingDepthDB = sanitizedDuckingDepthDB(in.duckingDepthDB);
    held.monitorInEQEditor = in.isEditorOpen && !in.isEditorOccludedOrHidden;
    return held;
}

} // namespace

void pushMixerInputs(ProcessTapEngine& engine, const MixerPushInputs& in) {
    const bool bypass = in.isBypassed || in.isMomentaryBypassed;
    // This and the previous bypass are read before the held inputs are overwritten below; read
    // later, old and new would be identical and neither a wake nor a bypass change would be found.
    const bool standbyWake = needsStandbyWake(engine.isInSoftSilentStandby(), engine.inputs.mixer.apps, in.audioApps);
    const bool previousBypass = engine.inputs.equalizer.eqBypass;

    engine.inputs.mixer = heldMixerSettings(in);
    engine.inputs.equalizer.eqBypass = bypass;
    const MainMixerSettings& held = engine.inputs.mixer;
    const float duckGain = float(EQDSPConstants::duckingLinearGain(held.duckingDepthDB));

    const AuthoritativeMainDSPState state = engine.mainStateBox.update(DSPStateChange::both, [&](auto& s) {
        static_cast<MainMixerSwitches&>(s) = held;
        s.eqBypass = bypass;
        s.rules = {held.rules.begin(), held.rules.end()};
        s.duckingLinearGain = duckGain;
    });

    if (bypass != previousBypass) {
        engine.applyMainEqualizer(state);
        engine.refreshEveryRouteDSPState();
    }
    // Off: the new state stays held and published, but nothing below is woken, refreshed or
    // reconciled.
    if (!engine.desiredOn()) return;
    if (standbyWake) engine.exitSoftSilentStandby();
    engine.refreshMainMixerState(false, state.mixerEpoch, false);
    engine.refreshEveryRouteMixerState();
    engine.reconcilePipelines(false);
}

void pushDSPInputs(ProcessTapEngine& engine, const DSPPushInputs& in) {
    engine.applyMainEqualizer(engine.holdEqualizer(in));
    engine.refreshEveryRouteDSPState();
}

} // namespace tavrix
