/*
 * Exercises the standby in which a silent main pipeline keeps its aggregate and is woken by the
 * hardware, instead of being released. AutoStartWorld first plays two tones so that live audio
 * counts as verified, then the tests stop the players and let the silence grow until an idle tick
 * arms the standby. Arming takes a new operation token and restarts the aggregate on the lifecycle
 * queue; a completion then parks the pipeline, reports it awake or falls back to the standard
 * standby. Several tests call these steps directly, without draining the queue in between, to fix
 * an order that would otherwise be a race.
 */
#include "MainPipelineWorld.hpp"
#include "TestSupport/DSPProcessorTestAccess.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/MainPipelineBuilders.hpp"
#include "TestSupport/PushedEngineInputs.hpp"
#include "ToneMeasure.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace tavrix::test {
namespace {

// Starts after the number of seconds, so a match does not depend on the exact tick that armed the
// standby.
const std::string armingLine = "s silence -> arming TapAutoStart zero-CPU standby on 'Desk Speakers'";
const std::string wokeLine = "Main Tap woke seamlessly via TapAutoStart on 'Desk Speakers' (wake=0.0ms)";

/// The main pipeline built while both players play a tone, so live audio is verified.
struct AutoStartWorld : MainPipelineWorld {
    // Two seconds of tone give the detector its verified live audio, without which arming is
    // refused. The aggregate ID is kept so that tests can tell a pipeline that was parked and
    // woken from one that was rebuilt.
    AutoStartWorld() {
        switchOn();
        run(2.0);
        EXPECT_TRUE(e.state().mainPipeline.supportsAutoStartStandby);
        EXPECT_TRUE(e.state().silentTapDetector.hasVerifiedLiveAudioSinceLaunch);
        aggregate = e.state().mainPipeline.aggID;
    }
    void stopPlaying() {
        for (std::int32_t pid : {musicPID, voicePID}) hw->setPlaying(pid, false);
    }
    ProcessTapEngine& e = *engine;
    AudioObjectID aggregate = noObject;
};

TEST(AutoStartStandby, SilenceParksTheSameAggregateIdleUntilThePlayerReturnsWithItsTone) {
    AutoStartWorld w;
    w.stopPlaying();
    // The limit lies between 30 and 45 s of silence: other tests here stop at 30 s and find the
    // pipeline not yet parked.
    w.run(45.0);
    EXPECT_EQ(w.logCount(armingLine), 1);
    EXPECT_EQ(w.logCount("sleeping main tap"), 0);
    EXPECT_EQ(w.e.state().mainPipeline.aggID, w.aggregate);
    EXPECT_TRUE(w.e.mainIsAutoStartStandby());
    EXPECT_NE(w.e.mainPhase(), MainPhase::rearmingAutoStart);
    EXPECT_TRUE(w.e.state().mainPipeline.autoStartWakeListener);
    // While parked, the wake listener replaces the idle timer; after the wake the two swap back.
    EXPECT_FALSE(w.e.state().idleTimer);
    EXPECT_TRUE(w.lastStateAs<EngineState::Sleeping>() || w.lastStateAs<EngineState::Standby>());
    w.run(10.0);
    // The pipeline rendered before it was parked, so a count of zero shows both that the counter
    // was cleared and that nothing has run since.
    EXPECT_EQ(w.e.state().dsp->sharedWords().atomicTotalCallbacks.load(), 0u) << "no I/O calls while parked";

    w.hw->setPlaying(musicPID, true);
    w.run(0.5);
    EXPECT_EQ(w.logCount(wokeLine), 1);
    EXPECT_FALSE(w.e.mainIsAutoStartStandby());
    EXPECT_FALSE(w.e.state().mainPipeline.autoStartWakeListener);
    // The unchanged ID shows that the wake resumed the parked aggregate and built no new one.
    EXPECT_EQ(w.e.state().mainPipeline.aggID, w.aggregate);
    EXPECT_TRUE(w.e.state().idleTimer);
    EXPECT_GT(w.e.state().dsp->sharedWords().atomicTotalCallbacks.load(), 0u);
    EXPECT_LT(w.e.state().dsp->sharedWords().atomicSilentFrames.load(), 4096u)
        << "the player's tone reaches the render";
    EXPECT_TRUE(w.lastStateAs<EngineState::Active>());
}

// Starts from a world that would be allowed to arm and spoils one condition per case. Refusal must
// not leave the tap running: the same tick has to release it and arm the standard listener.
TEST(AutoStartStandby, IsRefusedWhereTheHardwareCannotWakeItOrThePermissionIsInDoubt) {
    using Prepare = std::function<void(ProcessTapEngine&)>;
    const std::vector<std::pair<const char*, Prepare>> cases = {
        {"Bluetooth output", [](ProcessTapEngine& e) { heldState(e).mainPipeline.isBluetoothOutput = true; }},
        {"stacked output", [](ProcessTapEngine& e) { heldState(e).mainPipeline.isStackedMultiOutput = true; }},
        {"global fallback tap", [](ProcessTapEngine& e) { heldState(e).mainPipeline.usedGlobalFallback = true; }},
        {"two main taps",
         [](ProcessTapEngine& e) {
             // Repeats the existing tap ID, which makes the count two without creating another
             // tap.
             heldState(e).mainPipeline.tapIDs.push_back(e.state().mainPipeline.tapIDs.front());
         }},
        {"equalizer bypassed",
         [](ProcessTapEngine& e) {
             // A rule on the rest keeps the main pipeline planned, on its one tap, with the
             // equalizer off.
             AppMixerRule r = AppMixerRule::defaultRule(std::string(AudioAppInfo::systemGroupKey), "System");
             r.volume = 0.5;
             withMixerInputs(e, [&](MixerPushInputs& in) {
                 in.mixerRules[r.appKey] = r;
                 in.isBypassed = true;
             });
         }},
        {"silent tap suspected",
         [](ProcessTapEngine& e) {
             EngineTestAccess::silentTapDetector(e).state =
                 SilentTapDetector::State::permissionSuspectedSilentTap;
         }},
        {"live audio never verified",
         [](ProcessTapEngine& e) {
             // The world's constructor has already verified live audio, so the case has to
             // withdraw it.
             EngineTestAccess::silentTapDetector(e).hasVerifiedLiveAudioSinceLaunch = false;
         }},
    };
    for (const auto& [name, prepare] : cases) {
        SCOPED_TRACE(name);
        // A new world per case keeps one spoiled condition from leaking into the next.
        AutoStartWorld w;
        w.stopPlaying();
        // A tick after the stop has seen the last non-zero cycles.
        w.run(2.0);
        prepare(w.e);
        // The silence of the release, without rendering it.
        tavrix::test::writableSharedWords(*w.e.state().dsp).atomicSilentFrames.store(std::uint64_t(40 * 48000));
        // The 40 * 48000 = 1920000 silent frames stored above are 40 s at 48 kHz, which is where
        // the 40.0s in the expected log line comes from. One tick has to make the whole decision.
        givenIdleTick(w);
        EXPECT_EQ(w.logCount("arming TapAutoStart"), 0);
        EXPECT_EQ(w.logCount("40.0s silence -> sleeping main tap on 'Desk Speakers'"), 1);
        EXPECT_EQ(w.e.state().mainPipeline.aggID, noObject);
        EXPECT_TRUE(w.e.state().runningListener);
    }
}

TEST(AutoStartStandby, AFailedReArmFallsBackToTheStandardStandby) {
    AutoStartWorld w;
    w.stopPlaying();
    w.run(30.0);
    // Injected after the players stop but before the silence is long enough to arm, so the start
    // that fails is the one made by the re-arm.
    w.hw->injectFailure({HardwareCall::startDevice, status::notRunning, std::nullopt, "", 1});
    w.run(15.0);
    EXPECT_EQ(w.logCount(armingLine), 1);
    EXPECT_EQ(w.logCount("Warn: TapAutoStart standby re-arm failed (err=" + std::to_string(status::notRunning) +
                         ") -> falling back to standard standby"),
              1);
    EXPECT_EQ(w.e.state().mainPipeline.aggID, noObject);
    EXPECT_FALSE(w.e.mainIsAutoStartStandby());
    EXPECT_FALSE(w.e.state().mainPipeline.autoStartWakeListener);
    EXPECT_TRUE(w.e.state().runningListener);
    // The fallback has to listen on the real output device, since the aggregate that would have
    // reported the wake is gone.
    EXPECT_EQ(w.e.state().runningListenerDevID, w.e.state().mainPipeline.targetDeviceID);
    // Runs what is still queued before leaks are counted, so that a pending release is not taken
    // for a leak.
    w.manual->runUntilIdle();
    EXPECT_TRUE(w.leaks().noPipeline());
}

TEST(AutoStartStandby, AReArmThatFindsThePipelinePlayingLeavesNoFlagBehind) {
    AutoStartWorld w;
    const std::uint64_t token = w.e.state().mainPipeline.opToken;
    // Arms while both players still play. The standby flag is set at once, before the outcome is
    // known, so the completion has to take it back.
    EngineTestAccess::armTapAutoStartStandby(w.e, "Desk Speakers");
    EXPECT_TRUE(w.e.mainIsAutoStartStandby());
    EXPECT_NE(w.e.state().mainPipeline.opToken, token);
    w.manual->runUntilIdle();
    EXPECT_FALSE(w.e.mainIsAutoStartStandby());
    EXPECT_NE(w.e.mainPhase(), MainPhase::rearmingAutoStart);
    EXPECT_TRUE(w.e.state().idleTimer);
    // Finding the pipeline already playing is not a wake, so no wake line may appear.
    EXPECT_EQ(w.logCount(wokeLine), 0);

    w.stopPlaying();
    w.run(45.0);
    EXPECT_EQ(w.logCount(armingLine), 1) << "a later silence still parks it";
    EXPECT_TRUE(w.e.mainIsAutoStartStandby());
    EXPECT_NE(w.e.mainPhase(), MainPhase::rearmingAutoStart);
}

TEST(AutoStartStandby, AWakeQueuedBehindAReArmLeavesTheWakeToTheReArmAndBlocksNothingLater) {
    AutoStartWorld w;
    w.stopPlaying();
    w.run(45.0);
    w.hw->setPlaying(musicPID, true);
    w.run(0.5);
    ASSERT_EQ(w.logCount(wokeLine), 1);
    w.stopPlaying();
    w.run(30.0);
    // The silence re-arms the pipeline while a hop of the first standby's wake listener is
    // still queued; its guard (same aggregate, standby set) holds again, so it runs the wake.
    EngineTestAccess::armTapAutoStartStandby(w.e, "Desk Speakers");
    // Nothing has drained the queue since the arming, so the re-arm is still in flight when this
    // wake arrives. If the wake ended the standby here, the re-arm's completion would meet a state
    // it did not expect.
    EngineTestAccess::handleAutoStartWake(w.e, "Desk Speakers");
    EXPECT_EQ(w.logCount(wokeLine), 1) << "the re-arm in flight decides";
    w.manual->runUntilIdle();
    EXPECT_NE(w.e.mainPhase(), MainPhase::rearmingAutoStart) << "the re-arm's completion was applied";
    // Both players are stopped, so the re-arm ends parked and with a listener in place for the
    // next wake.
    EXPECT_TRUE(w.e.mainIsAutoStartStandby());
    EXPECT_TRUE(w.e.state().mainPipeline.autoStartWakeListener);

    // The same keys are hot-updated at once, not held for a re-arm that never ends.
    withMixerInputsUnchanged(w.e);
    // A phase stuck in rearming would postpone this update and set the flag.
    EXPECT_FALSE(w.e.state().mainPipeline.needsReconcileAfterStart);

    w.hw->setPlaying(musicPID, true);
    w.run(0.5);
    EXPECT_EQ(w.logCount(wokeLine), 2);
    EXPECT_FALSE(w.e.mainIsAutoStartStandby());
    w.stopPlaying();
    w.run(45.0);
    EXPECT_EQ(w.logCount(armingLine), 2) << "a later silence parks it again";
    EXPECT_TRUE(w.e.mainIsAutoStartStandby());
    EXPECT_NE(w.e.mainPhase(), MainPhase::rearmingAutoStart);
}

TEST(AutoStartStandby, AnIdleTickDuringAHotUpdateDoesNotArm) {
    AutoStartWorld w;
    // Set by hand and held through 45 s of silence, enough to arm in the other tests.
    heldState(w.e).mainPipeline.isHotUpdating = true;
    const std::uint64_t token = w.e.state().mainPipeline.opToken;
    w.stopPlaying();
    w.run(45.0);
    EXPECT_EQ(w.logCount("arming TapAutoStart"), 0);
    EXPECT_EQ(w.logCount("sleeping main tap"), 0);
    // Arming takes a new token, as an earlier test shows; doing so here would make the hot
    // update's own completion look stale.
    EXPECT_EQ(w.e.state().mainPipeline.opToken, token) << "the hot update's token still matches";
    EXPECT_FALSE(w.e.mainIsAutoStartStandby());
    EXPECT_EQ(w.e.state().mainPipeline.aggID, w.aggregate);

    heldState(w.e).mainPipeline.isHotUpdating = false;
    // The silence went on growing while arming was held back, so the next ticks can arm without
    // another full wait.
    w.run(6.0);
    EXPECT_EQ(w.logCount(armingLine), 1);
    EXPECT_TRUE(w.e.mainIsAutoStartStandby());
}

TEST(AutoStartStandby, ReArmCompletionsOfAnEarlierOperationChangeNothing) {
    AutoStartWorld w;
    EngineTestAccess::armTapAutoStartStandby(w.e, "Desk Speakers");
    // The token of a re-arm that is overtaken by the rebuild below before its completion is handed
    // in.
    const std::uint64_t stale = w.e.state().mainPipeline.opToken;
    // The default output moves away and back: one rebuild on the speakers, under a new token.
    for (const char* uid : {"Headphones", "Speakers"}) {
        w.hw->setDefaultOutput(uid);
        w.manual->runUntilIdle();
    }
    w.manual->advance(0.25);
    w.manual->runUntilIdle();
    ASSERT_NE(w.e.state().mainPipeline.aggID, noObject);
    ASSERT_NE(w.e.state().mainPipeline.opToken, stale);
    ASSERT_EQ(w.e.state().mainPipeline.targetUID, "Speakers");
    const AudioObjectID fresh = w.e.state().mainPipeline.aggID;
    w.log.clear();
    // Only the token tells these completions from the current re-arm's.
    EngineTestAccess::setMainPhase(w.e, MainPhase::rearmingAutoStart);
    // Both completions carry the current aggregate ID and meet the phase they expect, so neither
    // of those can be the reason they are rejected. The first one also reports a failed start,
    // which would release the new pipeline if it were applied.
    EngineTestAccess::completeAutoStartRearm(w.e, stale, fresh, status::notRunning, "Desk Speakers", false);
    EngineTestAccess::completeAutoStartRearmNotNeeded(w.e, stale, fresh);
    EXPECT_TRUE(w.log.empty());
    EXPECT_EQ(w.e.state().mainPipeline.aggID, fresh);
    EXPECT_EQ(w.e.mainPhase(), MainPhase::rearmingAutoStart) << "untouched by a stale completion";
    // The phase was forced without a re-arm behind it, so no completion would ever settle it.
    EngineTestAccess::setMainPhase(w.e, MainPhase::settled);
}

// The running flag can lag the I/O the hardware already runs; the callbacks the processor
// counted since the re-arm's restart tell that audio flows.
TEST(AutoStartStandby, AReArmedAggregateWhoseIOAlreadyRanButReadsNotRunningIsNotParked) {
    AutoStartWorld w;
    w.stopPlaying();
    // More than a second of silence, so the re-arm restarts the aggregate.
    w.run(3.0);
    ASSERT_FALSE(w.e.mainIsAutoStartStandby());
    const std::string uid = audioObjectString(w.aggregate, selector::deviceUID, scope::global).value_or("");
    ASSERT_FALSE(uid.empty());
    // The UID limits the failure to this aggregate's running flag, which leaves the callback count
    // as the sign that audio flows.
    w.hw->injectFailure(
        {HardwareCall::getPropertyData, status::unspecified, selector::deviceIsRunning, uid, -1});
    w.hw->setPlaying(musicPID, true);

    EngineTestAccess::armTapAutoStartStandby(w.e, "Desk Speakers");
    // The restarted aggregate's I/O runs before the re-arm's outcome reaches the main thread.
    EngineTestAccess::lifecycleQueue(w.e).async([&w] { w.hw->step(4); });
    w.manual->runUntilIdle();
    EXPECT_EQ(w.logCount(wokeLine), 1);
    EXPECT_FALSE(w.e.mainIsAutoStartStandby());

    // Drops the sound captured before and during the re-arm, so the tone measured below was played
    // after it.
    w.hw->clearCaptures();
    w.run(3.0);
    EXPECT_FALSE(w.e.mainIsAutoStartStandby());
    EXPECT_TRUE(w.e.state().idleTimer) << "the idle ticks go on while audio flows";
    EXPECT_TRUE(w.e.state().activityAssertion.token);
    EXPECT_TRUE(w.lastStateAs<EngineState::Active>());
    EXPECT_GT(toneAmplitude(w.hw->capture("Speakers"), 440, 0.5, 0.5), 0.1) << "the player is heard";

    // A pause shorter than the silence that parks it does not park it either.
    w.stopPlaying();
    // A pipeline whose I/O never ran settles into standby within 2 s, as the last test shows. A 3
    // s pause would therefore reveal this one being mistaken for such a pipeline.
    w.run(3.0);
    EXPECT_EQ(w.logCount("settled into TapAutoStart"), 0);
    w.hw->setPlaying(musicPID, true);
    w.run(3.0);
    EXPECT_FALSE(w.e.mainIsAutoStartStandby());
    EXPECT_TRUE(w.e.state().idleTimer);
    EXPECT_TRUE(w.e.state().activityAssertion.token);
}

// A parked pipeline whose taps must change would start again; with only excluded players
// playing there is nothing for it to process.
TEST(AutoStartStandby, AParkedPipelineWithOnlyExcludedPlayersPlayingIsReleasedNotStartedAgain) {
    // Parks the pipeline, then excludes both players before they start again, so the output runs
    // while the tap has nothing to process. A rule for a further application then changes the
    // planned taps, which is what makes the engine choose between a restart and a release.
    AutoStartWorld w;
    w.stopPlaying();
    w.run(45.0);
    ASSERT_TRUE(w.e.mainIsAutoStartStandby());
    withExcludedApps(w.e, {musicKey, voiceKey});
    w.manual->runUntilIdle();
    for (std::int32_t pid : {musicPID, voicePID})
        w.hw->setPlaying(pid, true);
    w.manual->runUntilIdle();
    ASSERT_TRUE(w.e.mainIsAutoStartStandby()) << "the tap hears neither";
    // Start lines are compared with this count because building the world has already logged at
    // least one.
    const int starts = w.logCount("Main Tap started on");

    // A silent application with a rule of its own asks for a tap of its own.
    ProcessSpec quiet;
    quiet.pid = 531;
    quiet.bundleID = "com.example.quiet";
    AudioAppInfo app;
    app.appKey = quiet.bundleID;
    // The process is launched but never set playing, so it gives the pipeline no sound to process
    // either.
    app.processObjectIDs = {w.hw->launchProcess(quiet)};
    AppMixerRule half = AppMixerRule::defaultRule(app.appKey, "Quiet");
    // A volume other than the default is what makes the rule ask for a tap.
    half.volume = 0.5;
    withMixerInputs(w.e, [&](MixerPushInputs& in) {
        in.audioApps.push_back(app);
        in.mixerRules[app.appKey] = half;
    });
    w.manual->runUntilIdle();
    EXPECT_EQ(w.logCount("Main Tap started on"), starts);
    EXPECT_EQ(w.e.state().mainPipeline.aggID, noObject);
    EXPECT_NE(w.e.mainPhase(), MainPhase::starting);
    // The selector shows that this is the standard standby's listener on the output, not a wake
    // listener on an aggregate.
    EXPECT_TRUE(w.e.state().runningListener &&
                w.e.state().runningListener->selector == selector::deviceIsRunningSomewhere);
    EXPECT_FALSE(w.e.state().activityAssertion.token);
    w.run(2.0);
    EXPECT_EQ(w.logCount("Main Tap started on"), starts) << "and nothing starts it later";
}

// The reconciliation's own look at the parked aggregate, for a wake whose notice was lost.
TEST(AutoStartStandby, AReconciliationWakesAParkedAggregateThatReadsRunningWithoutItsListener) {
    AutoStartWorld w;
    w.stopPlaying();
    w.run(45.0);
    ASSERT_TRUE(w.e.mainIsAutoStartStandby());
    // A reference into the engine's own state, so resetting it below takes the listener away from
    // the engine.
    std::optional<AudioListenerToken>& listener = heldState(w.e).mainPipeline.autoStartWakeListener;
    ASSERT_TRUE(listener);
    (void)listener->remove();
    // The listener is first removed from the hardware and then dropped, so no notice of the coming
    // wake can arrive through it.
    listener.reset();

    w.hw->setPlaying(musicPID, true);
    w.run(0.5);
    // Confirms the mismatch under test: the hardware runs the aggregate while the engine still
    // holds it parked.
    ASSERT_EQ(audioObjectUInt32(w.aggregate, selector::deviceIsRunning, scope::global).value_or(0), 1u);
    ASSERT_EQ(w.logCount(wokeLine), 0) << "nothing else noticed the wake";
    ASSERT_TRUE(w.e.mainIsAutoStartStandby());

    EngineTestAccess::reconcilePipelines(w.e, false);
    EXPECT_EQ(w.logCount(wokeLine), 1);
    EXPECT_FALSE(w.e.mainIsAutoStartStandby());
    EXPECT_EQ(w.e.state().mainPipeline.aggID, w.aggregate) << "the same aggregate plays on";
    EXPECT_TRUE(w.e.state().idleTimer);
}

TEST(AutoStartStandby, APipelineWhoseIONeverRanSettlesAndWakesWithThePlayer) {
    AutoStartWorld w;
    w.stopPlaying();
    // Releases the pipeline directly with no player left, so the reconciliation below builds a new
    // one that has never received I/O.
    EngineTestAccess::sleepMainTap(w.e);
    w.manual->runUntilIdle();
    EngineTestAccess::reconcilePipelines(w.e, true);
    w.manual->runUntilIdle();
    ASSERT_NE(w.e.state().mainPipeline.aggID, noObject);
    ASSERT_NE(w.e.state().mainPipeline.aggID, w.aggregate) << "a fresh start";
    w.run(2.0);
    // Two seconds are enough here, against more than 30 s of silence for a pipeline that has
    // played. The wording also differs from the arming line, which tells the two ways into standby
    // apart.
    EXPECT_EQ(w.logCount("Main Tap settled into TapAutoStart zero-CPU standby on 'Desk Speakers'"), 1);
    EXPECT_TRUE(w.e.mainIsAutoStartStandby());
    EXPECT_FALSE(w.e.state().idleTimer);
    w.hw->setPlaying(voicePID, true);
    w.run(0.5);
    EXPECT_EQ(w.logCount(wokeLine), 1);
    EXPECT_FALSE(w.e.mainIsAutoStartStandby());
}

} // namespace
} // namespace tavrix::test
