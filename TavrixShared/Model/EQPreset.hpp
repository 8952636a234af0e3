#pragma once
// One complete equalizer setting: preamp, bands and the sound options that travel with the
// curve. Absent options stay absent when re-encoded; the effective accessors resolve them.

#include "TavrixShared/Model/CrossfeedMode.hpp"
#include "TavrixShared/Model/EQBand.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace tavrix {

struct EQPreset {
    static constexpr double defaultBassMagicCutoffHz = 96.0;
    static constexpr double bassMagicActivationThreshold = 0.005;

    double preamp = 0;
    std::vector<EQBand> bands;
    std::optional<bool> limiterEnabled;
    std::optional<CrossfeedMode> crossfeed;
    std::optional<double> balance;
    std::optional<double> bassMagicAmount;
    std::optional<double> bassMagicCutoffHz;

    /// Absent means on.
    bool effectiveLimiterEnabled() const { return limiterEnabled.value_or(true); }
    CrossfeedMode effectiveCrossfeed() const { return crossfeed.value_or(CrossfeedMode::off); }
    /// Clamped to [-1, 1]; absent or non-finite gives 0.
    double effectiveBalance() const;
    /// Clamped to [0, 1]; at most 0.005 after clamping gives 0, as do absent and non-finite.
    double effectiveBassMagicAmount() const;
    /// Clamped to [55, 130] Hz; absent or non-finite gives 96 Hz.
    double effectiveBassMagicCutoffHz() const;
    bool isBassMagicActive() const { return effectiveBassMagicAmount() > 0; }
    bool hasAnyDynamicBand() const;

    /// The bass-enhancement cutoff on an output device: an explicit finite cutoff (clamped),
    /// else 74 Hz on headphones, 106 Hz on a built-in output whose name contains "air" in any
    /// letter case, 96 Hz otherwise.
    static double adaptiveBassMagicCutoffHz(std::optional<double> explicitCutoffHz, std::string_view deviceName,
                                            bool isBuiltIn, bool isHeadphones);

    // The built-in curves, each built once per process with fresh random band ids; every call
    // returns a copy. Defined with the catalogue (TavrixShared/Presets/BuiltInPresets.cpp).
    static EQPreset flat();
    static EQPreset macSpeakers();
    static EQPreset macBookBassMagic();
    static EQPreset dynamicVocalClarity();
    static EQPreset studioWarmth();
    static EQPreset acousticClarity();
    static EQPreset deepBass();
    static EQPreset vocalPodcast();
    static EQPreset lateNight();
    static EQPreset cinema();
    static EQPreset electronic();
    /// A copy of `macSpeakers`, band ids included.
    static EQPreset defaultPreset();

    bool operator==(const EQPreset&) const = default;
};

template <> struct json::Codec<EQPreset> {
    static EQPreset decode(const Value& v, const Path& p);
    static Value encode(const EQPreset& e, const Path& p);
};

} // namespace tavrix
