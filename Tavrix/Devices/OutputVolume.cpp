/*
 * Finds the settable elements of a device's volume and mute, then reads or writes through them.
 * Reading and writing both ask outputVolumeControl and outputMuteElements anew on each call, so
 * they choose elements by the same rules and no state is kept here. When nothing is settable, both
 * fall back to the main element.
 */
#include "Tavrix/Devices/OutputVolume.hpp"

#include "Tavrix/Devices/DeviceFacts.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace ca = coreaudio;

namespace {
constexpr Scope out = ca::scope::output;
constexpr Element mainElement = ca::mainElement;

std::vector<Element> settableCandidates(AudioObjectID device, Selector selector) {
    std::vector<Element> elements;
    for (Element e : outputElementCandidates(device))
        if (audioObjectPropertyIsSettable(device, selector, out, e)) elements.push_back(e);
    return elements;
}
} // namespace

std::vector<Element> outputElementCandidates(AudioObjectID device) {
    // The floor of 2 has channels 1 and 2 probed even when the total comes back as 0 or 1. The
    // ceiling bounds the number of property queries: 100 channels give elements 1 to 64.
    const std::uint32_t n = std::clamp<std::uint32_t>(channelTotal(device, out), 2, 64);
    std::vector<Element> elements;
    for (Element e = 1; e <= n; ++e) elements.push_back(e);
    return elements;
}

std::optional<OutputVolumeControl> outputVolumeControl(AudioObjectID device) {
    if (audioObjectPropertyIsSettable(device, ca::selector::virtualMainVolume, out, mainElement))
        return OutputVolumeControl{ca::selector::virtualMainVolume, {mainElement}};
    if (audioObjectPropertyIsSettable(device, ca::selector::volumeScalar, out, mainElement))
        return OutputVolumeControl{ca::selector::volumeScalar, {mainElement}};
    auto channels = settableCandidates(device, ca::selector::volumeScalar);
    if (channels.empty()) return std::nullopt;
    return OutputVolumeControl{ca::selector::volumeScalar, std::move(channels)};
}

std::vector<Element> outputMuteElements(AudioObjectID device) {
    if (audioObjectPropertyIsSettable(device, ca::selector::mute, out, mainElement)) return {mainElement};
    return settableCandidates(device, ca::selector::mute);
}

OutputVolumeReading readOutputVolume(AudioObjectID device) {
    OutputVolumeReading r;
    if (auto control = outputVolumeControl(device)) {
        double sum = 0;
        int count = 0;
        // An element that fails to read is left out of both sum and count, so 0.4, 0.6 and one
        // failure average to 0.5.
        for (Element e : control->elements)
            if (auto v = audioObjectFloat32(device, control->selector, out, e)) {
                sum += *v;
                ++count;
            }
        r.volume = count > 0 ? float(sum / count) : 1.0f;
        r.hasHardwareVolume = true;
    } else {
        // A volume that cannot be set may still be readable, so it is reported while
        // hasHardwareVolume stays false.
        r.volume = audioObjectFloat32(device, ca::selector::virtualMainVolume, out, mainElement).value_or(1.0f);
    }
    const auto mutes = outputMuteElements(device);
    // One element speaks for the device: with mutes per channel, the lowest settable channel is
    // the one read.
    const auto muted = audioObjectUInt32(device, ca::selector::mute, out, mutes.empty() ? mainElement : mutes.front());
    r.isMuted = muted && *muted != 0;
    r.hasHardwareMute = !mutes.empty();
    return r;
}

void setOutputVolumeScalar(AudioObjectID device, float scalar) {
    const float v = std::clamp(scalar, 0.0f, 1.0f);
    auto control = outputVolumeControl(device);
    if (!control) {
        setAudioObjectFloat32(device, ca::selector::virtualMainVolume, out, mainElement, v);
        return;
    }
    for (Element e : control->elements) setAudioObjectFloat32(device, control->selector, out, e, v);
}

void setOutputMute(AudioObjectID device, bool muted) {
    auto elements = outputMuteElements(device);
    if (elements.empty()) elements = {mainElement};
    for (Element e : elements) setAudioObjectUInt32(device, ca::selector::mute, out, muted ? 1u : 0u, e);
}

} // namespace tavrix
