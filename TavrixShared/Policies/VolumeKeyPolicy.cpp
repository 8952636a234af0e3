#include "TavrixShared/Policies/VolumeKeyPolicy.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tavrix {

std::optional<VolumeKeyDecision> volumeKeyDecisionFromRaw(std::uint32_t raw) {
    if (raw > toRaw(VolumeKeyDecision::interceptHardwareWithHUD)) return std::nullopt;
    return static_cast<VolumeKeyDecision>(raw);
}

namespace VolumeKeyPolicy {

VolumeKeyDecision evaluate(bool interceptEnabled, bool isUsingSoftwareMaster, bool canControlHardware,
                           bool replaceNativeHUD) {
    if (!interceptEnabled) return VolumeKeyDecision::passThrough;
    if (isUsingSoftwareMaster) return VolumeKeyDecision::interceptSoftwareMaster;
    // Without our own display the system's would show a volume we no longer drive.
    if (canControlHardware && replaceNativeHUD) return VolumeKeyDecision::interceptHardwareWithHUD;
    return VolumeKeyDecision::passThrough;
}

VolumeKeyModifierDisposition evaluateModifiers(bool command, bool option, bool control, bool shift) {
    // Command and Control combinations belong to other shortcuts; Option or Shift alone keep
    // their system meaning.
    if (command || control) return VolumeKeyModifierDisposition::passThrough;
    if (option && shift) return VolumeKeyModifierDisposition::interceptFine;
    if (!option && !shift) return VolumeKeyModifierDisposition::interceptStandard;
    return VolumeKeyModifierDisposition::passThrough;
}

float nextVolume(float current, bool muted, bool up, bool fine) {
    (void)muted;
    const float start = std::isfinite(current) ? std::clamp(current, 0.0f, 1.0f) : 0.0f;
    const float step = fine ? fineStep : standardStep;
    const float next = std::clamp(up ? start + step : start - step, 0.0f, 1.0f);
    // A volume set elsewhere may sit a hair from an end; snapping lets the keys reach exactly 0 and 1.
    if (next > 0.996f) return 1.0f;
    if (next < 0.004f) return 0.0f;
    return next;
}

std::optional<double> volumeDecibels(float level, bool muted) {
    // Written as "not above" so that a level that is not a number shows as silence.
    if (muted || !(level > 0.001f)) return std::nullopt;
    if (level >= 0.999f) return 0.0;
    const float db = 40.0f * std::log10(level);
    return static_cast<double>(std::max(db, -60.0f));
}

std::string formattedDecibels(float level, bool muted) {
    const std::optional<double> db = volumeDecibels(level, muted);
    if (!db) return "-\xE2\x88\x9E dB";
    if (std::abs(static_cast<float>(*db)) < 0.05f) return "0.0 dB";
    char digits[32];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, *db, std::chars_format::fixed, 1);
    (void)ec; // a value in -60...0 always fits
    return std::string(digits, end) + " dB";
}

} // namespace VolumeKeyPolicy

} // namespace tavrix
