/*
 * Copies the controller's current mixer, solo, focus, ducking, bypass and editor state into one
 * MixerPushInputs value and hands it, with the engine, to pushMixerInputs. Peaks travel the other
 * way and are read straight from the engine on request.
 */
#include "Tavrix/Core/EQCoreController.hpp"

#include "Tavrix/Engine/ProcessTapEngine.hpp"

namespace tavrix {

// The caller's popoverVisible travels beside the stored isPopoverOpen, so the two may differ
// within one push.
void EQCoreController::pushMixerState(bool popoverVisible) {
    MixerPushInputs in;
    in.audioApps = audioApps;
    in.mixerRules = mixerRules;
    in.excludedAppKeys = excludedAppKeys();
    in.mixerEnabled = mixerEnabled;
    in.liveAllAppMeters = liveAllAppMeters;
    in.popoverVisible = popoverVisible;
    in.isPopoverOpen = isPopoverOpen;
    in.isBypassed = isBypassed;
    in.isMomentaryBypassed = isMomentaryBypassed;
    in.soloAppKey = soloAppKey;
    in.focusAppKey = focusAppKey;
    in.isAutoDuckingActive = isAutoDuckingActive;
    in.duckingExemptKeys = duckingExemptKeys;
    in.warmDuckingEnabled = warmDuckingEnabled;
    in.duckingDepthDB = duckingDepthDB;
    in.isEditorOpen = isEditorOpen;
    in.isEditorOccludedOrHidden = isEditorOccludedOrHidden;
    pushMixerInputs(*engine, in);
}

std::map<std::string, float> EQCoreController::routePeaks() {
    return engine->routePeaks();
}

} // namespace tavrix
