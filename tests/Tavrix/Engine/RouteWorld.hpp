#pragma once
// The main-pipeline world with the controller's routing: a rule that sends an application to
// another output, the resolvers the controller sets, and a measure of what a device played.

#include "MainPipelineWorld.hpp"
#include "ToneMeasure.hpp"

#include <cmath>

namespace tavrix::test {

/// Decibels against the players' amplitude (0.25); −240 for silence.
inline double playedDB(double amplitude) { return 20 * std::log10(amplitude / 0.25 + 1e-12); }

inline EQPreset peakAt(double frequency, double gainDB) {
    EQPreset p = EQPreset::flat();
    EQBand b;
    b.id = UUID::random();
    b.name = "Peak";
    b.type = FilterType::peaking;
    b.freq = frequency;
    b.q = 1.0;
    b.gain = gainDB;
    p.bands = {b};
    return p;
}

struct RouteWorld : MainPipelineWorld {
    explicit RouteWorld(MachineSpec machineSpec = engineMachine()) : MainPipelineWorld(std::move(machineSpec)) {}

    /// The controller's mixer push with `key` routed to `uid` (none: back to the output), then
    /// the reconciliation that follows it.
    void route(const std::string& key, std::optional<std::string> uid) {
        AppMixerRule rule = AppMixerRule::defaultRule(key, key);
        rule.outputDeviceUID = std::move(uid);
        rules[key] = rule;
        pushMixerState(rules);
        withMixerInputsUnchanged(*engine);
        manual->runUntilIdle();
    }

    RoutePipeline* routeOn(const std::string& uid) const {
        const auto it = engine->state().routePipelines.find(uid);
        return it == engine->state().routePipelines.end() ? nullptr : it->second.get();
    }

    std::map<std::string, AppMixerRule> rules;
};

} // namespace tavrix::test
