#pragma once
// The stored mixer settings of one application, kept in mixer.json by application key.

#include "TavrixShared/Model/ToneTrim.hpp"
#include "TavrixShared/Support/JsonDeclarations.hpp"

#include <optional>
#include <string>

namespace tavrix {

struct AppMixerRule {
    std::string appKey;
    std::string displayName;
    /// Slider position 0…2: 1 is unity, above 1 is boost.
    double volume = 1.0;
    bool isMuted = false;
    /// The output device's uid; none plays through the main output.
    std::optional<std::string> outputDeviceUID;
    /// true leaves the application out of processing, false keeps it in even when it is on the
    /// automatic exclusion lists; none is no explicit choice.
    std::optional<bool> isExcludedFromProcessing;
    std::optional<AppToneTrim> toneTrim;
    std::optional<bool> isPinned;

    static AppMixerRule defaultRule(std::string key, std::string name) {
        AppMixerRule r;
        r.appKey = std::move(key);
        r.displayName = std::move(name);
        return r;
    }

    bool effectiveExcluded() const { return isExcludedFromProcessing.value_or(false); }
    bool effectivePinned() const { return isPinned.value_or(false); }
    /// The sanitized trim, flat when there is none.
    AppToneTrim effectiveToneTrim() const;
    bool hasActiveToneTrim() const;
    /// The rule changes how the application sounds.
    bool hasActiveAudioRule() const;
    /// The rule differs from the default and is worth storing.
    bool isCustomized() const;
    /// The mixer gain for the slider position: 0 at or below 0.001, v²(5/3 − 2v/3) up to unity,
    /// 1 + 4x/3 − x²/3 (x = v − 1) above it, 2 from v = 2; equal slope on both sides of 1.
    float effectiveLinearGain() const;

    bool operator==(const AppMixerRule&) const = default;
};

template <> struct json::Codec<AppMixerRule> {
    static AppMixerRule decode(const Value& v, const Path& p);
    static Value encode(const AppMixerRule& r, const Path& p);
};

} // namespace tavrix
