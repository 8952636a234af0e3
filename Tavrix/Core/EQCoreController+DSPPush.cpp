/*
 * Gathers controller state into plain structs, passes them to free functions that compute gain and
 * loudness, and hands the results to the engine. Each push rebuilds its input from the current
 * fields, so callers change the fields first and push afterwards.
 */
#include "Tavrix/Core/EQCoreController.hpp"

#include "Tavrix/Core/EngineInputDerivation.hpp"
#include "Tavrix/Devices/OutputVolume.hpp"
#include "Tavrix/Engine/ProcessTapEngine.hpp"

namespace tavrix {

PushFacts EQCoreController::pushFacts() const {
    PushFacts f;
    f.isOn = isOn;
    f.isBypassed = isBypassed;
    f.isMomentaryBypassed = isMomentaryBypassed;
    f.bandSoloed = soloBandID.has_value();
    f.loudnessEnabled = loudnessEnabled;
    f.masterVolume = masterVolume;
    f.masterMuted = masterMuted;
    f.softwareMasterActive = isSoftwareMasterVolumeActive();
    f.mixerEnabled = mixerEnabled;
    f.appSoloed = soloAppKey.has_value();
    f.appFocused = focusAppKey.has_value();
    f.isAutoDuckingActive = isAutoDuckingActive;
    return f;
}

RouteVolumeFacts EQCoreController::routeVolumeFacts(const AudioDeviceInfo& device) const {
    RouteVolumeFacts r;
    r.reading = readOutputVolume(device.id);
    r.softwareMasterVolumeEnabled = softwareMasterVolumeEnabled;
    // A device without an entry keeps the default of RouteVolumeFacts, so "nothing stored" stays
    // distinct from a stored value.
    if (const auto v = softwareDeviceVolumes.find(device.uid); v != softwareDeviceVolumes.end()) r.storedVolume = v->second;
    if (const auto m = softwareDeviceMutes.find(device.uid); m != softwareDeviceMutes.end()) r.storedMute = m->second;
    return r;
}

bool EQCoreController::isDefaultOutputBuiltIn() const {
    OutputFacts output;
    // If the default device is not in the list, the decision rests on the name and the flags
    // remembered for the current device.
    for (const auto& d : outputDevices)
        if (d.id == defaultOutputDeviceID) {
            output.listedAsBuiltIn = d.isBuiltIn;
            break;
        }
    output.name = currentDeviceName;
    output.isBluetooth = currentDeviceIsBT;
    output.isHeadphones = currentDeviceIsHeadphones;
    return outputLooksBuiltIn(output);
}

double EQCoreController::defaultBassMagicCutoffHz() const {
    return EQPreset::adaptiveBassMagicCutoffHz(std::nullopt, currentDeviceName, isDefaultOutputBuiltIn(),
                                               currentDeviceIsHeadphones);
}

bool EQCoreController::captureSpectrumNow() const {
    return isEditorOpen && !isEditorOccludedOrHidden && spectrumEnabled;
}

DSPPushInputs EQCoreController::dspInputs() const {
    DSPPushInputs in;
    in.preset = preset;
    in.quickEQOffset = quickEQOffset;
    // Either bypass alone is enough to bypass the EQ.
    in.eqBypass = isBypassed || isMomentaryBypassed;
    in.soloBandID = soloBandID;
    // Capture needs running processing as well as a visible editor, so no spectrum work is
    // requested for a hidden window.
    in.captureSpectrum = isOn && captureSpectrumNow();
    in.loudnessAmount = currentLoudnessAmount();
    in.autoHeadphoneCrossfeed = autoHeadphoneCrossfeed;
    in.defaultBassMagicCutoffHz = defaultBassMagicCutoffHz();
    return in;
}

void EQCoreController::pushDSPState() { pushDSPInputs(*engine, dspInputs()); }

void EQCoreController::pushSoftwareMasterGain() {
    engine->setSoftwareMasterGain(softwareMasterGain(pushFacts()));
}

std::pair<double, bool> EQCoreController::routeSoftwareMaster(const AudioDeviceInfo& device) const {
    // The qualification is required: the bare name would find this member function, which hides
    // the free one.
    return tavrix::routeSoftwareMaster(routeVolumeFacts(device));
}

double EQCoreController::routeLoudnessAmount(const AudioDeviceInfo& device) const {
    const PushFacts f = pushFacts();
    // The output is read only when the switches let loudness play.
    if (!loudnessPlays(f)) return 0;
    return tavrix::routeLoudnessAmount(f, routeVolumeFacts(device));
}

bool EQCoreController::isSoftwareMasterAttenuating() const { return softwareMasterAttenuating(pushFacts()); }

} // namespace tavrix
