#pragma once
// Power and silent-tap states of an engine on the simulated machine, reached the way the running
// program reaches them: the machine and its display sleep and wake, and the main tap listens to
// the players with the recording permission withheld.

#include "Tavrix/Engine/MainPipelineWorld.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace tavrix::test {

/// Switched on (with the default settings when it was off), then `epoch - 1` sleeps each ended
/// by a wake with the display awake, then a sleep ended by a wake with the display still asleep:
/// the wake of `epoch` is deferred, every earlier one was armed. No time passes, so neither a
/// readiness probe nor the fallback has run.
inline void givenDeferredDarkWake(EngineWorld& w, std::uint64_t epoch) {
    if (!w.engine->desiredOn()) {
        w.engine->setEnabled(true, {});
        w.manual->runUntilIdle();
    }
    for (std::uint64_t armed = 1; armed < epoch; ++armed) {
        w.hw->sleep(false);
        w.manual->runUntilIdle();
        w.hw->wake();
        w.manual->runUntilIdle();
    }
    w.hw->sleep();
    w.manual->runUntilIdle();
    w.hw->wake(true);
    w.manual->runUntilIdle();
    ASSERT_EQ(w.engine->state().wakeStateMachine.state, PowerState(PowerState::DarkWakeDeferred{epoch}));
    ASSERT_EQ(w.engine->state().wakeStateMachine.lastArmedSleepEpoch, epoch - 1);
}

/// Processing on (switched on by the test's owner of the engine) and the main tap hearing the
/// players: the idle ticks of the next 2 s verify live audio and report it.
inline void givenLiveAudioVerified(EngineWorld& w) {
    ASSERT_TRUE(w.engine->desiredOn());
    w.run(2.0);
    ASSERT_EQ(w.engine->state().silentTapDetector.state, SilentTapDetector::State::verifiedAudio);
    ASSERT_TRUE(w.engine->state().silentTapDetector.hasVerifiedLiveAudioSinceLaunch);
}

/// The recording permission silently withheld, then the main pipeline built anew (switched on
/// when it was off) and both players heard as exact zeros for 12 s of idle ticks: the suspicion
/// is raised and reported.
inline void givenSilentTapSuspected(MainPipelineWorld& w) {
    w.hw->setRecordingPermission(RecordingPermission::silentlyDenied);
    if (w.engine->desiredOn()) {
        w.engine->evaluateOutputDevice();
        w.manual->runUntilIdle();
    } else {
        w.switchOn();
    }
    w.run(12.0);
    ASSERT_EQ(w.engine->state().silentTapDetector.state,
              SilentTapDetector::State::permissionSuspectedSilentTap);
    ASSERT_TRUE(w.engine->state().lastReportedSilentTapSuspected);
}

} // namespace tavrix::test
