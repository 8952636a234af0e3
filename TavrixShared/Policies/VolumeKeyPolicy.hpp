#pragma once
// Whether the keyboard's volume keys are taken over, which modifier combinations are, the next
// volume for one key press and the decibel text of the volume display. Pure functions: any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tavrix {

/// The core's event tap keeps the current decision as this raw value.
enum class VolumeKeyDecision : std::uint32_t {
    passThrough = 0,
    interceptSoftwareMaster = 1,
    /// The keys drive the device's hardware volume and our display replaces the system's.
    interceptHardwareWithHUD = 2,
};

constexpr std::uint32_t toRaw(VolumeKeyDecision d) {
    return static_cast<std::uint32_t>(d);
}
/// None for any value above 2.
std::optional<VolumeKeyDecision> volumeKeyDecisionFromRaw(std::uint32_t raw);

struct VolumeKeyAction {
    struct VolumeUp {
        bool fine = false;
        bool operator==(const VolumeUp&) const = default;
    };
    struct VolumeDown {
        bool fine = false;
        bool operator==(const VolumeDown&) const = default;
    };
    struct MuteToggle {
        bool operator==(const MuteToggle&) const = default;
    };

    std::variant<VolumeUp, VolumeDown, MuteToggle> value;

    static VolumeKeyAction volumeUp(bool fine) { return {VolumeUp{fine}}; }
    static VolumeKeyAction volumeDown(bool fine) { return {VolumeDown{fine}}; }
    static VolumeKeyAction muteToggle() { return {MuteToggle{}}; }

    bool operator==(const VolumeKeyAction&) const = default;
};

enum class VolumeKeyModifierDisposition { interceptStandard, interceptFine, passThrough };

// Volumes are Floats here because the engine's master volume is one; the thresholds below are
// compared in Float so that a level of exactly 0.001f counts as silence.
namespace VolumeKeyPolicy {

inline constexpr float standardStep = 0.0625f;
inline constexpr float fineStep = 0.015625f;

VolumeKeyDecision evaluate(bool interceptEnabled, bool isUsingSoftwareMaster, bool canControlHardware,
                           bool replaceNativeHUD);

VolumeKeyModifierDisposition evaluateModifiers(bool command, bool option, bool control, bool shift);

/// `muted` does not change the result: the core toggles muting as a separate action.
float nextVolume(float current, bool muted, bool up, bool fine);

/// The level in dB for display, or none for silence.
std::optional<double> volumeDecibels(float level, bool muted);

/// "-∞ dB" for silence, else the level in dB with one decimal ("-48.2 dB"), in the C locale.
std::string formattedDecibels(float level, bool muted);

} // namespace VolumeKeyPolicy

} // namespace tavrix
