/*
 * Tests automatic ducking, which lowers other applications while one of them records from an
 * input. The fake hardware starts or ends a recording, the manual clock lets the controller notice
 * it, and the tests compare the controller's state with the mixer inputs handed to the engine.
 * Lifting is delayed by a work item after a call ends, but happens at once when the microphone is
 * locked or the feature is switched off. The last two tests cover the depth and warm ducking
 * settings and need no call.
 */
#include "ControllerWorld.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavrix::test {
namespace {

constexpr std::int32_t callPID = 503;
const std::string callKey = "us.zoom.xos";

MachineSpec callMachine() {
    MachineSpec m = controllerMachine();
    ProcessSpec call;
    call.pid = callPID;
    call.bundleID = callKey;
    call.executablePath = "/Applications/zoom.us.app/Contents/MacOS/zoom.us";
    m.processes.push_back(call);
    return m;
}

// Adds the call process to the standard machine and switches ducking on through its toggle, which
// relies on the feature being off in the starting settings. The counters are cleared afterwards so
// that tests count only their own notifications.
struct DuckingWorld : StartedControllerWorld {
    DuckingWorld() : StartedControllerWorld(false, callMachine()) {
        command(UICommand::ToggleAutoDucking{});
        resetCounts();
    }
    /// Moves the clock in small steps until the controller has seen the call's end.
    void endCall() {
        hw->setRecording(callPID, false);
        // Steps of 10 ms, at most 0.5 s in all, stop as soon as the restore is scheduled. The
        // caller therefore knows the start of the restore delay to within one step, which the
        // timing checks depend on.
        for (int i = 0; i < 50 && !controller->state().duckRestoreWorkItem; ++i)
            manual->advance(0.01);
        ASSERT_TRUE(controller->state().duckRestoreWorkItem);
    }
    void startCall() {
        hw->setRecording(callPID, true);
        // The controller learns of the recording only as the clock moves, so this leaves it 0.2 s
        // to react.
        manual->advance(0.2);
    }
};

TEST(CoreControllerDucking, ACallDucksTheOthersAtOnceAndLiftsOneAndAHalfSecondsAfterItEnds) {
    DuckingWorld w;
    auto& c = *w.controller;
    ASSERT_TRUE(c.state().autoDuckingEnabled);
    w.startCall();
    EXPECT_TRUE(c.state().isAutoDuckingActive);
    EXPECT_EQ(c.state().duckingExemptKeys, std::set<std::string>{callKey});
    EXPECT_TRUE(c.state().engine->state().inputs.mixer.duckingActive);
    EXPECT_EQ(c.state().engine->state().inputs.mixer.duckingExemptKeys, c.state().duckingExemptKeys);
    EXPECT_TRUE(c.isFocusBubbleActive());
    EXPECT_GE(w.stateChanges, 1);

    w.endCall();
    // The restore delay of 1.5 s began during the last step of endCall. At 1.4 s it is still
    // running, and the further 0.11 s brings the total to 1.51 s, just past it.
    w.manual->advance(1.4);
    EXPECT_TRUE(c.state().isAutoDuckingActive) << "not before 1.5 s";
    w.manual->advance(0.11);
    EXPECT_FALSE(c.state().isAutoDuckingActive);
    EXPECT_TRUE(c.state().duckingExemptKeys.empty());
    EXPECT_FALSE(c.state().engine->state().inputs.mixer.duckingActive);
}

TEST(CoreControllerDucking, ASecondInputUserJoinsTheExemptSet) {
    DuckingWorld w;
    auto& c = *w.controller;
    w.startCall();
    w.resetCounts();
    w.hw->setRecording(502, true);
    w.manual->advance(0.2);
    EXPECT_TRUE(c.state().isAutoDuckingActive);
    // The set must hold both keys: a second recording application is added to the first and does
    // not replace it.
    EXPECT_EQ(c.state().duckingExemptKeys, (std::set<std::string>{callKey, "com.example.voice"}));
    EXPECT_EQ(c.state().engine->state().inputs.mixer.duckingExemptKeys, c.state().duckingExemptKeys);
    EXPECT_GE(w.stateChanges, 1);
}

TEST(CoreControllerDucking, ANewCallWithinTheRestoreDelayKeepsTheDucking) {
    DuckingWorld w;
    auto& c = *w.controller;
    w.startCall();
    w.endCall();
    w.manual->advance(0.8);
    // The new call is seen 0.8 + 0.2 = 1.0 s into the delay, before the 1.5 s are over, so the
    // pending restore must be cancelled.
    w.startCall();
    EXPECT_FALSE(c.state().duckRestoreWorkItem);
    // Three more seconds go well past the moment the old restore would have fired, so a work item
    // that was dropped from the state but still ran would show up here.
    for (int i = 0; i < 30; ++i) {
        w.manual->advance(0.1);
        ASSERT_TRUE(c.state().isAutoDuckingActive) << "lifted after " << (i + 1) * 0.1 << " s";
    }
}

TEST(CoreControllerDucking, LockingTheMicrophoneLiftsTheDuckingAtOnce) {
    DuckingWorld w;
    auto& c = *w.controller;
    w.startCall();
    ASSERT_TRUE(c.state().isAutoDuckingActive);
    // The lock is set on the manager and not by a command, so the controller has to hear of it
    // through the manager's report. The short advance delivers that, and is far too short for the
    // 1.5 s restore.
    c.state().micLockManager->setLocked(true);
    w.manual->advance(0.01);
    ASSERT_TRUE(c.state().isMicLocked);
    EXPECT_FALSE(c.state().isAutoDuckingActive);
    EXPECT_FALSE(c.state().duckRestoreWorkItem);
    EXPECT_FALSE(c.state().engine->state().inputs.mixer.duckingActive);
}

TEST(CoreControllerDucking, SwitchingTheFeatureOffLiftsAndSavesIt) {
    DuckingWorld w;
    auto& c = *w.controller;
    w.startCall();
    w.command(UICommand::ToggleAutoDucking{});
    EXPECT_FALSE(c.state().isAutoDuckingActive);
    // The save is debounced and then written on a queue, so both waits are needed before the file
    // can be read.
    w.manual->advance(SettingsPersistence::debounceSeconds + 0.01);
    c.state().persistence->waitForQueuedWrites();
    EXPECT_FALSE(w.settings.load().mixer.autoDuckingEnabled);
    // The process never stopped recording, so switching the feature on must duck immediately,
    // without the clock moving.
    w.command(UICommand::ToggleAutoDucking{});
    EXPECT_TRUE(c.state().isAutoDuckingActive) << "the call still runs";
}

TEST(CoreControllerDucking, TheDepthIsClampedAndASmallChangeIsIgnored) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        // The stored depth stays within 3 to 24 dB and NaN becomes 12. A step of 0.04 is too small
        // to store, and 40 from 24 clamps to the value already held, so neither notifies.
        double from, to, stored;
        bool changes;
    } cases[] = {{12, 12.04, 12, false}, {12, 30, 24, true}, {12, 1, 3, true}, {6, nan, 12, true}, {24, 40, 24, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.to);
        StartedControllerWorld w;
        auto& c = *w.controller;
        w.command(UICommand::SetDuckingDepthDB{k.from});
        ASSERT_EQ(c.state().duckingDepthDB, k.from);
        w.resetCounts();
        w.command(UICommand::SetDuckingDepthDB{k.to});
        EXPECT_EQ(c.state().duckingDepthDB, k.stored);
        EXPECT_EQ(w.stateChanges, k.changes ? 1 : 0);
        if (k.changes) {
            EXPECT_EQ(c.state().engine->state().inputs.mixer.duckingDepthDB, k.stored);
        }
    }
}

TEST(CoreControllerDucking, WarmDuckingIsHandedToTheEngine) {
    StartedControllerWorld w;
    auto& c = *w.controller;
    // The starting value is read and not assumed, so the check holds whichever default the setting
    // has.
    const bool was = c.state().warmDuckingEnabled;
    w.command(UICommand::ToggleWarmDucking{});
    EXPECT_EQ(c.state().engine->state().inputs.mixer.warmDuckingEnabled, !was);
    EXPECT_EQ(w.stateChanges, 1);
}

} // namespace
} // namespace tavrix::test
