#pragma once
// Everything one pipeline's DSPProcessor must reflect, as the main thread last decided it. The
// two epochs tell the processor's writers whether a copy they hold is newer than the one they
// last applied, so concurrent writers can never roll the DSP back.

#include "TavrixShared/Model/AppMixerRule.hpp"
#include "TavrixShared/Model/CrossfeedMode.hpp"
#include "TavrixShared/Model/EQPreset.hpp"
#include "TavrixShared/Model/ToneTrim.hpp"
#include "TavrixShared/Support/UUID.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

namespace tavrix {

/// The main equalizer as the controller decides it: what it pushes, and the record's part of it.
struct MainEqualizerSettings {
    EQPreset preset = EQPreset::defaultPreset();
    QuickEQOffset quickEQOffset = QuickEQOffset::zero();
    bool eqBypass = false;
    std::optional<UUID> soloBandID;
    bool captureSpectrum = false;
    double loudnessAmount = 0;
    bool autoHeadphoneCrossfeed = true;
    double defaultBassMagicCutoffHz = 96;

    bool operator==(const MainEqualizerSettings&) const = default;
};

/// The main mixer's switches as the controller decides them: what the engine holds, and the
/// record's part of it.
struct MainMixerSwitches {
    bool mixerEnabled = true;
    bool captureMixerPeaks = false;
    std::optional<std::string> soloAppKey;
    std::optional<std::string> focusAppKey;
    bool duckingActive = false;
    std::set<std::string> duckingExemptKeys;
    bool warmDuckingEnabled = true;
    double duckingDepthDB = 12;

    bool operator==(const MainMixerSwitches&) const = default;
};

/// The main pipeline's record.
struct AuthoritativeMainDSPState : MainEqualizerSettings, MainMixerSwitches {
    /// Raised by 1 by every update that touches an equalizer field.
    std::uint64_t dspEpoch = 0;
    /// Raised by 1 by every update that touches a mixer field.
    std::uint64_t mixerEpoch = 0;
    bool isHeadphones = false;
    double softwareMasterGain = 1.0;
    bool softwareMasterMuted = false;
    std::unordered_map<std::string, AppMixerRule> rules;
    float duckingLinearGain = defaultDuckingLinearGain();

    static float defaultDuckingLinearGain() noexcept;

    bool operator==(const AuthoritativeMainDSPState&) const = default;
};

/// One route pipeline's record; the per-application values arrive already resolved.
struct AuthoritativeRouteDSPState {
    std::uint64_t dspEpoch = 0;
    std::uint64_t mixerEpoch = 0;
    EQPreset preset = EQPreset::defaultPreset();
    QuickEQOffset quickEQOffset = QuickEQOffset::zero();
    bool eqBypass = false;
    std::optional<UUID> soloBandID;
    double loudnessAmount = 0;
    /// Already resolved for the route's device.
    CrossfeedMode effectiveCrossfeed = CrossfeedMode::off;
    double softwareMasterGain = 1.0;
    bool softwareMasterMuted = false;
    double defaultBassMagicCutoffHz = 96;
    bool captureMixerPeaks = false;
    std::unordered_map<std::string, float> gainByAppKey;
    std::unordered_map<std::string, AppToneTrim> toneTrimByAppKey;
    std::unordered_map<std::string, bool> isDuckedByAppKey;
    bool warmDuckingEnabled = true;
    /// For an application without an entry in gainByAppKey.
    float defaultGain = 1.0f;

    bool operator==(const AuthoritativeRouteDSPState&) const = default;
};

} // namespace tavrix
