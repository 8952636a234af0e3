#pragma once
// The hardware output volume and mute of a device: which control carries them (the virtual
// main volume, the main element, or the channels one by one), reading them as one value and
// writing them everywhere they live. Output scope throughout. Any thread except an I/O thread.

#include "Tavrix/Devices/AudioObjectProperties.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace tavrix {

/// Channel elements 1...n for n output channels, n at least 2 and at most 64.
std::vector<Element> outputElementCandidates(AudioObjectID device);

struct OutputVolumeControl {
    Selector selector = 0;
    std::vector<Element> elements;
    bool operator==(const OutputVolumeControl&) const = default;
};

/// The settable volume: the virtual main volume, else the main element's scalar, else the
/// channels' scalars; none when no volume is settable.
std::optional<OutputVolumeControl> outputVolumeControl(AudioObjectID device);

/// [0] when the main element's mute is settable, else the channels whose mute is (maybe none).
std::vector<Element> outputMuteElements(AudioObjectID device);

struct OutputVolumeReading {
    /// The mean of the control's readable elements, 1.0 when none reads.
    float volume = 1.0f;
    bool isMuted = false;
    bool hasHardwareVolume = false;
    bool hasHardwareMute = false;
    bool operator==(const OutputVolumeReading&) const = default;
};

OutputVolumeReading readOutputVolume(AudioObjectID device);

/// Clamped to 0...1; statuses are not looked at.
void setOutputVolumeScalar(AudioObjectID device, float scalar);
/// On every mute element (the main element when there is none); statuses are not looked at.
void setOutputMute(AudioObjectID device, bool muted);

} // namespace tavrix
