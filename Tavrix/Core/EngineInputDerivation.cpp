/*
 * Turns switch states and volumes into loudness amounts, gains and flags. Both loudness functions
 * pass through one gate, loudnessPlays, and give 0 while it is closed. The route functions work
 * from the route's own reading and stored values, where the others use the master volume. No state
 * is kept, so the functions can be called in any order.
 */
#include "Tavrix/Core/EngineInputDerivation.hpp"

#include "TavrixShared/Model/EQDSPConstants.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace tavrix {

namespace {

float clamped01(float v) { return std::clamp(v, 0.0f, 1.0f); }

bool storedMuted(const RouteVolumeFacts& route) { return route.storedMute.value_or(false); }

} // namespace

bool loudnessPlays(const PushFacts& f) {
    return f.loudnessEnabled && f.isOn && !f.isBypassed && !f.isMomentaryBypassed && !f.bandSoloed;
}

double loudnessAmount(const PushFacts& f) {
    if (!loudnessPlays(f)) return 0;
    return EQDSPConstants::loudnessIntensity(f.masterMuted ? 0.0f : f.masterVolume);
}

bool focusBubbleActive(const PushFacts& f) {
    if (!f.isOn || !f.mixerEnabled || f.appSoloed) return false;
    if (f.appFocused) return true;
    return f.isAutoDuckingActive;
}

SoftwareMasterGain softwareMasterGain(const PushFacts& f) {
    if (!f.softwareMasterActive) return {false, false, 1.0};
    if (f.masterMuted) return {true, true, 0.0};
    // A volume a hair below full does not raise the second member: 0.996 leaves it false, though
    // the gain is still computed from 0.996. softwareMasterAttenuating repeats the 0.995
    // threshold, so change both together.
    return {false, f.masterVolume < 0.995f, EQDSPConstants::softwareMasterLinearGain(f.masterVolume, false)};
}

bool softwareMasterAttenuating(const PushFacts& f) {
    return f.softwareMasterActive && (f.masterMuted || f.masterVolume < 0.995f);
}

std::pair<double, bool> routeSoftwareMaster(const RouteVolumeFacts& route) {
    if (route.reading.hasHardwareVolume || !route.softwareMasterVolumeEnabled) return {1.0, false};
    if (!route.storedVolume && !route.storedMute) return {1.0, false};
    const float v = clamped01(route.storedVolume.value_or(1.0f));
    const bool muted = storedMuted(route);
    // A stored volume of 0.0005 without a mute gives gain 0.0 with the mute flag false: silent,
    // but not reported as muted.
    if (muted || v <= 0.001f) return {0.0, muted};
    if (v >= 0.999f) return {1.0, false};
    return {EQDSPConstants::softwareMasterLinearGain(v, false), false};
}

double routeLoudnessAmount(const PushFacts& f, const RouteVolumeFacts& route) {
    if (!loudnessPlays(f)) return 0;
    const OutputVolumeReading& reading = route.reading;
    float a = 1.0f;
    if (reading.hasHardwareVolume) {
        // The finite check must precede the clamp, since std::clamp passes NaN through unchanged.
        // A non-finite reading counts as full volume.
        a = reading.isMuted ? 0.0f : clamped01(std::isfinite(reading.volume) ? reading.volume : 1.0f);
    } else if (route.softwareMasterVolumeEnabled && (route.storedVolume || route.storedMute)) {
        a = storedMuted(route) ? 0.0f : clamped01(route.storedVolume.value_or(1.0f));
    }
    return EQDSPConstants::loudnessIntensity(a);
}

bool outputLooksBuiltIn(const OutputFacts& output) {
    // The list's flag decides even when it is false; the name is a last resort.
    if (output.listedAsBuiltIn) return *output.listedAsBuiltIn;
    if (output.isBluetooth || output.isHeadphones) return false;
    std::string lower(output.name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower.find("macbook") != std::string::npos;
}

} // namespace tavrix
