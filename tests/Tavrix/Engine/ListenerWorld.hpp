#pragma once
// A switched-on engine whose notifications the test raises through the machine's controls,
// with readers of what the engine did: main starts, evaluations and pending rebuilds.

#include "MainPipelineWorld.hpp"

#include "Tavrix/Devices/AudioObjectProperties.hpp"

#include <string>
#include <vector>

namespace tavrix::test {

/// The players of engineMachine, paused, so an evaluation parks in idle standby and makes no
/// pipeline whose own listeners would answer too.
inline MachineSpec quietMachineWith(std::vector<DeviceSpec> devices) {
    MachineSpec m = machineWith(std::move(devices));
    for (auto& p : m.processes) p.playing = false;
    return m;
}

/// An aggregate that plays to all its sub-devices at once rather than chaining them.
inline DeviceSpec stackedAggregate(std::string uid, std::vector<std::string> subs, std::string master) {
    DeviceSpec d = aggregateDevice(std::move(uid), std::move(subs), std::move(master));
    d.stacked = true;
    return d;
}

struct ListenerWorld : MainPipelineWorld {
    using MainPipelineWorld::MainPipelineWorld;

    /// Delivers what the machine raised: the HAL-event blocks and their main-thread steps.
    void deliver() { manual->runUntilIdle(); }
    int mainStarts() const { return logCount("Main Tap started on"); }
    /// Full evaluations so far (each reads and reports the output's rate).
    int evaluations() const { return int(reportedRates.size()); }

    /// The evaluation count `delay` seconds from now, checked just before and just after.
    void expectEvaluationAfter(double delay) {
        const int before = evaluations();
        manual->advance(delay - 0.005);
        EXPECT_EQ(evaluations(), before) << "not before " << delay << " s";
        manual->advance(0.01);
        EXPECT_EQ(evaluations(), before + 1) << "at " << delay << " s";
    }
    void expectNoEvaluationWithin(double seconds) {
        const int before = evaluations();
        manual->advance(seconds);
        EXPECT_EQ(evaluations(), before);
    }

    AudioObjectID ourAggregate() const {
        const auto aggregates = hw->ourAggregates();
        return aggregates.empty() ? noObject : aggregates.front();
    }
    std::string uidOf(AudioObjectID object) const {
        return audioObjectString(object, selector::deviceUID, scope::global).value_or("");
    }
};

} // namespace tavrix::test
