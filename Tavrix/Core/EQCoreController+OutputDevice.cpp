/*
 * Rereads the audio devices and brings the device lists, current device, sample rate and master
 * volume into line with them. The device's identity is settled before its volume, because software
 * volumes are looked up by its UID. The resulting gain is pushed after that, and the volume key
 * callback runs last, when every field has its new value.
 */
#include "Tavrix/Core/EQCoreController.hpp"

#include "Tavrix/Devices/AudioDeviceEnumeration.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Devices/NominalSampleRate.hpp"
#include "Tavrix/Devices/OutputVolume.hpp"
#include "Tavrix/Engine/ProcessTapEngine.hpp"
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

void EQCoreController::refreshOutputDeviceState() {
    engine->invalidateOutputDeviceCache();
    outputDevices = enumerateAudioDevices(coreaudio::scope::output);
    // No answer becomes 0, which further down means that there is no output device.
    const std::uint32_t id = systemObjectUInt32(coreaudio::selector::defaultOutputDevice).value_or(0);
    defaultOutputDeviceID = id;
    if (const auto info = makeAudioDeviceInfo(id)) {
        defaultOutputDeviceUID = currentDeviceUID = info->uid;
        currentDeviceName = info->name;
        currentDeviceIsBT = info->isBluetooth;
        currentDeviceIsHeadphones = info->isHeadphones;
        // A missing or non-positive rate leaves the last known one in place, here and in the
        // shared telemetry.
        if (const auto rate = nominalSampleRate(id); rate && *rate > 0) {
            currentSampleRate = *rate;
            if (sharedTelemetry) sharedTelemetry->setSampleRate(*rate);
        }
    }
    if (id != 0) {
        const float previousVolume = masterVolume;
        const bool previousMuted = masterMuted;
        const OutputVolumeReading reading = readOutputVolume(id);
        canHardwareControlMasterVolume = reading.hasHardwareVolume;
        if (reading.hasHardwareVolume) {
            masterVolume = reading.volume;
            masterMuted = reading.isMuted;
            canControlMasterVolume = true;
        } else if (softwareMasterVolumeEnabled && !currentDeviceUID.empty()) {
            // A device without hardware volume uses the values stored under its UID. A stored 1.4
            // is clamped to 1.0, and a device with no entry starts at 1.0, unmuted.
            const auto volume = softwareDeviceVolumes.find(currentDeviceUID);
            const auto mute = softwareDeviceMutes.find(currentDeviceUID);
            masterVolume = std::clamp(volume != softwareDeviceVolumes.end() ? volume->second : 1.0f, 0.0f, 1.0f);
            masterMuted = mute != softwareDeviceMutes.end() && mute->second;
            canControlMasterVolume = true;
        } else {
            masterVolume = 1.0f;
            masterMuted = false;
            canControlMasterVolume = false;
        }
        installMasterVolumeListeners(id);
        pushSoftwareMasterGain();
        // Loudness depends on the master level, so a real change needs a DSP push. A move from
        // 0.500 to 0.503 is within the tolerance and pushes nothing, while 0.50 to 0.51 or a mute
        // flip does.
        if (loudnessEnabled && (std::fabs(masterVolume - previousVolume) > 0.005f || masterMuted != previousMuted))
            pushDSPState();
    } else {
        // Without a device the last volume and mute stay as they were; only the ability to control
        // them is withdrawn.
        canHardwareControlMasterVolume = false;
        canControlMasterVolume = false;
        pushSoftwareMasterGain();
    }
    inputDevices = enumerateAudioDevices(coreaudio::scope::input);
    defaultInputDeviceID = systemObjectUInt32(coreaudio::selector::defaultInputDevice).value_or(0);
    processManager->refreshInputDeviceWatch();
    if (onVolumeKeyConfigChanged) onVolumeKeyConfigChanged();
}

} // namespace tavrix
