#pragma once
// How the controller's state becomes what it hands the engine: the loudness amount, the
// software master gains, the focus bubble and whether an output counts as built in. Pure
// functions over plain records of what they read, so the controller and the tables of cases
// give them the same facts.

#include "Tavrix/Devices/OutputVolume.hpp"
#include "Tavrix/Engine/MainStatePush.hpp"

#include <optional>
#include <string_view>
#include <utility>

namespace tavrix {

/// The controller's switches and master volume as the derivations read them.
struct PushFacts {
    bool isOn = false;
    bool isBypassed = false;
    bool isMomentaryBypassed = false;
    bool bandSoloed = false;
    bool loudnessEnabled = false;
    float masterVolume = 1.0f;
    bool masterMuted = false;
    /// The default output has no hardware volume and the software master is switched on.
    bool softwareMasterActive = false;
    bool mixerEnabled = true;
    bool appSoloed = false;
    bool appFocused = false;
    bool isAutoDuckingActive = false;
};

/// A route's output: its hardware volume reading and what the controller stored for it.
struct RouteVolumeFacts {
    OutputVolumeReading reading;
    bool softwareMasterVolumeEnabled = false;
    std::optional<float> storedVolume;
    std::optional<bool> storedMute;
};

/// What the default output's list entry and name say about it.
struct OutputFacts {
    /// The entry's built-in flag when the output is in the list.
    std::optional<bool> listedAsBuiltIn;
    std::string_view name;
    bool isBluetooth = false;
    bool isHeadphones = false;
};

/// Loudness is switched on and nothing bypasses or solos the equalizer.
bool loudnessPlays(const PushFacts& facts);
double loudnessAmount(const PushFacts& facts);
bool focusBubbleActive(const PushFacts& facts);
SoftwareMasterGain softwareMasterGain(const PushFacts& facts);
bool softwareMasterAttenuating(const PushFacts& facts);
/// The route's gain and mute; unity unless its output has no hardware volume and a stored one.
std::pair<double, bool> routeSoftwareMaster(const RouteVolumeFacts& route);
double routeLoudnessAmount(const PushFacts& facts, const RouteVolumeFacts& route);
bool outputLooksBuiltIn(const OutputFacts& output);

} // namespace tavrix
