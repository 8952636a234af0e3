#include "Tavrix/Engine/MainStatePush.hpp"

#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/Engine/ProcessTapEngine.hpp"
#include "TavrixShared/Model/CrossfeedMode.hpp"
#include "TavrixShared/Model/EQDSPConstants.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

void applyMainEQ(ProcessTapEngine& engine, const AuthoritativeMainDSPState& state) {
    if (!engine.state().dsp) return;
    const CrossfeedMode crossfeed =
        effectiveMode(state.preset.effectiveCrossfeed(), state.autoHeadphoneCrossfeed, state.isHeadphones);
    engine.state().dsp->updateEQParameters(
        state.preset, state.eqBypass, state.soloBandID, state.captureSpectrum,
        engine.state().mainPipeline.isBluetoothOutput, crossfeed, engine.state().mainPipeline.sampleRate,
        state.loudnessAmount, state.quickEQOffset, state.defaultBassMagicCutoffHz, state.softwareMasterGain,
        state.softwareMasterMuted, state.dspEpoch);
}

void refreshEveryRouteDSP(ProcessTapEngine& engine) {
    // A refresh may replace the dictionary's records; walk a copy.
    const auto routes = engine.state().routePipelines;
    for (const auto& [uid, route] : routes)
        if (route) engine.refreshRouteDSPState(*route);
}

void refreshEveryRouteMixer(ProcessTapEngine& engine) {
    const auto routes = engine.state().routePipelines;
    for (const auto& [uid, route] : routes)
        if (route) engine.refreshRouteMixerState(*route, false);
}

} // namespace

double sanitizedDuckingDepthDB(double depthDB) {
    if (!std::isfinite(depthDB)) return 12.0;
    return std::clamp(depthDB, 3.0, 24.0);
}

bool needsStandbyWake(bool inSoftSilentStandby, const std::vector<AudioAppInfo>& previousApps,
                      const std::vector<AudioAppInfo>& newApps) {
    if (!inSoftSilentStandby) return false;
    std::set<std::string> wasPlaying;
    for (const auto& app : previousApps)
        if (app.isRunningOutput) wasPlaying.insert(app.appKey);
    return std::any_of(newApps.begin(), newApps.end(),
                       [&](const AudioAppInfo& app) { return app.isRunningOutput && !wasPlaying.count(app.appKey); });
}

void pushMixerInputs(ProcessTapEngine& engine, const MixerPushInputs& in) {
    const bool bypass = in.isBypassed || in.isMomentaryBypassed;
    const double depth = sanitizedDuckingDepthDB(in.duckingDepthDB);
    const bool monitorInEditor = in.isEditorOpen && !in.isEditorOccludedOrHidden;
    const bool standbyWake = needsStandbyWake(engine.isInSoftSilentStandby(), engine.currentApps, in.audioApps);
    const bool previousBypass = engine.currentEQBypass;

    engine.currentApps = in.audioApps;
    engine.currentRules = in.mixerRules;
    engine.currentExcludedAppKeys = in.excludedAppKeys;
    engine.currentMixerEnabled = in.mixerEnabled;
    engine.currentLiveAllAppMeters = in.liveAllAppMeters;
    engine.currentPopoverVisible = in.popoverVisible;
    engine.currentCaptureMixerPeaks = in.isPopoverOpen;
    engine.currentEQBypass = bypass;
    engine.currentSoloAppKey = in.soloAppKey;
    engine.currentFocusAppKey = in.focusAppKey;
    engine.currentDuckingActive = in.isAutoDuckingActive;
    engine.currentDuckingExemptKeys = in.duckingExemptKeys;
    engine.currentWarmDuckingEnabled = in.warmDuckingEnabled;
    engine.currentDuckingDepthDB = depth;
    engine.currentMonitorInEQEditor = monitorInEditor;
    const float duckGain = float(EQDSPConstants::duckingLinearGain(depth));

    const AuthoritativeMainDSPState state = engine.mainStateBox.update(DSPStateChange::both, [&](auto& s) {
        s.eqBypass = bypass;
        s.mixerEnabled = in.mixerEnabled;
        s.captureMixerPeaks = in.isPopoverOpen;
        s.rules = {in.mixerRules.begin(), in.mixerRules.end()};
        s.soloAppKey = in.soloAppKey;
        s.focusAppKey = in.focusAppKey;
        s.duckingActive = in.isAutoDuckingActive;
        s.duckingExemptKeys = in.duckingExemptKeys;
        s.warmDuckingEnabled = in.warmDuckingEnabled;
        s.duckingDepthDB = depth;
        s.duckingLinearGain = duckGain;
    });

    if (bypass != previousBypass) {
        applyMainEQ(engine, state);
        refreshEveryRouteDSP(engine);
    }
    if (!engine.desiredOn()) return;
    if (standbyWake) engine.exitSoftSilentStandby();
    engine.refreshMainMixerState(false, state.mixerEpoch, false);
    refreshEveryRouteMixer(engine);
    engine.reconcilePipelines(false, false);
}

void pushDSPInputs(ProcessTapEngine& engine, const DSPPushInputs& in) {
    const QuickEQOffset quick{normalizeTrimDB(in.quickEQOffset.bassDB), normalizeTrimDB(in.quickEQOffset.midDB),
                              normalizeTrimDB(in.quickEQOffset.trebleDB)};
    engine.currentPreset = in.preset;
    engine.currentQuickEQOffset = quick;
    engine.currentEQBypass = in.eqBypass;
    engine.currentSoloID = in.soloBandID;
    engine.currentCaptureSpectrum = in.captureSpectrum;
    engine.currentLoudnessAmount = in.loudnessAmount;
    engine.currentAutoHeadphoneCrossfeed = in.autoHeadphoneCrossfeed;

    const AuthoritativeMainDSPState state = engine.mainStateBox.update(DSPStateChange::equalizer, [&](auto& s) {
        static_cast<MainEqualizerSettings&>(s) = in;
        s.quickEQOffset = quick;
        s.isHeadphones = engine.mainIsHeadphones;
        s.softwareMasterGain = engine.currentSoftwareMasterGain;
        s.softwareMasterMuted = engine.currentSoftwareMasterMuted;
    });
    applyMainEQ(engine, state);
    refreshEveryRouteDSP(engine);
}

} // namespace tavrix
