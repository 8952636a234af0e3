/*
 * Decides whether a wake notification starts a probe, by comparing the sleep epoch with the last
 * armed one and with the epoch held in the state. Both arming methods end in arm, which records
 * the epoch, so the first notification to arm wins and a later one gets nullopt. Before that,
 * sleepEpoch must have been raised and the state set to Sleeping with the same epoch.
 */
#include "Tavrix/Engine/WakeStateMachine.hpp"

namespace tavrix {

std::string PowerState::description() const {
    struct Describe {
        std::string operator()(const Sleeping& s) const { return "sleeping(epoch=" + std::to_string(s.epoch) + ")"; }
        std::string operator()(const DarkWakeDeferred& s) const {
            return "darkWakeDeferred(epoch=" + std::to_string(s.epoch) + ")";
        }
        std::string operator()(const WakeProbing& s) const {
            return "wakeProbing(epoch=" + std::to_string(s.epoch) + ")";
        }
        std::string operator()(const Awake&) const { return "awake"; }
    };
    // A new alternative needs its own overload in Describe, or this does not compile.
    return std::visit(Describe{}, value);
}

namespace {

WakeArmResult arm(WakeStateMachine& m, const char* trigger) {
    m.lastArmedSleepEpoch = m.sleepEpoch;
    m.state = PowerState::WakeProbing{m.sleepEpoch};
    return {WakeArmResult::Kind::armProbe, m.sleepEpoch, trigger};
}

} // namespace

std::optional<WakeArmResult> WakeStateMachine::armForScreensDidWake() {
    const std::uint64_t e = sleepEpoch;
    // With sleepEpoch 3 and lastArmedSleepEpoch 2 the wake may be armed; arm then sets the latter
    // to 3, and a second call stops here.
    if (e == 0 || lastArmedSleepEpoch >= e) return std::nullopt;
    const auto* sleeping = std::get_if<PowerState::Sleeping>(&state.value);
    const auto* deferred = std::get_if<PowerState::DarkWakeDeferred>(&state.value);
    if (!(sleeping && sleeping->epoch == e) && !(deferred && deferred->epoch == e)) return std::nullopt;
    return arm(*this, "screensDidWake");
}

std::optional<WakeArmResult> WakeStateMachine::armForSystemDidWake(bool displayAsleep) {
    const std::uint64_t e = sleepEpoch;
    if (e == 0 || lastArmedSleepEpoch >= e || state.isWakeProbingOrAwake()) return std::nullopt;
    if (const auto* sleeping = std::get_if<PowerState::Sleeping>(&state.value)) {
        if (sleeping->epoch != e) return std::nullopt;
        if (displayAsleep) {
            state = PowerState::DarkWakeDeferred{e};
            return WakeArmResult{WakeArmResult::Kind::deferredForDarkWake, e, {}};
        }
        return arm(*this, "systemDidWake");
    }
    // std::get cannot throw here, because the checks above have ruled out the other three
    // alternatives.
    const auto& deferred = std::get<PowerState::DarkWakeDeferred>(state.value);
    if (deferred.epoch != e || displayAsleep) return std::nullopt;
    return arm(*this, "systemDidWake");
}

void WakeStateMachine::settleAwake() {
    state = PowerState::Awake{};
    lastArmedSleepEpoch = sleepEpoch;
}

} // namespace tavrix
