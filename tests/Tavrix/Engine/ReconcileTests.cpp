/*
 * Pushes inputs to the engine and checks what reconciliation makes of them: start the main
 * pipeline, leave it, restart it, release it or wait. Most tests put the engine into a state by
 * hand, then push the held mixer inputs unchanged, which makes the engine reconcile without giving
 * it anything new. What was decided is read from the phase, the operation token, the tap keys, the
 * timers and the log. Starts and teardowns finish only when the world delivers its queued work, so
 * the checks before and after a delivery look at different stages.
 */
#include "ListenerWorld.hpp"
#include "PlanFixtures.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/PushedEngineInputs.hpp"
#include "TestSupport/DSPProcessorTestAccess.hpp"
#include "TestSupport/MainPipelineBuilders.hpp"
#include "TestSupport/PowerAndSilentTapStates.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

/// Frames of silence the main render would have counted over `seconds` at 48 kHz.
void setSilence(ProcessTapEngine& e, double seconds) {
    // 6 seconds become 288000 frames. The counter is set rather than added to, so a later call
    // replaces the earlier silence.
    tavrix::test::writableSharedWords(*e.state().dsp).atomicSilentFrames.store(std::uint64_t(seconds * 48000),
                                                                       std::memory_order_relaxed);
}

/// A switched-on engine whose main pipeline was torn down since, so reconciliation decides anew.
struct TornDownWorld : ListenerWorld {
    // The engine stays wanted on, only its pipeline is gone. The delivery finishes the teardown,
    // so each test begins with no work in flight.
    explicit TornDownWorld(MachineSpec machineSpec = engineMachine()) : ListenerWorld(std::move(machineSpec)) {
        switchOn();
        EngineTestAccess::sleepMainTap(*engine);
        deliver();
    }
};

