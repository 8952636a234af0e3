#include "Tavrix/Core/EQCoreController.hpp"

#include "Tavrix/Devices/OutputVolume.hpp"
#include "Tavrix/Engine/ProcessTapEngine.hpp"
#include "TavrixShared/Model/EQDSPConstants.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tavrix {

namespace {

float clamped01(float v) { return std::clamp(v, 0.0f, 1.0f); }

} // namespace

bool EQCoreController::isDefaultOutputBuiltIn() const {
    for (const auto& d : outputDevices)
        if (d.id == defaultOutputDeviceID) return d.isBuiltIn;
    if (currentDeviceIsBT || currentDeviceIsHeadphones) return false;
    std::string lower = currentDeviceName;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower.find("macbook") != std::string::npos;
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
    in.eqBypass = isBypassed || isMomentaryBypassed;
    in.soloBandID = soloBandID;
    in.captureSpectrum = isOn && captureSpectrumNow();
    in.loudnessAmount = currentLoudnessAmount();
    in.autoHeadphoneCrossfeed = autoHeadphoneCrossfeed;
    in.defaultBassMagicCutoffHz = defaultBassMagicCutoffHz();
    return in;
}

void EQCoreController::pushDSPState() { pushDSPInputs(*engine, dspInputs()); }

void EQCoreController::pushSoftwareMasterGain() {
    if (!isSoftwareMasterVolumeActive()) {
        engine->setSoftwareMasterGain(false, false, 1.0);
    } else if (masterMuted) {
        engine->setSoftwareMasterGain(true, true, 0.0);
    } else {
        engine->setSoftwareMasterGain(false, masterVolume < 0.995f,
                                      EQDSPConstants::softwareMasterLinearGain(masterVolume, false));
    }
}

std::pair<double, bool> EQCoreController::routeSoftwareMaster(const AudioDeviceInfo& device) const {
    const OutputVolumeReading reading = readOutputVolume(device.id);
    if (reading.hasHardwareVolume || !softwareMasterVolumeEnabled) return {1.0, false};
    const auto volume = softwareDeviceVolumes.find(device.uid);
    const auto mute = softwareDeviceMutes.find(device.uid);
    if (volume == softwareDeviceVolumes.end() && mute == softwareDeviceMutes.end()) return {1.0, false};
    const float v = clamped01(volume != softwareDeviceVolumes.end() ? volume->second : 1.0f);
    const bool muted = mute != softwareDeviceMutes.end() && mute->second;
    if (muted || v <= 0.001f) return {0.0, muted};
    if (v >= 0.999f) return {1.0, false};
    return {EQDSPConstants::softwareMasterLinearGain(v, false), false};
}

double EQCoreController::routeLoudnessAmount(const AudioDeviceInfo& device) const {
    if (!loudnessEnabled || !isOn || isBypassed || isMomentaryBypassed || soloBandID) return 0;
    const OutputVolumeReading reading = readOutputVolume(device.id);
    float a = 1.0f;
    if (reading.hasHardwareVolume) {
        a = reading.isMuted ? 0.0f : clamped01(std::isfinite(reading.volume) ? reading.volume : 1.0f);
    } else if (softwareMasterVolumeEnabled &&
               (softwareDeviceVolumes.count(device.uid) || softwareDeviceMutes.count(device.uid))) {
        const auto mute = softwareDeviceMutes.find(device.uid);
        const auto volume = softwareDeviceVolumes.find(device.uid);
        a = mute != softwareDeviceMutes.end() && mute->second
                ? 0.0f
                : clamped01(volume != softwareDeviceVolumes.end() ? volume->second : 1.0f);
    }
    return EQDSPConstants::loudnessIntensity(a);
}

bool EQCoreController::isSoftwareMasterAttenuating() const {
    return isSoftwareMasterVolumeActive() && (masterMuted || masterVolume < 0.995f);
}

} // namespace tavrix
