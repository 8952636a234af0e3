/*
 * Puts wake state machines into chosen states, sends them system and screen wakes, and checks the
 * returned arm result, the power state and the armed epoch. Two counters carry the logic:
 * sleepEpoch numbers the current sleep and lastArmedSleepEpoch the last one a probe was armed for,
 * so equal values mean that this sleep has had its probe. The table covers single wakes, and the
 * tests after it cover sequences where an earlier call decides the result of a later one.
 */
#include "Tavrix/Engine/WakeStateMachine.hpp"

#include <gtest/gtest.h>

namespace tavrix {
namespace {

using Kind = WakeArmResult::Kind;

// Sets the fields directly to those of a machine in its given sleep with no probe armed yet:
// asleepAt(3) has sleepEpoch 3 and lastArmedSleepEpoch 2. The epoch must be at least 1, because 0
// - 1 wraps around in an unsigned type.
WakeStateMachine asleepAt(std::uint64_t epoch) {
    WakeStateMachine m;
    m.sleepEpoch = epoch;
    m.lastArmedSleepEpoch = epoch - 1;
    m.state = PowerState::Sleeping{epoch};
    return m;
}

TEST(WakeStateMachine, WakesAreArmedOncePerSleepAndDeferredWhileTheDisplaySleeps) {
    struct Case {
        const char* name;
        WakeStateMachine machine;
        bool screens; // screens-did-wake, else did-wake
        bool displayAsleep;
        std::optional<WakeArmResult> expected;
        PowerState after;
    };
    WakeStateMachine deferred = asleepAt(1);
    deferred.state = PowerState::DarkWakeDeferred{1};
    // The state still says Sleeping, but both counters are 1, so it is the counter that holds back
    // a second probe.
    WakeStateMachine armed = asleepAt(1);
    armed.lastArmedSleepEpoch = 1;
    // By its counters (2 and 1) this machine could still be armed. Its state belongs to epoch 1,
    // though, and that mismatch alone stops both kinds of wake.
    WakeStateMachine otherEpoch = asleepAt(2);
    otherEpoch.state = PowerState::Sleeping{1};
    const Case cases[] = {
        {"did-wake before any sleep", WakeStateMachine{}, false, false, std::nullopt, PowerState::Awake{}},
        {"did-wake", asleepAt(1), false, false, WakeArmResult{Kind::armProbe, 1, "systemDidWake"},
         PowerState::WakeProbing{1}},
        {"second did-wake for one sleep", armed, false, false, std::nullopt, PowerState::Sleeping{1}},
        {"did-wake with the display asleep", asleepAt(1), false, true,
         WakeArmResult{Kind::deferredForDarkWake, 1, ""}, PowerState::DarkWakeDeferred{1}},
        {"did-wake while deferred, display still asleep", deferred, false, true, std::nullopt,
         PowerState::DarkWakeDeferred{1}},
        {"did-wake while deferred, display awake", deferred, false, false,
         WakeArmResult{Kind::armProbe, 1, "systemDidWake"}, PowerState::WakeProbing{1}},
        {"screens-did-wake while deferred", deferred, true, false, WakeArmResult{Kind::armProbe, 1, "screensDidWake"},
         PowerState::WakeProbing{1}},
        {"screens-did-wake while awake", WakeStateMachine{}, true, false, std::nullopt, PowerState::Awake{}},
        {"a state of another epoch", otherEpoch, false, false, std::nullopt, PowerState::Sleeping{1}},
        {"screens-did-wake of another epoch", otherEpoch, true, false, std::nullopt, PowerState::Sleeping{1}},
    };
    // Each case is copied because arming changes the machine and the table is const.
    for (Case c : cases) {
        const auto result = c.screens ? c.machine.armForScreensDidWake() : c.machine.armForSystemDidWake(c.displayAsleep);
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(c.machine.state, c.after) << c.name;
        // A deferral is left out here because it leaves lastArmedSleepEpoch one behind, which is
        // what allows a later wake to arm.
        if (result && result->kind == Kind::armProbe) {
            EXPECT_EQ(c.machine.lastArmedSleepEpoch, c.machine.sleepEpoch) << c.name;
        }
    }
}

TEST(WakeStateMachine, ADeferredWakeThenTheScreensWakingArmsTheProbe) {
    WakeStateMachine m = asleepAt(1);
    EXPECT_EQ(m.armForSystemDidWake(true), (WakeArmResult{Kind::deferredForDarkWake, 1, ""}));
    EXPECT_EQ(m.lastArmedSleepEpoch, 0u) << "deferring arms nothing";
    EXPECT_EQ(m.armForScreensDidWake(), (WakeArmResult{Kind::armProbe, 1, "screensDidWake"}));
    EXPECT_EQ(m.state, PowerState(PowerState::WakeProbing{1}));
    EXPECT_FALSE(m.armForSystemDidWake(false)) << "the late did-wake counts as armed";
}

TEST(WakeStateMachine, SwitchingProcessingSettlesAwakeWithTheEpochArmed) {
    WakeStateMachine m = asleepAt(3);
    // Settling moves lastArmedSleepEpoch from 2 to 3, so a screen wake that arrives afterwards
    // finds this sleep already dealt with.
    m.settleAwake();
    EXPECT_EQ(m.state, PowerState(PowerState::Awake{}));
    EXPECT_EQ(m.lastArmedSleepEpoch, 3u);
    EXPECT_FALSE(m.armForScreensDidWake());
}

TEST(PowerState, TextFormsNameTheCaseAndEpoch) {
    EXPECT_EQ(PowerState(PowerState::Sleeping{2}).description(), "sleeping(epoch=2)");
    EXPECT_EQ(PowerState(PowerState::DarkWakeDeferred{3}).description(), "darkWakeDeferred(epoch=3)");
    // The largest 64-bit value shows that the epoch is printed unsigned; a signed conversion would
    // give -1.
    EXPECT_EQ(PowerState(PowerState::WakeProbing{18446744073709551615ull}).description(),
              "wakeProbing(epoch=18446744073709551615)");
    EXPECT_EQ(PowerState().description(), "awake");
}

} // namespace
} // namespace tavrix
