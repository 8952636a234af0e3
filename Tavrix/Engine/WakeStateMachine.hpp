#pragma once
// The engine's power model. Each sleep announcement opens a new sleep epoch; a wake is armed at
// most once per epoch, and a wake with the display still asleep (a dark wake) is deferred until
// the display wakes or a bounded fallback fires. Delayed steps carry the epoch they were armed
// for, so a late callback of an earlier sleep does nothing. A value; main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tavrix {

struct PowerState {
    /// The Mac announced sleep; the pipelines are released.
    struct Sleeping {
        std::uint64_t epoch = 0;
        bool operator==(const Sleeping&) const = default;
    };
    /// The system woke with the display asleep; arming is deferred.
    struct DarkWakeDeferred {
        std::uint64_t epoch = 0;
        bool operator==(const DarkWakeDeferred&) const = default;
    };
    /// The wake is armed; the readiness probe runs.
    struct WakeProbing {
        std::uint64_t epoch = 0;
        bool operator==(const WakeProbing&) const = default;
    };
    /// Normal operation, and the state at launch.
    struct Awake {
        bool operator==(const Awake&) const = default;
    };

    using Case = std::variant<Sleeping, DarkWakeDeferred, WakeProbing, Awake>;
    Case value = Awake{};

    PowerState() = default;
    template <class C, class = std::enable_if_t<std::is_constructible_v<Case, C&&>>>
    PowerState(C&& c) : value(std::forward<C>(c)) {}

    template <class C> bool is() const { return std::holds_alternative<C>(value); }
    /// The engine acts on listeners, timers and probes only in these two states.
    bool isWakeProbingOrAwake() const { return is<WakeProbing>() || is<Awake>(); }
    /// "sleeping(epoch=N)", "darkWakeDeferred(epoch=N)", "wakeProbing(epoch=N)" or "awake".
    std::string description() const;

    bool operator==(const PowerState&) const = default;
};

/// What a wake notification asks the engine to do.
struct WakeArmResult {
    enum class Kind { deferredForDarkWake, armProbe };
    Kind kind = Kind::armProbe;
    std::uint64_t epoch = 0;
    /// "systemDidWake" or "screensDidWake" for armProbe; empty when deferred.
    std::string trigger;

    bool operator==(const WakeArmResult&) const = default;
};

struct WakeStateMachine {
    /// Sleep announcements handled since launch; 0 means the Mac has not slept.
    std::uint64_t sleepEpoch = 0;
    /// The last epoch for which a wake was armed.
    std::uint64_t lastArmedSleepEpoch = 0;
    PowerState state;

    /// The display woke: arms the probe when the current sleep has not been armed yet.
    std::optional<WakeArmResult> armForScreensDidWake();
    /// The system woke: defers while the display sleeps, else arms; nothing for a wake that
    /// belongs to no sleep, an epoch already armed, or a state already probing or awake.
    std::optional<WakeArmResult> armForSystemDidWake(bool displayAsleep);
    /// Processing switched on or off: awake, and a late wake of this epoch counts as armed.
    void settleAwake();

    bool operator==(const WakeStateMachine&) const = default;
};

} // namespace tavrix
