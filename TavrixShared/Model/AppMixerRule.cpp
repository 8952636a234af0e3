/*
 * Answers what one application's mixer rule does to its sound, whether it is worth storing, and
 * which gain its slider stands for, then maps the rule to and from JSON. The predicates share one
 * unity tolerance and one sanitized tone trim.
 */
#include "TavrixShared/Model/AppMixerRule.hpp"

#include "TavrixShared/Support/JsonFields.hpp"

#include <cmath>

namespace tavrix {

namespace {
// Slider positions within 0.005 of 1 count as unity: 1.004 is unchanged, 1.01 is a change.
bool volumeDiffersFromUnity(double v) { return std::fabs(v - 1) > 0.005; }
} // namespace

AppToneTrim AppMixerRule::effectiveToneTrim() const {
    return toneTrim ? toneTrim->sanitized() : AppToneTrim::flat();
}

bool AppMixerRule::hasActiveToneTrim() const {
    if (isExcludedFromProcessing == true) return false;
    return effectiveToneTrim().isActive();
}

bool AppMixerRule::hasActiveAudioRule() const {
    // Exclusion wins here, so a muted but excluded application has no active rule; `isCustomized`
    // still counts the exclusion itself.
    if (isExcludedFromProcessing == true) return false;
    if (isMuted || volumeDiffersFromUnity(volume) || outputDeviceUID) return true;
    return effectiveToneTrim().isActive();
}

bool AppMixerRule::isCustomized() const {
    if (isMuted || volumeDiffersFromUnity(volume) || outputDeviceUID || isExcludedFromProcessing == true ||
        effectiveToneTrim().isActive())
        return true;
    return effectivePinned();
}

float AppMixerRule::effectiveLinearGain() const {
    if (isMuted) return 0;
    double v = volume;
    // Tested before the cap at 2, so an infinite volume gives silence, not full boost.
    if (!std::isfinite(v) || v <= 0.001) return 0;
    if (v >= 2) v = 2;
    // Position 0.5 gives 0.25 × (5/3 − 1/3) = 0.333; position 1 gives exactly 1, where the boost
    // curve starts.
    if (v <= 1) return static_cast<float>(v * v * (5.0 / 3.0 - 2.0 * v / 3.0));
    const double x = v - 1;
    return static_cast<float>(1 + (4.0 / 3.0) * x - (1.0 / 3.0) * x * x);
}

namespace {
constexpr auto ruleFields = [](auto& m, auto&& f) {
    f("appKey", m.appKey);
    f("displayName", m.displayName);
    f("volume", m.volume);
    f("isMuted", m.isMuted);
    f("outputDeviceUID", m.outputDeviceUID);
    f("isExcludedFromProcessing", m.isExcludedFromProcessing);
    f("toneTrim", m.toneTrim);
    f("isPinned", m.isPinned);
};
} // namespace

AppMixerRule json::Codec<AppMixerRule>::decode(const Value& v, const Path& p) {
    return decodeFields<AppMixerRule>(v, p, ruleFields);
}

json::Value json::Codec<AppMixerRule>::encode(const AppMixerRule& m, const Path& p) {
    return encodeFields(m, p, ruleFields);
}

} // namespace tavrix
