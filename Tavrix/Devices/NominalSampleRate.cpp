/*
 * Reads a device's rate, falling back to its active sub-devices, and writes a new rate only when
 * that would change something.
 */
#include "Tavrix/Devices/NominalSampleRate.hpp"

#include <cmath>

namespace tavrix {

namespace ca = coreaudio;

namespace {
std::optional<double> ownRate(AudioObjectID device) {
    auto r = audioObjectFloat64(device, ca::selector::nominalSampleRate, ca::scope::global);
    if (r && std::isfinite(*r) && *r > 0) return r;
    return std::nullopt;
}
} // namespace

std::optional<double> nominalSampleRate(AudioObjectID device) {
    if (device == ca::noObject) return std::nullopt;
    if (auto r = ownRate(device)) return r;
    // The fallback goes one level down and takes the first usable rate in list order.
    for (AudioObjectID sub : audioObjectIDArray(device, ca::selector::activeSubDevices, ca::scope::global))
        if (auto r = ownRate(sub)) return r;
    return std::nullopt;
}

void setNominalSampleRate(AudioObjectID device, double rate) {
    if (!std::isfinite(rate) || rate <= 0) return;
    // With 44100 current, a request for 44100.5 is skipped and 48000 goes on. An unknown current
    // rate does not block the write.
    if (auto current = nominalSampleRate(device); current && std::fabs(*current - rate) <= 1.0) return;
    if (!audioObjectPropertyIsSettable(device, ca::selector::nominalSampleRate, ca::scope::global)) return;
    setAudioObjectFloat64(device, ca::selector::nominalSampleRate, ca::scope::global, rate);
}

} // namespace tavrix
