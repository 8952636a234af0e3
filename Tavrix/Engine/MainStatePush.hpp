#pragma once
// The two roads from the controller's state into the engine: the mixer inputs and the
// equalizer inputs, each held once in the engine's inputs and published in its main state box,
// then handed to the processors. The controller fills the inputs; the engine's tests
// call the same steps, so the two cannot drift apart. Main thread only.

#include "Tavrix/DSP/AuthoritativeDSPState.hpp"
#include "TavrixShared/Model/AppMixerRule.hpp"
#include "TavrixShared/Model/AudioAppInfo.hpp"
#include "TavrixShared/Model/EQPreset.hpp"
#include "TavrixShared/Model/SurroundAudioPolicy.hpp"
#include "TavrixShared/Support/UUID.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrix {

class ProcessTapEngine;

struct MixerPushInputs {
    std::vector<AudioAppInfo> audioApps;
    std::map<std::string, AppMixerRule> mixerRules;
    std::set<std::string> excludedAppKeys;
    bool mixerEnabled = true;
    bool liveAllAppMeters = false;
    bool popoverVisible = false;
    bool isPopoverOpen = false;
    bool isBypassed = false;
    bool isMomentaryBypassed = false;
    std::optional<std::string> soloAppKey;
    std::optional<std::string> focusAppKey;
    bool isAutoDuckingActive = false;
    std::set<std::string> duckingExemptKeys;
    bool warmDuckingEnabled = true;
    double duckingDepthDB = 12;
    bool isEditorOpen = false;
    bool isEditorOccludedOrHidden = false;
};

using DSPPushInputs = MainEqualizerSettings;

/// The mixer inputs as the engine holds them: the bypass is the equalizer's, the ducking depth
/// sanitized, the popover's peaks and the editor's monitoring decided.
struct MainMixerSettings : MainMixerSwitches {
    std::vector<AudioAppInfo> apps;
    std::map<std::string, AppMixerRule> rules;
    std::set<std::string> excludedAppKeys;
    bool liveAllAppMeters = false;
    bool popoverVisible = false;
    bool monitorInEQEditor = false;
};

struct SoftwareMasterGain {
    bool muted = false;
    bool attenuating = false;
    /// Finite, 0...1 once the engine holds it.
    double gain = 1.0;
    bool operator==(const SoftwareMasterGain&) const = default;
};

/// What the controller last told the engine.
struct EngineInputs {
    MainEqualizerSettings equalizer;
    MainMixerSettings mixer;
    SoftwareMasterGain softwareMaster;
    SurroundAudioPolicy surroundPolicy = SurroundAudioPolicy::autoBypass;
};

/// Not finite: 12 dB; else clamped to 3...24 dB.
double sanitizedDuckingDepthDB(double depthDB);

/// True only in soft silent standby, when a new app plays whose key did not play before.
bool needsStandbyWake(bool inSoftSilentStandby, const std::vector<AudioAppInfo>& previousApps,
                      const std::vector<AudioAppInfo>& newApps);

/// Fields, box (both epochs raised by one), the equalizer re-applied when the bypass changed,
/// then, while processing is wanted, the standby wake and the mixer refreshes.
void pushMixerInputs(ProcessTapEngine& engine, const MixerPushInputs& inputs);

/// Fields, box (the equalizer epoch raised by one), the main processor, then every route.
void pushDSPInputs(ProcessTapEngine& engine, const DSPPushInputs& inputs);

} // namespace tavrix