TEST(Reconcile, WhileAsleepOrSwitchedOffNothingIsPlannedOrStarted) {
    struct Case {
        const char* name;
        std::function<void(ProcessTapEngine&)> set;
    };
    const Case cases[] = {
        {"asleep", [](ProcessTapEngine& e) { EngineTestAccess::setPowerState(e, PowerState::Sleeping{1}); }},
        {"off", [](ProcessTapEngine& e) { EngineTestAccess::setDesiredOn(e, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TornDownWorld w;
        auto& e = *w.engine;
        c.set(e);
        // The flag is cleared and the device cache emptied so that a plan would leave a trace,
        // either in the flag or as a new fetch.
        heldState(e).lastPlanNeedsMain = false;
        EngineTestAccess::outputDeviceCache(e).invalidate();
        const std::uint64_t fetches = EngineTestAccess::outputDeviceCache(e).providerFetchCount();
        const std::size_t states = w.states.size();
        // Even a forced start must not get past these two states.
        EngineTestAccess::reconcilePipelines(e, true);
        EXPECT_FALSE(e.state().lastPlanNeedsMain) << "no plan was made";
        EXPECT_EQ(EngineTestAccess::outputDeviceCache(e).providerFetchCount(), fetches);
        EXPECT_NE(e.mainPhase(), MainPhase::starting);
        EXPECT_EQ(w.states.size(), states);
        EngineTestAccess::setDesiredOn(e, true);
        EngineTestAccess::setPowerState(e, PowerState::Awake{});
    }
}

TEST(Reconcile, AudioDuringADeferredDarkWakeArmsTheWakeOncePerEpoch) {
    struct Case {
        const char* name;
        bool playing;
        std::uint64_t lastArmed;
        bool arms;
    };
    const Case cases[] = {
        {"audio, new epoch", true, 2, true},
        {"audio, epoch already armed", true, 3, false},
        {"silence", false, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TornDownWorld w(c.playing ? engineMachine() : quietMachineWith(engineMachine().devices));
        auto& e = *w.engine;
        // The wake is deferred at sleep epoch 3 and epoch 2 was the last one armed, so audio may
        // arm it unless the case says that 3 was armed already.
        givenDeferredDarkWake(w, 3);
        // No order of notifications arms an epoch whose wake still waits; the guard holds anyway.
        if (c.lastArmed != 2) heldState(e).wakeStateMachine.lastArmedSleepEpoch = c.lastArmed;
        (void)EngineTestAccess::outputDeviceCache(e).devices();
        // The cache was filled just before, so the second devices() call fetches again only if the
        // push in between invalidated it: one more fetch when the wake is armed, none otherwise.
        const std::uint64_t fetches = EngineTestAccess::outputDeviceCache(e).providerFetchCount();
        withMixerInputsUnchanged(e);
        (void)EngineTestAccess::outputDeviceCache(e).devices();
        if (c.arms) {
            EXPECT_EQ(e.state().wakeStateMachine.state, PowerState(PowerState::WakeProbing{3}));
            EXPECT_EQ(e.state().wakeStateMachine.lastArmedSleepEpoch, 3u);
            EXPECT_EQ(w.logCount("Active audio detected during darkWakeDeferred (epoch=3) -> arming wake "
                                 "(darkWakeFallback)"),
                      1);
            EXPECT_EQ(EngineTestAccess::outputDeviceCache(e).providerFetchCount(), fetches + 1)
                << "the device cache was invalidated";
        } else {
            EXPECT_EQ(e.state().wakeStateMachine.state, PowerState(PowerState::DarkWakeDeferred{3}));
            EXPECT_EQ(e.state().wakeStateMachine.lastArmedSleepEpoch, c.lastArmed);
            EXPECT_EQ(w.logCount("Active audio detected"), 0);
            EXPECT_EQ(EngineTestAccess::outputDeviceCache(e).providerFetchCount(), fetches);
        }
        EXPECT_NE(e.mainPhase(), MainPhase::starting) << "no plan or start in a dark wake";
    }
}

TEST(Reconcile, WithoutAnEvaluatedOutputOnlyTheEvaluationRuns) {
    TornDownWorld w;
    auto& e = *w.engine;
    // An empty UID means that no output has been evaluated yet, so there is no target to plan for;
    // reconciliation runs the evaluation, which fills it in.
    heldState(e).mainPipeline.targetUID.clear();
    const int evaluations = w.evaluations();
    withMixerInputsUnchanged(e);
    EXPECT_EQ(w.evaluations(), evaluations + 1);
    EXPECT_EQ(e.state().mainPipeline.targetUID, "Speakers");
}

TEST(Reconcile, ACallEndsAtThirtyTwoKilohertzOnAWiredOutputAndRebuilds) {
    ListenerWorld w(quietMachineWith({outputAt("Speakers", "Desk Speakers", 2, 32000)}));
    w.switchOn();
    auto& e = *w.engine;
    // The bypass of a call is set by hand while the wired output runs at 32000 Hz. That rate must
    // count as the end of the call here, or the bypass would stay on.
    heldState(e).mainPipeline.isCallBypassed = true;
    withMixerInputsUnchanged(e);
    EXPECT_EQ(w.logCount("Detected Bluetooth call end (sr=32000 Hz) -> rebuilding"), 1);
    w.expectEvaluationAfter(0.25);
    EXPECT_FALSE(e.state().mainPipeline.isCallBypassed);
}

TEST(Reconcile, AnExclusiveOwnerThatLeftResumesAndOneStillThereKeepsTheMainPipelineDown) {
    TornDownWorld w;
    auto& e = *w.engine;
    w.hw->setHogMode("Speakers", 4242);
    w.deliver();
    ASSERT_EQ(e.state().mainPipeline.hogModeOwnerPID, 4242);
    // The owner is still there, so reconciliation must neither report a release nor try to start
    // on a device it can't use.
    withMixerInputsUnchanged(e);
    EXPECT_EQ(w.logCount("Exclusive/Hog mode released on main output"), 0);
    EXPECT_NE(e.mainPhase(), MainPhase::starting);
    EXPECT_EQ(e.state().mainPipeline.aggID, noObject);

    // -1 means that no process owns the device. The owner kept in the state is now out of date,
    // and reconciliation has to find that out by asking the device.
    w.hw->setHogMode("Speakers", -1);
    EngineTestAccess::removeOutputDeviceListeners(e); // only reconciliation notices the release here
    w.deliver();
    withMixerInputsUnchanged(e);
    EXPECT_EQ(w.logCount("Exclusive/Hog mode released on main output -> resuming"), 1);
    EXPECT_EQ(e.state().mainPipeline.hogModeOwnerPID, std::nullopt);
    w.expectEvaluationAfter(0.2);
}

TEST(Reconcile, AStartInFlightForTheDesiredKeysIsNotRepeatedButReconciledAfter) {
    ListenerWorld w;
    auto& e = *w.engine;
    withApps(e, w.players());
    e.setEnabled(true, {});
    ASSERT_EQ(e.mainPhase(), MainPhase::starting);
    // The token identifies one start: unchanged means the same start goes on, changed means that
    // another has taken its place.
    const std::uint64_t token = e.state().mainPipeline.opToken;
    withMixerInputsUnchanged(e);
    EXPECT_EQ(e.state().mainPipeline.opToken, token) << "no second start";
    // The request isn't lost: these flags make the engine look again once the running start has
    // finished.
    EXPECT_TRUE(e.state().mainPipeline.needsReconcileAfterStart);
    EXPECT_TRUE(e.state().mainPipeline.needsRouteReconcileAfterPhaseB);

    // Other keys: the start is replaced.
    w.pushMixerState({{musicKey, volumeRule(musicKey, 0.5)}});
    // The new rule gives the music player a tap of its own, so the keys being started no longer
    // match the desired ones.
    withMixerInputsUnchanged(e);
    EXPECT_NE(e.state().mainPipeline.opToken, token);
    EXPECT_EQ(e.state().mainPipeline.pendingTapAppKeys, (std::vector<std::string>{musicKey, "__system__"}));
    w.deliver();
    // Two starts were begun but only one completes, because the first was replaced before its work
    // was delivered.
    EXPECT_EQ(w.mainStarts(), 1);
    EXPECT_FALSE(e.state().mainPipeline.needsReconcileAfterStart);
    EXPECT_EQ(e.state().mainPipeline.tapAppKeys, (std::vector<std::string>{musicKey, "__system__"}));
}

TEST(Reconcile, RightAfterATeardownAPlayingApplicationGetsAGraceCheckInsteadOfAStart) {
    TornDownWorld w;
    auto& e = *w.engine;
    // Still close to the teardown, when a player may be reported as running although its sound is
    // ending. The engine therefore looks again a little later instead of starting at once.
    w.manual->advance(0.2);
    withMixerInputsUnchanged(e);
    EXPECT_NE(e.mainPhase(), MainPhase::starting);
    EXPECT_TRUE(e.state().postTeardownGraceWorkItem);
    EXPECT_TRUE(e.state().runningListener);
    // Brackets the delay of the check, counted from the push: nothing after 0.195 s, started by
    // 0.205 s.
    w.manual->advance(0.195);
    EXPECT_NE(e.mainPhase(), MainPhase::starting);
    w.manual->advance(0.01);
    EXPECT_TRUE(e.mainPhase() == MainPhase::starting || e.state().mainPipeline.aggID != noObject)
        << "the grace check started it";
    EXPECT_FALSE(e.state().postTeardownGraceWorkItem);
    EXPECT_EQ(w.logCount("Audio woke up (process) -> starting main tap"), 1);
}

TEST(Reconcile, WhenOnlyExcludedOrRoutedApplicationsPlayNothingStartsAndTheRunningListenerWaits) {
    struct Case {
        const char* name;
        std::function<void(ListenerWorld&)> set;
    };
    const Case cases[] = {
        {"excluded",
         [](ListenerWorld& w) { withExcludedApps(*w.engine, {musicKey, voiceKey}); }},
        {"routed",
         [](ListenerWorld& w) {
             w.pushMixerState({{musicKey, routeRule(musicKey, "Headphones")}, {voiceKey, routeRule(voiceKey, "Headphones")}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TornDownWorld w;
        auto& e = *w.engine;
        // Well past the grace period, so the missing retry below is due to the applications and
        // not to the time.
        w.manual->advance(1.0);
        c.set(w);
        withMixerInputsUnchanged(e);
        EXPECT_NE(e.mainPhase(), MainPhase::starting);
        EXPECT_FALSE(e.state().postTeardownGraceWorkItem) << "no retry either";
        ASSERT_TRUE(e.state().runningListener);
        // The engine waits on the main output itself: when anything starts to play there, the
        // listener makes it plan again.
        EXPECT_EQ(e.state().runningListenerDevID, w.hw->deviceID("Speakers"));
        EXPECT_EQ(e.state().runningListener->selector, selector::deviceIsRunningSomewhere);
        EXPECT_EQ(e.state().pendingWakeTriggerLabel, std::nullopt);
    }
}

TEST(Reconcile, AForcedStartWithoutAPendingLabelIsADeviceWake) {
    TornDownWorld w;
    auto& e = *w.engine;
    EngineTestAccess::installRunningSomewhereListener(e);
    EngineTestAccess::reconcilePipelines(e, true);
    EXPECT_EQ(e.mainPhase(), MainPhase::starting);
    // Without a label from another trigger a forced start is put down to the device; the label and
    // the start time are kept while the start is under way.
    EXPECT_EQ(e.state().pendingWakeTriggerLabel, "device");
    EXPECT_EQ(e.state().pendingWakeStartUptime, w.manual->now());
    EXPECT_EQ(w.logCount("Audio woke up (device) -> starting main tap"), 1);
    EXPECT_TRUE(e.state().activityAssertion.token);
}

TEST(Reconcile, AMainPipelineThatMustNotRunIsReleasedAndTheRoutesAreReconciledAtOnce) {
    struct Case {
        const char* name;
        std::function<void(ProcessTapEngine&)> set;
    };
    const Case cases[] = {
        {"surround", [](ProcessTapEngine& e) { heldState(e).mainPipeline.isSurroundBypassed = true; }},
        {"nothing to process",
         [](ProcessTapEngine& e) {
             withMixerInputs(e, [](MixerPushInputs& in) {
                 // A bypass alone isn't enough: a rule left in place would still give the main
                 // pipeline something to do.
                 in.isBypassed = true;
                 in.mixerRules.clear();
             });
         }},
        {"no target", [](ProcessTapEngine& e) { heldState(e).mainPipeline.targetDeviceID = noObject; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListenerWorld w;
        w.switchOn();
        auto& e = *w.engine;
        ASSERT_NE(e.state().mainPipeline.aggID, noObject);
        // A label left by an earlier wake; the release must clear it, or the next start would be
        // logged with the wrong cause.
        heldState(e).pendingWakeTriggerLabel = "process";
        c.set(e);
        withMixerInputsUnchanged(e);
        EXPECT_EQ(e.state().mainPipeline.aggID, noObject);
        EXPECT_FALSE(e.state().runningListener);
        EXPECT_EQ(e.state().pendingWakeTriggerLabel, std::nullopt);
        // With no start in flight there is nothing to wait for, so the routes are reconciled in
        // the same call and no flag stays behind.
        EXPECT_FALSE(e.state().mainPipeline.needsRouteReconcileAfterPhaseB);
        EXPECT_FALSE(e.state().idleTimer);
        w.deliver();
        EXPECT_TRUE(w.leaks().noPipeline());
    }
}

TEST(Reconcile, ARunningMainPipelineWithTheDesiredKeysStaysAndOtherKeysRestartIt) {
    ListenerWorld w;
    w.switchOn();
    auto& e = *w.engine;
    const AudioObjectID main = e.state().mainPipeline.aggID;
    withMixerInputsUnchanged(e);
    // The same aggregate ID shows that the pipeline was kept and not rebuilt with equal keys,
    // which would have interrupted the sound.
    EXPECT_EQ(e.state().mainPipeline.aggID, main) << "nothing to change";
    EXPECT_NE(e.mainPhase(), MainPhase::starting);

    // Muting needs a tap of its own for the player, so the set of keys changes and the pipeline
    // has to be restarted.
    w.pushMixerState({{musicKey, mutedRule(musicKey)}});
    withMixerInputsUnchanged(e);
    EXPECT_EQ(e.mainPhase(), MainPhase::starting);
    w.deliver();
    EXPECT_EQ(e.state().mainPipeline.tapAppKeys, (std::vector<std::string>{musicKey, "__system__"}));
    EXPECT_EQ(w.mainStarts(), 2);
}

TEST(Reconcile, RecentSilenceEndsASoftStandbyAndLongerSilenceKeepsIt) {
    struct Case {
        double silentSeconds;
        bool stillSoft;
    };
    // The border is six seconds: 5.9 s is 283200 frames and ends the standby, while 6 s is 288000
    // frames and keeps it.
    const Case cases[] = {{0, false}, {5.9, false}, {6, true}, {35, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.silentSeconds);
        ListenerWorld w;
        w.switchOn();
        auto& e = *w.engine;
        // Six seconds of silence, as the idle tick measures it, enter the soft standby.
        setSilence(e, 6);
        givenIdleTick(w);
        ASSERT_TRUE(e.isInSoftSilentStandby());
        // Replaces the six seconds that led into the standby, as if the render had heard sound
        // since then for the shorter cases.
        setSilence(e, c.silentSeconds);
        withMixerInputsUnchanged(e);
        EXPECT_EQ(e.isInSoftSilentStandby(), c.stillSoft);
    }
}

TEST(Reconcile, ApplicationsThatPlayStaySplitOnlyWhileTheMainRenderIsNotLongSilent) {
    struct Case {
        double silentSeconds;
        std::vector<std::string> keys;
    };
    // After one second of silence a player that was split keeps its slot even without a rule,
    // which avoids a restart; after two seconds the record no longer holds and the player joins
    // the rest.
    const Case cases[] = {
        {1.0, {musicKey, "__system__"}},
        {2.0, {"__system__"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.silentSeconds);
        ListenerWorld w;
        w.pushMixerState({{musicKey, volumeRule(musicKey, 0.5)}});
        w.switchOn();
        auto& e = *w.engine;
        ASSERT_EQ(e.state().mainPipeline.tapAppKeys, (std::vector<std::string>{musicKey, "__system__"}));
        // The rule is gone; only the sticky record of a recent split can keep its slot.
        w.pushMixerState({});
        setSilence(e, c.silentSeconds);
        withMixerInputsUnchanged(e);
        // The restart with fewer taps is queued work, so the keys are compared only once it is
        // done.
        w.deliver();
        EXPECT_EQ(e.state().mainPipeline.tapAppKeys, c.keys);
    }
}

} // namespace
} // namespace tavrix::test
