#pragma once
// What the audio engine is doing right now, with its one-line status. Sent as one key, the
// case name, holding the payload: {"active":{"deviceName":…,"sampleRate":…,"routedCount":…}}.

#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixShared/Support/JsonDeclarations.hpp"

#include <cstdint>
#include <string>
#include <variant>

namespace tavrix {

struct EngineState {
    struct Off {
        bool operator==(const Off&) const = default;
    };
    struct Active {
        std::string deviceName;
        double sampleRate = 0;
        /// Applications routed to other devices; 1 or more is shown after the rate.
        int64_t routedCount = 0;
        bool operator==(const Active&) const = default;
    };
    /// The tap on the device sleeps during silence.
    struct Sleeping {
        std::string deviceName;
        bool operator==(const Sleeping&) const = default;
    };
    /// Waiting on the device; audio is not processed.
    struct Standby {
        std::string deviceName;
        bool operator==(const Standby&) const = default;
    };
    /// Bypassed because of a call.
    struct CallBypass {
        std::string deviceName;
        bool operator==(const CallBypass&) const = default;
    };
    /// Another process holds the device in exclusive mode.
    struct ExclusiveBypass {
        std::string deviceName;
        bool operator==(const ExclusiveBypass&) const = default;
    };
    /// The device switched to a multichannel format; processing is bypassed.
    struct SurroundBypass {
        std::string deviceName;
        int64_t channelCount = 0;
        bool operator==(const SurroundBypass&) const = default;
    };
    /// The taps deliver only silence, which points to a missing recording permission.
    struct PermissionSuspectedSilentTap {
        std::string deviceName;
        bool operator==(const PermissionSuspectedSilentTap&) const = default;
    };
    struct Error {
        std::string message;
        bool operator==(const Error&) const = default;
    };

    using Case = std::variant<Off, Active, Sleeping, Standby, CallBypass, ExclusiveBypass, SurroundBypass,
                              PermissionSuspectedSilentTap, Error>;
    Case value;

    EngineState() = default;
    template <class C, class = std::enable_if_t<std::is_constructible_v<Case, C&&>>>
    EngineState(C&& c) : value(std::forward<C>(c)) {}

    template <class C> bool is() const { return std::holds_alternative<C>(value); }
    bool isProcessingOrMonitoringAudio() const { return is<Active>() || is<PermissionSuspectedSilentTap>(); }
    /// The status line, e.g. "Speakers • 44.1 kHz +2" or the localized word, " • " and the device.
    std::string localizedLabel(AppLanguage lang) const;

    bool operator==(const EngineState&) const = default;
};

template <> struct json::Codec<EngineState> {
    static EngineState decode(const Value& v, const Path& p);
    static Value encode(const EngineState& s, const Path& p);
};

} // namespace tavrix
