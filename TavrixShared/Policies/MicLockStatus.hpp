#pragma once
// What the microphone kill-switch reports: how far each input device could be silenced, and
// the switch's overall state. The core sends it to the UI in every snapshot. Immutable values;
// the derived answers and summaries are pure, any thread.

#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixShared/Support/JsonDeclarations.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavrix {

/// One input element (0 the main element, 1 and up the channels) as read before the lock, so
/// that releasing the lock restores it exactly.
struct SavedElementState {
    bool hasMute = false;
    /// 0 not muted, 1 muted; absent when it was not read.
    std::optional<uint32_t> mute;
    bool hasVolume = false;
    /// Scalar 0 to 1; absent when it was not read.
    std::optional<float> volume;

    bool operator==(const SavedElementState&) const = default;
};

/// How far one input device was silenced. Sent as one key, the case name.
struct MicInputLockOutcome {
    /// Every channel silenced; the listed elements read back silenced after writing.
    struct HardwareLocked {
        std::vector<uint32_t> verifiedElements;
        /// The controls used: "mute", "vol0", "mute+vol".
        std::string method;
        bool operator==(const HardwareLocked&) const = default;
    };
    /// Some elements silenced and verified; the listed channels are covered by none of them.
    struct PartiallyLocked {
        std::vector<uint32_t> lockedElements;
        std::vector<uint32_t> uncoveredChannels;
        bool operator==(const PartiallyLocked&) const = default;
    };
    struct Uncontrollable {
        std::string reason;
        bool operator==(const Uncontrollable&) const = default;
    };

    using Case = std::variant<HardwareLocked, PartiallyLocked, Uncontrollable>;
    Case value;

    MicInputLockOutcome() = default;
    template <class C, class = std::enable_if_t<std::is_constructible_v<Case, C&&>>>
    MicInputLockOutcome(C&& c) : value(std::forward<C>(c)) {}

    bool isFullyLocked() const { return std::holds_alternative<HardwareLocked>(value); }

    bool operator==(const MicInputLockOutcome&) const = default;
};

struct MicDeviceLockReport {
    uint32_t deviceID = 0;
    /// The display name as the lock manager prepared it for display and logs.
    std::string safeName;
    std::string transportLabel;
    uint32_t channelCount = 0;
    MicInputLockOutcome outcome;

    bool operator==(const MicDeviceLockReport&) const = default;
};

struct MicLockStatus {
    bool isLocked = false;
    int64_t totalInputs = 0;
    /// Inputs completely silenced and verified.
    int64_t lockedInputCount = 0;
    /// One line per input that is not completely silenced, as the lock manager words it.
    std::vector<std::string> uncontrollableInputs;
    std::vector<MicDeviceLockReport> reports;

    /// A released switch.
    static MicLockStatus unlocked() { return {}; }

    bool hasUncontrollableInputs() const { return isLocked && !uncontrollableInputs.empty(); }
    /// The counts do not enter: a lock that covers no input at all is complete.
    bool isFullyProtected() const { return isLocked && uncontrollableInputs.empty(); }

    /// One plain line, names unchanged: the diagnostics report redacts its whole text later.
    std::string diagnosticsSummary() const;
    /// One localized line; the uncontrollable inputs' names pass `PrivacyRedactor::redactDeviceName`.
    std::string localizedSummary(AppLanguage lang, bool includeNames) const;

    bool operator==(const MicLockStatus&) const = default;
};

template <> struct json::Codec<SavedElementState> {
    static SavedElementState decode(const Value& v, const Path& p);
    static Value encode(const SavedElementState& s, const Path& p);
};
template <> struct json::Codec<MicInputLockOutcome> {
    static MicInputLockOutcome decode(const Value& v, const Path& p);
    static Value encode(const MicInputLockOutcome& o, const Path& p);
};
template <> struct json::Codec<MicDeviceLockReport> {
    static MicDeviceLockReport decode(const Value& v, const Path& p);
    static Value encode(const MicDeviceLockReport& r, const Path& p);
};
template <> struct json::Codec<MicLockStatus> {
    static MicLockStatus decode(const Value& v, const Path& p);
    static Value encode(const MicLockStatus& s, const Path& p);
};

} // namespace tavrix
